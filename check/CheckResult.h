#pragma once

#include "CheckOptions.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct Plan;

// What the test of one keyboard found out: who it is, each step's result with its times, and
// the outcome. Every report (text, JSON, JUnit, CSV record) is written from it. Texts from the
// keyboard are bytes as received.
struct CheckResult {
    // The exit statuses a script acts on.
    enum Status : int {
        Passed = 0,   // every check passed
        Failed = 1,   // a check failed, or a command got no complete reply
        BadUsage = 2, // the command line (or the record file) is wrong: nothing was sent
        NotFound = 3, // no keyboard answered
        Lost = 4,     // the port was lost, or could not be written, during the run
        Unreported = 5, // a report could not be written, after the keyboard was talked to
    };
    // A step's verdict: `Error` for a lost line or a write that failed, `Skipped` for a step
    // not run because the line went before it.
    enum class Verdict { Pass, Fail, Error, Skipped };

    // The identity fields, in the order of the report.
    enum Field { Model, Firmware, Date, Serial, FieldCount };
    struct Identity {
        bool asked = false;
        // The value when the reply had the form [Word=value], else the reply as received;
        // none when nothing came.
        std::optional<std::string> shown;
    };
    // One step's result (a keyed step has one per key).
    struct Command {
        std::string frame;     // as sent, with the key
        std::string reply;     // every block received for it, joined (of the last try)
        bool complete = false; // a block ended in "]" within the wait
        bool lost = false;     // the line went while it waited, or refused the write
        long long ms = 0;      // from the first write to the complete reply (or to giving up)
        bool written = true;   // it went out at least once (not so when skipped or refused)
        Verdict verdict = Verdict::Pass; // set by the run, from what came
        std::string name{};    // the plan's name for it (UTF-8); empty: named by its frame
        std::optional<int> key{};
        int attempts = 1;
        std::string why{};     // what failed, in words for a person; empty when it passed
        std::optional<double> value{}; // the number read, when the step checks min or max
        std::optional<bool> answer{};  // the person's, for a step that asks
    };
    struct Check {
        std::string field;     // an identity field...
        std::string frame;     // ...or a command
        int commandIndex = -1; // the command checked, when it was sent
        std::string expected;  // the value, or the pattern it must match
        std::optional<std::string> actual; // none: nothing came (or it was never asked)
        bool ok = false;
        bool pattern = false;  // `expected` is a regular expression over the whole value
        bool scanned = false;  // `expected` is the serial number a barcode scanner read

        // What failed, after the subject's name: "expected "2.10", got "1.00"", "expected to
        // match "^A\d{4}$", got "B7"", "scanned A0042, the keyboard says A0043"; control bytes
        // marked.
        std::string Failure() const;
    };

    std::string plan; // the plan's name; empty for a run given on the command line
    std::string station;      // where it was tested (--station-id, or the host's name)
    std::string operatorName; // who tested it (--operator, or the user's name)
    std::chrono::system_clock::time_point started{}; // the unit's test began (the search)
    std::chrono::system_clock::time_point ended{};
    int port = 0; // COM number of the keyboard; 0 when none was found
    std::array<Identity, FieldCount> identity;
    std::vector<Command> commands;
    std::vector<Check> checks;
    int waitMs = CheckOptions::DefaultWaitMs;
    std::string notFoundText; // no keyboard: what the console would have said, and why
    std::string lostText;     // the line went or could not be written: what happened

    static const char* FieldName(Field field);  // "model", as --expect names it
    static const char* FieldLabel(Field field); // "Model", as the report shows it
    static const char* VerdictWord(Verdict verdict); // "pass", "fail", "error", "skipped"

    // Compares what came with what `plan` expects of the identity (and, for a plan given on the
    // command line, of each command's reply: --reply), and records each comparison.
    void AddChecks(const Plan& plan);
    void AddChecks(const CheckOptions& options);
    // Compares the serial number that a barcode scanner read off the unit with the keyboard's
    // own, and records the comparison.
    void AddScanCheck(const std::string& scanned);

    bool Found() const { return port != 0; }
    bool LineLost() const { return !lostText.empty(); }
    Status ExitStatus() const;
    // The name of the first identity check or step that failed (or the step that met the lost
    // line), as the reports show it (UTF-8, control bytes marked); empty when none did.
    std::string FailedStep() const;
    // The result in one word or two, for the record: pass, fail, not found, lost.
    std::string ResultWord() const;
};
