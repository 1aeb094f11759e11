#pragma once

#include "PlanRegex.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CheckOptions;

// One step of a test plan: a command, what its reply must be, and how long it may take.
struct PlanStep {
    // What the reply must be: any complete reply, exactly `reply`, or a whole match of `match`.
    enum class Expect { Any, Exact, Match };

    static constexpr int DefaultTimeoutMs = 500;
    static constexpr int MaxTimeoutMs = 60000;
    static constexpr int MaxRetries = 100;

    std::string name;     // as the plan names it; empty: the framed command
    std::string send;     // as on the command line: framed when sent, "#" stands for the key
    std::vector<int> keys; // the step runs once per key, in order; empty: once, "#" the default
    Expect expect = Expect::Any;
    std::string reply;    // Exact: the reply, byte for byte
    std::shared_ptr<const PlanRegex> match; // Match
    int timeoutMs = DefaultTimeoutMs;
    int retries = 0;      // extra tries after a failed or missing reply
    std::string confirm;  // a question the person answers after the reply; empty: none
    std::optional<double> min; // the reply's value read as a number, checked
    std::optional<double> max;
    int line = 0;         // where the plan file has it; 0 for the command line
    bool framed = false;  // `send` is already the frame (the command line frames its commands)

    // The frame that goes on the line for `key` (the first "#" replaced by it).
    std::string Frame(int key) const;
    // The step's name for `key`: its own name (a keyed step's also says the key); empty for a
    // step without one, which reports name by its command.
    std::string NameFor(int key) const;
};

// A test plan: the identity the keyboard must have, then the steps in order. Read from a plan
// file (PlanReader), or made from the command line's commands and --expect/--reply.
struct Plan {
    struct FieldExpectation {
        std::string field; // model, firmware, date or serial
        std::string value; // exact
    };
    struct FieldMatch {
        std::string field;
        std::shared_ptr<const PlanRegex> pattern; // over the whole value
    };

    std::string name; // in every report; empty for a plan made from the command line
    std::vector<FieldExpectation> expect;
    std::vector<FieldMatch> match;
    std::vector<PlanStep> steps;
    int defaultKey = 13; // what "#" stands for in a step without keys (--key)

    bool FromFile() const { return !name.empty(); }
    bool AsksThePerson() const;

    // The plan of a run given on the command line: a step per command, in order, each waiting
    // --wait ms; a command that --reply names must get exactly that reply.
    static Plan FromOptions(const CheckOptions& options);
};

// What a step's reply came to: its verdict and why, and the number read from it.
struct StepJudgement {
    bool passed = false;
    std::string why;            // when it failed: what was wrong, for a person
    std::optional<double> value; // when min or max are set and a number was read
};

// Judges `reply` (every block received for the command, joined; `complete` when the last
// ended in "]") by what `step` expects. Pure: the person's answer is the caller's.
StepJudgement JudgeReply(const PlanStep& step, const std::string& reply, bool complete);

// The number a reply's value begins with: what follows the first "=" up to the closing "]"
// ("[Date=2026-01-15]" gives 2026); none when it does not begin with one.
std::optional<double> ReplyNumber(const std::string& reply);
