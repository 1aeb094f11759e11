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
#include "Doctor.h"
#include "DoctorReport.h"
#include "KeyboardCheck.h"
#include "Plan.h"
#include "PlanReader.h"
#include "RecordFile.h"
#include "TranscriptFile.h"

#include <kxr/Application.h>
#include <kxr/Exceptions.h>
#include <kxr/Terminal.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

int BadUsage(const std::string& message) {
    std::cerr << "kxr-check: " << message << "\n\n" << CheckOptions::Usage();
    return CheckResult::BadUsage;
}

// What a run tells when the port list itself could not be read: no port was tried.
std::string UnlistedText(const kxr::Exception& e) {
    return "The serial ports could not be listed: " + e.Message();
}

// The run's traffic into the file asked for, with the program's name in its header.
void WriteTranscript(std::optional<TranscriptFile>& transcript) {
    if (!transcript)
        return;
    if (const std::string error = transcript->Write("kxr-check " KXR_CHECK_VERSION); !error.empty())
        std::cerr << "kxr-check: " << error << "\n";
}

// kxr-check --all: every keyboard on the ports, each told and recorded as a run on it alone;
// the transcript holds every port's traffic, each line with its port.
int CheckAll(const CheckOptions& options, const Plan& plan, Confirmation* confirm,
             std::optional<RecordFile>& record, std::optional<TranscriptFile>& transcript) {
    const auto started = std::chrono::system_clock::now();
    BenchResult result;
    try {
        result = BenchCheck(options.quiet, std::cerr,
                            transcript ? &transcript->Record() : nullptr)
                     .Run(plan, confirm);
        for (CheckResult& keyboard : result.keyboards)
            keyboard.station = kxr::HostName();
    } catch (const kxr::Exception& e) {
        result = BenchResult();
        result.notFoundText = UnlistedText(e);
    }
    std::cout << (options.json ? BenchReport::Json(result) : BenchReport::Text(result))
              << std::flush;
    if (const std::string error = BenchReport::ErrorText(result); !error.empty())
        std::cerr << error << "\n";
    if (record && !record->Append(CsvRecord::Header(), CsvRecord::Rows(result, started)))
        std::cerr << "kxr-check: the rows of this run could not be added to " << options.record
                  << "\n";
    WriteTranscript(transcript);
    return result.ExitStatus();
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
    else if (plan.AsksThePerson())
        return BadUsage("the plan asks the person at its confirm steps, and standard input is "
                        "not a terminal: give --answers yes or --answers no");

    // Before anything is sent: a run whose record cannot be kept is not worth making.
    std::optional<RecordFile> record;
    if (!options.record.empty()) {
        try {
            record.emplace(options.record);
        } catch (const std::runtime_error& e) {
            return BadUsage(e.what());
        }
    }

    std::optional<TranscriptFile> transcript;
    if (!options.transcript.empty()) {
        try {
            transcript.emplace(options.transcript);
        } catch (const std::runtime_error& e) {
            return BadUsage(e.what());
        }
    }

    if (options.all)
        return CheckAll(options, plan, confirm.get(), record, transcript);

    const auto started = std::chrono::system_clock::now();
    CheckResult result;
    try {
        KeyboardCheck check(options.port, options.quiet, std::cerr,
                            transcript ? &transcript->Record() : nullptr);
        result = check.Run(plan, confirm.get());
    } catch (const kxr::Exception& e) {
        // The port list itself could not be read: no port was tried.
        result = CheckResult();
        result.plan = plan.name;
        result.notFoundText = UnlistedText(e);
        result.AddChecks(plan);
    }
    result.station = kxr::HostName();

    std::cout << (options.json ? CheckReport::Json(result) : CheckReport::Text(result))
              << std::flush;
    if (const std::string error = CheckReport::ErrorText(result); !error.empty())
        std::cerr << error << "\n";
    if (record && !record->Append(CsvRecord::Header(), CsvRecord::Row(result, started)))
        std::cerr << "kxr-check: the row of this run could not be added to " << options.record
                  << "\n";
    WriteTranscript(transcript);
    return result.ExitStatus();
}
