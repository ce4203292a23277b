#include "keyboard.h"

#include <time.h>

namespace pc {

Keyboard::Keyboard(std::optional<std::vector<ScriptKey>> script, Monitor &monitor) : monitor_(monitor) {
    if (script) script_.emplace(std::move(*script));
}

// Asked at the first key request, so that the monitor is opened only by a
// program that reads keys: with no script and no keyboard to type on, the
// script is empty, every key is Escape and no run waits for ever.
void Keyboard::ChooseSource() {
    if (source_chosen_) return;
    source_chosen_ = true;
    if (!script_ && !monitor_.HasKeyboard()) script_.emplace(std::vector<ScriptKey>{});
}

uint16_t Keyboard::Peek() {
    ChooseSource();
    if (script_) {
        monitor_.PollKey(); // keeps a live monitor answering; its keys are not used
        return script_->Poll();
    }
    if (!typed_) typed_ = monitor_.PollKey();
    return typed_ ? *typed_ : 0;
}

uint16_t Keyboard::Take(const std::function<void()> &waiting) {
    ChooseSource();
    if (script_) return script_->Take();
    while (!typed_) {
        typed_ = monitor_.PollKey();
        if (typed_) break;
        waiting();
        timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    uint16_t key = *typed_;
    typed_.reset();
    return key;
}

} // namespace pc
