/*
 * Runs a first-person melee weapon by copying its settings into a ray-cast component and timing a
 * delayed ray against its clips. Awake finds the firer, the controller and the Animation, Start
 * goes through SetUp, and Update eases view angles and pose before it reads the grip and stab
 * buttons. A playing clip is the lock shared by stabs, grip switches and throws: none of them
 * starts until it ends. `retract` carries the state of the throw routine to Update, which draws
 * the knife back while it is set.
 */
#include "player/knife.h"

#include "platform/animation/animation.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/packages/GrenadeThrower.h"
#include "platform/packages/KitPlayerController.h"
#include "platform/packages/RaycastFirer.h"
#include "platform/packages/WeaponSelector.h"
#include "platform/core/random.h"

namespace sable {

namespace {

// Held, or pushed far enough on an analogue trigger.
bool Pressed(std::string_view name) {
    // An axis at 0.05 counts as released and one at 0.2 as pressed, so a trigger resting slightly
    // off zero starts nothing.
    return Input::GetButton(name) || Input::GetAxis(name) > 0.1f;
}

void PlayOnce(AudioSource* source, const AudioClip* clip) {
    if (!source || !clip) return;
    source->clip = clip;
    source->volume = 1.0f;
    source->loop = false;
    source->Play();
}

}  // namespace

void knife::Awake() {
    if (SceneObject* o = rayfirer.Get()) firer_ = o->GetComponent<RaycastFirer>();
    if (SceneObject* o = player.Get()) controller_ = o->GetComponent<KitPlayerController>();
    animation_ = GetComponent<Animation>();
    // The name must match the string Stab passes to Invoke, which finds the method through it.
    RegisterInvokable("FireMeleeRay", &knife::FireMeleeRay);
}

void knife::Start() {
    SetUp();
}

void knife::doNormal() {
    retract = false;
    SetUp();
}

void knife::doRetract() {
    if (Animation* a = animation_.Get()) a->Play(isA ? hideA : hideB);
}

void knife::SetUp() {
    if (AudioSource* s = myAudioSource.Get()) s->Stop();
    if (AudioSource* s = fireAudioSource.Get()) s->Stop();
    retract = false;
    if (Animation* a = animation_.Get()) a->Stop();

    // Written on every set-up, so after doNormal the firer holds the knife's values again even if
    // they were changed meanwhile.
    if (RaycastFirer* f = firer_.Get()) {
        f->inaccuracy = inaccuracy;
        f->damage = damage;
        f->range = range;
        f->force = force;
        f->projectileCount = 1;
    }
    if (!selectorSetUp_) {
        // Raised whether or not the player is found, so the lookup and the -1 belong to the first
        // set-up alone; later ones reuse `selector_`.
        selectorSetUp_ = true;
        if (SceneObject* p = player.Get()) selector_ = p->GetComponent<WeaponSelector>();
        // The knife uses no ammunition.
        if (WeaponSelector* s = selector_.Get()) s->SetCurrentWeaponAmmo(-1);
    }
    if (WeaponSelector* s = selector_.Get()) s->ShowAim(false);

    PlayOnce(myAudioSource.Get(), readySound);
    if (Animation* a = animation_.Get()) a->Play(readytoA);
    // A draw starts in grip A, whichever grip was in use before.
    isA = true;
}

bool knife::AnimationPlaying() const {
    const Animation* a = animation_.Get();
    return a && a->isPlaying();
}

void knife::Update() {
    const float dt = Time::deltaTime();
    WeaponSelector* selector = selector_.Get();
    if (selector) selector->currentAmmo = 0;

    // Each frame closes a share of the remaining gap: with a frame of 0.02 s the share is 0.04, so
    // 75 degrees becomes 74.6 on the way to 65.
    if (Camera* main = Camera::main())
        main->fieldOfView = Mathf::Lerp(main->fieldOfView, normalFOV, 2.0f * dt);
    if (Camera* view = weaponcamera.Get())
        view->fieldOfView = Mathf::Lerp(view->fieldOfView, weaponnormalFOV, 2.0f * dt);

    if (Input::GetButton("ThrowGrenade") && !AnimationPlaying() && selector &&
        selector->grenadeCount > 0 && Time::time() - selector->lastGrenadeTime > kThrowInterval) {
        // Stamped before the routine starts, so a button still held on the next frame fails the
        // interval test; a throw at 10 s allows the next one after 11 s.
        selector->lastGrenadeTime = Time::time();
        StartRoutine(ThrowRoutine());
    }

    Transform& t = transform();
    const float step = speed * dt;
    const KitPlayerController* controller = controller_.Get();
    // Retracting wins over running and leaves `wantedrotation` alone, so the knife keeps turning
    // towards its last target.
    if (retract) {
        t.SetLocalPosition(Vector3::MoveTowards(t.localPosition(), retractPos, 2.0f * step));
    } else if (controller && controller->running) {
        t.SetLocalPosition(Vector3::MoveTowards(t.localPosition(), runposition, step));
        wantedrotation = Vector3(runXrotation, runYrotation, 0.0f);
    } else {
        wantedrotation = Vector3::zero();
        t.SetLocalPosition(Vector3::MoveTowards(t.localPosition(), normalposition, step));
    }
    t.SetLocalRotation(
        Quaternion::Slerp(t.localRotation(), Quaternion::Euler(wantedrotation), 3.0f * step));

    if (Pressed("Aim")) SwitchGrip();
    // Pressed is also true for a held button, so keeping it down stabs again once the clip ends;
    // the check in Stab sets the pace.
    if (Pressed("Fire1")) Stab();
}

void knife::SwitchGrip() {
    if (AnimationPlaying()) return;
    Animation* a = animation_.Get();
    if (isA) {
        if (a) a->Play(switchB);
        isA = false;
    } else {
        if (a) a->Play(switchA);
        isA = true;
    }
    PlayOnce(myAudioSource.Get(), readySound);
}

void knife::Stab() {
    if (AnimationPlaying()) return;
    // An empty list leaves that part of the stab out rather than picking from nothing.
    AudioSource* source = fireAudioSource.Get();
    if (source && !fireSounds.empty()) {
        source->clip = fireSounds[static_cast<std::size_t>(
            Random::Range(0, static_cast<int>(fireSounds.size())))];
        source->pitch = 0.98f + 0.1f * Random::value();
        source->Play();
    }
    const std::vector<std::string>& clips = isA ? fireAnimsA : fireAnimsB;
    if (Animation* a = animation_.Get(); a && !clips.empty())
        a->Play(clips[static_cast<std::size_t>(Random::Range(0, static_cast<int>(clips.size())))]);
    // Scheduled outside the checks above, so a stab without sound or clip still sends its ray.
    Invoke("FireMeleeRay", kStabRayDelay);
}

void knife::FireMeleeRay() {
    if (RaycastFirer* f = firer_.Get()) f->FireMelee();
}

Routine knife::ThrowRoutine() {
    retract = true;
    float length = 0.0f;
    if (SceneObject* hand = grenadethrower.Get()) {
        hand->SetActive(true);
        if (GrenadeThrower* thrower = hand->GetComponent<GrenadeThrower>()) thrower->Throw();
        if (const Animation* a = hand->GetComponent<Animation>())
            length = a->GetClipLength("throwAnim");
    }
    // Without a hand or its Animation the length stays 0, so the knife is drawn back only briefly.
    co_await WaitForSeconds(length);
    retract = false;
    // Looked up again because the hand may have gone during the wait.
    if (SceneObject* hand = grenadethrower.Get()) hand->SetActive(false);
}

}  // namespace sable
