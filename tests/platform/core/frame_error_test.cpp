// An error escaping a frame (the save refused a write) ends that frame: the runner that caught
// it can tear the world down and the engine goes on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

class FailingUpdate final : public Component {
public:
    void Update() override {
        if (fail) throw std::runtime_error("prefs: cannot write prefs.sqlite3: disk I/O error");
    }
    bool fail = true;
};

TEST(FrameErrorTest, AnErrorEscapingAFrameEndsTheFrame) {
    Engine::Reset();
    SceneManager::RegisterScene("Failing", [] { CreateObject("F").AddComponent<FailingUpdate>(); });
    SceneManager::LoadSceneImmediate("Failing");
    EXPECT_THROW(Engine::Step(), std::runtime_error);
    EXPECT_FALSE(Engine::InFrame());
    FindObjectOfType<FailingUpdate>()->fail = false;
    EXPECT_NO_THROW(Engine::Step());  // the next frame runs
    Engine::Reset();                   // and the world can be torn down
    EXPECT_FALSE(Engine::InFrame());
}

}  // namespace
}  // namespace sable
