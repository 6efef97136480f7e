// Enemy animation: each hub event sets its animator parameter, subscriptions follow the
// component's enabled state, and the crouch / walk / hit rules hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "enemies/Enemy_Animation.h"
#include "enemies/Enemy_Master.h"
#include "platform/animation/animation.h"
#include "platform/core/log.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/WaypointPath.h"
#include "platform/core/scene.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

using P = AnimatorParameterType;

// The enemy as a tactical NPC carries it too: just the hub, the animation component and a body
// model whose animator declares the parameters the graph uses.
class EnemyAnimationTest : public tests::GameFixture {
protected:
    // Registers a scene builder and then loads it, so the flags are captured by value and read
    // when the builder runs. Call this before touching hub, anim or animator, which stay null
    // until the loaded scene has been searched. Calling it again with other flags replaces the
    // scene and all three pointers.
    void Build(bool withSprinting = false, bool withFollower = false) {
        SceneManager::RegisterScene("AnimScene", [=] {
            SceneObject& root = CreateObject("Enemy");
            root.AddComponent<Enemy_Master>();
            if (withFollower) {
                SceneObject& path = CreateObject("Waypoint 0");
                CreateObject("P0", &path.transform()).transform().SetPosition({0, 0, 0});
                CreateObject("P1", &path.transform()).transform().SetPosition({0, 0, 50});
                auto& follower = root.AddComponent<PathFollower>();
                follower.pathContainer = &path.AddComponent<WaypointPath>();
                follower.speed = 2.5f;
            }
            // The body model with the animator is created after this component, yet the
            // subscription test expects myAnimator to hold it. The component's search must
            // therefore still succeed when the model is added later in the same scene build.
            root.AddComponent<Enemy_Animation>();
            auto& animator = CreateObject("Body", &root.transform()).AddComponent<Animator>();
            for (const char* f : {"Forwards", "Horizontal"})
                animator.AddParameter(f, P::Float);
            for (const char* b : {"Crouching", "Engaging", "Fire"})
                animator.AddParameter(b, P::Bool);
            for (const char* t : {"Reloading", "RocketFire", "hitWhileCrouch", "Hit1", "Hit2"})
                animator.AddParameter(t, P::Trigger);
            // Declared on request, so the sprint test can run once against a graph that lacks the
            // parameter.
            if (withSprinting) animator.AddParameter("Sprinting", P::Bool);
        });
        LoadScene("AnimScene");
        SceneObject* root = SceneObject::Find("Enemy");
        hub = root->GetComponent<Enemy_Master>();
        anim = root->GetComponent<Enemy_Animation>();
        animator = root->GetComponentInChildren<Animator>();
    }

    Enemy_Master* hub = nullptr;
    Enemy_Animation* anim = nullptr;
    Animator* animator = nullptr;
};

// One row pairs a hub call with a check on the animator. The lambdas capture nothing, so the same
// table serves whichever hub and animator the current test has built.
struct EventCase {
    const char* name;
    std::function<void(Enemy_Master&)> raise;
    std::function<bool(const Animator&)> effect;  // holds after the raise, not before
};

// In this order: the standing hit comes before the crouch that would change it.
const EventCase kEvents[] = {
    {"fire on", [](Enemy_Master& m) { m.CallEventEnemyFire(true); },
     [](const Animator& a) { return a.GetBool("Fire"); }},
    {"reload", [](Enemy_Master& m) { m.CallEventEnemyReload(); },
     [](const Animator& a) { return a.TriggerCount("Reloading") == 1; }},
    {"rocket", [](Enemy_Master& m) { m.CallEventEnemyRocketLauncher(); },
     [](const Animator& a) { return a.TriggerCount("RocketFire") == 1; }},
    {"standing hit", [](Enemy_Master& m) { m.CallEventEnemyHit("Hit2"); },
     [](const Animator& a) {
         // Both halves matter: a standing enemy plays the named reaction, and the crouched one
         // must not be triggered along with it.
         return a.TriggerCount("Hit2") == 1 && a.TriggerCount("hitWhileCrouch") == 0;
     }},
    {"crouch", [](Enemy_Master& m) { m.CallEventEnemyCrouching(true); },
     [](const Animator& a) { return a.GetBool("Crouching"); }},
    {"engage", [](Enemy_Master& m) { m.CallEventEnemyEngage(); },
     [](const Animator& a) { return a.GetBool("Engaging"); }},
};

TEST_F(EnemyAnimationTest, EachEventSetsItsParameter) {
    Build();
    for (const EventCase& c : kEvents) {
        // All rows share one hub and animator, so state piles up from row to row. Checking before
        // the raise proves that no earlier event already produced this effect.
        EXPECT_FALSE(c.effect(*animator)) << c.name;
        c.raise(*hub);
        EXPECT_TRUE(c.effect(*animator)) << c.name;
    }
}

TEST_F(EnemyAnimationTest, SubscribesWhenEnabledAndLetsGoWhenDisabled) {
    Build();
    EXPECT_EQ(anim->enemyMaster.Get(), hub);
    EXPECT_EQ(anim->myAnimator.Get(), animator);
    EXPECT_EQ(hub->EventEnemyIdle.HandlerCount(), 1u);
    EXPECT_EQ(hub->EventEnemyReachedNavTarget.HandlerCount(), 1u);
    EXPECT_EQ(hub->EventEnemyHit.HandlerCount(), 1u);
    EXPECT_EQ(hub->EventEnemyDie.HandlerCount(), 1u);

    // Nothing has been raised yet, so every flag is off and every trigger count is zero. Raising
    // the whole table while disabled and checking afterwards therefore shows any handler that
    // stayed subscribed.
    anim->SetEnabled(false);
    for (const EventCase& c : kEvents)
        c.raise(*hub);
    for (const EventCase& c : kEvents)
        EXPECT_FALSE(c.effect(*animator)) << c.name;
    // The table raises neither of these two events, so their release is checked through the
    // handler list instead.
    EXPECT_FALSE(hub->EventEnemyWalking.HasHandlers());
    EXPECT_FALSE(hub->EventEnemyDeductHealth.HasHandlers());

    anim->SetEnabled(true);
    EXPECT_EQ(hub->EventEnemyFire.HandlerCount(), 1u);  // not doubled by re-enabling
    // The reload raised while disabled must not have counted, so a total of exactly 1 means one
    // live handler and no late delivery.
    hub->CallEventEnemyReload();
    EXPECT_EQ(animator->TriggerCount("Reloading"), 1);
}

TEST_F(EnemyAnimationTest, OffFlagsComeFromFireAndDisengage) {
    Build();
    // Both flags are switched on first; otherwise the final checks would pass on an animator that
    // had simply kept its starting values.
    hub->CallEventEnemyFire(true);
    hub->CallEventEnemyEngage();
    hub->CallEventEnemyFire(false);
    hub->CallEventSetDisengage();
    EXPECT_FALSE(animator->GetBool("Fire"));
    EXPECT_FALSE(animator->GetBool("Engaging"));
}

TEST_F(EnemyAnimationTest, ACrouchedEnemyThatIsHitPlaysOnlyTheCrouchedReaction) {
    Build();
    hub->CallEventEnemyCrouching(true);
    hub->CallEventEnemyHit("Hit1");
    EXPECT_EQ(animator->TriggerCount("hitWhileCrouch"), 1);
    EXPECT_EQ(animator->TriggerCount("Hit1"), 0);
}

TEST_F(EnemyAnimationTest, WalkingStandsUpAndTakesTheFollowersSpeedWhileItMoves) {
    // The follower gets a straight 50 m path at 2.5 m/s, so it is still far from the end when its
    // speed is read a frame later.
    Build(false, true);
    PathFollower* follower = SceneObject::Find("Enemy")->GetComponent<PathFollower>();
    follower->StartMove();
    Step();
    ASSERT_TRUE(follower->IsMoving());
    // Crouching is set first so that the walking event has a flag to clear.
    hub->CallEventEnemyCrouching(true);
    hub->CallEventEnemyWalking();
    EXPECT_FALSE(animator->GetBool("Crouching"));
    EXPECT_FLOAT_EQ(animator->GetFloat("Forwards"), 2.5f);

    // Forwards still holds 2.5 here. The second walking event has to overwrite it with 0 because
    // the follower no longer moves.
    follower->Stop();
    hub->CallEventEnemyWalking();
    EXPECT_FLOAT_EQ(animator->GetFloat("Forwards"), 0.0f);
}

TEST_F(EnemyAnimationTest, IdleAndReachingTheTargetZeroMovementButRunningChangesNothing) {
    Build();
    const std::function<void()> stops[] = {[this] { hub->CallEventEnemyIdle(); },
                                           [this] { hub->CallEventEnemyReachedNavTarget(); }};
    for (const auto& raise : stops) {
        // Both floats are set again on each pass; otherwise the second event would find the zeros
        // left by the first and prove nothing.
        animator->SetFloat("Forwards", 3.0f);
        animator->SetFloat("Horizontal", 1.0f);
        raise();
        EXPECT_EQ(animator->GetFloat("Forwards"), 0.0f);
        EXPECT_EQ(animator->GetFloat("Horizontal"), 0.0f);
    }
    // Non-neutral values make an unwanted write visible: none of the four events below may reset
    // the speed or the crouch.
    animator->SetFloat("Forwards", 3.0f);
    animator->SetBool("Crouching", true);
    hub->CallEventEnemyRunning();
    hub->CallEventEnemyAttack();
    hub->CallEventEnemyDeductHealth(20);
    hub->CallEventEnemyDie();
    EXPECT_EQ(animator->GetFloat("Forwards"), 3.0f);
    EXPECT_TRUE(animator->GetBool("Crouching"));
}

TEST_F(EnemyAnimationTest, EngagingBeforeTheHashesAreReadyMakesThemFirst) {
    Build();
    // Puts the component back into its unprepared state. With the hash at 0 the engage handler
    // cannot reach the parameter unless it prepares the hashes before using them.
    anim->setHashes = false;
    anim->hashEngaging = 0;
    hub->CallEventEnemyEngage();
    EXPECT_TRUE(anim->setHashes);
    EXPECT_TRUE(animator->GetBool("Engaging"));
}

TEST_F(EnemyAnimationTest, SprintingTouchesTheGraphOnlyWhenItDeclaresSprinting) {
    for (bool declared : {false, true}) {
        // The two graphs are tried in one test, so the engine and the captured log are cleared
        // before each build. Without that, warnings from the first pass would count in the second.
        Engine::Reset();
        logged.clear();
        Build(declared);
        anim->StartSprinting();
        // The component's own sprint state must follow the calls even when the graph has no
        // parameter to show it.
        EXPECT_TRUE(anim->isSprinting());
        if (declared) {
            EXPECT_TRUE(animator->GetBool("Sprinting"));
        }
        anim->StopSprinting();
        EXPECT_FALSE(anim->isSprinting());
        // Reads false with either graph. It also runs before the warnings are counted, so neither
        // this read nor the component's calls may log one about the parameter.
        EXPECT_FALSE(animator->GetBool("Sprinting"));
        EXPECT_EQ(CountLogged(LogLevel::Warning, "Sprinting"), 0) << declared;
    }
}

TEST_F(EnemyAnimationTest, WithoutAnAnimatorEveryHandlerIsSkipped) {
    Build();
    // Destroys the whole body object, and the step lets that take effect. The animator member is a
    // plain pointer, so it must not be used after this.
    Destroy(&animator->gameObject());
    Step();
    anim->SetEnabled(false);
    anim->SetEnabled(true);  // looks the animator up again: none
    for (const EventCase& c : kEvents)
        c.raise(*hub);
    hub->CallEventEnemyWalking();
    hub->CallEventEnemyIdle();
    hub->CallEventSetDisengage();
    EXPECT_FALSE(anim->myAnimator);
}

}  // namespace
}  // namespace sable
