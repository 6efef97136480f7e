// The world behind the engine's facades. Private to platform/: the core files (object, scene,
// routine, engine) share it; nothing else includes it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

// One started routine. Pooled; `generation` tells a live RoutineHandle from a stale one.
struct RoutineState {
    enum class Wait : std::uint8_t {
        None,
        NextFrame,
        GameTime,
        RealTime,
        EndOfFrame,
        Until,
        While,
        Child,
        Other
    };

    // What every resume reads, together at the front.
    Routine::CoHandle co;
    std::uint32_t index = 0;
    std::uint32_t generation = 1;
    Wait wait = Wait::None;
    bool inUse = false;
    bool startingChild = false;  // inside its await_suspend, running a child's first stretch
    bool killed = false;
    bool linked = false;         // in its runner's list
    Handle bodyOwner;             // the component whose member the coroutine is, if any
    Component* runner = nullptr;  // the runner's destruction ends the routine first
    RoutineState* parent = nullptr;  // the routine awaiting this one as a child
    RoutineState* child = nullptr;   // the child this one awaits

    RoutineState* prev = nullptr;  // the runner's list
    RoutineState* next = nullptr;
    std::string name;
    std::function<bool()> condition;
    RoutineHandle awaited;          // for WaitForRoutine
    std::exception_ptr error;       // the error that escaped its body
    std::exception_ptr childError;  // the error that ended the child this one awaited
};


// A wait registered in a list or a heap; stale once the routine's generation moved on.
struct WaitEntry {
    double wake = 0;
    std::uint64_t seq = 0;
    std::uint64_t frame = 0;  // frame in which the wait began: never resumed in that frame
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};
struct LaterWake {
    bool operator()(const WaitEntry& a, const WaitEntry& b) const {
        return a.wake != b.wake ? a.wake > b.wake : a.seq > b.seq;
    }
};
using WakeHeap = std::priority_queue<WaitEntry, std::vector<WaitEntry>, LaterWake>;

struct InvokeRecord {
    Component* target = nullptr;
    std::string name;
    double repeatRate = 0;  // 0: once
    std::uint32_t generation = 1;
    bool inUse = false;
};

struct DelayedDestroy {
    double wake;
    std::uint64_t seq;
    Handle target;
};
struct LaterDestroy {
    bool operator()(const DelayedDestroy& a, const DelayedDestroy& b) const {
        return a.wake != b.wake ? a.wake > b.wake : a.seq > b.seq;
    }
};

// A list of components that may lose members while it is walked: removal leaves a hole that
// Compact() closes after the walk.
struct ComponentList {
    explicit ComponentList(int s) : slot(s) {}
    int slot;  // which of Component::listIndex_ this list uses
    std::vector<Component*> items;
    std::size_t holes = 0;
    // The first hole: Compact() leaves the members before it (and their memory) alone.
    std::size_t firstHole = SIZE_MAX;
};

class RoutineScheduler {
public:
    RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    // The one scheduler (the world's), for the awaiters.
    static RoutineScheduler& Get() { return *instance_; }

    RoutineHandle Start(Component& runner, std::string_view name, Routine::CoHandle co);
    bool IsRunning(RoutineHandle h) const;
    RoutineState* Resolve(RoutineHandle h);
    void Kill(RoutineState* s);
    void KillAllOf(Component& runner);
    void KillNamed(Component& runner, std::string_view name);
    // Finishes killed routines that are not on the stack.
    void FlushFinished();

    // Called by the awaiters.
    void WaitGameTime(RoutineState* s, double seconds);
    void WaitRealTime(RoutineState* s, double seconds);
    void WaitEndOfFrame(RoutineState* s);
    void WaitCondition(RoutineState* s, std::function<bool()> c, bool until);
    void WaitRoutine(RoutineState* s, RoutineHandle target);
    // Runs the child's first stretch; true when the parent must stay suspended.
    bool StartChild(RoutineState* parent, Routine::CoHandle child);

    // Frame steps.
    // The next-frame waits begun before this call are the ones the frame's routine step resumes.
    void BeginFrame(std::uint64_t /*frame*/) { nextFrameDue_ = nextFrame_.size(); }
    void ResumeDue();  // next-frame, timed, real-time and condition waits
    void ResumeEndOfFrame();
    void Clear();

    std::size_t LiveCount() const { return live_; }

private:
    RoutineState* Allocate();
    void Resume(RoutineState* s);
    void AfterResume(RoutineState* s);
    void Finish(RoutineState* s);
    void Link(RoutineState* s);
    void Unlink(RoutineState* s);
    void LeaveNextFrame(RoutineState* s);
    bool Current(const WaitEntry& e) const { return Running(e.index, e.generation); }
    bool Running(std::uint32_t index, std::uint32_t generation) const {
        return generation != 0 && index < running_.size() && running_[index] == generation;
    }
    WaitEntry Entry(RoutineState* s, double wake);

    static inline RoutineScheduler* instance_ = nullptr;
    // States live in chunks, so routines started together sit together in memory.
    static constexpr std::size_t kChunk = 256;
    std::vector<std::unique_ptr<RoutineState[]>> chunks_;
    std::vector<RoutineState*> slots_;
    // Per slot, the generation of the routine running there, or 0 (ended or being ended): what
    // the waits ask of every routine every frame, in one small array instead of the states.
    std::vector<std::uint32_t> running_;
    std::vector<std::uint32_t> free_;
    std::vector<RoutineState*> finishing_;
    // NextFrame's awaiter writes to nextFrame_ directly; the routine step walks the swapped-out
    // list, in which only the first nextFrameDue_ entries are due this frame.
    routine_detail::FrameWaits nextFrame_, nextFrameSwap_;
    std::vector<Routine::CoHandle> nextFrameScratch_;
    std::uint32_t nextFrameDue_ = 0;
    std::vector<WaitEntry> endOfFrame_, endOfFrameSwap_;
    std::vector<WaitEntry> conditions_, conditionsSwap_;
    WakeHeap gameTime_, realTime_;
    std::uint64_t seq_ = 0;
    std::size_t live_ = 0;
};

struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncOperation> op;  // null for a plain load
};

struct World {
    // Time.
    double time = 0, unscaledTime = 0, realtime = 0, fixedTime = 0, fixedAccumulator = 0;
    float timeScale = 1;
    float deltaTime = 0, unscaledDeltaTime = 0;
    bool inFixedStep = false;
    std::uint64_t frame = 0;
    bool inFrame = false;
    bool paced = false;
    double wallStart = -1;  // wall clock at the first paced frame

    // Objects, in creation order.
    std::vector<std::unique_ptr<SceneObject>> objects;
    std::size_t objectHoles = 0;
    int constructionDepth = 0;
    std::vector<Handle> constructed;  // objects made in the open construction scope

    // Lifecycle lists.
    ComponentList starting{0}, updating{1}, lateUpdating{2}, fixedUpdating{3};

    // Destruction.
    std::vector<Handle> pendingDestroy;
    std::priority_queue<DelayedDestroy, std::vector<DelayedDestroy>, LaterDestroy> delayedDestroy;
    std::uint64_t destroySeq = 0;

    // Routines and delayed calls.
    RoutineScheduler routines;
    std::vector<InvokeRecord> invokes;
    std::vector<std::uint32_t> freeInvokes;
    WakeHeap invokeHeap;

    // Scenes and templates.
    std::map<std::string, std::function<void()>, std::less<>> sceneBuilders;
    std::map<std::string, std::unique_ptr<Template>, std::less<>> templates;
    std::string activeScene;
    std::vector<PendingLoad> pendingLoads;
    std::vector<std::shared_ptr<AsyncOperation>> asyncLoads;
    int asyncLoadFrames = 10;
    Event<const std::string&> sceneBuilt, sceneLoaded;

    // Systems and hooks.
    std::vector<std::unique_ptr<EngineSystem>> systems;
    std::vector<EngineSystem*> systemViews;
    std::vector<std::function<void()>> resetHooks;
};

World& W();

}  // namespace sable

namespace sable {

// The core's access to the private state of objects and components.
struct EngineAccess {
    // Lists.
    static void ListAdd(ComponentList& list, Component* c);
    static void ListRemove(ComponentList& list, Component* c);
    static void ListCompact(ComponentList& list);

    // Lifecycle.
    static void AwakenObject(SceneObject& o);  // Awake + OnEnable of its components
    static void ActivateSubtree(SceneObject& o);
    static void DeactivateSubtree(SceneObject& o);
    static void EnableComponent(Component& c);
    static void DisableComponent(Component& c);
    static void EndConstruction();

    // Frame phases.
    static void RunFixedUpdates();
    static void RunStarts();
    static void RunUpdates();
    static void RunLateUpdates();
    static void RunDueInvokes();
    static void RunDueDelayedDestroys();
    static void ProcessPendingDestroys();
    static void ProcessSceneLoads();

    // Destruction.
    static void MarkForDestroy(Object* target);
    static void DestroyObjectsWhere(const std::function<bool(const SceneObject&)>& pred);
    static void KillRoutinesAndInvokes(Component& c);
    static void CancelInvokeSlot(std::uint32_t slot);

    static void LoadNow(const std::string& name);
    static SceneObject& NewObject(std::string name, Transform* parent);
    static void MarkSurviving(SceneObject& root);
    static Routine::CoHandle& Co(RoutineState& s) { return s.co; }
    static RoutineState*& RoutinesOf(Component& c) { return c.routines_; }
    static bool IsObjectLive(const SceneObject& o) { return o.awoken_ && !o.constructing_; }
};

}  // namespace sable
