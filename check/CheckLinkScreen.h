#pragma once

#include "LinkScreen.h"

#include <ostream>
#include <string>

// The device link on a command line: each "Testing COM3..." on a line of its own on `progress`
// (standard error), unless quiet. The found status is left to the report, which begins with it;
// the not-found text is kept for the caller to tell.
class CheckLinkScreen : public LinkScreen {
public:
    CheckLinkScreen(std::ostream& progress, bool quiet) : progress_(progress), quiet_(quiet) {}

    void ShowStatus(const std::string& text) override;
    void RevealConsole() override { found_ = true; }
    void ShowNotFound(const std::string& message) override { notFound_ = message; }

    const std::string& NotFoundMessage() const { return notFound_; }

private:
    std::ostream& progress_;
    bool quiet_;
    bool found_ = false;
    std::string notFound_;
};
