// The autoplay bot's shopping between levels: from the menu it goes to the weapons screen by
// the menu's buttons, looks at what the screen shows (names, prices, damage, which of buy and
// equip is offered, the coin total, the owned counts of the packs) and buys by simple rules: the
// best rifle by shown damage it can afford, then medikits and grenades with what is left, and
// equips what it bought. Then it goes back to the main menu for the menu pilot to go on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ButtonReading.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class AutoplayShop {
public:
    struct Purchase {
        std::string item;  // a weapon name, "GRENADE" or "MEDI-PACK"
        int price = 0;
        int coinsLeft = 0;
    };
    // Told of every purchase the screen confirmed (the coin total went down by the price).
    std::function<void(const Purchase&)> onPurchase;

    // Medikits and grenades the bot keeps in stock when it can afford them.
    int medikitsWanted = 3;
    int grenadesWanted = 4;

    // One look at a menu scene and at most one tap, once per visit of the menu scene (a new
    // load of it starts a new visit). False when there is nothing to shop for now: not a menu
    // scene, or this visit's shopping is done; the caller then goes on as without it.
    bool Think();

    // Purchases made so far (for tests).
    const std::vector<Purchase>& purchases() const { return purchases_; }

private:
    enum class Step {
        Idle,         // waiting for a menu scene
        ToMainMenu,   // from the level list back to the main menu
        ToWeapons,    // the main menu's weapons button
        Rifles,       // the rifles category
        Survey,       // read every rifle, browsing with "next"
        Seek,         // browse to the chosen rifle
        Act,          // buy or equip it
        Packs,        // medikits, then grenades
        Leave,        // back to the main menu
        Done,
    };
    struct Shown {
        std::string name;
        int price = 0;
        float damage = 0;
        bool buyOffered = false;
        bool equipOffered = false;
    };

    void OnNewScene();
    bool Tap(std::string_view name);
    SceneObject* Find(std::string_view name) const;
    bool Readable(std::string_view name) const;
    int ShownNumber(std::string_view name) const;
    std::string ShownText(std::string_view name) const;
    Shown ReadItem() const;
    void Choose();
    void AfterBuy(const std::string& item, int price);
    void SawPrice(int price);
    bool DoPacks();

    Step step_ = Step::Idle;
    std::string scene_;
    Ref<SceneObject> marker_;
    // A person reads the screen before each tap (frames of 1/60 s).
    ButtonReading reading_{12};
    int backTaps_ = 0;
    std::vector<Shown> rifles_;
    std::string target_;
    int saveFor_ = 0;  // price of a better rifle the coins do not reach yet
    // The lowest price seen on the weapons screen; before the first look, any coin will do.
    int cheapest_ = 1;
    bool buyTarget_ = false;
    int seekTaps_ = 0;
    // Packs: which one (0 medikits, 1 grenades), whether its category is open, and the taps.
    int pack_ = 0;
    bool packOpen_ = false;
    int packBuys_ = 0;
    // A tap on buy that waits for the coin total to confirm it.
    std::string buying_;
    int buyingPrice_ = 0;
    int coinsBefore_ = 0;
    int waitFrames_ = 0;
    std::vector<Purchase> purchases_;
};

}  // namespace sable
