#include "app/AutoplayBot_Shop.h"

#include <algorithm>
#include <cctype>

namespace sable {
namespace {

// Frames after a buy tap before the coin total is read back.
constexpr int kConfirmFrames = 2;
// Taps of "back" before the shopper gives up finding the main menu.
constexpr int kMaxBackTaps = 4;

bool Visible(const SceneObject* o) {
    return o && o->activeInHierarchy() && !o->IsDestroyPending();
}

Button* ButtonOn(SceneObject* object) {
    if (!object) return nullptr;
    if (Button* b = object->GetComponent<Button>()) return b;
    return object->GetComponentInChildren<Button>();
}

// The last whole number in a text ("PURCHASED COUNT: 3" -> 3, "75%" -> 75); 0 for none.
int LastNumber(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
    std::size_t begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(text[begin - 1]))) --begin;
    if (begin == end) return 0;
    long long value = 0;
    for (std::size_t i = begin; i < end && value < 1'000'000'000; ++i)
        value = value * 10 + (text[i] - '0');
    if (begin > 0 && text[begin - 1] == '-') value = -value;
    return static_cast<int>(value);
}

}  // namespace

// The shown object of that name (screens hidden behind others hold objects of the same names).
SceneObject* AutoplayShop::Find(std::string_view name) const {
    for (const auto& o : AllSceneObjects())
        if (o->name() == name && Visible(o.get())) return o.get();
    return nullptr;
}

bool AutoplayShop::Readable(std::string_view name) const {
    return Find(name) != nullptr;
}

std::string AutoplayShop::ShownText(std::string_view name) const {
    SceneObject* o = Find(name);
    const Text* t = o ? o->GetComponentInChildren<Text>() : nullptr;
    return t ? t->text : "";
}

int AutoplayShop::ShownNumber(std::string_view name) const {
    return LastNumber(ShownText(name));
}

AutoplayShop::Shown AutoplayShop::ReadItem() const {
    Shown item;
    item.name = ShownText("WeaponNameText");
    item.price = ShownNumber("WeaponPriceText");
    item.damage = static_cast<float>(ShownNumber("DamageText"));
    const Button* buy = ButtonOn(Find("WeaponPurchaseButton"));
    const Button* equip = ButtonOn(Find("EquipedButton"));
    item.buyOffered = buy && UI::IsClickable(*buy);
    item.equipOffered = equip && UI::IsClickable(*equip);
    return item;
}

void AutoplayShop::OnNewScene() {
    step_ = Step::Idle;
    marker_.Reset();
    reading_.Reset();
    backTaps_ = 0;
    buying_.clear();
    pack_ = 0;
    packOpen_ = false;
    packBuys_ = 0;
    for (const auto& object : AllSceneObjects()) {
        if (object->IsDestroyPending() || object->sceneName() == "DontDestroyOnLoad") continue;
        if (object->name() == "WeaponsScreen") {
            marker_ = object.get();
            step_ = Step::ToWeapons;
            break;
        }
    }
}

// Taps the shown button of that name once it has been read; true on the frame of the tap.
bool AutoplayShop::Tap(std::string_view name) {
    Button* button = ButtonOn(Find(name));
    if (reading_.Look(button) != ButtonReading::Step::Done) return false;
    const Rect rect = UI::RectOf(button->gameObject());
    return UI::ButtonAt(rect.center()) == button && UI::ClickAt(rect.center());
}

void AutoplayShop::SawPrice(int price) {
    if (price > 0 && price < cheapest_) cheapest_ = price;
}

void AutoplayShop::AfterBuy(const std::string& item, int price) {
    buying_ = item;
    buyingPrice_ = price;
    waitFrames_ = 0;
}

void AutoplayShop::Choose() {
    const int coins = ShownNumber("CoinsText");
    // What the bot fights with now: the best rifle it owns (none yet: whatever the level hands
    // out, which the cheapest rifle matches).
    float held = 0;
    float equipped = 0;
    const Shown* cheapest = nullptr;
    for (const Shown& r : rifles_) {
        if (!r.buyOffered) held = std::max(held, r.damage);
        if (!r.buyOffered && !r.equipOffered) equipped = r.damage;
        if (!cheapest || r.price < cheapest->price) cheapest = &r;
    }
    if (held == 0 && cheapest) held = cheapest->damage;
    const Shown* buy = nullptr;
    for (const Shown& r : rifles_)
        if (r.buyOffered && r.price <= coins && r.damage > held && (!buy || r.damage > buy->damage))
            buy = &r;
    const Shown* equip = nullptr;
    for (const Shown& r : rifles_)
        if (r.equipOffered && r.damage > equipped && (!equip || r.damage > equip->damage))
            equip = &r;
    // A better rifle out of reach yet: the packs leave its price alone.
    saveFor_ = 0;
    float best = buy ? buy->damage : held;
    for (const Shown& r : rifles_)
        if (r.buyOffered && r.damage > best && r.price > coins) {
            best = r.damage;
            saveFor_ = r.price;
        }
    if (buy) {
        target_ = buy->name;
        buyTarget_ = true;
    } else if (equip) {
        target_ = equip->name;
        buyTarget_ = false;
    } else {
        step_ = Step::Packs;
        return;
    }
    seekTaps_ = 0;
    step_ = Step::Seek;
}

// Medikits first (the bot heals with them), then grenades. Coins are kept for a better rifle
// the bot cannot afford yet, unless the stock ran out.
bool AutoplayShop::DoPacks() {
    static constexpr const char* kCategories[] = {"MedikitButton", "GrenadesButton"};
    static constexpr const char* kItems[] = {"MEDI-PACK", "GRENADE"};
    if (pack_ >= 2) {
        step_ = Step::Leave;
        return true;
    }
    if (!packOpen_) {
        if (Tap(kCategories[pack_])) packOpen_ = true;
        return true;
    }
    if (!Readable("PackOwnedText")) return true;  // the category is still opening
    const int wanted = pack_ == 0 ? medikitsWanted : grenadesWanted;
    const int owned = ShownNumber("PackOwnedText");
    const int price = ShownNumber("WeaponPriceText");
    const int coins = ShownNumber("CoinsText");
    SawPrice(price);
    const bool afford = owned <= 0 ? coins >= price : coins - price >= saveFor_;
    if (owned < wanted && afford && packBuys_ < wanted) {
        if (Tap("WeaponPurchaseButton")) {
            ++packBuys_;
            AfterBuy(kItems[pack_], price);
            coinsBefore_ = coins;
        }
        return true;
    }
    ++pack_;
    packOpen_ = false;
    packBuys_ = 0;
    return true;
}

bool AutoplayShop::Think() {
    const std::string& active = SceneManager::GetActiveSceneName();
    if (active != scene_ || (step_ != Step::Idle && !marker_)) {
        scene_ = active;
        OnNewScene();
    }
    if (step_ == Step::Idle || step_ == Step::Done) return false;
    // Pop-ups and loading belong to the menu pilot.
    if (Readable("ExitButton") || Readable("PopUpButton") || Readable("LoadingPanle")) return false;

    if (!buying_.empty()) {
        if (++waitFrames_ < kConfirmFrames) return true;
        const int coins = ShownNumber("CoinsText");
        if (coins == coinsBefore_ - buyingPrice_) {
            purchases_.push_back({buying_, buyingPrice_, coins});
            if (onPurchase) onPurchase(purchases_.back());
        }
        buying_.clear();
        return true;
    }

    const bool onWeapons = Readable("WeaponsScreen");
    // Nothing the store sells is within reach of the coins shown: no detour this visit. (Read
    // once the main menu is up, which is when the menu has written its coin total.)
    if (step_ == Step::ToWeapons && Readable("MainMenu") && Readable("CoinsText") &&
        ShownNumber("CoinsText") < cheapest_) {
        step_ = Step::Done;
        return false;
    }
    switch (step_) {
        case Step::ToMainMenu:
        case Step::ToWeapons:
            if (onWeapons) {
                step_ = Step::Rifles;
            } else if (Readable("MainMenu")) {
                Tap("WeaponsButton");
            } else if (Readable("ExitPanel") || backTaps_ >= kMaxBackTaps) {
                step_ = Step::Done;  // no way to the main menu from here
                return false;
            } else if (Tap("BackButton")) {
                ++backTaps_;
            }
            return true;
        case Step::Rifles:
            if (Tap("RiflesButton")) {
                rifles_.clear();
                step_ = Step::Survey;
            }
            return true;
        case Step::Survey: {
            if (!reading_.reading()) {
                const Shown item = ReadItem();
                const bool seen = std::any_of(rifles_.begin(), rifles_.end(),
                                              [&](const Shown& r) { return r.name == item.name; });
                if (seen || item.name.empty()) {
                    Choose();
                    return true;
                }
                rifles_.push_back(item);
                SawPrice(item.price);
            }
            Tap("NextWeaponButton");
            return true;
        }
        case Step::Seek:
            if (!reading_.reading() && ShownText("WeaponNameText") == target_) {
                step_ = Step::Act;
            } else if (seekTaps_ > static_cast<int>(rifles_.size()) + 1) {
                step_ = Step::Packs;
            } else if (Tap("NextWeaponButton")) {
                ++seekTaps_;
            }
            return true;
        case Step::Act: {
            const char* button = buyTarget_ ? "WeaponPurchaseButton" : "EquipedButton";
            const Button* b = ButtonOn(Find(button));
            if (!b || !UI::IsClickable(*b)) {
                step_ = Step::Packs;  // no longer offered
                return true;
            }
            if (buyTarget_) {
                const int coins = ShownNumber("CoinsText");
                const int price = ShownNumber("WeaponPriceText");
                if (Tap("WeaponPurchaseButton")) {
                    coinsBefore_ = coins;
                    AfterBuy(target_, price);
                    step_ = Step::Packs;
                }
            } else if (Tap("EquipedButton")) {
                step_ = Step::Packs;
            }
            return true;
        }
        case Step::Packs:
            return DoPacks();
        case Step::Leave:
            if (Readable("MainMenu")) {
                step_ = Step::Done;
                return false;
            }
            if (!onWeapons) {
                step_ = Step::Done;
                return false;
            }
            Tap("BackButton");
            return true;
        case Step::Idle:
        case Step::Done:
            break;
    }
    return false;
}

}  // namespace sable
