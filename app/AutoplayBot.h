// The autoplay bot: plays a level the way a person holding the phone would. It looks only at
// what the screen shows — the HUD's shown texts, buttons and sliders, and the enemies the main
// camera sees in front of it with nothing in between — and acts only through the named input
// axes and buttons (the scripted input source) and taps on shown buttons. It never reads or
// writes the game's counters, hit points or flags, so a level it wins is a level a player can win.
//
// What counts as seen: shown widgets by their names ("TapToPlayButton", "HealthText",
// "MediKitButton", "MoveArrowButton", the result screen's "TitleText" and its buttons, ...);
// soldiers and vehicles as the shapes on the "Enemy" layer that the main camera's projection
// puts on the screen and a ray from the lens reaches first; the weapon model in front of the
// camera; a game standing still (nothing moves while the time scale is 0).
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/AutoplayBot_ObjectFeed.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace sable {

class Camera;
class AutoplayShop;
class MenuPilot;

class AutoplayBot {
public:
    // What the bot does at the result screen.
    enum class ResultChoice : std::uint8_t {
        NextOrReplay,  // the next level after a win, the same level again after a loss
        Stay,          // leave the result screen alone (the caller decides what comes next)
        ThroughMenus,  // back to the menu's level list, which offers the next level after a win
        ThroughMainMenu,  // home to the main menu (where the shop is), then on to the level list
    };

    struct Settings {
        // Seeds the bot's own generator (aim wobble, reaction delays); the game's generator is
        // not touched, so a run is fixed by the game seed and this one.
        std::uint64_t seed = 1;
        // Shown health at or below which the medikit button is tapped.
        float lowHealth = 45.0f;
        // Metres within which the bot looks for enemies.
        float sightRange = 150.0f;
        // Frames the bot waits after an enemy comes into view before it opens fire (a reaction
        // time; 1/60 s each), drawn between these two values.
        int minReactionFrames = 12;
        int maxReactionFrames = 30;
        // Degrees of aim error the bot accepts before it pulls the trigger, for a target that
        // looks smaller than that (a bigger one is fired at once the crosshair is on it).
        float fireCone = 0.3f;
        // Largest turn per frame, degrees (a thumb on the look pad has a speed too).
        float maxTurnPerFrame = 6.0f;
        // Shots (trigger pulls) after which the bot reloads when no enemy is in sight.
        int reloadAfterShots = 20;
        ResultChoice resultChoice = ResultChoice::NextOrReplay;
    };

    // What the bot has done so far (for tests and tools); never read by the game.
    struct Stats {
        int overlayTaps = 0;       // taps on the objective overlay
        int arrowTaps = 0;         // taps on the walk-on arrow (or the walk-on hint's button)
        int panelsClosed = 0;      // tutorial hints and video offers tapped away
        int triggerPulls = 0;      // frames in which "Fire" went down
        int reloads = 0;           // taps of "Reload"
        int medikitTaps = 0;       // taps on the medikit button
        int weaponSwitches = 0;    // taps of "Select Next Weapon" or the weapon button
        int nextPresses = 0;       // the next-level button at a won result
        int replayPresses = 0;     // the replay button at a lost result
        int framesWithTarget = 0;  // frames in which an enemy was in sight
        int objectiveWalks = 0;    // walks set off towards a bomb, hostage or extraction point
        int holds = 0;             // times the hold-to-act bar came up under the bot
        int adsClosed = 0;         // full-screen ads closed with their close button
        int videoOffersTaken = 0;  // double-reward and unlock-level videos asked for
    };

    AutoplayBot();
    explicit AutoplayBot(const Settings& settings);

    // One look at the screen and one decision, made between two frames: the held buttons and
    // axes it sets are sampled by the next frame, its taps on buttons take effect at once.
    // Call it before every Engine::Step. Does nothing while no scene is loaded.
    void Think();

    // Lets go of everything it holds (between levels, or when it stops playing).
    void ReleaseAll();

    // Hands the menu scenes to `pilot` (not owned; nullptr: the bot only plays levels).
    void SetMenuPilot(MenuPilot* pilot) { menuPilot_ = pilot; }
    // Lets `shop` go shopping in the menu scenes before the pilot goes on (not owned; nullptr:
    // no shopping).
    void SetShop(AutoplayShop* shop) { shop_ = shop; }

    const Settings& settings() const { return settings_; }
    const Stats& stats() const { return stats_; }

    // The bot's current target as it sees it: the point it aims at, and whether one is in
    // sight this frame. Transient; meant for tests and the trace.
    bool HasTarget() const { return hasTarget_; }
    Vector3 TargetPoint() const { return targetPoint_; }

private:
    // A visible enemy: the point to aim at, how far off the crosshair (degrees), how far away,
    // and whether it looks like a vehicle.
    struct Sighting {
        Vector3 point;
        float yawError = 0.0f;
        float pitchError = 0.0f;
        float distance = 0.0f;
        float radius = 0.0f;  // of the part aimed at, metres
        bool vehicle = false;
        Ref<SceneObject> body;  // the enemy's root
    };
    // A part of an enemy on the screen, before the line of sight is checked.
    struct Candidate {
        Sighting sighting;
        const Collider* part = nullptr;  // transient: valid during one Look
        float score = 0.0f;              // lower is looked at first
    };

    // Shapes on the enemy layers under one switched-off object (their gate) when they were
    // found: while it stays off none of them takes part, and a look passes them over at once.
    struct ShapeGroup {
        Ref<SceneObject> gate;  // empty: nothing above them was switched off
        std::vector<Ref<Collider>> shapes;
    };
    // A shape on the enemy layers with its box as the world holds it this look.
    struct Shape {
        Collider* collider = nullptr;  // transient: valid during one Look
        Bounds bounds;
    };

    void OnNewScene();
    void CollectWidgets();
    bool Dismiss();
    bool PressResultButton();
    void UseMedikitWhenLow();
    void FollowArrow();
    // Seeing enemies (AutoplayBot_Sight.cpp): the shapes on the enemy layers among the objects
    // made since the last look (the whole scene at its first look); the ones within sight range,
    // from their boxes (false when a box leaves it in doubt, and the world's sphere query must
    // tell); the parts on the screen ranked (false from RanksApart when two rank alike, so that the
    // order the world lists them in would decide between them).
    void FindNewEnemyShapes();
    void NoteEnemyShapes(SceneObject& object, int enemyLayers);
    bool IsCollider(const Component& component);
    bool ShapesInRange(Vector3 eye, int enemyLayers);
    void RankCandidates(const Camera& camera, int enemyLayers);
    bool RanksApart() const;
    bool Look(const Camera& camera, Sighting& out);
    bool InSight(const Camera& camera, const Collider& part, const SceneObject& body,
                 const Sighting& sighting);
    void Aim(float yawError, float pitchError);
    void Fight(const Camera& camera);
    void Search(const Camera& camera);
    bool HoldsLauncher(const Camera& camera) const;
    float ShownSensitivity() const;
    bool ShownNumber(const Ref<Text>& text, float& value) const;
    int Draw(int lo, int hi);
    // Uniform in [0, 1), and normal with mean 0 and deviation `sigma`, from random_.
    float Unit();
    float Gaussian(float sigma);
    void TapWeaponButton();
    // The typed levels' objectives (AutoplayBot_Typed.cpp): walks to the bomb, hostage or
    // extraction point the minimap shows once no enemy is in sight, and holds still on it while
    // the hold-to-act bar fills.
    void PlayObjectives(const Camera& camera);
    void ResetObjectives();
    void StopWalking();
    // Adverts (AutoplayBot_Ads.cpp): waits out a full-screen ad and closes it when its close
    // button shows; at the result screen takes the double-reward video after a win and the
    // unlock-level video after repeated losses of the same level, once a screen.
    bool WatchAd();
    bool TakeVideoOffer(Transform& resultBody);

    Settings settings_;
    Stats stats_;
    MenuPilot* menuPilot_ = nullptr;
    AutoplayShop* shop_ = nullptr;
    std::mt19937_64 random_;

    // The shown widgets the bot knows by name, found once per scene (inactive ones included:
    // overlays are hidden until they open).
    std::vector<Ref<Button>> dismissButtons_;
    Ref<Button> tapToPlay_;
    Ref<Button> medikitButton_;
    Ref<Button> arrowButton_;
    Ref<Button> moveOnButton_;
    Ref<Button> weaponButton_;
    Ref<Button> pauseButton_;
    Ref<Text> healthText_;
    Ref<Text> medikitText_;
    Ref<Slider> sensitivity_;
    Ref<SceneObject> mediPackHint_;
    std::vector<Ref<SceneObject>> namedWidgets_;  // the objects named as one of those, in order
    ObjectFeed widgetFeed_;                       // the objects looked over for them
    Ref<SceneObject> sceneMarker_;  // an object of the scene being played; empty once it is gone
    Ref<Button> resultButton_;      // the result screen's button the bot means to press
    std::vector<Ref<SceneObject>> resultTitles_;  // the objects named as a result screen's title
    ObjectFeed titleFeed_;                        // the objects looked over for them
    bool resultWon_ = false;
    bool videoOfferTaken_ = false;  // on this result screen
    int lossesInRow_ = 0;           // of the level being played
    int adFrames_ = 0;              // frames the current full-screen ad has been watched

    bool hasTarget_ = false;
    Vector3 targetPoint_;
    Ref<SceneObject> keptTarget_;  // the enemy being fought, kept while it stays in sight
    Vector2 aimWobble_;            // metres off the aim point, redrawn per target
    int reactionLeft_ = 0;         // frames before the first shot at a fresh target
    int shotsSinceReload_ = 0;
    bool fireDownLastThink_ = false;
    bool aimHead_ = false;            // going for the head of the current target
    bool hadTargetRecently_ = false;  // an enemy was in sight within the last moments
    int arrowFrames_ = 0;             // frames the walk-on arrow has been shown
    int frozenFrames_ = 0;            // frames of game time standing still with nothing shown
    int idleFrames_ = 0;              // frames with nothing in sight
    int searchDir_ = 1;               // sweep direction while looking around for enemies
    int shownFrames_ = 0;             // frames an overlay has been up before the bot taps it
    int medikitCooldown_ = 0;
    int weaponCooldown_ = 0;
    int launcherTaps_ = 0;      // weapon-button taps spent looking for the launcher
    bool rocketFired_ = false;  // this level's rocket has gone
    int vehicleUnseen_ = 0;     // frames since a vehicle was last in sight
    std::string scene_;         // scene of the last Think: a new one resets the fight
    int sceneFrames_ = 0;       // Thinks since that scene loaded
    int resultFrames_ = 0;      // Thinks since the result screen was first seen
    bool resultPressed_ = false;
    // The typed levels' objectives.
    Ref<SceneObject> holdBar_;       // the HUD's hold-to-act bar
    Ref<Text> targetText_;           // the HUD's "TARGET:" counter
    std::vector<Ref<SceneObject>> objectiveWidgets_;  // the objects named as one of those two
    ObjectFeed objectiveFeed_;                        // the objects looked over for them
    Ref<Component> objective_;       // the minimap marker walked to
    bool walking_ = false;           // the stick is pushed towards it
    bool wasHolding_ = false;
    int nearFrames_ = 0;             // frames spent at the objective without the bar
    int refusedAtTargets_ = -1;      // a hostage refused the rescue at this many targets left
    std::vector<ShapeGroup> shapeGroups_;  // every shape on the enemy layers known of
    ObjectFeed shapeFeed_;                 // the objects looked over for them
    int looksSinceWholeScene_ = 0;
    // Component types met, and whether each is a collider (a cast per type, not per
    // component): an open-addressed table keyed by the type's address.
    std::array<std::pair<const std::type_info*, bool>, 256> colliderTypes_{};
    std::vector<Shape> shapes_;  // reused buffers of a look
    std::vector<Collider*> overlap_;
    std::vector<RaycastHit> hits_;
    std::vector<Candidate> candidates_;
};

}  // namespace sable
