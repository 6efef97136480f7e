/*
 * Turns the game's events into JSON lines on a stream or a file. Some lines are written the moment
 * something happens, by the observers that Attach installs and the handlers that ConnectPlayer
 * adds. The others come from Poll, which compares the level's counters and flags with what the
 * last call left in the members and writes the differences. A scene load uses both ways: its hook
 * only notes the name, and the next Poll writes it and starts the watch afresh. All lines end in
 * WriteLine, which goes silent after the first failure.
 */
#include "app/Trace.h"
#include "app/Trace_Typed.h"

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <variant>

#include "menus/GenericPopUp.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameController.h"
#include "mission_play/Level_Manager.h"
#include "mission_play/StoreManager.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/services/prefs.h"
#include "ads/UltimatePluginManager.h"

namespace sable {
namespace {

using Json = nlohmann::ordered_json;

// The generic lambda is compiled once for each type the variant can hold, so the JSON type follows
// the held one: a bool is written as true or false, a string with quotes.
Json ToJson(const AnalyticsValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value.value());
}

Json ToJson(const PrefValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

// The ordered JSON type keeps keys as they were added, so each line opens with t, rt and ev and
// the caller's own keys follow.
Json Stamp(std::string_view event) {
    Json line;
    line["t"] = Time::timeAsDouble();
    line["rt"] = Time::realtimeAsDouble();
    line["ev"] = event;
    return line;
}

// The result screens carry statistics rows; the pause screen does not.
bool ResultScreenShown() {
    for (const BaseUI* screen : FindObjectsOfType<BaseUI>())
        if (screen->GO_TotalKill) return true;
    return false;
}

}  // namespace

Trace::Trace(std::ostream& out) : out_(&out) {}

Trace::Trace(const std::filesystem::path& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw std::runtime_error("cannot write the trace file " + path.string() + ": " +
                                 std::strerror(errno));
}

// The hooks capture this, so they must go before the output closes and the object ends. The
// player's handlers need their own call, as Detach leaves them in place.
Trace::~Trace() {
    Detach();
    DisconnectPlayer();
    if (out_) out_->flush();
    if (fd_ >= 0) ::close(fd_);
}

// Detaching first keeps a second Attach from leaving two scene handlers behind. The store is
// borrowed and must live until Detach, which calls it once more.
void Trace::Attach(PrefsStore& store) {
    Detach();
    store_ = &store;
    // Only the name is kept here. Two loads between two polls therefore give one scene line, for
    // the later one.
    sceneHandler_ = SceneManager::sceneLoaded().Add([this](const std::string& name) {
        pendingScene_ = name;
        hasPendingScene_ = true;
    });
    store.SetWriteObserver(
        [this](std::string_view key, PrefType type, const std::optional<PrefValue>& value) {
            Json line = Stamp("prefs");
            line["key"] = key;
            line["type"] = PrefTypeName(type);
            line["value"] = value ? ToJson(*value) : Json(nullptr);
            WriteLine(line.dump());
        });
    // A rewarded advert that ended as granted, not_granted or skipped gets a reward_video line and
    // nothing else. Other reports, among them a rewarded one with a different outcome, go on to
    // the ad line.
    UltimatePluginManager::SetObserver([this](const UltimatePluginManager::AdReport& r) {
        const bool paid = r.outcome == "granted";
        if (r.kind == "rewarded" && (paid || r.outcome == "not_granted" || r.outcome == "skipped")) {
            Json line = Stamp("reward_video");
            line["reward"] = r.reward;
            line["granted"] = paid;
            if (paid) line["coins"] = r.coins;
            WriteLine(line.dump());
            return;
        }
        Json line = Stamp("ad");
        line["placement"] = r.placement;
        line["network"] = r.network.empty() ? "none" : r.network;
        line["kind"] = r.kind;
        line["outcome"] = r.outcome;
        if (!r.reward.empty()) line["reward"] = r.reward;
        WriteLine(line.dump());
    });
    popUps_ = GenericPopUp::PopUpShown().Subscribe(
        [this](std::string_view title) { Write("popup", {{"title", std::string(title)}}); });
    Analytics::SetObserver([this](const AnalyticsEvent& event) {
        Json line = Stamp("analytics");
        line["event"] = event.name;
        Json params = Json::object();
        for (const auto& [key, value] : event.params)
            params[key] = ToJson(value);
        line["params"] = std::move(params);
        WriteLine(line.dump());
    });
}

// store_ doubles as the mark of being attached, so a second call does nothing.
void Trace::Detach() {
    if (!store_) return;
    store_->SetWriteObserver(nullptr);
    Analytics::SetObserver(nullptr);
    UltimatePluginManager::SetObserver(nullptr);
    popUps_.Reset();
    SceneManager::sceneLoaded().Remove(sceneHandler_);
    store_ = nullptr;
}

void Trace::Write(std::string_view event,
                  std::initializer_list<std::pair<std::string_view, AnalyticsValue>> fields) {
    Json line = Stamp(event);
    for (const auto& [key, value] : fields)
        line[std::string(key)] = ToJson(value);
    WriteLine(line.dump());
}

void Trace::WriteLine(const std::string& json) {
    if (!failure_.empty()) return;
    const std::string line = json + '\n';
    if (fd_ >= 0) {
        // One write per line (a few hundred bytes): the kernel holds it whole once this returns.
        std::size_t done = 0;
        // The kernel may take less than was offered: if 120 of 300 bytes go out, the next turn
        // offers the other 180. An interrupted call is repeated, and a result of zero counts as a
        // failure so that the loop cannot spin.
        while (done < line.size()) {
            const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failure_ = "cannot write the trace file " + path_.string() + ": " +
                           (n < 0 ? std::strerror(errno) : "nothing was written");
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    } else if (out_) {
        *out_ << line << std::flush;
        if (!*out_) {
            failure_ = "cannot write the trace";
            return;
        }
    } else {
        return;
    }
    // Reached only when the whole line went out, so a failed or partial line is not counted.
    ++lines_;
}

void Trace::DisconnectPlayer() {
    if (FPSPlayer* player = player_.Get()) {
        player->onDamaged.Remove(damagedHandler_);
        player->onHitPointsBelowOne.Remove(diedHandler_);
    }
    player_.Reset();
}

// Gives up quietly when the controller, its player object or the FPSPlayer component is absent;
// the level then has no player_hit lines.
void Trace::ConnectPlayer() {
    InGameController* controller = controller_.Get();
    SceneObject* object = controller ? controller->Player.Get() : nullptr;
    FPSPlayer* player = object ? object->GetComponent<FPSPlayer>() : nullptr;
    if (!player) return;
    player_ = player;
    lastHitPoints_ = player->hitPoints;
    damagedHandler_ = player->onDamaged.Add([this](float left) { OnPlayerDamaged(left); });
    diedHandler_ = player->onHitPointsBelowOne.Add([this] { OnPlayerDied(); });
}

// The event carries only what is left, so the amount comes from the remembered value: 80 before
// and 65 left is a hit of 15.
void Trace::OnPlayerDamaged(float hitPointsLeft) {
    Write("player_hit", {{"amount", static_cast<double>(lastHitPoints_ - hitPointsLeft)},
                         {"hp", static_cast<double>(hitPointsLeft)}});
    lastHitPoints_ = hitPointsLeft;
}

void Trace::OnPlayerDied() {
    Write("player_hit", {{"amount", static_cast<double>(lastHitPoints_)}, {"hp", 0.0}});
    lastHitPoints_ = 0.0f;
}

// Runs for a new scene and again for a new controller. wave_ starts at -1 so that wave 0 already
// counts as a change and is written.
void Trace::StartLevelWatch() {
    DisconnectPlayer();
    controller_.Reset();
    flow_.Reset();
    wave_ = -1;
    kills_ = 0;
    headShots_ = 0;
    ended_ = false;
    rewarded_ = false;
    coinsAtStart_.reset();
    xpAtStart_.reset();
    typed_.reset();
}

void Trace::Poll() {
    if (hasPendingScene_) {
        hasPendingScene_ = false;
        Write("scene", {{"name", pendingScene_}});
        StartLevelWatch();
        FindScreens();
    }
    // Comes before the early return below, because the menus have screens to watch but no level
    // controller.
    PollScreens();
    InGameController* controller = InGameController::Instance();
    if (!controller) return;
    if (controller_.Get() != controller) {
        StartLevelWatch();
        controller_ = controller;
        ConnectPlayer();
        if (const StoreManager* wallet = StoreManager::Instance()) {
            coinsAtStart_ = wallet->GetTotalCoins();
            xpAtStart_ = wallet->GetTotalXP();
        }
        if (Component* flow = controller->_levelManagerOld.Get())
            flow_ = dynamic_cast<Level_Manager*>(flow);
    }
    // Healing happens between hits; the next hit counts from what is there now.
    if (const FPSPlayer* player = player_.Get()) lastHitPoints_ = player->hitPoints;

    // A counter that has reached the total is no wave to announce: with TotalWave 3 the lines
    // carry 0, 1 and 2.
    if (const Level_Manager* flow = flow_.Get();
        flow && flow->CurrentWave != wave_ && flow->CurrentWave < flow->TotalWave) {
        wave_ = flow->CurrentWave;
        Write("wave", {{"index", wave_}});
    }
    PollTyped(*controller);
    // The controller hands only the typed flow a death's special flag (PollTyped has written the
    // marked targets'); the wave levels' soldiers and vehicles are never special targets.
    for (; kills_ < controller->TotalEnemyKilled; ++kills_)
        Write("enemy_dead", {{"special", false}});
    // Catches up one line per shot: 2 remembered and 4 on the controller give two lines.
    for (; headShots_ < controller->TotalHeadShot; ++headShots_)
        Write("head_shot");
    if (!ended_ && (controller->isMissionComplete || controller->isGameOver)) {
        ended_ = true;
        Write("level_end", {{"result", controller->isMissionComplete ? "complete" : "failed"}});
    }
    // The wallet is read only now because the result screen pays into it. With 1000 coins at the
    // start and 1625 here, the line says 625; without a wallet at either end it says 0.
    if (ended_ && !rewarded_ && ResultScreenShown()) {
        rewarded_ = true;
        const StoreManager* wallet = StoreManager::Instance();
        const int coins = wallet && coinsAtStart_ ? wallet->GetTotalCoins() - *coinsAtStart_ : 0;
        const int xp = wallet && xpAtStart_ ? wallet->GetTotalXP() - *xpAtStart_ : 0;
        Write("reward", {{"coins", coins}, {"xp", xp}});
    }
}

}  // namespace sable
