#pragma once

#include <optional>
#include <ostream>
#include <string>

// Who answers a plan's `confirm` steps: the person at the terminal, one key, or --answers.
class Confirmation {
public:
    virtual ~Confirmation() = default;
    // Yes or no to `question`; none when no answer can come (the input ended).
    virtual std::optional<bool> Ask(const std::string& question) = 0;
};

// --answers yes|no: every question answered alike, nobody asked.
class FixedAnswer : public Confirmation {
public:
    explicit FixedAnswer(bool yes) : yes_(yes) {}
    std::optional<bool> Ask(const std::string&) override { return yes_; }

private:
    bool yes_;
};

// The person at the terminal on standard input: the question and "(y/n)" on `prompt`, then one
// key, no Enter; y or n (either case) answers, other keys are passed over; the answer is shown
// after the question.
class TerminalConfirmation : public Confirmation {
public:
    explicit TerminalConfirmation(std::ostream& prompt) : prompt_(prompt) {}
    std::optional<bool> Ask(const std::string& question) override;

private:
    std::ostream& prompt_;
};
