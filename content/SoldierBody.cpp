/*
 * Holds the measurements of the soldier's body parts in one table and turns an entry into a child
 * object with a matching collider. Callers walk the table through SoldierBodyParts and pass each
 * entry to AddSoldierBodyPart with the layer they need.
 */
#include "content/SoldierBody.h"

#include "content/Builders.h"

namespace sable {
namespace {

// The head's centre at 1.65 plus its radius of 0.13 puts the top at 1.78 m; the masses add up to
// 59 kg.
const SoldierBodyPart kBodyParts[] = {
    {"Hips", {0, 1.1f, 0}, 1.0f, false, 0, {0.45f, 0.6f, 0.3f}, 30.0f},
    {"Head", {0, 1.65f, 0}, 2.0f, true, 1, {0.13f, 0, 0}, 5.0f},
    {"LeftArm", {-0.3f, 1.15f, 0}, 0.6f, false, 2, {0.07f, 0.6f, 0}, 4.0f},
    {"RightArm", {0.3f, 1.15f, 0}, 0.6f, false, 2, {0.07f, 0.6f, 0}, 4.0f},
    {"LeftLeg", {-0.12f, 0.45f, 0}, 0.6f, false, 2, {0.09f, 0.9f, 0}, 8.0f},
    {"RightLeg", {0.12f, 0.45f, 0}, 0.6f, false, 2, {0.09f, 0.9f, 0}, 8.0f},
};

// A shape number other than 1 or 2 gives a box.
Collider& AddShape(SceneObject& part, const SoldierBodyPart& p) {
    switch (p.shape) {
        case 1: {
            auto& sphere = part.AddComponent<SphereCollider>();
            sphere.radius = p.size.x;
            return sphere;
        }
        case 2: {
            auto& capsule = part.AddComponent<CapsuleCollider>();
            capsule.radius = p.size.x;
            capsule.height = p.size.y;
            return capsule;
        }
        default: {
            auto& box = part.AddComponent<BoxCollider>();
            box.size = p.size;
            return box;
        }
    }
}

}  // namespace

// The span views a static table, so callers may keep it.
std::span<const SoldierBodyPart> SoldierBodyParts() {
    return kBodyParts;
}

Collider& AddSoldierBodyPart(SceneObject& root, const SoldierBodyPart& p, int layer) {
    SceneObject& part = build::Child(root, p.name);
    part.SetLayer(layer);
    part.transform().SetLocalPosition(p.position);
    return AddShape(part, p);
}

}  // namespace sable
