/*
 * Pins down playback timing and bookkeeping for sound sources, animator parameters and clip
 * animations by stepping the engine a set number of frames and reading state back. Sixty frames
 * make one second, so 30 frames put a one-second clip at 0.5. Sound runs on real time while clip
 * animations follow the game's time scale, and tests for both set that scale to zero to show the
 * difference. The fixture resets the engine around each test and collects warning lines through
 * the log sink, which lets tests count how often a mistake is reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

class AudioAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        // Installed after the reset, so nothing logged by that reset counts towards a test's
        // warnings. The line arrives as a view and is copied into a string, so it can be read
        // after the sink returns.
        Log::SetSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Warning) warnings.emplace_back(line);
        });
    }
    void TearDown() override { Engine::Reset(); }

    std::vector<std::string> warnings;
};

// --- audio --------------------------------------------------------------------------------------

TEST_F(AudioAnimationTest, ClipsAreRegisteredOnceWithStablePointers) {
    const AudioClip* shot = AudioClip::Register("Shot", 0.25f);
    EXPECT_EQ(AudioClip::Find("Shot"), shot);
    // Registering a known name updates the existing clip in place, so the pointer taken earlier
    // now reads 0.5 instead of 0.25.
    EXPECT_EQ(AudioClip::Register("Shot", 0.5f), shot);
    EXPECT_EQ(shot->length(), 0.5f);
    // A negative length is clamped to zero.
    EXPECT_EQ(AudioClip::Register("Broken", -3)->length(), 0.0f);
    EXPECT_EQ(AudioClip::Find("NoSuchClip"), nullptr);
    // The clip registry outlives a reset, unlike the play history, so clip pointers may be held
    // across worlds.
    Engine::Reset();
    EXPECT_EQ(AudioClip::Find("Shot"), shot);
}

TEST_F(AudioAnimationTest, AClipPlaysForItsLengthInRealTimeEvenWhileGameTimeIsStopped) {
    auto& source = CreateObject("Music").AddComponent<AudioSource>();
    source.clip = AudioClip::Register("Theme", 1.0f);
    source.Play();
    Time::SetTimeScale(0);  // the pause menu
    Engine::RunFrames(30);
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.5f, 1e-4);
    // 50 frames are about 0.83 s, still inside the clip; the next 20 make about 1.17 s, past its
    // end, and the position returns to zero.
    Engine::RunFrames(20);
    EXPECT_TRUE(source.isPlaying());
    Engine::RunFrames(20);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
}

TEST_F(AudioAnimationTest, PauseFreezesPlaybackAndUnPauseResumesIt) {
    auto& source = CreateObject("Music").AddComponent<AudioSource>();
    source.clip = AudioClip::Register("Theme", 1.0f);
    source.Play();
    Engine::RunFrames(30);
    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    // Two seconds, twice the clip's length: if the pause let time run, the clip would be over.
    // After resuming, 20 frames reach about 0.83 s and 20 more pass the end.
    Engine::RunFrames(120);
    EXPECT_NEAR(source.time(), 0.5f, 1e-4);
    source.UnPause();
    Engine::RunFrames(20);
    EXPECT_TRUE(source.isPlaying());
    Engine::RunFrames(20);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioAnimationTest, PlayingStateEndsWithStopClipChangeOrDisable) {
    const AudioClip* theme = AudioClip::Register("Theme", 1.0f);
    auto& source = CreateObject("Music").AddComponent<AudioSource>();
    // A looping clip cannot run out by itself, so each later stop must come from the action under
    // test.
    source.loop = true;
    EXPECT_FALSE(source.isPlaying());
    source.Play();  // no clip yet
    EXPECT_FALSE(source.isPlaying());

    source.clip = theme;
    source.Play();
    Engine::RunFrames(150);  // 2.5 s: looping
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.5f, 1e-3);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());

    source.Play();
    // The clip is a plain field, so no call announces the change; the playing state still has to
    // notice that the clip it started with is no longer the assigned one.
    source.clip = AudioClip::Register("Other", 1.0f);
    EXPECT_FALSE(source.isPlaying());

    source.Play();
    source.SetEnabled(false);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioAnimationTest, PlayOnAwakePlaysAtEveryEnableAndEveryPlayIsRecorded) {
    const AudioClip* cry = AudioClip::Register("Cry", 2.0f);
    const AudioClip* click = AudioClip::Register("Click", 0.1f);
    SceneObject* soldier = nullptr;
    AudioSource* source = nullptr;
    {
        // The object wakes when the scope closes. Without it the source would wake as soon as it
        // was added, before its clip was set, and would have nothing to play.
        ConstructionScope scope;  // a template: fields set before the object wakes
        soldier = &CreateObject("Soldier");
        source = &soldier->AddComponent<AudioSource>();
        source->clip = cry;
        source->volume = 0.5f;
    }
    EXPECT_TRUE(source->isPlaying());
    Engine::RunFrames(6);
    // The source's own volume multiplies the one-shot scale, so dividing by it gives 1.6 here and
    // 1.6 * 0.5 = 0.8 in the history. A scale above one is accepted. The six frames before it give
    // the recorded time of 0.1 s.
    source->PlayOneShot(click, 0.8f / source->volume);
    // A null clip is ignored and leaves no entry, which is why the history holds three: the start
    // on waking, the click, and the restart on reactivation.
    source->PlayOneShot(nullptr);
    soldier->SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    soldier->SetActive(true);
    EXPECT_TRUE(source->isPlaying());

    const auto& history = AudioSource::History();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].source, "Soldier");
    EXPECT_EQ(history[0].clip, "Cry");
    EXPECT_FALSE(history[0].oneShot);
    EXPECT_EQ(history[1].clip, "Click");
    EXPECT_TRUE(history[1].oneShot);
    EXPECT_NEAR(history[1].volume, 0.8f, 1e-6);
    EXPECT_NEAR(history[1].time, 0.1, 1e-9);
    EXPECT_EQ(history[2].clip, "Cry");

    Engine::Reset();
    EXPECT_TRUE(AudioSource::History().empty());
}

TEST_F(AudioAnimationTest, ASourceThatCannotPlayWarnsOnceAndRecordsNothing) {
    SceneObject& o = CreateObject("Radio");
    auto& source = o.AddComponent<AudioSource>();
    source.clip = AudioClip::Register("Static", 1.0f);
    // The source woke before it had a clip, so nothing has played yet. From here the inactive
    // object refuses all three attempts below, and they share a single warning.
    o.SetActive(false);
    source.Play();
    source.Play();
    source.PlayOneShot(source.clip);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(AudioSource::History().empty());
    EXPECT_EQ(warnings.size(), 1u);
}

// --- animator -----------------------------------------------------------------------------------

TEST_F(AudioAnimationTest, AnimatorParametersReadBackWhatWasSetByNameOrHash) {
    auto& animator = CreateObject("Body").AddComponent<Animator>();
    animator.AddParameter("Forwards", AnimatorParameterType::Float);
    animator.AddParameter("AnimState", AnimatorParameterType::Int);
    animator.AddParameter("Crouching", AnimatorParameterType::Bool);
    animator.AddParameter("Reloading", AnimatorParameterType::Trigger);

    const int crouching = Animator::StringToHash("Crouching");
    animator.SetFloat("Forwards", 2.5f);
    animator.SetInteger("AnimState", 3);
    // Set by hash and read by name below, while the float goes the other way, so both forms must
    // reach the same parameter.
    animator.SetBool(crouching, true);
    EXPECT_EQ(animator.GetFloat(Animator::StringToHash("Forwards")), 2.5f);
    EXPECT_EQ(animator.GetInteger("AnimState"), 3);
    EXPECT_TRUE(animator.GetBool("Crouching"));
    EXPECT_TRUE(animator.HasParameter(crouching));
    EXPECT_FALSE(animator.HasParameter("Sprinting"));
    EXPECT_EQ(animator.parameters().size(), 4u);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AudioAnimationTest, TriggersStayUntilResetOrConsumedAndEveryFiringIsCounted) {
    auto& animator = CreateObject("Body").AddComponent<Animator>();
    animator.AddParameter("Die", AnimatorParameterType::Trigger);
    EXPECT_FALSE(animator.GetTrigger("Die"));
    animator.SetTrigger("Die");
    // Passing frames do not clear a trigger; it takes a consume, which returns true once, or a
    // reset.
    Engine::RunFrames(3);
    EXPECT_TRUE(animator.GetTrigger("Die"));
    EXPECT_TRUE(animator.ConsumeTrigger("Die"));
    EXPECT_FALSE(animator.ConsumeTrigger("Die"));
    animator.SetTrigger("Die");
    animator.SetTrigger("Die");
    animator.ResetTrigger("Die");
    EXPECT_FALSE(animator.GetTrigger("Die"));
    // Counts calls to set it, not changes of state: one before the consume, then two in a row that
    // the reset cleared, make three.
    EXPECT_EQ(animator.TriggerCount("Die"), 3);
    EXPECT_EQ(animator.TriggerCount("NoSuchTrigger"), 0);
}

TEST_F(AudioAnimationTest, AnUndeclaredOrMistypedParameterWarnsOncePerNameAndChangesNothing) {
    auto& animator = CreateObject("Hostage").AddComponent<Animator>();
    animator.AddParameter("Idle", AnimatorParameterType::Bool);
    animator.SetBool("Run", true);
    animator.SetBool("Run", true);
    EXPECT_FALSE(animator.GetBool("Run"));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'Run'"), std::string::npos) << warnings[0];

    // A wrong type is handled like an unknown name: one warning for the name, no change to the
    // bool and no firing counted.
    animator.SetTrigger("Idle");  // declared, but as a bool
    animator.SetTrigger("Idle");
    EXPECT_FALSE(animator.GetBool("Idle"));
    EXPECT_EQ(animator.TriggerCount("Idle"), 0);
    EXPECT_EQ(warnings.size(), 2u);

    auto& other = CreateObject("Hostage2").AddComponent<Animator>();
    other.SetBool("Run", true);  // once per animator
    EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(AudioAnimationTest, AnimatorPlayRecordsTheState) {
    auto& animator = CreateObject("Body").AddComponent<Animator>();
    EXPECT_EQ(animator.currentState(), "");
    animator.Play("Idle");
    // The target state is current at once, without a frame passing or the 0.2 s fade elapsing.
    animator.CrossFade("Walk", 0.2f);
    EXPECT_EQ(animator.currentState(), "Walk");
}

// --- clip animations ----------------------------------------------------------------------------

TEST_F(AudioAnimationTest, AClipPlaysForItsLengthInGameTimeAndFreezesWhenTimeStops) {
    auto& anim = CreateObject("Knife").AddComponent<Animation>();
    anim.AddClip("Stab", 0.5f);
    anim.AddClip("Ready", 1.0f);
    EXPECT_FALSE(anim.isPlaying());
    ASSERT_TRUE(anim.Play("Stab"));
    Engine::RunFrames(15);
    EXPECT_TRUE(anim.IsPlaying("Stab"));
    EXPECT_FALSE(anim.IsPlaying("Ready"));
    EXPECT_NEAR(anim.NormalizedTime("Stab"), 0.5f, 1e-4);

    Time::SetTimeScale(0);
    Engine::RunFrames(600);
    EXPECT_TRUE(anim.isPlaying());
    EXPECT_NEAR(anim.NormalizedTime("Stab"), 0.5f, 1e-4);

    Time::SetTimeScale(1);
    // The clip needs 30 frames in all and 15 have run, so 16 go one frame past the end and
    // rounding in the summed time cannot leave it playing.
    Engine::RunFrames(16);
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_EQ(anim.NormalizedTime("Stab"), 1.0f);  // ran to its end
    // A finished clip stays at 1 until stopped, whereas a finished sound source falls back to zero
    // by itself.
    anim.Stop();
    EXPECT_EQ(anim.NormalizedTime("Stab"), 0.0f);
}

TEST_F(AudioAnimationTest, PlayingAnotherClipReplacesTheCurrentOne) {
    auto& anim = CreateObject("Knife").AddComponent<Animation>();
    anim.AddClip("Stab", 0.5f);
    anim.AddClip("Idle", 2.0f, /*loop=*/true);
    anim.Play("Stab");
    // A failed play returns false and leaves the current clip running.
    EXPECT_FALSE(anim.Play("NoSuchClip"));
    EXPECT_TRUE(anim.IsPlaying("Stab"));
    anim.Play("Idle");
    EXPECT_FALSE(anim.IsPlaying("Stab"));
    // Ten seconds, five passes of the two-second loop.
    Engine::RunFrames(600);
    EXPECT_TRUE(anim.IsPlaying("Idle"));
    EXPECT_EQ(anim.GetClipLength("Idle"), 2.0f);
    EXPECT_EQ(anim.GetClipLength("NoSuchClip"), 0.0f);
    EXPECT_EQ(anim.clipNames(), (std::vector<std::string>{"Stab", "Idle"}));
}

TEST_F(AudioAnimationTest, PlayAutomaticallyStartsTheDefaultClipWhenEnabled) {
    Animation* anim = nullptr;
    {
        ConstructionScope scope;
        anim = &CreateObject("Door").AddComponent<Animation>();
        // The first clip added becomes the default, since nothing here assigns one. Adding it
        // inside the scope means it is known by the time the component wakes and starts it.
        anim->AddClip("Open", 1.0f);
    }
    EXPECT_EQ(anim->clip, "Open");
    EXPECT_TRUE(anim->IsPlaying("Open"));
    anim->SetEnabled(false);
    EXPECT_FALSE(anim->isPlaying());
}

}  // namespace
}  // namespace sable
