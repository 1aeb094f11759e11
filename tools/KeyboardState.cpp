#include "KeyboardState.h"

namespace {

// The key number written as the console writes it: decimal, no sign, no leading zero.
int ParseKey(const std::string& text) {
    if (text.empty() || text.size() > 2 || text[0] == '0')
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return KxrKeyboard::IndexOfKey(n);
}

template <typename T> bool Assign(T& field, T value) {
    bool changed = field != value;
    field = value;
    return changed;
}

} // namespace

KeyboardState::KeyboardState() : KeyboardState(Identity{}) {}

KeyboardState::KeyboardState(Identity identity) : identity_(std::move(identity)) {
    shown_.fill(Led::Off);
    pending_.fill(Led::Off);
}

KeyboardState::Result KeyboardState::Apply(const std::string& body) {
    if (body == KxrKeyboard::StatusQuery)
        return {std::string("[") + KxrKeyboard::ReadyReply + "]", false};
    const struct {
        const char* query;
        const char* reply;
        const std::string& value;
    } identity[] = {
        {KxrKeyboard::FirmwareQuery, KxrKeyboard::FirmwareReply, identity_.firmware},
        {KxrKeyboard::SerialQuery, KxrKeyboard::SerialReply, identity_.serialNo},
        {KxrKeyboard::ModelQuery, KxrKeyboard::ModelReply, identity_.model},
        {KxrKeyboard::DateQuery, KxrKeyboard::DateReply, identity_.date},
    };
    for (const auto& item : identity) {
        if (body == item.query)
            return {"[" + std::string(item.reply) + item.value + "]", false};
    }

    bool changed = false;
    if (body == "LedImmediate") {
        // Leaving delayed mode shows what was waiting: nothing stays hidden in immediate mode.
        changed = Assign(delayed_, false);
        changed = ShowPending() || changed;
    } else if (body == "LedDelayed") {
        changed = Assign(delayed_, true);
    } else if (body == "LedUpdate") {
        changed = ShowPending();
    } else if (body.size() > 4 && body.compare(0, 3, "Led") == 0 &&
               (body[3] == '+' || body[3] == '-' || body[3] == '/')) {
        Led value = body[3] == '+' ? Led::On : body[3] == '-' ? Led::Off : Led::Blink;
        std::string arg = body.substr(4);
        if (arg == "Al" && value == Led::Blink)
            return {kUnknown, false};
        if (arg != "Al" && ParseKey(arg) < 0)
            return {kUnknown, false};
        changed = SetLeds(arg, value);
    } else if (body == "Buzzer+") {
        changed = Assign(buzzer_, Buzzer::On);
    } else if (body == "Buzzer-") {
        changed = Assign(buzzer_, Buzzer::Off);
    } else if (body == "Buzzer/") {
        changed = Assign(buzzer_, Buzzer::Alternate);
    } else if (body == "Orientation+") {
        changed = Assign(joystickRight_, true);
    } else if (body == "Orientation-") {
        changed = Assign(joystickRight_, false);
    } else if (body == "JoyDirX+") {
        changed = Assign(panInverted_, false);
    } else if (body == "JoyDirX-") {
        changed = Assign(panInverted_, true);
    } else if (body == "JoyDirY+") {
        changed = Assign(tiltInverted_, false);
    } else if (body == "JoyDirY-") {
        changed = Assign(tiltInverted_, true);
    } else {
        return {kUnknown, false};
    }
    return {kDone, changed};
}

bool KeyboardState::SetLeds(const std::string& arg, Led value) {
    bool changed = false;
    auto set = [&](std::size_t i) {
        changed = Assign(pending_[i], value) || changed;
        if (!delayed_)
            shown_[i] = pending_[i];
    };
    if (arg == "Al") {
        for (std::size_t i = 0; i < pending_.size(); ++i)
            set(i);
    } else {
        set(static_cast<std::size_t>(ParseKey(arg)));
    }
    return changed;
}

bool KeyboardState::ShowPending() {
    bool changed = shown_ != pending_;
    shown_ = pending_;
    return changed;
}

KeyboardState::Led KeyboardState::Shown(int key) const {
    int i = KxrKeyboard::IndexOfKey(key);
    return i < 0 ? Led::Off : shown_[static_cast<std::size_t>(i)];
}

KeyboardState::Led KeyboardState::Pending(int key) const {
    int i = KxrKeyboard::IndexOfKey(key);
    return i < 0 ? Led::Off : pending_[static_cast<std::size_t>(i)];
}

int KeyboardState::PendingChanges() const {
    int n = 0;
    for (std::size_t i = 0; i < shown_.size(); ++i)
        n += shown_[i] != pending_[i];
    return n;
}
