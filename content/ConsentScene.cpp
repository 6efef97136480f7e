/*
 * Registers the sound clips, the template of long-lived service objects and the consent scene,
 * whose two builders are kept as callbacks. The scene builder loads the services template by its
 * path and hands it to StarterScriptConsent, along with a hidden consent panel, a hidden loading
 * panel and the bar inside it. The template therefore has to be registered before the scene is
 * built. Clip pointers and outside addresses reach the builders as copies held by the callbacks.
 */
#include "content/ConsentScene.h"

#include <string>

#include "content/AdsContent.h"
#include "content/MenuLayout.h"
#include "menus/LoadAccountNameURL.h"
#include "menus/SoundController.h"
#include "menus/StarterScriptConsent.h"
#include "platform/audio/audio.h"

namespace sable {
namespace {

using namespace layout;

// RegisterClips fills this struct by position, so a field added or moved here needs the same
// change in its list. The playerDeath field carries the clip registered as "PlayerHitByEnemy".
struct Clips {
    const AudioClip* click;
    const AudioClip* menuMusic;
    const AudioClip* levelMusic;
    const AudioClip* playerDeath;
    const AudioClip* hit;
    const AudioClip* type;
};

Clips RegisterClips() {
    return {AudioClip::Register("ButtonClick", 0.12f), AudioClip::Register("MainMenuMusic", 96.0f),
            AudioClip::Register("InGameMusic", 128.0f), AudioClip::Register("PlayerHitByEnemy", 1.4f),
            AudioClip::Register("Hit", 0.35f),         AudioClip::Register("Type", 0.06f)};
}

// The persistent services: sound, the more-games loader, and the ad manager with its network
// adapters and our own cross-promotion ads.
void BuildPluginMangers(SceneObject& root, const Clips& clips, const OutsideAddresses& addresses) {
    // The ad services are optional: when Load finds no template at this path, the sound controller
    // and the loader are still built.
    if (const Template* adServices = Resources::Load(kAdServicesPath))
        Instantiate(*adServices, &root.transform());
    SceneObject& soundObject = build::Child(root, "SoundController");
    AudioSource& music = soundObject.AddComponent<AudioSource>();
    music.loop = true;
    // No clip is set on this source here, so it must not start by itself.
    music.playOnAwake = false;
    SoundController& sound = soundObject.AddComponent<SoundController>();
    sound.buttonClickClip = clips.click;
    sound.mainMenuBg = clips.menuMusic;
    sound.inGameBg = clips.levelMusic;
    sound.playerHitByEnemy = clips.playerDeath;
    sound.HitSound = clips.hit;
    sound.typeSound = clips.type;

    LoadAccountNameURL& loader =
        build::Child(root, "LoadAccountNameURL").AddComponent<LoadAccountNameURL>();
    loader.cloudURLFromDropbox = addresses.moreGamesDocumentURL;
    loader.cloudURLFromGDrive = addresses.moreGamesFallbackURL;
    loader.storeHost = addresses.storeHost;
}

void BuildConsentScene(const OutsideAddresses& addresses) {
    SceneObject& canvas = CreateObject("Canvas");
    Stretch(canvas);
    Fill(canvas, kScreenColor);
    // Added before the panels because both buttons bind their taps to it; its panel and bar fields
    // are filled in further down, as those objects come into being.
    StarterScriptConsent& starter = canvas.AddComponent<StarterScriptConsent>();
    starter.pluginMangers = Resources::Load(kPluginMangersPath);
    starter.privacyPolicyURL = addresses.privacyPolicyURL;

    // Hidden until the starter decides that it must ask.
    SceneObject& panel = Panel(canvas, "ConsentPanel", kDimColor, false);
    SceneObject& box = Box(panel, "ConsentBox", kCenter, {0, 0}, {820, 440}, kPanelColor);
    Label(box, "ConsentTitle", "PRIVACY POLICY", kTop, {0, -40}, {760, 60}, 40.0f);
    Label(box, "ConsentText",
          "WE COLLECT PLAY STATISTICS TO IMPROVE THE GAME. PLEASE READ OUR PRIVACY POLICY AND "
          "ACCEPT IT TO CONTINUE.",
          kCenter, {0, 30}, {740, 160}, 26.0f);
    MenuButton(box, "ReadButton", "READ", kBottom, {-170, 40}, {260, 80}, starter,
               &StarterScriptConsent::ReadBtnClicked);
    MenuButton(box, "AcceptButton", "ACCEPT", kBottom, {170, 40}, {260, 80}, starter,
               &StarterScriptConsent::AcceptBtnClicked);
    starter.panel = &panel;

    SceneObject& loading = Panel(canvas, "LoadingPanel", kScreenColor, false);
    Label(loading, "LoadingTitle", "SABLE OPS", kCenter, {0, 120}, {800, 90}, 64.0f);
    Label(loading, "LoadingText", "LOADING...", kCenter, {0, 20}, {600, 60}, 36.0f);
    SceneObject& filler = Box(loading, "LoadingFiller", kCenter, {0, -60}, {800, 30}, kButtonColor);
    // Relies on Box putting an Image on the object, since the pointer is used unchecked on the
    // next line, where the bar is emptied.
    starter.loadingFiller = filler.GetComponent<Image>();
    starter.loadingFiller->SetFillAmount(0.0f);
    starter.loadingPanel = &loading;
}

}  // namespace

void RegisterConsentScene(const OutsideAddresses& addresses) {
    const Clips clips = RegisterClips();
    // Both callbacks capture by value. The addresses arrive by reference from a local variable of
    // RegisterContent, so a captured reference would dangle once registration returns.
    Resources::Register(std::string(kPluginMangersPath), "pluginMangers",
                        [clips, addresses](SceneObject& root) {
                            BuildPluginMangers(root, clips, addresses);
                        });
    SceneManager::RegisterScene(std::string(kConsentSceneName),
                                [addresses] { BuildConsentScene(addresses); });
}

}  // namespace sable
