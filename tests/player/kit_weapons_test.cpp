/*
 * Runs the knife, the rifle's butt stroke and the grenade explosion in small scenes built in code,
 * and checks them by what they leave behind: damage, sounds, clips and pushed bodies. For the
 * knife, scripted buttons start a clip and a sound, and a delayed ray then strikes a dummy that
 * logs the hit with its game time. The knife tests share one rig, made by Build; those that press
 * buttons call FinishDraw first, so that the draw clip is out of the way. Tables that need a clean
 * start call Fresh and then Build for each row. Sound plays are counted from a history common to
 * all sources, so several tests compare counts before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/packages/GrenadeThrower.h"
#include "platform/packages/KitPlayerController.h"
#include "platform/packages/RaycastFirer.h"
#include "platform/packages/WeaponSelector.h"
#include "platform/physics/damage.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"
#include "player/explosionForce.h"
#include "player/knife.h"
#include "player/meleeWeapon.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// Length of one step, used to turn seconds into frame counts and as the tolerance for times. The
// casts to int drop the fraction, so a quotient just under a whole number loses a frame; the waits
// leave room for that.
constexpr float kFrame = 1.0f / 60.0f;

// Remembers every hit it takes, with the game time it came.
class HitLog final : public Component, public DamageReceiver {
public:
    struct Hit {
        DamageInfo info;
        float time;
    };
    std::vector<Hit> hits;
    // Stores a copy of the damage with the time of its arrival, so the entries stay in the order
    // of the hits and can be read long after the call.
    void TakeDamage(const DamageInfo& info) override { hits.push_back({info, Time::time()}); }
};

// A dummy standing `distance` metres in front of the origin, facing the knife.
HitLog& PlaceDummy(std::string name, float distance) {
    SceneObject& dummy = CreateObject(std::move(name));
    dummy.transform().SetPosition({0, 0, distance});
    // The box is 0.2 deep, so the face towards the origin lies 0.1 nearer than the distance given:
    // a dummy at 1.9 is struck at 1.8. A negative distance puts it behind the origin.
    dummy.AddComponent<BoxCollider>().size = {1, 2, 0.2f};
    return dummy.AddComponent<HitLog>();
}

Animation& AddClips(SceneObject& o, std::initializer_list<std::pair<const char*, float>> clips) {
    auto& animation = o.AddComponent<Animation>();
    // Nothing plays on its own, so a clip found playing was started by the code under test. The
    // clips are only names with lengths, which is all the timing needs.
    animation.playAutomatically = false;
    for (const auto& [name, length] : clips)
        animation.AddClip(name, length);
    return animation;
}

AudioSource& AddSource(SceneObject& o) {
    auto& source = o.AddComponent<AudioSource>();
    // A source that played on waking would add a record to the history and spoil the counts.
    source.playOnAwake = false;
    return source;
}

// Counts over the entire history whichever source played the clip. To see what one action added,
// take the count before it and compare.
int PlaysOf(std::string_view clip) {
    const auto& history = AudioSource::History();
    return static_cast<int>(std::count_if(
        history.begin(), history.end(), [&](const AudioPlayRecord& r) { return r.clip == clip; }));
}

// The player's rig as the template mounts it: the kit's selector and controller on the root, the
// knife under it with its ray node looking down +z from the origin and the throwing hand hidden.
class KnifeTest : public GameFixture {
protected:
    // The clips are made with these lengths and the waits are computed from them, so changing one
    // here moves both together.
    static constexpr float kDraw = 0.5f;
    static constexpr float kStab = 0.5f;
    static constexpr float kSwitch = 0.4f;
    static constexpr float kThrow = 0.8f;

    // A fresh world for the next case of a table.
    void Fresh() {
        // Build has to follow, because the fixture's pointers still point into the world that was
        // just torn down.
        TearDown();
        SetUp();
    }

    // Wires the rig with values that differ on purpose from those the knife should set, so that a
    // test can tell the knife's work from the starting state. The range can be chosen for the test
    // that checks the knife's reach.
    void Build(float firerRange = 10.0f) {
        Resources::Register("Test/Grenade", "Grenade", [](SceneObject& root) {
            root.AddComponent<SphereCollider>().radius = 0.05f;
            root.AddComponent<Rigidbody>().useGravity = false;
        });
        ConstructionScope scope;
        SceneObject& camera = CreateObject("MainCamera");
        camera.SetTag("MainCamera");
        mainCamera = &camera.AddComponent<Camera>();
        // Both views start away from the 65 and 32 degrees they should ease to, the main one below
        // its goal and the weapon's above, so the easing test covers both directions.
        mainCamera->fieldOfView = 40.0f;
        SceneObject& viewCameraObject = CreateObject("WeaponCamera", &camera.transform());
        viewCamera = &viewCameraObject.AddComponent<Camera>();
        viewCamera->fieldOfView = 60.0f;

        player = &CreateObject("Player");
        // Half a metre back, which the knife's local offset of +0.5 cancels: the ray node ends up
        // at the origin, and the dummies' distances can be measured from there.
        player->transform().SetPosition({0, 0, -0.5f});
        player->AddComponent<CapsuleCollider>();
        selector = &player->AddComponent<WeaponSelector>();
        selector->grenadeCount = 3;
        selector->currentWeaponAmmo = 30;
        kit = &player->AddComponent<KitPlayerController>();

        SceneObject& knifeObject = CreateObject("Knife", &player->transform());
        knifeObject.transform().SetLocalPosition({0, 0, 0.5f});
        animation = &AddClips(knifeObject, {{"Draw", kDraw},
                                            {"StabA1", kStab},
                                            {"StabA2", kStab},
                                            {"StabB1", kStab},
                                            {"SwitchA", kSwitch},
                                            {"SwitchB", kSwitch},
                                            {"HideA", 0.3f},
                                            {"HideB", 0.3f}});
        readySource = &AddSource(knifeObject);
        fireSource = &AddSource(knifeObject);

        SceneObject& rayNode = CreateObject("KnifeRay", &knifeObject.transform());
        firer = &rayNode.AddComponent<RaycastFirer>();
        // Range, damage and projectile count are placeholders for the knife to overwrite; the draw
        // test expects 2, 50 and 1 in their place.
        firer->range = firerRange;
        firer->damage = 1.0f;
        firer->projectileCount = 3;
        firer->owner = player;

        hand = &CreateObject("GrenadeHand", &knifeObject.transform());
        AddClips(*hand, {{"throwAnim", kThrow}});
        thrower = &hand->AddComponent<GrenadeThrower>();
        thrower->grenade = Resources::Load("Test/Grenade");
        // Starts hidden, as between throws: a throw shows the hand, and the end of the throw clip
        // hides it again.
        hand->SetActive(false);

        k = &knifeObject.AddComponent<knife>();
        k->player = player;
        k->myAudioSource = readySource;
        k->fireAudioSource = fireSource;
        k->fireSounds = {AudioClip::Register("Stab1", 0.2f), AudioClip::Register("Stab2", 0.2f)};
        k->readySound = AudioClip::Register("KnifeReady", 0.3f);
        // Grip A has two stab clips and grip B one of its own, so a stab with StabB1 shows which
        // grip was in use.
        k->fireAnimsA = {"StabA1", "StabA2"};
        k->fireAnimsB = {"StabB1"};
        k->hideA = "HideA";
        k->hideB = "HideB";
        k->readytoA = "Draw";
        k->switchA = "SwitchA";
        k->switchB = "SwitchB";
        // The three poses are local to the player, and the knife eases between them. Retracting
        // moves it half a metre down, and running shifts it by 0.2 and -0.1.
        k->normalposition = {0, 0, 0.5f};
        k->retractPos = {0, -0.5f, 0.5f};
        k->runposition = {0.2f, -0.1f, 0.5f};
        k->rayfirer = &rayNode;
        k->grenadethrower = hand;
        k->weaponcamera = viewCamera;
    }

    // Runs frames until the draw clip has ended.
    void FinishDraw() { Step(static_cast<int>(kDraw / kFrame) + 2); }

    bool PlayingStab() const {
        for (const char* clip : {"StabA1", "StabA2", "StabB1"})
            if (animation->IsPlaying(clip)) return true;
        return false;
    }

    Camera* mainCamera = nullptr;
    Camera* viewCamera = nullptr;
    SceneObject* player = nullptr;
    WeaponSelector* selector = nullptr;
    KitPlayerController* kit = nullptr;
    Animation* animation = nullptr;
    AudioSource* readySource = nullptr;
    AudioSource* fireSource = nullptr;
    RaycastFirer* firer = nullptr;
    SceneObject* hand = nullptr;
    GrenadeThrower* thrower = nullptr;
    knife* k = nullptr;
};

// One frame after the rig is built everything is already set up. The ammunition goes from 30 to -1
// and the aim is hidden, while the draw clip and the ready sound start together.
TEST_F(KnifeTest, DrawConfiguresTheFirerAndTheSelectorAndPlaysTheReadyClip) {
    Build();
    Step();
    EXPECT_FLOAT_EQ(firer->inaccuracy, 0.02f);
    EXPECT_FLOAT_EQ(firer->damage, 50.0f);
    EXPECT_FLOAT_EQ(firer->range, 2.0f);
    EXPECT_FLOAT_EQ(firer->force, 500.0f);
    EXPECT_EQ(firer->projectileCount, 1);
    EXPECT_EQ(selector->currentWeaponAmmo, -1);
    EXPECT_EQ(selector->currentAmmo, 0);
    EXPECT_FALSE(selector->showAim);
    EXPECT_TRUE(animation->IsPlaying("Draw"));
    EXPECT_EQ(PlaysOf("KnifeReady"), 1);
    EXPECT_TRUE(k->isA);
}

TEST_F(KnifeTest, HeldFire1StabsAgainAsSoonAsEachStabEndsWithTheRayAFixedDelayLater) {
    Build();
    HitLog& dummy = PlaceDummy("Dummy", 1.5f);
    FinishDraw();
    Input::Scripted().Press("Fire1");
    std::vector<float> stabs;
    // Which of the two stab sounds plays may vary, so a stab is recognised by the sum of both
    // counts going up.
    int plays = PlaysOf("Stab1") + PlaysOf("Stab2");
    // 150 frames are 2.5 s; at half a second for each stab plus a frame or two between them, that
    // leaves room for the four stabs asked for below.
    for (int frame = 0; frame < 150; ++frame) {
        Step();
        const int now = PlaysOf("Stab1") + PlaysOf("Stab2");
        if (now > plays) stabs.push_back(Time::time());
        plays = now;
    }
    ASSERT_GE(stabs.size(), 4u);
    for (std::size_t i = 1; i < stabs.size(); ++i) {
        EXPECT_GE(stabs[i] - stabs[i - 1], kStab - 1e-4f);
        // A stab may start up to two frames after the last clip ends, so the gaps lie between 0.5
        // s and about 0.533 s. The small term covers rounding in the summed time.
        EXPECT_LE(stabs[i] - stabs[i - 1], kStab + 2 * kFrame + 1e-4f);
    }
    // Every stab whose ray time has come struck the dummy once, 0.3 s after it started.
    const std::size_t due =
        static_cast<std::size_t>(std::count_if(stabs.begin(), stabs.end(), [](float t) {
            // A stab begun less than the ray's delay before the loop ended has not struck yet, so
            // it must be left out of the expected hits.
            return t + knife::kStabRayDelay < Time::time();
        }));
    // Must be fatal, since the loop below indexes the hits by stab. The pairing holds because the
    // delay of 0.3 s is shorter than a stab's 0.5 s, so each ray comes before the next stab
    // starts.
    ASSERT_EQ(dummy.hits.size(), due);
    for (std::size_t i = 0; i < due; ++i) {
        EXPECT_NEAR(dummy.hits[i].time - stabs[i], knife::kStabRayDelay, kFrame + 1e-4f);
        EXPECT_FLOAT_EQ(dummy.hits[i].info.amount, 50.0f);
        EXPECT_EQ(dummy.hits[i].info.kind, DamageKind::Melee);
        EXPECT_TRUE(dummy.hits[i].info.fromPlayer);
    }
    EXPECT_TRUE(fireSource->pitch >= 0.98f && fireSource->pitch <= 1.08f);
}

TEST_F(KnifeTest, TheStabReachesOnlyAsFarAsTheKnifesRange) {
    struct Case {
        float distance;
        bool struck;
    };
    // The knife's range is 2 m: the dummy at 1.9 is just inside it and the one at 3.0 outside,
    // though still well within the 10 m the firer began with.
    for (const Case c : {Case{1.0f, true}, Case{1.9f, true}, Case{3.0f, false}}) {
        SCOPED_TRACE(c.distance);
        Fresh();
        // The firer starts out reaching 10 m: the knife must shorten it.
        Build(10.0f);
        HitLog& dummy = PlaceDummy("Dummy", c.distance);
        FinishDraw();
        Input::Scripted().Tap("Fire1");
        // About half a second, which covers the 0.3 s before the ray. The button was only tapped,
        // so at most one hit can come.
        Step(static_cast<int>(0.5f / kFrame));
        EXPECT_EQ(dummy.hits.size(), c.struck ? 1u : 0u);
    }
}

TEST_F(KnifeTest, AimSwitchesGripOnlyBetweenSwitchClipsAndStabsUseTheGripsClips) {
    Build();
    FinishDraw();
    const int ready = PlaysOf("KnifeReady");
    // Aim stays held, and a held button switches again each time a switch clip ends: A to B at
    // once, then back to A after 0.4 s. Each switch also plays the ready sound, hence the two
    // extra plays.
    Input::Scripted().Press("Aim");
    Step();
    EXPECT_FALSE(k->isA);
    EXPECT_TRUE(animation->IsPlaying("SwitchB"));
    // Stops short of the end of the 0.4 s clip, so the held button is still being ignored; the
    // three frames that follow carry it past the end and the grip changes.
    Step(static_cast<int>(kSwitch / kFrame) - 2);
    EXPECT_FALSE(k->isA) << "no second switch while the first plays";
    Step(3);
    EXPECT_TRUE(k->isA);
    EXPECT_TRUE(animation->IsPlaying("SwitchA"));
    EXPECT_EQ(PlaysOf("KnifeReady"), ready + 2);

    // Back to grip B, then a stab plays grip B's clip.
    Step(static_cast<int>(kSwitch / kFrame) + 1);
    // Aim is let go just after the change to B. The next wait lets that clip run out with no new
    // switch, so the stab finds the knife at rest in grip B.
    Input::Scripted().Release("Aim");
    ASSERT_FALSE(k->isA);
    Step(static_cast<int>(kSwitch / kFrame) + 2);
    // Fire is given as an axis at half its travel instead of a button press, so a half-pulled
    // trigger must be enough to stab.
    Input::Scripted().SetAxis("Fire1", 0.5f);
    Step();
    EXPECT_TRUE(animation->IsPlaying("StabB1"));
}

TEST_F(KnifeTest, AGrenadeIsThrownOnlyWithGrenadesLeftAndMoreThanASecondAfterTheLast) {
    struct Case {
        const char* name;
        int grenades;
        float sinceLast;
        bool thrown;
    };
    // Both conditions must hold, and each refusal breaks just one. The 0.98 row lands close to the
    // limit: the frame that reads the button adds about 0.017, making 0.997 s, still short of a
    // second.
    for (const Case c : {Case{"none left", 0, 5.0f, false}, Case{"too soon", 2, 0.5f, false},
                         Case{"just too soon", 2, 0.98f, false}, Case{"allowed", 2, 1.5f, true}}) {
        SCOPED_TRACE(c.name);
        Fresh();
        Build();
        FinishDraw();
        selector->grenadeCount = c.grenades;
        // The last throw is moved back from the present moment, so the row does not have to wait.
        // This early in the game the value may be negative, which does no harm because only the
        // difference counts.
        selector->lastGrenadeTime = Time::time() - c.sinceLast;
        const float last = selector->lastGrenadeTime;
        Input::Scripted().Tap("ThrowGrenade");
        Step();
        EXPECT_EQ(k->retract, c.thrown);
        EXPECT_EQ(hand->activeSelf(), c.thrown);
        EXPECT_EQ(selector->grenadeCount, c.thrown ? c.grenades - 1 : c.grenades);
        EXPECT_EQ(thrower->lastGrenade() != nullptr, c.thrown);
        // An accepted throw starts the one-second wait afresh from this frame. A refused one must
        // leave the old time alone, or pressing too early would keep putting off the next throw.
        if (c.thrown)
            EXPECT_FLOAT_EQ(selector->lastGrenadeTime, Time::time());
        else
            EXPECT_FLOAT_EQ(selector->lastGrenadeTime, last);
    }
}

TEST_F(KnifeTest, AThrowDrawsTheKnifeBackForTheThrowClipThenHidesTheHand) {
    Build();
    FinishDraw();
    Input::Scripted().Tap("ThrowGrenade");
    Step();
    ASSERT_TRUE(k->retract);
    // The clip lasts 0.8 s, about 48 frames. With the frame of the tap this stops just before its
    // end, and the four frames after it go just beyond.
    Step(static_cast<int>(kThrow / kFrame) - 3);
    EXPECT_TRUE(k->retract);
    EXPECT_LT(k->transform().localPosition().y, -0.1f) << "moving toward retractPos";
    Step(4);
    EXPECT_FALSE(k->retract);
    EXPECT_FALSE(hand->activeSelf());
}

TEST_F(KnifeTest, RetractAndNormalMessages) {
    Build();
    FinishDraw();
    // Called directly, as another component's message would do. The clip depends on the grip at
    // that moment: HideA for grip A and HideB for the other.
    k->doRetract();
    EXPECT_TRUE(animation->IsPlaying("HideA"));
    k->isA = false;
    k->doRetract();
    EXPECT_TRUE(animation->IsPlaying("HideB"));

    // The state is spoiled first: retracted, grip B from above, aim shown, full ammunition and the
    // wrong damage. Whatever doNormal restores then shows up as a change.
    k->retract = true;
    selector->ShowAim(true);
    selector->SetCurrentWeaponAmmo(30);
    firer->damage = 1.0f;
    // Counted here because the first draw has already played the ready sound once.
    const int ready = PlaysOf("KnifeReady");
    k->doNormal();
    EXPECT_FALSE(k->retract);
    EXPECT_TRUE(k->isA);
    EXPECT_TRUE(animation->IsPlaying("Draw"));
    EXPECT_EQ(PlaysOf("KnifeReady"), ready + 1);
    EXPECT_FALSE(selector->showAim);
    EXPECT_FLOAT_EQ(firer->damage, 50.0f);
    EXPECT_EQ(selector->currentWeaponAmmo, 30) << "the ammunition is set up the first time only";
}

TEST_F(KnifeTest, TheViewModelEasesIntoItsPoseAndTheCamerasIntoTheKnifesViewAngles) {
    struct Case {
        const char* name;
        bool running;
        Vector3 position;
        Vector3 rotation;
    };
    for (const Case c : {Case{"idle", false, {0, 0, 0.5f}, {0, 0, 0}},
                         Case{"running", true, {0.2f, -0.1f, 0.5f}, {20, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        Fresh();
        Build();
        kit->running = c.running;
        // Starts far from either pose so that the knife has to move. Easing only approaches its
        // goal, so 300 frames, five seconds, pass before the checks, and these allow a small
        // remainder.
        k->transform().SetLocalPosition({0.5f, 0.5f, 0});
        Step(300);
        const Vector3 p = k->transform().localPosition();
        EXPECT_NEAR(Vector3::Distance(p, c.position), 0.0f, 1e-3f);
        EXPECT_LT(Quaternion::Angle(k->transform().localRotation(), Quaternion::Euler(c.rotation)),
                  0.5f);
        // Expected in both rows: running changes the knife's pose and tilts it by 20 degrees, but
        // the two view angles stay the same.
        EXPECT_NEAR(mainCamera->fieldOfView, 65.0f, 0.1f);
        EXPECT_NEAR(viewCamera->fieldOfView, 32.0f, 0.1f);
        EXPECT_EQ(selector->currentAmmo, 0);
    }
}

// A rifle with a butt stroke: the swing clips and sound on it, the ray node at the origin.
class MeleeWeaponTest : public GameFixture {
protected:
    void Build() {
        ConstructionScope scope;
        SceneObject& rifle = CreateObject("Rifle");
        // The rifle's own collider surrounds the point where the ray starts, so a hit on the dummy
        // also shows that the ray does not stop at the rifle.
        rifle.AddComponent<CapsuleCollider>().radius = 0.1f;
        animation = &AddClips(rifle, {{"ButtA", 0.6f}, {"ButtB", 0.6f}});
        source = &AddSource(rifle);
        SceneObject& ray = CreateObject("Ray", &rifle.transform());
        auto& firer = ray.AddComponent<RaycastFirer>();
        firer.owner = &rifle;
        weapon = &rifle.AddComponent<meleeWeapon>();
        weapon->attackSound = AudioClip::Register("Butt", 0.3f);
        weapon->myAudioSource = source;
        // Either clip may be picked for a swing, so they have the same length and the timing does
        // not depend on the choice.
        weapon->attackAnims = {"ButtA", "ButtB"};
        weapon->rayfirer = &ray;
    }
    Animation* animation = nullptr;
    AudioSource* source = nullptr;
    meleeWeapon* weapon = nullptr;
};

TEST_F(MeleeWeaponTest, ASwingFiresTheRayAfterTheDelayAndASecondSwingWaitsForTheClip) {
    Build();
    HitLog& dummy = PlaceDummy("Dummy", 1.0f);
    Step();
    const float start = Time::time();
    weapon->melee();
    EXPECT_TRUE(animation->IsPlaying("ButtA") || animation->IsPlaying("ButtB"));
    EXPECT_EQ(PlaysOf("Butt"), 1);
    EXPECT_TRUE(source->pitch >= 0.9f && source->pitch <= 1.0f);
    weapon->melee();  // still swinging: nothing
    EXPECT_EQ(PlaysOf("Butt"), 1);
    // About 0.15 s, before the ray's delay of 0.2 s; the next wait brings the total to nearly 0.25
    // s. The dummy must be unhurt at the first point and struck once at the second.
    Step(static_cast<int>(0.15f / kFrame));
    EXPECT_TRUE(dummy.hits.empty());
    Step(static_cast<int>(0.1f / kFrame));
    ASSERT_EQ(dummy.hits.size(), 1u);
    EXPECT_NEAR(dummy.hits[0].time - start, 0.2f, kFrame + 1e-4f);
    // Forty more frames take the time well past the 0.6 s clip, so the next swing is accepted.
    // Twenty frames after it are again enough for its ray, which makes two hits in all.
    Step(40);
    weapon->melee();
    Step(20);
    EXPECT_EQ(dummy.hits.size(), 2u);
}

// Explosions made from a template, as a grenade leaves them.
class ExplosionForceTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        first = AudioClip::Register("BoomFirst", 2.0f);
        second = AudioClip::Register("BoomSecond", 2.0f);
    }
    // Registers the template anew with the given sounds and makes one explosion from it. The
    // reference returned is good only until the explosion removes itself.
    explosionForce& Explode(Vector3 at, std::vector<const AudioClip*> sounds = {}) {
        // An empty list stands for the usual two sounds, so an explosion with no sound at all
        // cannot be made through this helper.
        if (sounds.empty()) sounds = {first, second};
        Resources::Register("Test/Explosion", "Explosion", [sounds](SceneObject& root) {
            AddSource(root);
            auto& e = root.AddComponent<explosionForce>();
            e.explodeSounds = sounds;
            e.myrotation = {0, 90, 0};
        });
        // Placed without any rotation, so the 90 degrees found later can only come from
        // myrotation.
        SceneObject& o =
            Instantiate(*Resources::Load("Test/Explosion"), at, Quaternion::identity());
        return *o.GetComponent<explosionForce>();
    }
    const AudioClip* first = nullptr;
    const AudioClip* second = nullptr;
};

TEST_F(ExplosionForceTest, WithTwoSoundsItAlwaysPlaysTheSecond) {
    // A dozen seeds, so that a choice which really varied between the two sounds would almost
    // certainly show the first one at least once.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        Random::InitState(seed);
        explosionForce& e = Explode({0, 0, 0});
        const auto* source = e.GetComponent<AudioSource>();
        EXPECT_EQ(source->clip, second) << "seed " << seed;
        // No frame has been stepped since the explosion was made, so the sound has to start while
        // it is being created.
        EXPECT_TRUE(source->isPlaying());
        EXPECT_TRUE(source->pitch >= 0.9f && source->pitch <= 1.0f);
    }
    EXPECT_EQ(PlaysOf("BoomFirst"), 0);
}

TEST_F(ExplosionForceTest, WithFewerThanTwoSoundsItStaysSilent) {
    // The one sound in the list is the same clip that is passed over when there are two, so a list
    // needs a second entry before anything is heard.
    explosionForce& e = Explode({0, 0, 0}, {first});
    EXPECT_FALSE(e.GetComponent<AudioSource>()->isPlaying());
    EXPECT_EQ(PlaysOf("BoomFirst"), 0);
}

TEST_F(ExplosionForceTest, EveryBodyInTheRadiusIsPushedAwayAndUpWhateverItsMass) {
    struct Case {
        float mass;
        Vector3 at;
        bool pushed;
    };
    // The pushed crates lie 3, 2 and about 2.24 m away in different directions, with masses from
    // 0.5 to 5000, so neither weight nor side may matter. The last one is light but 8 m off, out
    // of reach.
    const Case cases[] = {{.mass = 0.5f, .at = {3, 0, 0}, .pushed = true},
                          {.mass = 80.0f, .at = {0, 0, -2}, .pushed = true},
                          {.mass = 5000.0f, .at = {-1, 0, 2}, .pushed = true},
                          {.mass = 1.0f, .at = {8, 0, 0}, .pushed = false}};
    std::vector<Rigidbody*> bodies;
    for (const Case& c : cases) {
        SceneObject& o = CreateObject("Crate");
        o.transform().SetPosition(c.at);
        o.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
        auto& body = o.AddComponent<Rigidbody>();
        body.mass = c.mass;
        // Without gravity the blast is the only thing that can move a crate: the one out of reach
        // must keep a velocity of exactly zero, and upward motion cannot be hidden by falling.
        body.useGravity = false;
        bodies.push_back(&body);
    }
    Explode({0, 0, 0});
    // The push shows in the velocities only once physics has run, hence a few frames before
    // reading them.
    Step(3);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(cases[i].mass);
        const Vector3 v = bodies[i]->velocity();
        if (!cases[i].pushed) {
            EXPECT_EQ(v.sqrMagnitude(), 0.0f);
            continue;
        }
        // Only the direction over the ground is compared. A positive dot product means the crate
        // moves away from the centre; how fast is left open.
        const Vector3 away = Vector3(cases[i].at.x, 0, cases[i].at.z).normalized();
        EXPECT_GT(Vector3::Dot(Vector3(v.x, 0, v.z), away), 0.0f);
        EXPECT_GT(v.y, 0.0f) << "the upward modifier lifts it";
    }
}

TEST_F(ExplosionForceTest, DamageReachesReceiversInTheRadiusUpwardAndNothingElse) {
    // A soldier whose receiver sits on its root and whose hit zone is a trigger on a child.
    SceneObject& soldier = CreateObject("Soldier");
    soldier.transform().SetPosition({0, 0, 4});
    HitLog& soldierLog = soldier.AddComponent<HitLog>();
    SceneObject& zone = CreateObject("Chest", &soldier.transform());
    auto& zoneCollider = zone.AddComponent<BoxCollider>();
    // The only collider is a trigger on the child, while the receiver is on the parent. The blast
    // therefore has to count triggers and then look up the hierarchy for someone to take the
    // damage.
    zoneCollider.isTrigger = true;
    HitLog& near = PlaceDummy("Near", -2.0f);
    // Its near face is still 6.9 m away, beyond the blast's reach, while the soldier at 4 m is
    // inside it.
    HitLog& far = PlaceDummy("Far", 7.0f);
    // Scenery without a receiver: nothing happens to it, and nothing is logged.
    SceneObject& rock = CreateObject("Rock");
    rock.transform().SetPosition({2, 0, 0});
    rock.AddComponent<BoxCollider>();
    // Taken before the blast, so that a message logged about the rock, which has nothing to
    // receive damage, would show up as an extra line.
    const std::size_t lines = logged.size();

    Explode({0, 0, 0});
    // Read without a step, so the damage is dealt while the explosion is being created. Exactly
    // one hit is expected, and hitObject names the child that was struck, not the root that
    // received it.
    ASSERT_EQ(soldierLog.hits.size(), 1u);
    EXPECT_FLOAT_EQ(soldierLog.hits[0].info.amount, 150.0f);
    EXPECT_EQ(soldierLog.hits[0].info.kind, DamageKind::Explosion);
    EXPECT_EQ(soldierLog.hits[0].info.hitObject.Get(), &zone);
    EXPECT_EQ(near.hits.size(), 1u);
    EXPECT_TRUE(far.hits.empty());
    EXPECT_EQ(logged.size(), lines);
}

TEST_F(ExplosionForceTest, ItFacesItsRotationAndRemovesItselfAfterWaitTime) {
    explosionForce& e = Explode({1, 0, 1});
    // The Ref turns false once the object is destroyed, which makes the last check possible; the
    // plain reference e must not be used after that.
    Ref<SceneObject> object = &e.gameObject();
    EXPECT_LT(Quaternion::Angle(object->transform().rotation(), Quaternion::Euler(0, 90, 0)),
              0.01f);
    // The object is still there at about 4.9 s and gone by about 5.1 s, which puts its removal
    // near five seconds without depending on the exact frame.
    Step(static_cast<int>(4.9f / kFrame));
    EXPECT_TRUE(object);
    Step(static_cast<int>(0.2f / kFrame));
    EXPECT_FALSE(object);
}

}  // namespace
}  // namespace sable::tests
