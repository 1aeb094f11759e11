#pragma once

#include "KxrKeyboard.h"

#include <optional>
#include <string>
#include <vector>

// The command line of kxr-check: what to look for, what to send and what to expect.
struct CheckOptions {
    // --expect FIELD=VALUE: an identity field (model, firmware, date, serial) and its value.
    struct FieldExpectation {
        std::string field;
        std::string value;
    };
    // --reply COMMAND=REPLY: the frame of a command to send and the exact reply it must get.
    struct ReplyExpectation {
        std::string frame;
        std::string reply;
    };

    static constexpr int DefaultWaitMs = 500;
    static constexpr int MaxWaitMs = 60000;

    std::optional<int> port; // none: search every port
    bool all = false;        // --all: every keyboard on the ports, side by side
    int key = KxrKeyboard::DefaultKey;
    int waitMs = DefaultWaitMs;
    bool quiet = false;
    bool json = false;
    std::string plan;                // --plan: the test plan file, or none
    std::optional<bool> answers;     // --answers yes|no: every confirm step answered so
    std::string junit;               // --junit: JUnit XML file, or none
    std::string record;              // CSV file, or none
    std::string transcript;          // the run's traffic as text, or none
    std::vector<std::string> frames; // the commands, as they go on the line, in order
    std::vector<FieldExpectation> expectations;
    std::vector<ReplyExpectation> replies;
    bool doctor = false; // --doctor: look at the machine instead of testing the keyboard
    bool station = false; // --station: one keyboard after another until Ctrl+C
    bool scan = false;    // --scan: the station asks for each unit's scanned serial number
    std::string stationId;    // --station-id: where units are tested; empty: the host's name
    std::string operatorName; // --operator: who tests them; empty: the user's name
    std::optional<std::string> results; // --results: the results store; none: the default
    bool yield = false;       // --yield: the store's yield instead of a test
    std::string since;        // --yield --since: the first day, as given
    std::string yieldStation; // --yield --station: one station's units only
    bool help = false;
    bool version = false;

    // Parses the arguments after the program name. Throws std::invalid_argument with a
    // one-line message for anything a script could not have meant.
    static CheckOptions Parse(const std::vector<std::string>& args);
    static std::string Usage();

    // What a command given on the line sends: the first "#" replaced by the key, as the
    // console's command list does, then framed as a typed command is ("Led+Al" and
    // "[Led+Al]" both give [Led+Al]).
    static std::string Frame(const std::string& command, int key);
    // The identity fields that --expect knows, in the order of the report.
    static const std::vector<std::string>& FieldNames();
};
