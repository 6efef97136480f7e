/*
 * Records a play session as a line-based text demo and plays it back. While recording,
 * DemoRecorder turns each sampled input frame, plus the widget gestures made since the previous
 * one, into a DemoFrame. Demo::Save writes the frames between a header and an end record, and
 * Demo::Load parses that text back, refusing the file at the first line that does not fit.
 * DemoInput hands the frames out again through one cursor, which ApplyGestures reads and Sample
 * advances, so a frame's gestures must be applied before it is sampled. Save and Load spell out
 * the record layout separately and have to change together.
 */
#include "app/Demo.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/core/scene.h"
#include "platform/ui/ui.h"

#ifndef SABLE_BUILD_ID
#define SABLE_BUILD_ID "unknown"
#endif

namespace sable {
namespace {

constexpr std::string_view kMagic = "sableops-demo 1";

// Names may hold spaces ("Select Next Weapon"); a demo line splits on spaces, so they travel
// with '%' escapes.
std::string Escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        // '%' is escaped so that decoding is unambiguous, '=' and '!' because they delimit input
        // entries, and line breaks because a record ends at its newline.
        if (c == ' ' || c == '%' || c == '=' || c == '!' || c == '\n' || c == '\r') {
            char buffer[4];
            // Four bytes hold '%', two hex digits and the terminator; the unsigned cast keeps a
            // byte above 0x7F from widening to a negative int with more digits.
            std::snprintf(buffer, sizeof buffer, "%%%02X", static_cast<unsigned char>(c));
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

// Reverses Escape, but accepts any byte written as '%' and two hex digits, not just those Escape
// produces. Gives nullopt when an escape is cut short or malformed.
std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must exist: in "a%2" the '%' is at index 1 and 1 + 2 reaches the size 3, so
        // the text is refused.
        if (i + 2 >= s.size()) return std::nullopt;
        unsigned value = 0;
        auto [end, ec] = std::from_chars(s.data() + i + 1, s.data() + i + 3, value, 16);
        // The end check catches "%2G", where from_chars succeeds after a single digit.
        if (ec != std::errc() || end != s.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

// Succeeds only if the whole text is one number that fits T, so "12x", an empty word and an
// out-of-range value all fail.
template <class T>
bool Number(std::string_view text, T& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Runs of spaces count as one separator, so an empty word cannot be expressed. The views point
// into the caller's line and die with its next change, which is why Load copies what it keeps.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ') ++j;
        if (j > i) words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

// to_chars without a precision writes the shortest text that parses back to the same float, so
// replayed values are bit-for-bit those recorded.
std::string Float(float v) {
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Resolves a path made by GesturePath. For "HUD/Pause/Resume" it looks for a parentless object
// "HUD" and asks its transform for "Pause/Resume". If that child is absent or inactive, the search
// goes on to the next root of the same name; null means no root matched.
SceneObject* FindByPath(std::string_view path) {
    std::string_view root = path.substr(0, path.find('/'));
    for (const auto& o : AllSceneObjects()) {
        if (o->IsDestroyPending() || o->transform().parent() || o->name() != root) continue;
        if (root.size() == path.size()) return o.get();
        if (Transform* t = o->transform().Find(path.substr(root.size() + 1)); t && t->gameObject().activeInHierarchy())
            return &t->gameObject();
    }
    return nullptr;
}

}  // namespace

std::string BuildIdentity() {
    return SABLE_BUILD_ID;
}

// Folds in one byte at a time, wrapping modulo 2^64, so the result depends on byte order as well
// as content. The unsigned loop variable keeps high bytes from being sign-extended before the xor.
std::uint64_t Checksum(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Walks up to the root and prepends each ancestor's name, giving the root-first form that
// FindByPath splits at its first '/'.
std::string GesturePath(const Component& c) {
    std::string path = c.gameObject().name();
    for (const Transform* t = c.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

// On failure returns nullopt and puts the reason in problem; a half-read demo is never handed
// back.
std::optional<Demo> Demo::Load(const std::filesystem::path& file, std::string& problem) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "cannot read the demo " + file.string();
        return std::nullopt;
    }
    Demo demo;
    std::string line;
    int number = 0;
    bool ended = false, started = false;
    // Captures the line counter by reference, so the message names the line being parsed when it
    // is called.
    auto bad = [&](std::string what) {
        problem = file.string() + ":" + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        if (number == 1) {
            if (line != kMagic) return bad("not a Sable Ops demo");
            continue;
        }
        if (ended) return bad("text after the end of the demo");
        const std::vector<std::string_view> w = Words(line);
        if (w.empty()) return bad("an empty line");
        const std::string_view kind = w[0];
        if (kind == "build" && w.size() == 2) {
            demo.build = std::string(w[1]);
            // Checked as soon as the line is read, so a demo from another build is reported as
            // such rather than by some later record that no longer parses.
            if (demo.build != BuildIdentity())
                return bad("recorded by another build (" + demo.build + "; this is " + BuildIdentity() + ")");
        } else if (kind == "seed" && w.size() == 2) {
            if (!Number(w[1], demo.seed)) return bad("a damaged seed");
        } else if (kind == "screen" && w.size() == 3) {
            if (!Number(w[1], demo.screenWidth) || !Number(w[2], demo.screenHeight) ||
                demo.screenWidth <= 0 || demo.screenHeight <= 0 || demo.screenWidth > 16384 ||
                demo.screenHeight > 16384)
                return bad("a damaged screen size");
        } else if (kind == "start" && w.size() == 4) {
            auto mission = Unescape(w[1]);
            if (!mission || !Number(w[2], demo.level) || !Number(w[3], demo.levels) || demo.level < 1 ||
                demo.levels < 1)
                return bad("a damaged start line");
            demo.mission = *mission;
            started = true;
        } else if (kind == "pref" && w.size() == 4) {
            auto key = Unescape(w[1]);
            auto value = Unescape(w[3]);
            const std::optional<PrefType> type = ParsePrefType(w[2]);
            if (!key || !value || !type) return bad("a damaged saved value");
            if (*type == PrefType::Int) {
                int v = 0;
                if (!Number(std::string_view(*value), v)) return bad("a damaged saved value");
                demo.save.emplace_back(*key, v);
            } else if (*type == PrefType::Float) {
                float v = 0;
                if (!Number(std::string_view(*value), v)) return bad("a damaged saved value");
                demo.save.emplace_back(*key, v);
            } else {
                // A lone NUL, written as "%00", stands for the empty string, because Words could
                // not return an empty fourth word.
                demo.save.emplace_back(*key, *value == std::string(1, '\0') ? std::string() : *value);
            }
        } else if (kind == "f" && w.size() >= 4) {
            DemoFrame f;
            const std::string_view hex = w[1];
            std::uint64_t bits[2] = {0, 0};
            if (hex.size() > 32) return bad("damaged keys");
            for (std::size_t i = 0; i < hex.size(); ++i) {
                unsigned digit = 0;
                // Digits are taken from the right, so digit i covers keys 4i to 4i + 3. A '2' in
                // fourth place from the right has i = 3, and 2 << 12 sets bit 13, which is key 13.
                const char* at = hex.data() + hex.size() - 1 - i;
                if (std::from_chars(at, at + 1, digit, 16).ec != std::errc()) return bad("damaged keys");
                bits[i / 16] |= static_cast<std::uint64_t>(digit) << (4 * (i % 16));
            }
            // The two words hold 128 bits, matching the 32-digit limit above; a larger key set
            // would need both widened.
            for (std::size_t k = 0; k < f.keys.size(); ++k)
                f.keys[k] = (bits[k / 64] >> (k % 64)) & 1u;
            if (!Number(w[2], f.mouse.x) || !Number(w[3], f.mouse.y)) return bad("a damaged pointer position");
            for (std::size_t i = 4; i < w.size(); ++i) {
                std::string_view entry = w[i];
                // A trailing '!' marks a held button. It cannot belong to the name, where Escape
                // writes it as "%21".
                const bool held = !entry.empty() && entry.back() == '!';
                if (held) entry.remove_suffix(1);
                const std::size_t eq = entry.find('=');
                if (eq == std::string_view::npos) return bad("a damaged input entry");
                auto name = Unescape(entry.substr(0, eq));
                float value = 0;
                if (!name || name->empty() || !Number(entry.substr(eq + 1), value)) return bad("a damaged input entry");
                // A zero axis is dropped because "NAME=0!" is how Save writes a button that is
                // held without an axis value.
                if (value != 0.0f) f.axes.emplace_back(*name, value);
                if (held) f.buttons.push_back(*name);
            }
            demo.frames.push_back(std::move(f));
        } else if ((kind == "tap" && w.size() == 2) || (kind == "drag" && w.size() == 3)) {
            DemoGesture g;
            auto path = Unescape(w[1]);
            if (!path) return bad("a damaged gesture");
            g.path = *path;
            g.drag = kind == "drag";
            if (g.drag && !Number(w[2], g.value)) return bad("a damaged gesture");
            // Gestures belong to the frame that follows them.
            demo.frames.emplace_back();
            demo.frames.back().gestures.push_back(std::move(g));
            demo.frames.back().axes.clear();
            demo.frames.back().keys.reset();
            demo.frames.back().mouse = {-1, -1, -1};  // a placeholder, filled by the next "f"
        } else if (kind == "level" && w.size() == 4) {
            DemoLevel l;
            l.result = std::string(w[1]);
            if (!Number(w[2], l.kills) || !Number(w[3], l.coins)) return bad("a damaged level outcome");
            demo.outcome.push_back(l);
        } else if (kind == "end" && w.size() == 3) {
            std::size_t frames = 0;
            if (!Number(w[1], frames) || !Number(w[2], demo.checksum)) return bad("a damaged end line");
            ended = true;
            // Placeholders are merged into the frame after them.
            std::vector<DemoFrame> merged;
            std::vector<DemoGesture> carried;
            for (DemoFrame& f : demo.frames) {
                // Only tap and drag lines set z to -1; "f" lines carry just x and y. Two taps and
                // an "f" make three entries here, merged into one frame with two gestures.
                if (f.mouse.z == -1) {
                    for (auto& g : f.gestures)
                        carried.push_back(std::move(g));
                    continue;
                }
                f.gestures = std::move(carried);
                // A moved-from vector has an unspecified state, so it is emptied before it
                // collects the next frame's gestures.
                carried.clear();
                merged.push_back(std::move(f));
            }
            demo.frames = std::move(merged);
            // Compared after merging, since Save counts real frames and not gesture lines.
            if (frames != demo.frames.size()) return bad("the frame count does not match its frames");
        } else if (kind == "build" || kind == "seed" || kind == "screen" || kind == "start" ||
                   kind == "pref" || kind == "f" || kind == "tap" || kind == "drag" ||
                   kind == "level" || kind == "end") {
            // Reached by a known record with the wrong number of words, which keeps damage apart
            // from an unknown kind.
            return bad("a damaged \"" + std::string(kind) + "\" record");
        } else {
            return bad("an unknown record \"" + std::string(kind) + "\"");
        }
    }
    if (number == 0) return bad("an empty file, not a Sable Ops demo");
    if (demo.build.empty() || !started) return bad("the demo's header is incomplete");
    if (!ended) return bad("the demo is cut short (no end record)");
    return demo;
}

// Returns an empty string on success, otherwise the message. Writing goes to a ".part" file that
// replaces the target only once complete, so a failed write leaves an earlier demo untouched.
std::string Demo::Save(const std::filesystem::path& file) const {
    std::filesystem::path temporary = file;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot write the demo " + file.string();
        out << kMagic << "\nbuild " << build << "\nseed " << seed << "\nscreen " << screenWidth << ' '
            << screenHeight << "\nstart " << Escape(mission) << ' ' << level << ' ' << levels << '\n';
        for (const auto& [key, value] : save) {
            std::string text, type = "string";
            if (const int* i = std::get_if<int>(&value)) text = std::to_string(*i), type = "int";
            else if (const float* f = std::get_if<float>(&value)) text = Float(*f), type = "float";
            else text = std::get<std::string>(value);
            out << "pref " << Escape(key) << ' ' << type << ' ' << (text.empty() ? "%00" : Escape(text)) << '\n';
        }
        for (const DemoFrame& f : frames) {
            for (const DemoGesture& g : f.gestures) {
                if (g.drag) out << "drag " << Escape(g.path) << ' ' << Float(g.value) << '\n';
                else out << "tap " << Escape(g.path) << '\n';
            }
            std::string hex;
            for (std::size_t k = 0; k < f.keys.size(); k += 4) {
                unsigned digit = 0;
                for (std::size_t b = 0; b < 4 && k + b < f.keys.size(); ++b)
                    digit |= f.keys[k + b] << b;
                // Later digits go in front, so the highest keys come first, as Load expects.
                hex.insert(hex.begin(), "0123456789abcdef"[digit]);
            }
            out << "f " << hex << ' ' << Float(f.mouse.x) << ' ' << Float(f.mouse.y);
            for (const auto& [name, value] : f.axes) {
                out << ' ' << Escape(name) << '=' << Float(value);
                // An axis and a held button of the same name share one entry, such as "Fire=1!".
                if (std::find(f.buttons.begin(), f.buttons.end(), name) != f.buttons.end()) out << '!';
            }
            for (const std::string& name : f.buttons) {
                bool withAxis = false;
                for (const auto& [axis, value] : f.axes)
                    withAxis = withAxis || axis == name;
                // Buttons already marked on their axis entry are skipped, or Load would add them
                // twice.
                if (!withAxis) out << ' ' << Escape(name) << "=0!";
            }
            out << '\n';
        }
        for (const DemoLevel& l : outcome)
            out << "level " << l.result << ' ' << l.kills << ' ' << l.coins << '\n';
        out << "end " << frames.size() << ' ' << checksum << '\n';
        // Flushing first makes errors from buffered data show in the stream state; the block then
        // closes the file before the rename.
        out.flush();
        if (!out) return "cannot write the demo " + file.string();
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) return "cannot write the demo " + file.string() + ": " + ec.message();
    return "";
}

// Replays the gestures of the upcoming frame without moving the cursor. Returns false once the
// demo has run out.
bool DemoInput::ApplyGestures() {
    if (next_ >= demo_.frames.size()) return false;
    for (const DemoGesture& g : demo_.frames[next_].gestures) {
        SceneObject* o = FindByPath(g.path);
        if (!o) continue;  // the replay has gone another way; the outcome check will say so
        if (g.drag) {
            if (Slider* s = o->GetComponent<Slider>()) UI::SetSlider(*s, g.value);
        } else if (Button* b = o->GetComponent<Button>()) {
            UI::Click(*b);
        }
    }
    return true;
}

// Feeds one recorded frame and moves on; past the end it leaves the frame as it was given.
void DemoInput::Sample(InputFrame& frame) {
    if (next_ >= demo_.frames.size()) return;
    const DemoFrame& f = demo_.frames[next_++];
    for (std::size_t k = 1; k < f.keys.size(); ++k)
        if (f.keys[k]) frame.SetKey(static_cast<KeyCode>(k));
    for (const auto& [name, value] : f.axes)
        frame.SetAxis(name, value);
    for (const std::string& name : f.buttons)
        frame.SetButton(name);
    frame.mousePosition = {f.mouse.x, f.mouse.y, 0};
}

void DemoRecorder::Sample(InputFrame& frame) {
    // The live source, if there is one, fills the frame first, so what is recorded is exactly what
    // the caller receives.
    if (live_) live_->Sample(frame);
    DemoFrame f;
    f.keys = frame.keys();
    f.mouse = {frame.mousePosition.x, frame.mousePosition.y, 0};
    frame.Visit([&](std::string_view name, float axis, bool held) {
        if (axis != 0.0f) f.axes.emplace_back(std::string(name), axis);
        if (held) f.buttons.emplace_back(name);
    });
    // Gestures made since the last sample join this frame, matching the replay order of gestures
    // first, then input.
    f.gestures = std::move(pending_);
    pending_.clear();
    demo_.frames.push_back(std::move(f));
}

// The path is taken at once, while the widget is at hand, and the gesture waits in pending_ for
// the next Sample. A Slider counts as a drag and anything else as a tap, for which Save leaves the
// value out.
void DemoRecorder::Gesture(const Component& widget, float value) {
    DemoGesture g;
    g.path = GesturePath(widget);
    g.drag = dynamic_cast<const Slider*>(&widget) != nullptr;
    g.value = value;
    pending_.push_back(std::move(g));
}

}  // namespace sable
