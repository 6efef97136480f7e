/*
 * Drives the UI layer from the outside, through simulated taps, drags and direct value changes,
 * and checks which of them reach listeners and what the widgets hold afterwards. The fixture
 * builds one small screen whose button counts its clicks, and tests either tap that button or add
 * widgets beside it. One group of tests covers the gates: active state, enabled state,
 * interactable flags and canvas groups on the way up to the root. The rest pin down value
 * handling: clamping, rounding, NaN input, and listeners raised only when a value really changes.
 */
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// Canvas > Panel > Button, the shape of every menu screen.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The gate table calls SetUp again in mid-test with no TearDown between, so the old screen
        // has to be cleared here before the new one is built.
        Engine::Reset();
        canvas = &CreateObject("Canvas");
        panel = &CreateObject("Panel", &canvas->transform());
        buttonObject = &CreateObject("PlayButton", &panel->transform());
        button = &buttonObject->AddComponent<Button>();
        // This listener goes in first, so listeners added by a test find the click already
        // counted.
        button->onClick.Add([this] { ++clicks; });
    }
    void TearDown() override { Engine::Reset(); }

    SceneObject* canvas = nullptr;
    SceneObject* panel = nullptr;
    SceneObject* buttonObject = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

// Case lambdas take a UiGateTest&, but the test body is a class derived from it, and C++ lets a
// derived class reach protected members only through its own type. Writing f.panel there would not
// compile, hence the public accessors.
class UiGateTest : public UiTest {
public:
    // The fixture's members, for the case table.
    SceneObject& Canvas() { return *canvas; }
    SceneObject& Panel() { return *panel; }
    SceneObject& ButtonObject() { return *buttonObject; }
    Button& TheButton() { return *button; }
};

TEST_F(UiGateTest, ClicksReachListenersOnlyWhereAFingerCouldReachTheButton) {
    using F = UiGateTest;
    // Each entry closes a single gate on an otherwise clickable screen, so a failure names the
    // gate that leaks. The last one still has its button read after Destroy, within the same
    // frame.
    const std::vector<std::pair<const char*, std::function<void(F&)>>> refused = {
        {"parent inactive", [](F& f) { f.Panel().SetActive(false); }},
        {"own object inactive", [](F& f) { f.ButtonObject().SetActive(false); }},
        {"component disabled", [](F& f) { f.TheButton().SetEnabled(false); }},
        {"not interactable", [](F& f) { f.TheButton().interactable = false; }},
        {"ancestor group not interactable",
         [](F& f) { f.Canvas().AddComponent<CanvasGroup>().interactable = false; }},
        {"ancestor group lets taps through",
         [](F& f) { f.Panel().AddComponent<CanvasGroup>().blocksRaycasts = false; }},
        {"own group not interactable",
         [](F& f) { f.ButtonObject().AddComponent<CanvasGroup>().interactable = false; }},
        {"being destroyed", [](F& f) { Destroy(f.ButtonObject()); }},
    };
    // The counterpart: settings close to the refused ones that must not block a tap, such as a
    // group with alpha 0.
    const std::vector<std::pair<const char*, std::function<void(F&)>>> accepted = {
        {"plain", [](F&) {}},
        {"transparent group", [](F& f) { f.Panel().AddComponent<CanvasGroup>().SetAlpha(0); }},
        {"disabled group has no say",
         [](F& f) {
             auto& g = f.Canvas().AddComponent<CanvasGroup>();
             // The same setting on an enabled canvas group is refused in the table above, so only
             // disabling the group can explain an accepted click.
             g.interactable = false;
             g.SetEnabled(false);
         }},
        {"open groups on every level",
         [](F& f) {
             // Both groups keep their defaults, which shows that merely having a group on the path
             // closes nothing.
             f.Canvas().AddComponent<CanvasGroup>();
             f.ButtonObject().AddComponent<CanvasGroup>();
         }},
    };
    auto run = [&](const char* name, const std::function<void(F&)>& setup, bool expect) {
        // SetUp rebuilds the screen but leaves the counter alone; without this line the second
        // accepted case would end at 2.
        clicks = 0;
        SetUp();  // a fresh screen for each case
        setup(*this);
        EXPECT_EQ(UI::IsClickable(*button), expect) << name;
        EXPECT_EQ(UI::Click(*button), expect) << name;
        // A total of exactly 1 also shows that the IsClickable query raised no click of its own.
        EXPECT_EQ(clicks, expect ? 1 : 0) << name;
    };
    for (const auto& [name, setup] : refused)
        run(name, setup, false);
    for (const auto& [name, setup] : accepted)
        run(name, setup, true);
}

TEST_F(UiTest, ListenersRunInTheOrderAdded) {
    std::vector<int> order;
    button->onClick.Add([&] { order.push_back(2); });
    button->onClick.Add([&] { order.push_back(3); });
    // The fixture's listener has run by now, so clicks is 1 and this pushes 1 + 1 * 10 = 11. Had
    // it run later, the value would be 1.
    button->onClick.Add([&] { order.push_back(1 + clicks * 10); });
    ASSERT_TRUE(UI::Click(*button));
    EXPECT_EQ(order, (std::vector<int>{2, 3, 11}));
}

TEST_F(UiTest, ClickByNameTapsTheFirstActiveObjectOfThatNameWithAButton) {
    CreateObject("Retry");  // no button: skipped
    // Created before the visible one, so a search that ignored the active state would tap this
    // button.
    SceneObject& hidden = CreateObject("Retry");
    int hiddenClicks = 0;
    hidden.AddComponent<Button>().onClick.Add([&] { ++hiddenClicks; });
    hidden.SetActive(false);
    SceneObject& shown = CreateObject("Retry", &panel->transform());
    int shownClicks = 0;
    shown.AddComponent<Button>().onClick.Add([&] { ++shownClicks; });

    EXPECT_TRUE(UI::ClickByName("Retry"));
    EXPECT_EQ(shownClicks, 1);
    EXPECT_EQ(hiddenClicks, 0);
    EXPECT_FALSE(UI::ClickByName("NoSuchButton"));

    // The name is still found, but the button now sits under a closed group: the call returns
    // false, just as for an unknown name.
    panel->AddComponent<CanvasGroup>().interactable = false;
    EXPECT_FALSE(UI::ClickByName("Retry"));
    EXPECT_EQ(shownClicks, 1);
}

TEST_F(UiTest, SliderClampsAndRaisesOnlyOnChange) {
    auto& slider = CreateObject("Sensitivity").AddComponent<Slider>();
    // Grows over the whole test, so each step lists everything raised up to then.
    std::vector<float> raised;
    slider.onValueChanged.Add([&](float v) { raised.push_back(v); });
    slider.SetMaxValue(10);

    struct Step {
        std::function<void()> act;
        float value;
        std::vector<float> raisedSoFar;
    };
    // The steps build on each other and cannot be reordered. Setting 7.5 quietly leaves the list
    // alone, then switching to whole numbers moves the value to 8 and does raise. Lowering the
    // maximum to 2 pulls the 3 down and raises too, and NaN ends at 0, the lower bound here.
    const std::vector<Step> steps = {
        {[&] { slider.SetValue(5); }, 5, {5}},
        {[&] { slider.SetValue(5); }, 5, {5}},
        {[&] { slider.SetValue(20); }, 10, {5, 10}},
        {[&] { slider.SetValue(30); }, 10, {5, 10}},  // clamped to the same value
        {[&] { slider.SetValue(-1); }, 0, {5, 10, 0}},
        {[&] { slider.SetValueWithoutNotify(7.5f); }, 7.5f, {5, 10, 0}},
        {[&] { slider.SetWholeNumbers(true); }, 8, {5, 10, 0, 8}},  // 7.5 rounds to even
        {[&] { slider.SetValue(3.4f); }, 3, {5, 10, 0, 8, 3}},
        {[&] { slider.SetMaxValue(2); }, 2, {5, 10, 0, 8, 3, 2}},
        {[&] { slider.SetValue(std::nanf("")); }, 0, {5, 10, 0, 8, 3, 2, 0}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(slider.value(), steps[i].value) << "step " << i;
        EXPECT_EQ(raised, steps[i].raisedSoFar) << "step " << i;
    }
}

TEST_F(UiTest, ReversedSliderBoundsStillClamp) {
    auto& slider = CreateObject("Reversed").AddComponent<Slider>();
    slider.SetMinValue(10);
    slider.SetMaxValue(0);
    // 12 lies above both bounds and lands on 10, the larger one. That is also the minimum, so the
    // normalized value is 0; normalized 1 then means the maximum, which is 0.
    slider.SetValue(12);
    EXPECT_EQ(slider.value(), 10);
    EXPECT_EQ(slider.normalizedValue(), 0.0f);
    slider.SetNormalizedValue(1);
    EXPECT_EQ(slider.value(), 0);
}

TEST_F(UiTest, DragsAreGatedLikeClicks) {
    auto& slider = buttonObject->AddComponent<Slider>();
    auto& toggle = buttonObject->AddComponent<Toggle>();
    int changes = 0;
    slider.onValueChanged.Add([&](float) { ++changes; });
    toggle.onValueChanged.Add([&](bool) { ++changes; });

    auto& group = canvas->AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    EXPECT_FALSE(UI::SetSlider(slider, 0.5f));
    EXPECT_FALSE(UI::ClickToggle(toggle));
    // The slider's own flag closes before the group opens again, so the next refusal can come only
    // from the slider.
    slider.interactable = false;
    group.blocksRaycasts = true;
    EXPECT_FALSE(UI::SetSlider(slider, 0.5f));
    EXPECT_EQ(slider.value(), 0.0f);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(changes, 0);

    slider.interactable = true;
    EXPECT_TRUE(UI::SetSlider(slider, 0.5f));
    EXPECT_TRUE(UI::SetSlider(slider, 0.5f));  // taken, but nothing changed
    EXPECT_TRUE(UI::ClickToggle(toggle));
    EXPECT_EQ(slider.value(), 0.5f);
    EXPECT_FALSE(toggle.isOn());
    // One change from the slider and one from the toggle; the repeated drag to 0.5 and the refused
    // attempts add none.
    EXPECT_EQ(changes, 2);
}

TEST_F(UiTest, BoundedFieldsStayInRange) {
    auto& image = CreateObject("HealthBar").AddComponent<Image>();
    auto& group = CreateObject("Fader").AddComponent<CanvasGroup>();
    auto& bar = CreateObject("Scroll").AddComponent<Scrollbar>();
    // NaN needs its own case because its comparisons are all false, so a clamp made of plain
    // less-than tests can let it through.
    const std::vector<std::pair<float, float>> cases = {
        {0.25f, 0.25f}, {-1, 0}, {2, 1}, {std::nanf(""), 0}};
    for (auto [in, out] : cases) {
        image.SetFillAmount(in);
        group.SetAlpha(in);
        bar.SetSize(in);
        bar.SetValue(in);
        EXPECT_EQ(image.fillAmount(), out) << in;
        EXPECT_EQ(group.alpha(), out) << in;
        EXPECT_EQ(bar.size(), out) << in;
        EXPECT_EQ(bar.value(), out) << in;
    }
}

TEST_F(UiTest, ToggleRaisesOnlyOnChange) {
    auto& toggle = CreateObject("Music").AddComponent<Toggle>();
    std::vector<bool> raised;
    toggle.onValueChanged.Add([&](bool on) { raised.push_back(on); });
    // A toggle starts on, so this is no change. Turning it off raises false once, the quiet call
    // puts it back on, and the last call finds it on already.
    toggle.SetIsOn(true);
    toggle.SetIsOn(false);
    toggle.SetIsOn(false);
    toggle.SetIsOnWithoutNotify(true);
    toggle.SetIsOn(true);
    EXPECT_EQ(raised, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace sable
