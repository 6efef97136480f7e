// The play trace: one JSON object per line, {"t": game time, "rt": real time, "ev": NAME, ...},
// for watching a bot's game afterwards. It is an instrument, not a player: it hooks the
// preferences store and analytics and polls the level's state once per frame.
//
// Each line reaches the file whole, in one write, before the game goes on: a trace cut short by
// a crash or a kill still ends on a whole line and holds every event up to that moment.
//
// Events: "scene" (name), "screen" (name: the consent and loading panels of the first scene,
// each menu screen opened, the result screens), "popup" (title), "wave" (index), "enemy_dead" (special), "head_shot", "player_hit"
// (amount, hp), "level_end" (result: "complete" or "failed"), "reward" (coins, xp),
// "analytics" (event, params), "prefs" (key, type, value; value null for a delete),
// "purchase" (item, price, coins: what the bot bought in the weapon store and the coins left); in
// typed levels also "special_task" (kind: "bomb", "hostage", "target" or "extraction"; done: true
// when the task was achieved, false when it was lost) and "bomb" (time_left in seconds, result:
// "defused" or "exploded").
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/event.h"
#include "platform/services/analytics.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class FPSPlayer;
class InGameController;
class Level_Manager;
class MainUIController;
class PrefsStore;
class StarterScriptConsent;

class Trace {
public:
    // Writes to `out` (not owned; it must outlive the trace).
    explicit Trace(std::ostream& out);
    // Writes to the file at `path`, replacing it. Throws std::runtime_error naming the path when
    // it cannot be opened. A later write that fails is kept in Failure(), never thrown: lines
    // are written from inside the store's and the analytics' hooks.
    explicit Trace(const std::filesystem::path& path);
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // Hooks every write of `store`, every analytics event and every scene load, until Detach
    // (or destruction). Replaces the store's write observer and the analytics observer. Attach
    // after Engine::Reset, which drops the hooks.
    void Attach(PrefsStore& store);
    void Detach();

    // Looks at the running level once; call after every Engine::Step. Writes "scene" when a
    // new scene is active, then whatever changed since the last poll.
    void Poll();

    // One line with the current game and real time. `fields` follow "ev" in the order given.
    void Write(std::string_view event,
               std::initializer_list<std::pair<std::string_view, AnalyticsValue>> fields = {});

    // Lines written so far.
    long lines() const { return lines_; }
    // Why the last line could not be written (naming the file and the cause), else "". Nothing
    // more is written after a failure, so the file ends on the last whole line.
    const std::string& Failure() const { return failure_; }

private:
    void WriteLine(const std::string& json);
    void StartLevelWatch();
    void ConnectPlayer();
    void DisconnectPlayer();
    void OnPlayerDamaged(float hitPointsLeft);
    void OnPlayerDied();
    // The screens: looked up once per scene, watched every poll (Trace_Screens.cpp).
    void FindScreens();
    void PollScreens();
    // The typed levels' objectives (Trace_Typed.cpp).
    struct TypedWatch;
    void PollTyped(InGameController& controller);

    std::filesystem::path path_;
    int fd_ = -1;
    std::ostream* out_ = nullptr;
    long lines_ = 0;
    std::string failure_;
    PrefsStore* store_ = nullptr;
    std::size_t sceneHandler_ = 0;
    std::string pendingScene_;
    bool hasPendingScene_ = false;

    // The level being watched and what the last poll saw of it.
    Ref<InGameController> controller_;
    Ref<Level_Manager> flow_;
    Ref<FPSPlayer> player_;
    std::size_t damagedHandler_ = 0;
    std::size_t diedHandler_ = 0;
    float lastHitPoints_ = 0.0f;
    int wave_ = -1;
    int kills_ = 0;
    int headShots_ = 0;
    bool ended_ = false;
    bool rewarded_ = false;
    std::optional<int> coinsAtStart_;
    std::optional<int> xpAtStart_;

    // The screens of the scene and the one shown at the last poll.
    Ref<StarterScriptConsent> starter_;
    Ref<MainUIController> menu_;
    std::string shownScreen_;
    Subscription popUps_;
    std::unique_ptr<TypedWatch> typed_;
};

}  // namespace sable
