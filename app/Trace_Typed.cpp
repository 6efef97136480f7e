/*
 * Writes a typed level's waves and the fate of its bombs, hostages, marked targets and extraction.
 * The first poll that meets a new flow collects the bombs and characters under the level object;
 * later polls walk those lists and write an entry once its state is final, then mark it reported.
 * The count kills_ is shared with Trace::Poll, which has to call this before it writes the
 * ordinary deaths.
 */
#include "app/Trace_Typed.h"

#include "mission_play/BombController.h"
#include "mission_play/HostageController.h"
#include "mission_play/InGameController.h"
#include "mission_play/_LevelManager.h"

namespace sable {

void Trace::PollTyped(InGameController& controller) {
    auto* flow = dynamic_cast<_LevelManager*>(controller.TypedLevelFlow());
    if (!flow) return;
    if (!typed_ || typed_->flow.Get() != flow) {
        typed_ = std::make_unique<TypedWatch>();
        typed_->flow = flow;
        SceneObject& level = flow->gameObject();
        for (BombController* bomb : level.GetComponentsInChildren<BombController>(true))
            typed_->bombs.push_back({bomb});
        for (HostageController* c : level.GetComponentsInChildren<HostageController>(true))
            typed_->characters.push_back({c, c->isHostage});
        typed_->extraction = static_cast<bool>(flow->currentLevel.GoToExractionPoint);
    }
    TypedWatch& watch = *typed_;
    if (flow->currentWave != watch.wave && flow->currentWave < flow->totalWaves) {
        watch.wave = flow->currentWave;
        Write("wave", {{"index", watch.wave}});
    }
    for (TypedWatch::Bomb& entry : watch.bombs) {
        const BombController* bomb = entry.bomb.Get();
        if (!bomb || entry.reported || !bomb->statusOfThisObject) continue;
        entry.reported = true;
        // A clock that has run below zero is written as 0.
        const double left = bomb->totalTimeToDefuse > 0.0f ? bomb->totalTimeToDefuse : 0.0;
        Write("bomb", {{"time_left", left}, {"result", bomb->isdefused ? "defused" : "exploded"}});
        Write("special_task", {{"kind", "bomb"}, {"done", bomb->isdefused}});
    }
    for (TypedWatch::Character& entry : watch.characters) {
        const HostageController* c = entry.character.Get();
        // A rescued hostage goes a while after its rescue; one gone unreported was never saved.
        if (entry.reported) continue;
        if (!c) {
            entry.reported = true;
            continue;
        }
        if (!c->HostageRescue && !c->isDead) continue;
        entry.reported = true;
        // A marked target's death is the level's special death; the other kills follow as
        // ordinary ones.
        if (!entry.hostage && kills_ < controller.TotalEnemyKilled) {
            // Counting the death here keeps Poll from writing it a second time: with kills_ at 4
            // and TotalEnemyKilled at 6, this line makes it 5 and Poll adds one ordinary death.
            Write("enemy_dead", {{"special", true}});
            ++kills_;
        }
        // Success is rescue for a hostage and death for a target, so a hostage who died without
        // rescue gives done false.
        Write("special_task", {{"kind", entry.hostage ? "hostage" : "target"},
                               {"done", entry.hostage ? c->HostageRescue : c->isDead}});
    }
    // The extraction has no state of its own here; the mission's result stands for it.
    if (!watch.ended && (controller.isMissionComplete || controller.isGameOver)) {
        watch.ended = true;
        if (watch.extraction)
            Write("special_task", {{"kind", "extraction"}, {"done", controller.isMissionComplete}});
    }
}

}  // namespace sable
