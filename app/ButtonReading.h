// The bot reads a button for a while before it taps it, as a person would: the same button must
// stay shown and tappable for the whole reading, or the reading starts over.
#pragma once

#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace sable {

class ButtonReading {
public:
    enum class Step { Nothing, Reading, Done };

    explicit ButtonReading(int frames) : frames_(frames) {}

    // One frame of looking at `button` (nullptr: nothing to read). Done on the frame the reading
    // is over, which also forgets the button so the next one starts afresh.
    Step Look(Button* button) {
        if (!button || !UI::IsClickable(*button)) {
            Reset();
            return Step::Nothing;
        }
        if (pending_.Get() != button) {
            pending_ = button;
            read_ = 0;
        }
        if (++read_ < frames_) return Step::Reading;
        Reset();
        return Step::Done;
    }
    bool reading() const { return static_cast<bool>(pending_); }
    void Reset() {
        pending_.Reset();
        read_ = 0;
    }

private:
    int frames_;
    Ref<Button> pending_;
    int read_ = 0;
};

}  // namespace sable
