#pragma once

#include <kxr/PortDevice.h>
#include <kxr/PortHolder.h>
#include <kxr/SystemCheck.h>

#include <optional>
#include <string>
#include <vector>

// What kxr-check --doctor found out about this machine and its serial ports.
struct DoctorResult {
    // The exit statuses: nothing wrong, or something.
    enum Status : int { Healthy = 0, Problems = 1 };

    // One COM number, as the port list gives it.
    struct Port {
        int number = 0;
        std::string device; // empty when the number leads to no device
        kxr::PortDevice identity;
        std::optional<kxr::PortHolder> holder;
        bool free = false; // nothing keeps it from being opened now
    };
    // The keyboard that answered, and who it says it is (texts as received).
    struct Keyboard {
        int port = 0;
        std::string device;
        kxr::PortDevice identity;
        std::optional<std::string> model;
        std::optional<std::string> serial;
    };

    // Every check made, in the order they are told: the system's, then each port's, then the
    // keyboard's.
    std::vector<kxr::SystemFinding> findings;
    std::vector<Port> ports;
    std::optional<Keyboard> keyboard;
    std::optional<kxr::KeyboardRule> rule; // for the keyboard found, where one is needed

    int ProblemCount() const;
    Status ExitStatus() const { return ProblemCount() == 0 ? Healthy : Problems; }
};
