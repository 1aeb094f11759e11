/*
 * Runs keyboard commands on plain state and builds the answer to each. Apply() has KxrKeyboard
 * turn the text into an action, and the switch then either answers from the identity texts or
 * changes a setting. LED commands write the pending array first; it reaches the shown array at
 * once in immediate mode, or through ShowPending() in delayed mode. Each change is detected by
 * comparing old and new values, so the caller can tell when to draw the state again.
 */
#include "KeyboardState.h"

namespace {

// Compares before it stores, so a command that repeats the present setting, such as a second
// buzzer-on, reports no change.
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
    // What the keyboard understands is what the console's command list offers, and the
    // serial number query.
    const std::optional<KxrKeyboard::Understood> command = KxrKeyboard::Understand(body);
    // An unknown command leaves the state untouched and still gets an answer.
    if (!command)
        return {kUnknown, false};
    // Joins the reply word and the value without a separator, so the word has to bring its own
    // "=". Queries alter nothing, hence the fixed false.
    const auto identity = [](const char* word, const std::string& value) {
        return Result{"[" + std::string(word) + value + "]", false};
    };
    using Action = KxrKeyboard::Action;
    bool changed = false;
    switch (command->action) {
    case Action::Status:
        return {std::string("[") + KxrKeyboard::ReadyReply + "]", false};
    case Action::Model:
        return identity(KxrKeyboard::ModelReply, identity_.model);
    case Action::Firmware:
        return identity(KxrKeyboard::FirmwareReply, identity_.firmware);
    case Action::Date:
        return identity(KxrKeyboard::DateReply, identity_.date);
    case Action::Serial:
        return identity(KxrKeyboard::SerialReply, identity_.serialNo);
    case Action::LedImmediate:
        // Leaving delayed mode shows what was waiting: nothing stays hidden in immediate mode.
        changed = Assign(delayed_, false);
        // ShowPending() stands to the left of || so that it runs even when the mode has just
        // changed; the other way round it would be skipped.
        changed = ShowPending() || changed;
        break;
    case Action::LedDelayed:
        changed = Assign(delayed_, true);
        break;
    case Action::LedUpdate:
        changed = ShowPending();
        break;
    case Action::LedOn:
    case Action::LedOff:
    case Action::LedBlink:
        changed = SetLed(KxrKeyboard::IndexOfKey(command->key), LedOf(command->action));
        break;
    case Action::AllLedsOn:
    case Action::AllLedsOff:
        // SetLed() comes first in the || for the same reason: after the first changed LED, the
        // remaining ones would otherwise not be set.
        for (std::size_t i = 0; i < pending_.size(); ++i)
            changed = SetLed(static_cast<int>(i), LedOf(command->action)) || changed;
        break;
    case Action::BuzzerOn:
        changed = Assign(buzzer_, Buzzer::On);
        break;
    case Action::BuzzerOff:
        changed = Assign(buzzer_, Buzzer::Off);
        break;
    case Action::BuzzerAlternate:
        changed = Assign(buzzer_, Buzzer::Alternate);
        break;
    case Action::JoystickRight:
        changed = Assign(joystickRight_, true);
        break;
    case Action::JoystickLeft:
        changed = Assign(joystickRight_, false);
        break;
    case Action::PanNormal:
        changed = Assign(panInverted_, false);
        break;
    case Action::PanInverted:
        changed = Assign(panInverted_, true);
        break;
    case Action::TiltNormal:
        changed = Assign(tiltInverted_, false);
        break;
    case Action::TiltInverted:
        changed = Assign(tiltInverted_, true);
        break;
    }
    // A command that was understood is acknowledged even when it changed nothing.
    return {kDone, changed};
}

KeyboardState::Led KeyboardState::LedOf(KxrKeyboard::Action action) {
    using Action = KxrKeyboard::Action;
    return action == Action::LedOn || action == Action::AllLedsOn ? Led::On
           : action == Action::LedBlink                           ? Led::Blink
                                                                  : Led::Off;
}

// `index` has to be a position in Keys: the cast would turn -1 into a huge subscript.
bool KeyboardState::SetLed(int index, Led value) {
    const auto i = static_cast<std::size_t>(index);
    // The result follows the pending value, so in delayed mode a command counts as a change
    // although the shown LED stays as it was.
    const bool changed = Assign(pending_[i], value);
    if (!delayed_)
        shown_[i] = pending_[i];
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
    // Differences arise only in delayed mode, as immediate mode keeps both arrays equal.
    for (std::size_t i = 0; i < shown_.size(); ++i)
        n += shown_[i] != pending_[i];
    return n;
}
