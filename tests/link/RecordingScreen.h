#pragma once

#include "LinkScreen.h"

#include <functional>
#include <string>
#include <vector>

// A screen that notes what the link shows, in order.
class RecordingScreen : public LinkScreen {
public:
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void RevealConsole() override {
        ++reveals;
        statusAtReveal = Status();
    }
    void ShowNotFound(const std::string& message) override {
        notFound.push_back(message);
        statusAtNotFound = Status();
        if (whileNotFound)
            whileNotFound();
    }

    // What the status says now ("" before anything was shown).
    std::string Status() const { return statuses.empty() ? std::string() : statuses.back(); }

    std::vector<std::string> statuses;
    int reveals = 0;
    std::string statusAtReveal;
    std::vector<std::string> notFound;
    std::string statusAtNotFound;
    // Runs while the not-found message is up.
    std::function<void()> whileNotFound;
};
