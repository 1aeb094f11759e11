#pragma once

#include <string>

// The application object: title, message pump and the end of the program.
// Needs a QApplication to exist before any message is handled.
class TApplication {
public:
    void Initialize() {}

    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }

    // Handles every message that waits for the user-interface thread (data-received
    // events, timers, painting, input) and returns when none is left.
    void ProcessMessages();

    // Asks for the end of the program. The request is a message: it is noticed when
    // messages are next handled (in the main loop or in ProcessMessages), which is when
    // Terminated() turns true; the main loop and any modal loop then end.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The main message loop; returns once the end of the program has been asked for.
    int Run();

private:
    std::string title_;
    bool terminated_ = false;
};

extern TApplication* Application;
