// How far a 3D source is heard, measured in the samples the mixer writes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_output.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/camera.h"
#include "tests/support/DiskAudio.h"

namespace sable {
namespace {

class SpatialAudioTest : public ::testing::Test {
protected:
    void SetUp() override { Log::SetSink([](LogLevel, std::string_view) {}); }
    void TearDown() override {
        Engine::Reset();
        Log::SetSink(nullptr);
    }

    static const AudioClip* Tone() { return AudioClip::Register("spatial_probe", 0.4f); }

    // The loudest sample heard from `setup`'s source played `distance` metres in front of the
    // listener; -1 without a disk audio driver.
    static float HeardAt(float distance, const std::function<void(AudioSource&)>& setup) {
        Engine::Reset();
        tests::DiskAudio capture;
        if (!capture.ok()) return -1.0f;
        SceneObject& listener = CreateObject("MainCamera");
        listener.SetTag("MainCamera");
        listener.AddComponent<Camera>();
        SceneObject& speaker = CreateObject("Speaker");
        speaker.transform().SetPosition({0, 0, distance});
        auto& source = speaker.AddComponent<AudioSource>();
        source.playOnAwake = false;
        source.clip = Tone();
        setup(source);
        source.Play();
        tests::DiskAudio::Listen(0.5);
        return capture.ClosePeak();
    }

    // What the clip sounds like close by, at full volume.
    static float Full() {
        float peak = 0;
        for (float v : AudioOutput::Synthesise(*Tone())) peak = std::max(peak, std::abs(v));
        return peak;
    }
};

TEST_F(SpatialAudioTest, ALinearSourceFadesEvenlyToSilenceAtItsMaximumDistance) {
    const auto linear = [](AudioSource& s) {
        s.spatialBlend = 1.0f;
        s.maxDistance = 10.0f;
        s.rolloffMode = AudioRolloffMode::Linear;
    };
    const float atSource = HeardAt(0.0f, linear);
    if (atSource < 0) GTEST_SKIP() << "no disk audio driver";
    const float halfway = HeardAt(5.0f, linear);
    const float atMax = HeardAt(10.0f, linear);
    const float beyond = HeardAt(14.0f, linear);
    ASSERT_GT(atSource, 0.05f);
    // From full at the minimum distance (1 m) straight down to nothing at 10 m: 5 m is 5/9.
    EXPECT_NEAR(halfway / atSource, 1.0f - 4.0f / 9.0f, 0.03f);
    EXPECT_EQ(atMax, 0.0f);
    EXPECT_EQ(beyond, 0.0f);
}

TEST_F(SpatialAudioTest, TheDefaultsKeepTheLogarithmicFallAndAFlatSoundIgnoresDistance) {
    const float close = HeardAt(0.0f, [](AudioSource& s) { s.spatialBlend = 1.0f; });
    if (close < 0) GTEST_SKIP() << "no disk audio driver";
    const float far = HeardAt(5.0f, [](AudioSource& s) { s.spatialBlend = 1.0f; });
    const float flat = HeardAt(40.0f, [](AudioSource&) {});
    ASSERT_GT(close, 0.05f);
    EXPECT_NEAR(far / close, 1.0f / 5.0f, 0.02f) << "minimum distance / distance";
    EXPECT_NEAR(flat / close, 1.0f, 0.02f);
    // Close by, the mix keeps the clip's own shape with the master's headroom.
    EXPECT_NEAR(close, Full() * 0.6f, 0.01f);
}

}  // namespace
}  // namespace sable
