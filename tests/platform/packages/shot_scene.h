// A small world for the packages' shot tests: targets that record the damage they take, boxes
// and loose bodies, all built as a level builder would (fields set before the objects awake).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics/damage.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"

namespace sable::tests {

// Keeps every hit it takes.
class DamageRecorder : public Component, public DamageReceiver {
public:
    std::vector<DamageInfo> taken;
    void TakeDamage(const DamageInfo& info) override { taken.push_back(info); }
    float total() const {
        float sum = 0;
        for (const DamageInfo& d : taken)
            sum += d.amount;
        return sum;
    }
};

// Moves its object at a constant velocity on the game clock.
class Mover : public Component {
public:
    Vector3 velocity;
    void Update() override { transform().Translate(velocity * Time::deltaTime(), true); }
};

class ShotScene : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::SetSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
    }
    void TearDown() override {
        Engine::Reset();
        Log::SetSink(nullptr);
    }

    // A static box; with a recorder when `receiver` is set.
    SceneObject& Box(std::string name, Vector3 position, Vector3 size, bool receiver = true,
                     int layer = 0, bool trigger = false) {
        ConstructionScope scope;
        SceneObject& o = CreateObject(std::move(name));
        o.transform().SetPosition(position);
        o.SetLayer(layer);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        if (receiver) o.AddComponent<DamageRecorder>();
        return o;
    }
    // A loose 1 kg crate of half a metre, without gravity so it rests where it is put.
    SceneObject& Crate(std::string name, Vector3 position) {
        ConstructionScope scope;
        SceneObject& o = CreateObject(std::move(name));
        o.transform().SetPosition(position);
        o.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
        auto& body = o.AddComponent<Rigidbody>();
        body.useGravity = false;
        return o;
    }
    static DamageRecorder& Hits(SceneObject& o) { return *o.GetComponent<DamageRecorder>(); }
    static int CountNamed(std::string_view name) {
        int n = 0;
        for (const auto& o : AllSceneObjects())
            n += (!o->IsDestroyPending() && o->name() == name) ? 1 : 0;
        return n;
    }
    static void Step(int frames = 1) { Engine::RunFrames(frames); }

    std::vector<std::string> errors;
};

}  // namespace sable::tests
