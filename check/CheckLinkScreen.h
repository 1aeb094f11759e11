#pragma once

#include "LinkScreen.h"

#include <ostream>
#include <string>

// The device link on a command line: each "Testing COM3..." on a line of its own on `progress`
// (standard error), unless quiet. The found status is left to the report, which begins with it,
// and so is the not-found text, which the report takes from the link.
class CheckLinkScreen : public LinkScreen {
public:
    CheckLinkScreen(std::ostream& progress, bool quiet) : progress_(progress), quiet_(quiet) {}

    void ShowStatus(const std::string& text) override;
    void RevealConsole() override { found_ = true; }
    void ShowNotFound(const std::string&) override {}

private:
    std::ostream& progress_;
    bool quiet_;
    bool found_ = false;
};
