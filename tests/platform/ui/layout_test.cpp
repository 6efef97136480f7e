#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Screen::width = 1280;
        Screen::height = 720;
    }
    void TearDown() override {
        Screen::width = 1280;
        Screen::height = 720;
        Engine::Reset();
    }
    static RectTransform& Rt(SceneObject& o) { return o.AddComponent<RectTransform>(); }
};

TEST_F(LayoutTest, AnchorsPivotAndOffsetsPlaceRectanglesInTheirParent) {
    SceneObject& canvas = CreateObject("Canvas");
    SceneObject& panel = CreateObject("Panel", &canvas.transform());
    Rt(panel).Stretch(40);  // 1200 x 640 from (40, 40)
    SceneObject& corner = CreateObject("Corner", &panel.transform());
    Rt(corner).Place({1, 1}, {-10, -10}, {100, 50});
    SceneObject& bar = CreateObject("Bar", &panel.transform());
    auto& barRt = Rt(bar);
    barRt.anchorMin = {0, 0};
    barRt.anchorMax = {1, 0};
    barRt.pivot = {0.5f, 0};
    barRt.sizeDelta = {-20, 30};
    SceneObject& plain = CreateObject("Plain", &corner.transform());

    EXPECT_EQ(UI::RectOf(canvas), (Rect{0, 0, 1280, 720}));
    EXPECT_EQ(UI::RectOf(panel), (Rect{40, 40, 1200, 640}));
    EXPECT_EQ(UI::RectOf(corner), (Rect{1130, 620, 100, 50}));
    EXPECT_EQ(UI::RectOf(bar), (Rect{50, 40, 1180, 30}));
    EXPECT_EQ(UI::RectOf(plain), UI::RectOf(corner));
}

TEST_F(LayoutTest, TheCanvasKeepsItsShapeOnAWiderScreenAndMapsMousePoints) {
    Screen::width = 2560;
    Screen::height = 1440;
    EXPECT_FLOAT_EQ(UI::CanvasScale(), 2.0f);
    EXPECT_FLOAT_EQ(UI::CanvasSize().x, 1280.0f);
    Vector2 p = UI::ScreenToCanvas({0, 0});  // the window's top-left corner
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 720.0f);
    Screen::width = 1920;
    Screen::height = 720;  // wider than the reference: the canvas widens
    EXPECT_GT(UI::CanvasSize().x, 1280.0f);
    EXPECT_GT(UI::CanvasSize().y, 0.0f);
    EXPECT_NEAR(UI::CanvasSize().x / UI::CanvasSize().y, 1920.0f / 720.0f, 1e-4);
}

TEST_F(LayoutTest, ATapReachesOnlyTheTopmostShownReachableButton) {
    SceneObject& canvas = CreateObject("Canvas");
    SceneObject& under = CreateObject("Under", &canvas.transform());
    Rt(under).Place({0.5f, 0.5f}, {}, {200, 100});
    int underClicks = 0, overClicks = 0;
    under.AddComponent<Button>().onClick.Add([&] { ++underClicks; });
    SceneObject& label = CreateObject("Label", &under.transform());  // child without a rect
    label.AddComponent<Text>().text = "Go";

    EXPECT_TRUE(UI::ClickAt({640, 360}));
    EXPECT_FALSE(UI::ClickAt({10, 10}));  // nothing there
    EXPECT_EQ(underClicks, 1);

    // A panel drawn later covers the button: its picture takes the tap, and it is no button.
    SceneObject& cover = CreateObject("Cover");
    Rt(cover).Stretch();
    Image& coverImage = cover.AddComponent<Image>();
    EXPECT_FALSE(UI::ClickAt({640, 360}));
    coverImage.raycastTarget = false;  // a see-through overlay
    EXPECT_TRUE(UI::ClickAt({640, 360}));
    EXPECT_EQ(underClicks, 2);

    // A button inside the cover, tapped through its child picture; then hidden.
    coverImage.raycastTarget = true;
    SceneObject& over = CreateObject("Over", &cover.transform());
    Rt(over).Place({0.5f, 0.5f}, {}, {50, 50});
    over.AddComponent<Button>().onClick.Add([&] { ++overClicks; });
    SceneObject& icon = CreateObject("Icon", &over.transform());
    Rt(icon).Stretch();
    icon.AddComponent<Image>();
    EXPECT_TRUE(UI::ClickAt({640, 360}));
    EXPECT_EQ(overClicks, 1);
    over.GetComponent<Button>()->interactable = false;  // greyed: the tap is refused
    EXPECT_FALSE(UI::ClickAt({640, 360}));
    cover.SetActive(false);
    EXPECT_TRUE(UI::ClickAt({640, 360}));
    EXPECT_EQ(underClicks, 3);
    EXPECT_EQ(overClicks, 1);
}

}  // namespace
}  // namespace sable
