#include "app/Trace.h"
#include "app/Trace_Typed.h"

#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <variant>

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

Json ToJson(const AnalyticsValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value.value());
}

Json ToJson(const PrefValue& value) {
    return std::visit([](const auto& v) { return Json(v); }, value);
}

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

Trace::Trace(const std::filesystem::path& path)
    : file_(std::make_unique<std::ofstream>(path, std::ios::binary | std::ios::trunc)) {
    if (!*file_) throw std::runtime_error("cannot write the trace file " + path.string());
    out_ = file_.get();
}

Trace::~Trace() {
    Detach();
    DisconnectPlayer();
    if (out_) out_->flush();
}

void Trace::Attach(PrefsStore& store) {
    Detach();
    store_ = &store;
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

void Trace::Detach() {
    if (!store_) return;
    store_->SetWriteObserver(nullptr);
    Analytics::SetObserver(nullptr);
    UltimatePluginManager::SetObserver(nullptr);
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
    if (!out_) return;
    *out_ << json << '\n';
    ++lines_;
}

void Trace::DisconnectPlayer() {
    if (FPSPlayer* player = player_.Get()) {
        player->onDamaged.Remove(damagedHandler_);
        player->onHitPointsBelowOne.Remove(diedHandler_);
    }
    player_.Reset();
}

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

void Trace::OnPlayerDamaged(float hitPointsLeft) {
    Write("player_hit", {{"amount", static_cast<double>(lastHitPoints_ - hitPointsLeft)},
                         {"hp", static_cast<double>(hitPointsLeft)}});
    lastHitPoints_ = hitPointsLeft;
}

void Trace::OnPlayerDied() {
    Write("player_hit", {{"amount", static_cast<double>(lastHitPoints_)}, {"hp", 0.0}});
    lastHitPoints_ = 0.0f;
}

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
    }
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
    for (; headShots_ < controller->TotalHeadShot; ++headShots_)
        Write("head_shot");
    if (!ended_ && (controller->isMissionComplete || controller->isGameOver)) {
        ended_ = true;
        Write("level_end", {{"result", controller->isMissionComplete ? "complete" : "failed"}});
    }
    if (ended_ && !rewarded_ && ResultScreenShown()) {
        rewarded_ = true;
        const StoreManager* wallet = StoreManager::Instance();
        const int coins = wallet && coinsAtStart_ ? wallet->GetTotalCoins() - *coinsAtStart_ : 0;
        const int xp = wallet && xpAtStart_ ? wallet->GetTotalXP() - *xpAtStart_ : 0;
        Write("reward", {{"coins", coins}, {"xp", xp}});
    }
}

}  // namespace sable
