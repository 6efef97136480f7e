// The alert and the cover tactics: answering an alert, the hide-and-fire cycle, and the walk
// through the attack positions driven by the tactic codes.
#include "enemies/Enemy_Controller.h"

#include <stdexcept>

#include "enemies/Enemy_Master.h"
#include "platform/core/random.h"

namespace sable {

void Enemy_Controller::GetAlert() {
    // 1. Later waves and other weapons' first shots find the soldier already fighting.
    if (isEnemyAert) return;
    // 2.
    isEnemyAert = true;
    // 3.
    if (isHideAndFireOnly) {
        enemyState = EnemyState::IdleState;
        Stop();
        if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyIdle();
        StartRoutine("AgentHideAndHide", AgentHideAndHide());
        return;
    }
    // 4. A rocket cannot be fired on the move, so a launcher always runs.
    if (onStartFiring && !isRocketLauncher) {
        enemyState = EnemyState::Walking;
        ChangeSpeed(WalkSpeed);
    } else {
        enemyState = EnemyState::Running;
        ChangeSpeed(RunningSpeed);
    }
    // 5.
    Stop();
    moveToPath = true;
    walkingPints = AttackingPoints;
    StartMove();
}

void Enemy_Controller::SetEnemytoDefualtState() {
    isEnemyAert = false;
    isFiring = false;
    Stop();
    enemyState = EnemyState::Walking;
}

void Enemy_Controller::PlayRandomAudio() {
    if (Voices.empty() || !VocieSouce) return;
    const int pick = Random::Range(0, static_cast<int>(Voices.size()));
    VocieSouce->PlayOneShot(Voices[static_cast<std::size_t>(pick)]);
}

void Enemy_Controller::StateCheck() {
    if (Hide_And_Fire.empty()) throw std::invalid_argument("Hide_And_Fire has no tactic code");
    if (HideAndFireIndex < 0 || HideAndFireIndex >= static_cast<int>(Hide_And_Fire.size()))
        HideAndFireIndex = 0;
    hideAndFire = Hide_And_Fire[static_cast<std::size_t>(HideAndFireIndex)];
    HideAndFireIndex += 1;
    if (HideAndFireIndex >= static_cast<int>(Hide_And_Fire.size())) HideAndFireIndex = 0;
}

void Enemy_Controller::CanCrouching(int code) {
    if (Enemy_Master* hub = enemyMaster.Get())
        hub->CallEventEnemyCrouching(code == TacticCode::CrouchFire);
}

Routine Enemy_Controller::AgentHideAndHide() {
    // 1. WaitForAlert stays set in this mode: every cycle starts with the alert wait.
    if (isEnemyAert && WaitForAlert) {
        co_await WaitForSeconds(AlertTime);
        PlayRandomAudio();
    }
    // 2.
    RaiseEngage();
    RaiseCrouching(false);
    enemyState = EnemyState::Shooting;
    isFiring = true;
    // 3.
    if (isRocketLauncher) {
        co_await WaitForSeconds(1.0f);
        if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyRocketLauncher();
        co_await WaitForSeconds(0.2f);
        FireRocket();
        co_await WaitForSeconds(2.0f);
    } else {
        co_await WaitForSeconds(RandomBetween(FireDelay, "FireDelay"));
    }
    // 4.
    isFiring = false;
    RaiseCrouching(true);
    co_await WaitForSeconds(0.2f);
    // 5.
    RaiseDisengage();
    enemyState = EnemyState::IdleState;
    co_await WaitForSeconds(RandomBetween(AttackDelay, "AttackDelay"));
    // 6.
    PlayRandomAudio();
    StartRoutine("AgentHideAndHide", AgentHideAndHide());
}

Routine Enemy_Controller::WaitInCover() {
    // 1.
    RaiseDisengage();
    RaiseCrouching(true);
    enemyState = EnemyState::IdleState;
    co_await WaitForSeconds(RandomBetween(AttackDelay, "AttackDelay"));
    // 2.
    PlayRandomAudio();
    StartRoutine("AgentAlertBeh", AgentAlertBeh());
}

// Crouches into cover, leaves the firing posture 0.2 s later with a voice line, and stays down
// for one attack delay.
Routine Enemy_Controller::DuckForAttackDelay() {
    enemyState = EnemyState::IdleState;
    RaiseCrouching(true);
    co_await WaitForSeconds(0.2f);
    RaiseDisengage();
    PlayRandomAudio();
    co_await WaitForSeconds(RandomBetween(AttackDelay, "AttackDelay"));
}

Routine Enemy_Controller::AgentAlertBeh() {
    // 1.
    StateCheck();
    OnWaypointChange(currentPoint);
    co_await EndOfFrame();
    // 2. Opening fire.
    if (isRocketLauncher) {
        Engage();
        PlayRandomAudio();
        co_await WaitForSeconds(1.0f);
        if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyRocketLauncher();
        co_await WaitForSeconds(0.2f);
        FireRocket();
        PlayRandomAudio();
        co_await WaitForSeconds(2.0f);
        PlayRandomAudio();
    } else {
        Pause(RandomBetween(FireDelay, "FireDelay"));
        Engage();
        PlayRandomAudio();
        while (waiting)
            co_await WaitForSeconds(0.1f);
        PlayRandomAudio();
    }
    // 3.
    isFiring = false;
    // 4. Duck, come up and fire again.
    if (hideAndFire == TacticCode::DuckAndFire) {
        // 4.1, 4.2
        co_await DuckForAttackDelay();
        // 4.3
        PlayRandomAudio();
        enemyState = EnemyState::Shooting;
        CanCrouching(hideAndFire);
        RaiseEngage();
        isFiring = true;
        // 4.4
        if (isRocketLauncher) {
            co_await WaitForSeconds(1.0f);
            PlayRandomAudio();
            if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyRocketLauncher();
            co_await WaitForSeconds(0.2f);
            FireRocket();
            co_await WaitForSeconds(2.0f);
        } else {
            PlayRandomAudio();
            co_await WaitForSeconds(RandomBetween(FireDelay, "FireDelay"));
        }
        // 4.5
        PlayRandomAudio();
        StateCheck();
        isFiring = false;
        // 4.6 A second duck in a row restarts the cycle. The fresh cycle is this soldier's only
        // alert routine: carrying on to the steps below as well would leave two cycles driving
        // one body, each switching the gun and the posture under the other.
        if (hideAndFire == TacticCode::DuckAndFire) {
            co_await DuckForAttackDelay();
            StopRoutine("AgentAlertBeh");  // this cycle too; it ends below
            StartRoutine("AgentAlertBeh", AgentAlertBeh());
            co_return;
        }
    }
    // 5. Move on.
    if (hideAndFire == TacticCode::MoveOn) {
        RaiseDisengage();
        CanCrouching(TacticCode::MoveOn);
        enemyState = EnemyState::Running;
        const Vector3 target = ChooseNextPoint(PingPongWhileAttack && repeat);
        Agent().SetDestination(target);
        PlayRandomAudio();
        co_await WaitForDestination();
    }
    // 6. Duck and wait.
    if (hideAndFire == TacticCode::DuckAndWait) {
        co_await DuckForAttackDelay();
        PlayRandomAudio();
    }
    // 7.
    PlayRandomAudio();
    if (EndTestHolds())
        StartRoutine("ReachedEnd", ReachedEnd());
    else
        StartRoutine("AgentAlertBeh", AgentAlertBeh());
}

void Enemy_Controller::RaiseEngage() {
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyEngage();
}

void Enemy_Controller::RaiseDisengage() {
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventSetDisengage();
}

void Enemy_Controller::RaiseCrouching(bool crouching) {
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyCrouching(crouching);
}

void Enemy_Controller::Engage() {
    RaiseEngage();
    CanCrouching(hideAndFire);
    enemyState = EnemyState::Shooting;
    isFiring = true;
}

}  // namespace sable
