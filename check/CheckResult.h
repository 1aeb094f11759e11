#pragma once

#include "CheckOptions.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// What one run of kxr-check found out. Texts from the keyboard are bytes as received.
struct CheckResult {
    // The exit statuses a script acts on.
    enum Status : int {
        Passed = 0,   // every check passed
        Failed = 1,   // a check failed, or a command got no complete reply
        BadUsage = 2, // the command line (or the record file) is wrong: nothing was sent
        NotFound = 3, // no keyboard answered
        Lost = 4,     // the port was lost, or could not be written, during the run
    };

    // The identity fields, in the order of the report.
    enum Field { Model, Firmware, Date, Serial, FieldCount };
    struct Identity {
        bool asked = false;
        // The value when the reply had the form [Word=value], else the reply as received;
        // none when nothing came.
        std::optional<std::string> shown;
    };
    struct Command {
        std::string frame;
        std::string reply;     // every block received for it, joined
        bool complete = false; // a block ended in "]" within the wait
        bool lost = false;     // the line went while it waited
        long long ms = 0;      // from the write to the complete reply (or to giving up)
    };
    struct Check {
        std::string field;     // an identity field...
        std::string frame;     // ...or a command
        int commandIndex = -1; // the command checked, when it was sent
        std::string expected;
        std::optional<std::string> actual; // none: nothing came (or it was never asked)
        bool ok = false;
    };

    int port = 0; // COM number of the keyboard; 0 when none was found
    std::array<Identity, FieldCount> identity;
    std::vector<Command> commands;
    std::vector<Check> checks;
    int waitMs = CheckOptions::DefaultWaitMs;
    std::string notFoundText; // no keyboard: what the console would have said, and why
    std::string lostText;     // the line went or could not be written: what happened

    static const char* FieldName(Field field);  // "model", as --expect names it
    static const char* FieldLabel(Field field); // "Model", as the report shows it

    // Compares what came with what `options` expect, and records each comparison.
    void AddChecks(const CheckOptions& options);

    bool Found() const { return port != 0; }
    bool LineLost() const { return !lostText.empty(); }
    Status ExitStatus() const;
    // The result in one word or two, for the record: pass, fail, not found, lost.
    std::string ResultWord() const;
};
