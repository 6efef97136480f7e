/*
 * Reads the prize tables, keeps them for the process, and builds the daily bonus window from them.
 * LoadRewardPrizes only parses and checks; SetRewardPrizes makes a table current, and it must run
 * before BuildDailyBonusWindow for its prizes to appear. The builder creates one label per
 * calendar day and one button per timed prize, then wires the reward components to two listeners,
 * and those to the menu's coin texts. Claims start at the window's buttons, while the opening
 * button on the main menu goes through the daily listener.
 */
#include "content/DailyBonusWindow.h"

#include <string>
#include <utility>

#include "content/Builders.h"
#include "menus/DailyBonusIntegration.h"
#include "menus/GenericPopUp.h"
#include "menus/MainUIController.h"
#include "platform/services/data_file.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

using build::Child;

// Function-local storage, created at the first call. Until SetRewardPrizes fills it both lists are
// empty, and a window built then has no day cells and no timed buttons.
RewardPrizeTables& Tables() {
    static RewardPrizeTables tables;
    return tables;
}

// Keeps each field's own view so that a failure points at "unit" or "amount" rather than at the
// whole prize. An amount of 0 is refused, 1 is the least accepted.
RewardPrize ReadPrize(const DataView& view) {
    RewardPrize prize;
    const DataView unit = view.Required("unit");
    prize.unit = unit.AsString();
    if (prize.unit.empty()) unit.Fail("the prize unit is empty");
    const DataView amount = view.Required("amount");
    prize.amount = amount.AsInt();
    if (prize.amount < 1) amount.Fail("a prize is worth at least 1");
    return prize;
}

// Unlike build::Place, this adds a RectTransform without looking for one already there, so call it
// once, on an object that has none.
RectTransform& Place(SceneObject& object, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform& rect = object.AddComponent<RectTransform>();
    rect.Place(anchor, position, size);
    return rect;
}

Text& PlacedLabel(SceneObject& parent, std::string name, std::string text, Vector2 anchor,
                  Vector2 position, Vector2 size) {
    Text& label = build::Label(parent, std::move(name), std::move(text));
    Place(label.gameObject(), anchor, position, size);
    return label;
}

}  // namespace

RewardPrizeTables LoadRewardPrizes(const std::filesystem::path& file) {
    const DataFile data = ReadDataFile(file);
    const DataView root(data);
    RewardPrizeTables tables;
    const DataView daily = root.Required("daily");
    for (std::size_t i = 0; i < daily.Size(); ++i)
        tables.daily.push_back(ReadPrize(daily.At(i)));
    // Reported on the list itself, as there is no entry to blame. The timed list has no such
    // check: an empty one is valid and gives a window without timed buttons.
    if (tables.daily.empty()) daily.Fail("the calendar needs at least one day");
    const DataView timed = root.Required("timed");
    for (std::size_t i = 0; i < timed.Size(); ++i) {
        const DataView entry = timed.At(i);
        TimedRewards::TimedPrize prize;
        // The unit and amount lie in the same object as intervalSeconds, so the calendar's reader
        // serves here too.
        prize.prize = ReadPrize(entry);
        const DataView interval = entry.Required("intervalSeconds");
        prize.intervalSeconds = interval.AsInt();
        if (prize.intervalSeconds < 1) interval.Fail("the interval is at least 1 second");
        tables.timed.push_back(prize);
    }
    return tables;
}

void SetRewardPrizes(RewardPrizeTables tables) {
    Tables() = std::move(tables);
}

DailyBonusIntegration& BuildDailyBonusWindow(SceneObject& menuCanvas, SceneObject& mainMenu,
                                             MainUIController* ui) {
    const RewardPrizeTables& tables = Tables();
    // Looked up while the window is being built, so the pop-up template must be registered by
    // then.
    const Template* popUp = Resources::Load(GenericPopUp::kTemplatePath);

    // The window's canvas covers the menu; the window itself is a panel in its middle.
    SceneObject& windowCanvas = Child(menuCanvas, "DailyBonusCanvas", false);
    windowCanvas.AddComponent<RectTransform>().Stretch();
    SceneObject& window = Child(windowCanvas, "DailyBonusWindow");
    Place(window, {0.5f, 0.5f}, {0, 0}, {1000, 520});
    window.AddComponent<Image>();
    PlacedLabel(window, "DailyBonusTitle", "DAILY REWARD", {0.5f, 1.0f}, {0, -20}, {600, 60});

    DailyRewards& daily = window.AddComponent<DailyRewards>();
    daily.prizes = tables.daily;
    const float cell = 130.0f;
    // Centres the row on the window. With 7 days the first cell is at -(7 - 1) * 130 * 0.5 = -390
    // and the last at 390; cells are 120 wide, so they reach 450 either way, inside the window's
    // 500. A single day lands at 0. The cast comes before the subtraction, so an empty table
    // cannot wrap the unsigned size.
    const float firstX = -(static_cast<float>(tables.daily.size()) - 1.0f) * cell * 0.5f;
    for (std::size_t i = 0; i < tables.daily.size(); ++i) {
        SceneObject& day = Child(window, "DailyPrize" + std::to_string(i));
        Place(day, {0.5f, 0.5f}, {firstX + cell * static_cast<float>(i), 70}, {120, 150});
        day.AddComponent<Image>();
        // Appended in table order, so dayTexts[i] belongs to prizes[i].
        daily.dayTexts.emplace_back(
            &PlacedLabel(day, "DailyPrizeText", "", {0.5f, 0.5f}, {0, 0}, {120, 150}));
    }
    SceneObject& claim = Child(window, "ClaimDailyButton");
    Place(claim, {0.5f, 0.5f}, {0, -70}, {300, 70});
    claim.AddComponent<Image>();
    daily.claimButton = &build::Bind(claim, daily, &DailyRewards::ClaimButtonPressed);
    PlacedLabel(claim, "ClaimDailyText", "CLAIM", {0.5f, 0.5f}, {0, 0}, {300, 70});
    daily.statusText =
        &PlacedLabel(window, "DailyStatusText", "", {0.5f, 0.5f}, {0, -130}, {600, 40});

    TimedRewards& timed = window.AddComponent<TimedRewards>();
    timed.prizes = tables.timed;
    for (std::size_t i = 0; i < tables.timed.size(); ++i) {
        // The first button has no number in its name, the next ones are "ClaimTimedButton1",
        // "ClaimTimedButton2" and so on.
        SceneObject& button = Child(window, "ClaimTimedButton" + (i ? std::to_string(i) : ""));
        // Runs left to right from a fixed start: x is -330, -110, 110, 330 for the first four,
        // which is centred only when there are exactly four. Buttons 200 wide at a step of 220
        // leave gaps of 20.
        Place(button, {0.5f, 0.0f}, {-330.0f + 220.0f * static_cast<float>(i), 30}, {200, 80});
        button.AddComponent<Image>();
        // Captured by value, so each button keeps its own index into timed.prizes; the buttons and
        // labels are appended in that same order.
        const int index = static_cast<int>(i);
        timed.claimButtons.emplace_back(
            &build::Bind(button, timed, [index](TimedRewards& t) { t.Claim(index); }));
        timed.labels.emplace_back(
            &PlacedLabel(button, "ClaimTimedText", "", {0.5f, 0.5f}, {0, 0}, {200, 80}));
    }

    // The listeners sit beside the window, not in it, so they hear claims and hide the window
    // from the start whether or not it was ever opened.
    SceneObject& listeners = Child(menuCanvas, "DailyBonusIntegration");
    DailyBonusIntegration& integration = listeners.AddComponent<DailyBonusIntegration>();
    integration.MainCanvas = &menuCanvas;
    integration.canvas = &windowCanvas;
    integration.bonusWindowRoot = &window;
    integration.custmPopUp = popUp;
    integration.rewards = &daily;
    TimedBonusIntegration& timedListener = listeners.AddComponent<TimedBonusIntegration>();
    timedListener.canvas = &windowCanvas;
    timedListener.custmPopUp = popUp;
    timedListener.timedRewards = &timed;

    SceneObject& close = Child(window, "CloseDailyBonusButton");
    Place(close, {1.0f, 1.0f}, {-10, -10}, {70, 70});
    close.AddComponent<Image>();
    // A Ref instead of a plain pointer, so a tap does nothing once the canvas is gone. Closing
    // only hides the canvas, and the window's objects stay for the next opening.
    Ref<SceneObject> canvasRef(&windowCanvas);
    close.AddComponent<Button>().onClick.Add([canvasRef] {
        if (SceneObject* c = canvasRef.Get()) c->SetActive(false);
    });
    PlacedLabel(close, "CloseDailyBonusText", "X", {0.5f, 0.5f}, {0, 0}, {70, 70});

    // Without a menu controller both coinsChanged callbacks stay as their listeners made them.
    // With one, each listener gets its own copy of the callback, which checks that the controller
    // still lives.
    if (ui) {
        Ref<MainUIController> menu(ui);
        auto rewrite = [menu] {
            if (MainUIController* m = menu.Get()) m->updateTotalCoinsText();
        };
        integration.coinsChanged = rewrite;
        timedListener.coinsChanged = rewrite;
    }

    // The main menu's entry to the window, beside its other buttons.
    SceneObject& open = Child(mainMenu, "DailyBonusButton");
    Place(open, {1.0f, 1.0f}, {-40, -230}, {220, 90});
    open.AddComponent<Image>();
    build::Bind(open, integration, &DailyBonusIntegration::OpenDailyBonusWindow);
    PlacedLabel(open, "DailyBonusButtonText", "DAILY BONUS", {0.5f, 0.5f}, {0, 0}, {220, 80});
    return integration;
}

}  // namespace sable
