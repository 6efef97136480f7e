// A soldier's voice is heard only close by: its sources fade evenly to nothing at 10 m.
#include <gtest/gtest.h>

#include "npc/EnemyAIController.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_output.h"
#include "platform/services/prefs.h"
#include "platform/ui/camera.h"
#include "tests/npc/NpcFixture.h"
#include "tests/support/DiskAudio.h"

namespace sable {
namespace {

class NpcVoiceTest : public tests::NpcFixture {};

TEST_F(NpcVoiceTest, AShoutFadesEvenlyWithDistanceAndIsGoneByTenMetres) {
    SceneObject *near = nullptr, *far = nullptr;
    LoadLevel([&] {
        near = &Place(kNpcRiflePath, {-1, 0, 4}, 180, {.faction = 2, .standWatch = true});
        far = &Place(kNpcRiflePath, {1, 0, 11}, 180, {.faction = 2, .standWatch = true});
    });
    Step(3);
    PlayerPrefs::SetInt("music", 1);  // only the shout is heard
    const AudioClip* shout = AudioClip::Register("npc_probe_shout", 0.4f);
    float full = 0;
    for (float v : AudioOutput::Synthesise(*shout)) full = std::max(full, std::abs(v));

    for (SceneObject* soldier : {near, far}) {
        auto& controller = *soldier->GetComponent<EnemyAIController>();
        AudioSource* voice = controller.vocalFx.Get();
        ASSERT_TRUE(voice);
        EXPECT_FALSE(voice->isPlaying()) << "silent until it speaks";
        tests::DiskAudio capture;
        if (!capture.ok()) GTEST_SKIP() << capture.problem();
        voice->clip = shout;
        voice->Play();
        tests::DiskAudio::Listen(0.5);
        const float heard = capture.ClosePeak();
        const float d = Vector3::Distance(Camera::main()->transform().position(),
                                          soldier->transform().position());
        SCOPED_TRACE(d);
        // Full up to 1 m, nothing from 10 m, a straight line between; the mix's headroom 0.6.
        const float expected = full * controller.vocalVol * 0.6f * std::max(0.0f, 1.0f - (d - 1.0f) / 9.0f);
        EXPECT_NEAR(heard, expected, 0.1f * full);
        if (d >= 10.0f) EXPECT_EQ(heard, 0.0f);
        else EXPECT_GT(heard, 0.0f);
    }
}

}  // namespace
}  // namespace sable
