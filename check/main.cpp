// kxr-check: the keyboard test from the command line, for production lines and scripts. It
// finds the keyboard as the console does, reads who it is, sends commands, checks the answers,
// reports and exits with a status a script can act on; with --all, every keyboard on the ports
// side by side. See CheckOptions::Usage().
#include "BenchCheck.h"
#include "BenchReport.h"
#include "BenchResult.h"
#include "CheckOptions.h"
#include "CheckReport.h"
#include "CheckResult.h"
#include "Confirmation.h"
#include "CsvRecord.h"
#include "DeviceSearch.h"
#include "Doctor.h"
#include "DoctorReport.h"
#include "JUnitReport.h"
#include "KeyboardCheck.h"
#include "Plan.h"
#include "PlanReader.h"
#include "RecordFile.h"
#include "ReportFile.h"
#include "ResultsError.h"
#include "ResultsStore.h"
#include "ShownText.h"
#include "Station.h"
#include "TranscriptFile.h"
#include "YieldReport.h"

#include <kxr/Application.h>
#include <kxr/Exceptions.h>
#include <kxr/Terminal.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

int BadUsage(const std::string& message) {
    std::cerr << "kxr-check: " << message << "\n\n" << CheckOptions::Usage();
    return CheckResult::BadUsage;
}

// What a run tells when the port list itself could not be read: no port was tried. A sentence
// of its own, where the doctor's finding goes on a line behind its topic.
std::string UnlistedText(const kxr::Exception& e) {
    std::string text = DeviceSearch::UnlistedText(e.Message());
    text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return text;
}

// Where and by whom a unit was tested, in every result and report.
void Name(const CheckOptions& options, CheckResult& result) {
    result.station = options.stationId.empty() ? kxr::HostName() : options.stationId;
    result.operatorName = options.operatorName.empty() ? kxr::UserName() : options.operatorName;
}

// The run's reports besides the one on standard output, each checked at every step: a report
// that could not be written is told with its file and the system's reason, the others are
// written all the same, and the run's status says so (5) where it would have said 0 or 1.
struct Reports {
    std::optional<RecordFile> record;
    std::optional<TranscriptFile> transcript;
    std::optional<ReportFile> junit;
    bool failed = false;

    TrafficRecord* Traffic() { return transcript ? &transcript->Record() : nullptr; }

    void Told(const std::string& error) {
        if (error.empty())
            return;
        std::cerr << "kxr-check: " << error << "\n";
        failed = true;
    }

    // The report on standard output (a file or a pipe that may fail as any other).
    void Print(const std::string& text) {
        errno = 0;
        std::cout << text << std::flush;
        if (!std::cout)
            Told(std::string("the report could not be written to standard output: ") +
                 (errno ? std::strerror(errno) : "the system gave no reason"));
    }

    // Every report of the run, from its results; the run's exit status.
    int Write(const std::vector<const CheckResult*>& units, const std::string& rows,
              CheckResult::Status status) {
        if (record)
            Told(record->Append(rows));
        if (junit) {
            junit->Write(JUnitReport::Xml(units));
            Told(junit->Commit());
        }
        // The run's traffic, with the program's name in its header.
        if (transcript)
            Told(transcript->Write("kxr-check " KXR_CHECK_VERSION));
        // A result nobody can read back is worse than a failed unit; a keyboard not found or
        // lost keeps saying so.
        if (failed && (status == CheckResult::Passed || status == CheckResult::Failed))
            return CheckResult::Unreported;
        return status;
    }
};

// kxr-check --all: every keyboard on the ports, each told and recorded as a run on it alone;
// the transcript holds every port's traffic, each line with its port.
int CheckAll(const CheckOptions& options, const Plan& plan, Confirmation* confirm,
             Reports& reports) {
    const auto started = std::chrono::system_clock::now();
    BenchResult result;
    try {
        result = BenchCheck(options.quiet, std::cerr, reports.Traffic()).Run(plan, confirm);
        for (CheckResult& keyboard : result.keyboards)
            Name(options, keyboard);
    } catch (const kxr::ERegistryException& e) {
        // The port list itself could not be read: no port was tried. Any other failure is no
        // verdict on the keyboards and passes out with its own message.
        result = BenchResult();
        result.notFoundText = UnlistedText(e);
    }
    reports.Print(options.json ? BenchReport::Json(result) : BenchReport::Text(result));
    if (const std::string error = BenchReport::ErrorText(result); !error.empty())
        std::cerr << error << "\n";
    std::vector<const CheckResult*> units;
    for (const CheckResult& keyboard : result.keyboards)
        units.push_back(&keyboard);
    CheckResult none;
    if (units.empty()) {
        none = result.NoneFound();
        none.plan = plan.name;
        Name(options, none);
        units.push_back(&none);
    }
    // The row of a run that found none names the plan, the station and the operator too.
    const std::string rows =
        result.Found() ? CsvRecord::Rows(result, started) : CsvRecord::Row(none, started);
    return reports.Write(units, rows, result.ExitStatus());
}

// kxr-check --yield: per station and day, what the results store holds.
int Yield(const CheckOptions& options) {
    if (!options.since.empty() && !IsDayText(options.since))
        return BadUsage("--since takes a day as YYYY-MM-DD, not '" + ArgumentText(options.since) +
                        "'");
    try {
        const ResultsTarget target =
            options.results ? ResultsTarget::Parse(*options.results) : ResultsTarget::Default();
        const std::vector<YieldRow> rows =
            ResultsStore::Open(target)->Yield({options.since, options.yieldStation});
        Reports reports;
        reports.Print(YieldText(rows));
        return reports.failed ? CheckResult::Unreported : CheckResult::Passed;
    } catch (const ResultsError& e) {
        std::cerr << "kxr-check: " << e.what() << "\n";
        // A store that is away now may be back later; one that cannot be read as it is, not.
        return e.WhatKind() == ResultsError::Kind::Away ? CheckResult::Failed
                                                         : CheckResult::BadUsage;
    }
}

} // namespace

int main(int argc, char** argv) {
    CheckOptions options;
    try {
        options = CheckOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        return BadUsage(e.what());
    }
    if (options.help) {
        std::cout << CheckOptions::Usage();
        return 0;
    }
    if (options.version) {
        std::cout << "kxr-check " << KXR_CHECK_VERSION << "\n";
        return 0;
    }

    if (options.yield)
        return Yield(options);

    // Only the program's name: the toolkit behind the application object has options of its
    // own that must not be taken from the check's.
    kxr::Application->InitializeWithoutWindows(1, argv);

    if (options.doctor) {
        const DoctorResult result = Doctor(options, std::cerr).Run();
        std::cout << (options.json ? DoctorReport::Json(result) : DoctorReport::Text(result))
                  << std::flush;
        return result.ExitStatus();
    }

    // The plan, read whole and checked before anything is sent.
    Plan plan;
    try {
        plan = options.plan.empty() ? Plan::FromOptions(options)
                                    : PlanReader::Load(options.plan, options.key);
    } catch (const std::invalid_argument& e) {
        std::cerr << "kxr-check: " << e.what() << "\n";
        return CheckResult::BadUsage;
    }
    // Who answers the plan's questions, settled before anything is sent too.
    std::unique_ptr<Confirmation> confirm;
    if (options.answers)
        confirm = std::make_unique<FixedAnswer>(*options.answers);
    else if (plan.AsksThePerson() && kxr::StandardInputIsTerminal())
        confirm = std::make_unique<TerminalConfirmation>(std::cerr);
    else if (plan.AsksThePerson()) {
        std::cerr << "kxr-check: the plan asks the person at its confirm steps, and standard "
                     "input is not a terminal: give --answers yes or --answers no\n";
        return CheckResult::BadUsage;
    }

    if (options.station)
        return RunStation(options, plan, confirm.get(), "kxr-check " KXR_CHECK_VERSION);

    // Before anything is sent: a run whose reports cannot be kept is not worth making.
    Reports reports;
    try {
        if (!options.record.empty())
            reports.record.emplace(options.record, CsvRecord::Header());
        if (!options.junit.empty())
            reports.junit.emplace("JUnit report", options.junit);
        if (!options.transcript.empty())
            reports.transcript.emplace(options.transcript);
    } catch (const std::runtime_error& e) {
        return BadUsage(e.what());
    }

    if (options.all)
        return CheckAll(options, plan, confirm.get(), reports);

    const auto started = std::chrono::system_clock::now();
    CheckResult result;
    try {
        KeyboardCheck check(options.port, options.quiet, std::cerr, reports.Traffic());
        result = check.Run(plan, confirm.get());
    } catch (const kxr::ERegistryException& e) {
        // The port list itself could not be read: no port was tried. Any other failure is no
        // verdict on the keyboard and passes out with its own message.
        result = CheckResult();
        result.plan = plan.name;
        result.notFoundText = UnlistedText(e);
        result.AddChecks(plan);
    }
    Name(options, result);

    reports.Print(options.json ? CheckReport::Json(result) : CheckReport::Text(result));
    if (const std::string error = CheckReport::ErrorText(result); !error.empty())
        std::cerr << error << "\n";
    return reports.Write({&result}, CsvRecord::Row(result, started), result.ExitStatus());
}
