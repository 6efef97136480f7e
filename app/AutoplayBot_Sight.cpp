// What the bot sees of the enemies: the shapes on the enemy layers within sight range that the
// camera puts on the screen, nearest the crosshair first, and whether a ray from the lens reaches
// one of them before anything else.
//
// The shapes are known from the scene, looked over whole at the first look and then for the
// objects made since the last look, so a look needs no sphere query over the whole level: a
// shape's box tells whether it lies inside or outside the range. When a box straddles the edge of
// the range, when the eye is up against one, or when two parts would rank exactly alike (then
// the order the world lists them in would decide), the look asks the world's own sphere query
// instead. Either way the bot sees exactly what that query would have shown it.
//
// Soldiers and vehicles are built whole, hit zones and layer included, so a new shape comes with
// a new object. A shape added later to an object already there, an object moved onto an enemy
// layer, or one taken out from under a switched-off object is seen once the scene is looked over
// whole again (every ten seconds of looking, or sooner when every object the feed remembers as
// the newest is gone), not at once.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <typeinfo>

#include "app/AutoplayBot.h"
#include "app/AutoplayBot_Lens.h"
#include "app/AutoplayBot_Survival.h"
#include "platform/ui/camera.h"

namespace sable {
namespace {

// How the soldiers and vehicles look to the bot: things on the "Enemy" layer.
constexpr std::string_view kEnemyLayerName = "Enemy";
// Bigger than this across (metres) reads as a vehicle, not a soldier.
constexpr float kVehicleSize = 1.5f;
// A part this big (cubic metres of half extents) is a soldier's trunk, the surest mark.
constexpr float kTrunkVolume = 0.005f;
constexpr int kMaxLineOfSightRays = 8;
// Metres either side of the sight range within which a box is too close to the edge to tell
// whether the shape inside it reaches into range (at least this, more for long ranges).
constexpr float kRangeEdge = 0.05f;
// An eye nearer than this to a shape's box may be inside the shape itself (metres).
constexpr float kTouching = 0.05f;
// Looks after which the whole scene is looked over again for enemy shapes (ten seconds of
// looking; the look over the new objects finds every shape built with its object at once).
constexpr int kWholeSceneLooks = 600;

bool Belongs(const Transform& t, const Transform& ancestor) {
    return &t == &ancestor || t.IsChildOf(ancestor);
}

// The soldier or vehicle a hit zone belongs to: the topmost object of the enemy layers above it.
SceneObject& EnemyBody(SceneObject& part, int enemyLayers) {
    Transform* t = &part.transform();
    while (t->parent() && (enemyLayers >> t->parent()->gameObject().layer() & 1))
        t = t->parent();
    return t->gameObject();
}

// The player's own body around the camera: the outermost ancestor tagged "Player" (a ride
// puts the player under its vehicle, so the hierarchy's root is the level, not the player).
const Transform& PlayerBody(Transform& eye) {
    Transform* body = &eye;
    for (Transform* t = &eye; t; t = t->parent())
        if (t->gameObject().CompareTag("Player")) body = t;
    return *body;
}

// The nearest object at or above `object` that is switched off itself, or nullptr.
SceneObject* SwitchedOff(SceneObject& object) {
    for (Transform* t = &object.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) return &t->gameObject();
    return nullptr;
}

enum class Reach { Out, In, Doubt };

// Whether the shape of `collider`, inside `box`, touches the ball of `range` round `eye` as the
// world's sphere query finds it (which counts a touch within a tenth of a millimetre).
Reach Reaches(const Collider& collider, const Bounds& box, Vector3 eye, float range, float edge) {
    const Vector3 offset = box.center - eye;
    const Vector3 away{std::fabs(offset.x), std::fabs(offset.y), std::fabs(offset.z)};
    const Vector3 nearGap{std::max(away.x - box.extents.x, 0.0f),
                          std::max(away.y - box.extents.y, 0.0f),
                          std::max(away.z - box.extents.z, 0.0f)};
    const float nearest = nearGap.magnitude();
    if (nearest > range + edge) return Reach::Out;
    // In when the whole box is; a box of no size is a shape the world does not hold, and the box
    // tells nothing sure about a triangle mesh or an eye up against the shape.
    const float farthest = (away + box.extents).magnitude();
    if (farthest >= range - edge || nearest < kTouching || box.extents == Vector3::zero() ||
        collider.kind() == ColliderKind::Mesh)
        return Reach::Doubt;
    return Reach::In;
}

int EnemyLayers() {
    const int enemyLayer = LayerMask::NameToLayer(kEnemyLayerName);
    return (enemyLayer < 0 ? 0 : 1 << enemyLayer) | TacticalSoldierLayerMask();
}

}  // namespace

bool AutoplayBot::IsCollider(const Component& component) {
    const std::type_info* type = &typeid(component);
    const std::size_t mask = colliderTypes_.size() - 1;
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(type) >> 4) & mask;
    for (std::size_t probe = 0; probe <= mask; ++probe, slot = (slot + 1) & mask) {
        auto& [known, collider] = colliderTypes_[slot];
        if (known == type) return collider;
        if (!known) {
            known = type;
            collider = dynamic_cast<const Collider*>(&component) != nullptr;
            return collider;
        }
    }
    return dynamic_cast<const Collider*>(&component) != nullptr;  // a full table still answers
}

void AutoplayBot::NoteEnemyShapes(SceneObject& object, int enemyLayers) {
    if (!(enemyLayers >> object.layer() & 1)) return;
    ShapeGroup* group = nullptr;
    for (const auto& component : object.components()) {
        if (!IsCollider(*component)) continue;
        if (!group) {
            SceneObject* gate = SwitchedOff(object);
            // Parts of one soldier come one after another: most often the last group fits.
            if (!shapeGroups_.empty() && shapeGroups_.back().gate.Get() == gate) {
                group = &shapeGroups_.back();
            } else {
                for (ShapeGroup& g : shapeGroups_)
                    if (g.gate.Get() == gate) group = &g;
                if (!group) group = &shapeGroups_.emplace_back(ShapeGroup{gate, {}});
            }
        }
        group->shapes.emplace_back(static_cast<Collider*>(component.get()));
    }
}

void AutoplayBot::FindNewEnemyShapes() {
    // Now and then the whole scene, for what a look at new objects cannot catch.
    if (++looksSinceWholeScene_ >= kWholeSceneLooks) {
        looksSinceWholeScene_ = 0;
        shapeFeed_.Reset();
    }
    const int enemyLayers = EnemyLayers();
    // Objects on their way out still stand in the world until the frame ends: they count.
    shapeFeed_.Follow([this] { shapeGroups_.clear(); },
                      [&](SceneObject& object) { NoteEnemyShapes(object, enemyLayers); });
}

bool AutoplayBot::ShapesInRange(Vector3 eye, int enemyLayers) {
    shapes_.clear();
    const float range = settings_.sightRange;
    if (!(range > 1.0f) || !std::isfinite(range)) return false;
    const float edge = std::max(kRangeEdge, range * 1e-3f);
    FindNewEnemyShapes();
    bool looked = false;
    for (ShapeGroup& group : shapeGroups_) {
        if (const SceneObject* gate = group.gate.Get(); gate && !gate->activeSelf()) continue;
        std::vector<Ref<Collider>>& shapes = group.shapes;
        for (std::size_t i = 0; i < shapes.size();) {
            Collider* collider = shapes[i].Get();
            if (!collider) {  // destroyed: forgotten
                shapes[i] = shapes.back();
                shapes.pop_back();
                continue;
            }
            ++i;
            if (!collider->isActiveAndEnabled() ||
                !(enemyLayers >> collider->gameObject().layer() & 1))
                continue;
            // The first box read takes what moved since the last frame into the world, as the
            // sphere query would have.
            const Bounds box = collider->bounds();
            looked = true;
            switch (Reaches(*collider, box, eye, range, edge)) {
                case Reach::Out:
                    break;
                case Reach::In:
                    shapes_.push_back({collider, box});
                    break;
                case Reach::Doubt:
                    return false;
            }
        }
    }
    // With no shape read, nothing has taken the world's moves in yet: the query does it.
    return looked;
}

void AutoplayBot::RankCandidates(const Camera& camera, int enemyLayers) {
    const AutoplayLens lens(camera);
    const Vector3 eye = lens.position;
    const float tanHalf = lens.tanHalf;
    const float aspect = lens.aspect;
    candidates_.clear();
    for (const Shape& shape : shapes_) {
        Collider* collider = shape.collider;
        const Bounds& bounds = shape.bounds;
        const bool vehicle = std::max(bounds.extents.x, bounds.extents.z) * 2.0f > kVehicleSize;
        // A vehicle behind low cover still shows its top.
        const Vector3 points[] = {bounds.center,
                                  bounds.center + Vector3::up() * (bounds.extents.y * 0.7f)};
        SceneObject* body = nullptr;  // what it belongs to, once a point of it is on the screen
        bool kept = false, head = false;
        const float volume = bounds.extents.x * bounds.extents.y * bounds.extents.z;
        for (int p = 0; p < (vehicle ? 2 : 1); ++p) {
            Sighting s;
            s.point = points[p];
            const Vector3 v = lens.ViewportPoint(s.point);
            // On the screen and in front of the lens, within what the camera draws.
            if (v.z <= camera.nearClipPlane || v.z > camera.farClipPlane || v.x < 0.0f ||
                v.x > 1.0f || v.y < 0.0f || v.y > 1.0f)
                continue;
            if (!body) {
                body = &EnemyBody(collider->gameObject(), enemyLayers);
                kept = keptTarget_.Get() == body;
                head = collider->gameObject().name() == "Head";
            }
            s.distance = (s.point - eye).magnitude();
            s.radius =
                std::max(0.05f, std::min({bounds.extents.x, bounds.extents.y, bounds.extents.z}));
            s.vehicle = vehicle;
            s.yawError = std::atan((v.x - 0.5f) * 2.0f * tanHalf * aspect) * Mathf::Rad2Deg;
            s.pitchError = std::atan((v.y - 0.5f) * 2.0f * tanHalf) * Mathf::Rad2Deg;
            s.body = body;
            // Which enemy: the one being fought, then vehicles, then the nearest to the
            // crosshair.
            float score = std::sqrt(s.yawError * s.yawError + s.pitchError * s.pitchError) +
                          s.distance * 0.2f + static_cast<float>(p);
            if (kept) score -= 1000.0f;
            if (vehicle) score -= 200.0f;
            // Which part of it: the head when going for it, else the trunk, the biggest part.
            const bool preferred = vehicle || (aimHead_ ? head : volume >= kTrunkVolume);
            if (!preferred) score += 20.0f;
            candidates_.push_back({s, collider, score});
        }
    }
    std::sort(candidates_.begin(), candidates_.end(),
              [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
}

bool AutoplayBot::RanksApart() const {
    for (std::size_t i = 1; i < candidates_.size(); ++i)
        if (!(candidates_[i - 1].score < candidates_[i].score)) return false;  // NaN too
    return true;
}

bool AutoplayBot::InSight(const Camera& camera, const Collider& part, const SceneObject& body,
                          const Sighting& sighting) {
    Transform& eye = camera.transform();
    const Vector3 origin = eye.position();
    const Vector3 toPoint = sighting.point - origin;
    const float distance = toPoint.magnitude();
    if (distance < 1e-3f) return false;
    // The ray a shot would take: the first thing past the player's own body must be this enemy.
    const int count = Physics::RaycastNonAlloc(origin, toPoint / distance, hits_, distance + 0.05f);
    const Transform& self = PlayerBody(eye);
    for (int i = 0; i < count; ++i) {
        const Transform& hit = hits_[static_cast<std::size_t>(i)].collider->transform();
        if (Belongs(hit, self)) continue;
        return Belongs(hit, body.transform()) || &hit == &part.transform();
    }
    return false;
}

bool AutoplayBot::Look(const Camera& camera, Sighting& out) {
    const int enemyLayers = EnemyLayers();
    if (!enemyLayers) return false;
    const Vector3 eye = camera.transform().position();
    bool ranked = ShapesInRange(eye, enemyLayers);
    if (ranked) {
        RankCandidates(camera, enemyLayers);
        ranked = RanksApart();
    }
    if (!ranked) {
        Physics::OverlapSphereNonAlloc(eye, settings_.sightRange, overlap_, enemyLayers,
                                       QueryTriggerInteraction::Collide);
        shapes_.clear();
        for (Collider* collider : overlap_)
            if (collider && collider->isActiveAndEnabled())
                shapes_.push_back({collider, collider->bounds()});
        RankCandidates(camera, enemyLayers);
    }
    int rays = 0;
    for (const Candidate& c : candidates_) {
        if (++rays > kMaxLineOfSightRays) break;
        const SceneObject* body = c.sighting.body.Get();
        if (body && InSight(camera, *c.part, *body, c.sighting)) {
            out = c.sighting;
            return true;
        }
    }
    return false;
}

}  // namespace sable
