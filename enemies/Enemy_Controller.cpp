#include "enemies/Enemy_Controller.h"

#include <stdexcept>
#include <string>

#include "enemies/Enemy_Master.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"

namespace sable {

void Enemy_Controller::Awake() {
    agent = GetComponent<NavMeshAgent>();
    if (!Target) Target = SceneObject::FindWithTag("Player");
    enemyMaster = FindSoldierHub(*this);
    // Seeded from the game's generator, so headless runs shuffle the same way every time.
    rand.seed(Random::Next());
}

void Enemy_Controller::Start() {
    // 1. The gun's sources (so rapid shots overlap) and the voice source.
    gunSound.clear();
    for (int i = 0; i < GunSoundCount; ++i) {
        auto& source = gameObject().AddComponent<AudioSource>();
        source.playOnAwake = false;
        source.volume = 0.8f;
        gunSound.emplace_back(&source);
    }
    auto& voice = gameObject().AddComponent<AudioSource>();
    voice.playOnAwake = false;
    VocieSouce = &voice;
    // Rockets must fly through the soldier who fires them.
    if (RocketLauncher && !RocketLauncher->owner) RocketLauncher->owner = &gameObject();
    // 2. The editor's clip value is the clip size.
    totalClip = fireClip;
    // 3.
    if (onStart) StartMove();
    // 4.
    if (agent) {
        if (enemyState == EnemyState::Walking) agent->speed = WalkSpeed;
        if (enemyState == EnemyState::Running) agent->speed = RunningSpeed;
    }
}

void Enemy_Controller::Update() {
    // Only the combat mode fights; the plain walkers neither fire nor animate through the hub.
    if (loopType != LoopType::AI) return;
    const float dt = Time::deltaTime();

    UpdateGunfire(dt);

    // Posture.
    switch (enemyState) {
        case EnemyState::Walking:
            if (onStartFiring) RotateTowardTarget();
            if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyWalking();
            break;
        case EnemyState::Running:
            if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyWalking();
            break;
        case EnemyState::Shooting:
            RotateTowardTarget();
            break;
        case EnemyState::ChangePosition:
        case EnemyState::IdleState:
            break;
    }
}

// A time drawn uniformly between the two values of an editor range. Fewer than two values is a
// set-up error: throwing ends the routine that needed it, with the error in the log.
float Enemy_Controller::RandomBetween(const std::vector<float>& range, const char* field) {
    if (range.size() < 2)
        throw std::invalid_argument(std::string(field) + " needs a minimum and a maximum");
    return Random::Range(range[0], range[1]);
}

NavMeshAgent& Enemy_Controller::Agent() const {
    NavMeshAgent* walker = agent.Get();
    if (!walker) throw std::logic_error("'" + gameObject().name() + "' has no NavMeshAgent");
    return *walker;
}

}  // namespace sable
