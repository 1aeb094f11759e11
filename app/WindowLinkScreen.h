#pragma once

#include "LinkScreen.h"

#include <utility>
#include <vector>

namespace kxr {
class TControl;
class TLabel;
class TRichEdit;
} // namespace kxr

// The device link on the console's window: the status label, the console's controls revealed
// in a fixed order, the traffic log emptied, the command box focused, the not-found message
// box.
class WindowLinkScreen : public LinkScreen {
public:
    WindowLinkScreen(kxr::TLabel& status, std::vector<kxr::TControl*> console, kxr::TRichEdit& log,
                     kxr::TControl& commandBox)
        : status_(status), console_(std::move(console)), log_(log), commandBox_(commandBox) {}

    void ShowStatus(const std::string& text) override;
    void RevealConsole() override;
    void ShowNotFound(const std::string& message) override;

private:
    kxr::TLabel& status_;
    std::vector<kxr::TControl*> console_;
    kxr::TRichEdit& log_;
    kxr::TControl& commandBox_;
};
