// The first-person knife of the weapon kit: stabs with a random animation, switches between two
// grips, sways into a running pose, draws back while a grenade is thrown and throws grenades on
// its own button. Its blows are the kit's ray-cast firer's melee ray.
//
// Mounting on the player (the kit's parts are platform/packages):
//   player root      WeaponSelector (grenadeCount, lastGrenadeTime, ammunition, aim display)
//                    and KitPlayerController (`running`, set by the movement code); `player`.
//   └ weapon holder  (the first-person weapon object under the camera)
//     └ "Knife"      knife, Animation (clips readytoA, switchA/B, hideA/B and the stab clips of
//        │           fireAnimsA/B; playAutomatically off), two AudioSources (myAudioSource,
//        │           fireAudioSource) with playOnAwake off; hidden and shown with the other
//        │           weapons.
//        ├ ray node  RaycastFirer, at the view's centre and facing along it (its forward axis is
//        │           the stab direction); `rayfirer`. Give it owner = the player root so the ray
//        │           passes through the player's own capsule.
//        └ hand      GrenadeThrower (selector left empty: found on the player root) and an
//                    Animation with a "throwAnim" clip, created inactive; `grenadethrower`.
//   weaponcamera: the camera that draws the view model, if there is one; the main camera's
//   view angle is eased as well.
// The knife reads the buttons and axes "Fire1", "Aim" and "ThrowGrenade". It sets itself up once
// at Start; whoever switches weapons calls doRetract() before hiding it and doNormal() when it is
// drawn again. KitPlayerController::running is the movement code's to refresh every frame.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/ui/camera.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class Animation;
class KitPlayerController;
class RaycastFirer;
class WeaponSelector;

class knife : public Component {
public:
    // --- editor values (animation clips are clip names of the knife's Animation) ---
    Vector3 normalposition;            // local position when idle
    float speed = 2.0f;                // view-model movement speed, units per second
    Ref<SceneObject> player;           // carries the WeaponSelector and the KitPlayerController
    Ref<AudioSource> myAudioSource;    // ready and grip-switch sounds
    Ref<AudioSource> fireAudioSource;  // stab sounds
    std::vector<const AudioClip*> fireSounds;
    const AudioClip* readySound = nullptr;  // draw and grip-switch sound
    std::vector<std::string> fireAnimsA;    // stab clips for grip A
    std::vector<std::string> fireAnimsB;    // stab clips for grip B
    std::string hideA;                      // retract clip, grip A
    std::string hideB;                      // retract clip, grip B
    std::string readytoA;                   // draw clip
    std::string switchA;                    // switch to grip A
    std::string switchB;                    // switch to grip B
    float normalFOV = 65.0f;          // main camera view angle while the knife is held, degrees
    float weaponnormalFOV = 32.0f;    // weapon camera view angle, degrees
    float inaccuracy = 0.02f;         // handed to the ray-cast firer
    float force = 500.0f;             // handed to the ray-cast firer
    float damage = 50.0f;             // handed to the ray-cast firer
    float range = 2.0f;               // handed to the ray-cast firer
    Vector3 retractPos;               // local position while retracted
    Ref<SceneObject> rayfirer;        // carries the RaycastFirer
    Ref<SceneObject> grenadethrower;  // the throwing hand, shown only while a throw runs
    float runXrotation = 20.0f;       // local rotation about x while running, degrees
    float runYrotation = 0.0f;        // local rotation about y while running, degrees
    Vector3 runposition;              // local position while running
    Ref<Camera> weaponcamera;         // draws the view model; may be empty

    // --- state ---
    bool isA = true;         // the current grip is A
    bool retract = false;    // drawn back while a grenade is thrown
    Vector3 wantedrotation;  // target local rotation, Euler degrees

    // Seconds from the start of a stab to its melee ray.
    static constexpr float kStabRayDelay = 0.3f;
    // Game seconds that must pass between two grenade throws.
    static constexpr float kThrowInterval = 1.0f;

    // The kit's "doRetract": plays the retract clip of the current grip.
    void doRetract();
    // The kit's "doNormal": clears `retract` and sets the knife up again as when drawn.
    void doNormal();

    // Switches grip when no knife clip plays (and plays readySound); otherwise nothing.
    void SwitchGrip();
    // Stabs when no knife clip plays: a random stab sound and clip of the grip, and the melee
    // ray kStabRayDelay seconds later; otherwise nothing.
    void Stab();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void SetUp();
    void FireMeleeRay();
    Routine ThrowRoutine();
    bool AnimationPlaying() const;

    Ref<RaycastFirer> firer_;
    Ref<KitPlayerController> controller_;
    Ref<Animation> animation_;
    Ref<WeaponSelector> selector_;
    bool selectorSetUp_ = false;
};

}  // namespace sable
