#pragma once

#include "KxrKeyboard.h"

#include <array>
#include <string>

// What a KXR keyboard holds: its LEDs, buzzer and joystick settings, and the identity texts it
// reports. Apply() runs the commands of the keyboard's one description (KxrKeyboard); it is pure
// state, with no line and no clock, so the tests drive it with tables of commands.
class KeyboardState {
public:
    enum class Led { Off, On, Blink };
    enum class Buzzer { Off, On, Alternate };

    struct Identity {
        std::string firmware = "1.00";
        std::string serialNo = "SIM00001";
        std::string model = "KXR38";
        std::string date = "2026-01-15";
    };

    // The outcome of one command: the answer to send (always one bracketed frame) and whether
    // anything that the state picture shows changed.
    struct Result {
        std::string reply;
        bool changed = false;
    };

    // Answers to the commands whose reply the console does not interpret.
    static constexpr const char* kDone = "[Ok]";
    static constexpr const char* kUnknown = "[Unknown]";

    KeyboardState();
    explicit KeyboardState(Identity identity);

    // Runs one command, given as its body without the brackets ("Led+13").
    Result Apply(const std::string& body);

    // The LED of `key` as the keyboard shows it; Off for a number that is no key.
    Led Shown(int key) const;
    // The LED of `key` as it will show after the next [LedUpdate] in delayed mode.
    Led Pending(int key) const;
    // Keys whose pending state differs from the shown one.
    int PendingChanges() const;

    bool Delayed() const { return delayed_; }
    Buzzer BuzzerState() const { return buzzer_; }
    bool JoystickRight() const { return joystickRight_; }
    bool PanInverted() const { return panInverted_; }
    bool TiltInverted() const { return tiltInverted_; }
    const Identity& Ident() const { return identity_; }

private:
    using Leds = std::array<Led, KxrKeyboard::Keys.size()>;

    // The LED state that an LED command sets.
    static Led LedOf(KxrKeyboard::Action action);
    // Sets the LED at `index` of Keys (shown at once unless delayed); true when it changed.
    bool SetLed(int index, Led value);
    // Makes the pending LEDs the shown ones; true when that changed what shows.
    bool ShowPending();

    Identity identity_;
    Leds shown_{};
    Leds pending_{};
    bool delayed_ = false;
    Buzzer buzzer_ = Buzzer::Off;
    bool joystickRight_ = false;
    bool panInverted_ = false;
    bool tiltInverted_ = false;
};
