#include "Station.h"

#include "CheckLinkScreen.h"
#include "CheckOptions.h"
#include "CheckReport.h"
#include "CheckResult.h"
#include "CheckSteps.h"
#include "CsvRecord.h"
#include "DeviceExchange.h"
#include "DeviceLink.h"
#include "DeviceSearch.h"
#include "JUnitReport.h"
#include "Plan.h"
#include "RecordFile.h"
#include "ReportFile.h"
#include "ResultsError.h"
#include "ResultsKeeper.h"
#include "ShownText.h"
#include "StationRecord.h"
#include "StationScreen.h"
#include "TrafficRecord.h"
#include "YieldReport.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/Exceptions.h>
#include <kxr/InterruptNotice.h>
#include <kxr/Terminal.h>
#include <kxr/Timer.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

using namespace kxr;

namespace {

// How often the spool is offered to the store again while the station waits.
constexpr int DrainEveryMs = 10000;

// The screen of the station on standard output: lines that scroll, and on a terminal a status
// line at the bottom that every new line passes under (it is erased, the line written, and the
// status written again). Without escape sequences the status is a line of its own, written
// when it changes.
class StationConsole {
public:
    StationConsole(std::ostream& out, const StationScreen::Look& look) : out_(out), look_(look) {}

    const StationScreen::Look& Look() const { return look_; }

    // Text of whole lines, each ending in "\n".
    void Lines(const std::string& text) {
        if (text.empty())
            return;
        if (look_.escapes)
            out_ << "\r\x1b[K";
        out_ << text;
        ShowStatus();
    }
    void Line(const std::string& text) { Lines(text + "\n"); }

    // A question whose answer is typed after it, on the same line; no status line until the
    // next Lines.
    void Prompt(const std::string& text) {
        if (look_.escapes)
            out_ << "\r\x1b[K";
        out_ << text << std::flush;
        statusShown_ = false;
        paused_ = true;
    }

    // The shift's counts, on the status line.
    void Status(const std::string& text) {
        const bool changed = text != status_;
        status_ = text;
        if (look_.escapes) {
            out_ << "\r\x1b[K";
            statusShown_ = false;
            ShowStatus();
        } else if (changed) {
            out_ << status_ << "\n" << std::flush;
        }
    }

    // While a unit's steps run (and its questions are asked on the terminal), the status line
    // stays away; Lines and Status bring it back.
    void Pause() {
        if (look_.escapes && statusShown_)
            out_ << "\r\x1b[K" << std::flush;
        statusShown_ = false;
        paused_ = true;
    }
    void Resume() {
        paused_ = false;
        ShowStatus();
    }

    // A new unit: the screen is cleared (the last unit's banner stayed until now).
    void NewUnit() {
        if (look_.escapes)
            out_ << "\x1b[H\x1b[2J";
        statusShown_ = false;
        out_ << std::flush;
    }

private:
    void ShowStatus() {
        if (look_.escapes && !paused_ && !status_.empty())
            out_ << "\x1b[7m" << status_ << "\x1b[0m";
        statusShown_ = look_.escapes && !paused_ && !status_.empty();
        out_ << std::flush;
    }

    std::ostream& out_;
    StationScreen::Look look_;
    std::string status_;
    bool statusShown_ = false;
    bool paused_ = false;
};

// A unit's file in a report folder: kxr-A0042-20261216-100203.xml, from the serial number (what
// a file name can hold of it on every system) and the station's local time of the unit's start.
std::string UnitFileName(const std::string& folder, const std::string& serial,
                         const std::string& started, const std::string& extension) {
    std::string name;
    for (const char c : serial) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.';
        name += plain ? c : '_';
        if (name.size() == 64)
            break;
    }
    if (name.empty())
        name = "no-serial";
    // 2026-12-16T10:02:03.123+01:00 -> 20261216-100203
    std::string time;
    for (std::size_t i = 0; i < 19 && i < started.size(); ++i) {
        if (started[i] >= '0' && started[i] <= '9')
            time += started[i];
        if (i == 10)
            time += '-';
    }
    const std::string stem = folder + "/kxr-" + name + "-" + time;
    std::string path = stem + extension;
    // Two units of one serial number in one second (a line lost at once) keep both files.
    for (int n = 2; std::filesystem::exists(NativePath(path)); ++n)
        path = stem + "-" + std::to_string(n) + extension;
    return path;
}

// A folder that --junit or --transcript names at a station: there, and a folder.
std::string FolderProblem(const std::string& option, const std::string& folder) {
    std::error_code error;
    if (std::filesystem::is_directory(NativePath(folder), error))
        return {};
    return option + " names a folder at a station (a file per unit), and " + folder +
           (std::filesystem::exists(NativePath(folder), error) ? " is no folder"
                                                               : " does not exist");
}

struct StationSettings {
    std::string program; // in each transcript's header
    std::string stationId;
    std::string operatorName;
    bool scan = false;
    std::string junitFolder;
    std::string transcriptFolder;
};

class Station {
public:
    Station(const Plan& plan, Confirmation* confirm, StationSettings settings,
            ResultsKeeper& keeper, std::optional<RecordFile>& record, StationConsole& console)
        : plan_(plan), confirm_(confirm), settings_(std::move(settings)), keeper_(keeper),
          record_(record), console_(console), comPort_(nullptr),
          exchange_(comPort_, lastBlock_, nullptr,
                    settings_.transcriptFolder.empty() ? nullptr : &traffic_),
          linkScreen_(std::cerr, true),
          link_(comPort_, exchange_, linkScreen_, DeviceLink::Recovery::WaitAgain),
          interrupt_(nullptr), drainTimer_(nullptr) {
        comPort_.SetName("ComPort");
        interrupt_.OnInterrupt = [this](TObject*) {
            if (underTest_)
                console_.Line("Ctrl+C: the station ends once this unit is kept (Ctrl+C again "
                              "ends it at once, and the unit is not kept)");
        };
        drainTimer_.SetInterval(DrainEveryMs);
        drainTimer_.OnTimer = [this](TObject*) { Drain(); };
    }

    int Run() {
        if (!interrupt_.Problem().empty())
            console_.Line("Ctrl+C cannot be caught (" + interrupt_.Problem() +
                          "): it ends the station at once");
        for (;;) {
            std::optional<std::string> scanned;
            if (settings_.scan) {
                scanned = Scan();
                if (!scanned)
                    break;
            }
            if (!WaitForKeyboard())
                break;
            const bool keptSomewhere = TestUnit(scanned);
            if (!keptSomewhere) {
                failed_ = true;
                console_.Line("The station stops: the units after this one could not be kept "
                              "either.");
                break;
            }
            if (interrupt_.Requested())
                break;
            WaitForUnplug();
            if (interrupt_.Requested())
                break;
            Drain();
        }
        drainTimer_.SetEnabled(false);
        comPort_.Close();
        End();
        return failed_ ? CheckResult::Unreported : CheckResult::Passed;
    }

private:
    // With --scan: the serial number that a barcode scanner types; none when the input ended
    // or Ctrl+C came.
    std::optional<std::string> Scan() {
        for (;;) {
            console_.Prompt("Scan the serial number: ");
            std::optional<std::string> line = ReadInputLine();
            if (!line) {
                console_.Lines("\n");
                return std::nullopt;
            }
            // What a scanner typed into a pipe is not echoed: the screen shows it all the same.
            console_.Lines(StandardInputIsTerminal() ? "" : ArgumentText(*line) + "\n");
            while (!line->empty() && (line->back() == ' ' || line->back() == '\t'))
                line->pop_back();
            while (!line->empty() && (line->front() == ' ' || line->front() == '\t'))
                line->erase(0, 1);
            if (!line->empty())
                return line;
        }
    }

    // Until a keyboard answered on a port that came (at first, any port there); false when
    // Ctrl+C came first.
    bool WaitForKeyboard() {
        traffic_ = TrafficRecord(); // the unit's transcript: its probes, its steps
        console_.Line("Waiting for a keyboard...");
        drainTimer_.SetEnabled(true);
        try {
            link_.Wait();
        } catch (const kxr::ERegistryException& e) {
            // The port list could not be read: the watch goes on, and says so again only when
            // something else goes wrong. Any other failure passes out with its own words.
            std::string text = DeviceSearch::UnlistedText(e.Message());
            text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
            console_.Line(text);
        }
        while (link_.Current() != DeviceLink::State::Connected && !interrupt_.Requested())
            Application->HandleMessage();
        drainTimer_.SetEnabled(false);
        return link_.Current() == DeviceLink::State::Connected && !interrupt_.Requested();
    }

    // The unit on the link: tested, kept, told, reported. False when it could be kept nowhere.
    bool TestUnit(const std::optional<std::string>& scanned) {
        underTest_ = true;
        const std::string unitId = NewUnitId();
        CheckResult result;
        result.plan = plan_.name;
        result.station = settings_.stationId;
        result.operatorName = settings_.operatorName;
        result.port = link_.Port();
        result.started = std::chrono::system_clock::now();
        console_.NewUnit();

        // Who it is and what the store knows of it, before its steps.
        std::optional<UnitHistory> history;
        bool headShown = false;
        const auto identified = [&](const CheckResult& unit) {
            headShown = true;
            std::string serial;
            if (const auto& shown = unit.identity[CheckResult::Serial].shown)
                serial = ShownText(*shown);
            else if (scanned)
                serial = ArgumentText(*scanned);
            std::string text = CheckReport::Head(unit);
            if (scanned)
                text += "Scanned: " + ArgumentText(*scanned) + "\n";
            if (!serial.empty()) {
                try {
                    history = keeper_.Store().History(serial, LocalTimeText(unit.started));
                    text += "History: " + HistoryText(*history) + "\n";
                } catch (const ResultsError& e) {
                    text += "History: not known now (" + std::string(e.what()) + ")\n";
                }
            } else {
                text += "History: none without a serial number\n";
            }
            console_.Lines(text);
            console_.Pause();
        };
        console_.Pause();
        CheckSteps::Run(plan_, {{comPort_, exchange_, link_, result}}, confirm_, identified);
        if (scanned)
            result.AddScanCheck(*scanned);
        console_.Resume();
        // A line lost while the identity was read: the head was not told yet.
        console_.Lines(headShown ? CheckReport::Steps(result) : CheckReport::Text(result));

        // Kept before the verdict shows.
        UnitVerdict verdict = UnitVerdict::Of(result);
        const UnitRecord unit = StationRecord(result, unitId);
        try {
            const ResultsKeeper::Kept kept = keeper_.Keep(unit);
            if (!kept.stored)
                verdict.storeNote = "NOT STORED YET: " + kept.reason + " (" +
                                    std::to_string(kept.waiting) +
                                    (kept.waiting == 1 ? " unit waits" : " units wait") +
                                    " in the spool)";
        } catch (const std::exception& e) {
            // SpoolError, or a unit the store could not take in any form.
            verdict.storeNote = "NOT STORED: this unit's result is kept nowhere: " +
                                std::string(e.what());
            verdict.keptNowhere = true;
        }
        counts_.Add(unit.serial, verdict.passed, history && history->failedBefore, result.started,
                    result.ended);
        console_.Lines(StationScreen::Banner(verdict, console_.Look()));
        WriteReports(result, unit);
        console_.Status(counts_.Text());
        underTest_ = false;
        return !verdict.keptNowhere;
    }

    // The unit's reports; one that could not be written is told under the verdict.
    void WriteReports(const CheckResult& result, const UnitRecord& unit) {
        const auto told = [this](const std::string& error) {
            if (error.empty())
                return;
            failed_ = true;
            console_.Line("REPORT NOT WRITTEN: " + error);
        };
        if (record_)
            told(record_->Append(CsvRecord::Row(result, result.started)));
        const auto write = [&](const std::string& what, const std::string& folder,
                               const std::string& extension,
                               const std::function<void(ReportFile&)>& fill) {
            if (folder.empty())
                return;
            try {
                ReportFile file(what, UnitFileName(folder, unit.serial, unit.started, extension));
                fill(file);
                told(file.Commit());
            } catch (const std::runtime_error& e) {
                told(e.what());
            }
        };
        write("JUnit report", settings_.junitFolder, ".xml",
              [&](ReportFile& file) { file.Write(JUnitReport::Xml({&result})); });
        write("transcript", settings_.transcriptFolder, ".txt", [&](ReportFile& file) {
            traffic_.Write(settings_.program,
                           [&file](std::string_view piece) { file.Write(piece); });
        });
    }

    // Until the unit's port went away (or Ctrl+C).
    void WaitForUnplug() {
        if (link_.Current() != DeviceLink::State::Connected)
            return;
        console_.Line("Unplug the keyboard");
        drainTimer_.SetEnabled(true);
        while (link_.Current() == DeviceLink::State::Connected && !interrupt_.Requested())
            Application->HandleMessage();
        drainTimer_.SetEnabled(false);
    }

    // The spool offered to the store; what it took is told.
    void Drain() {
        if (keeper_.Waiting() == 0)
            return;
        const ResultsKeeper::Drained drained = keeper_.Drain();
        if (drained.stored > 0)
            console_.Line("The results store took " + Units(drained.stored) +
                          " from the spool; " + Units(drained.waiting) + " still waiting");
    }

    void End() {
        console_.Pause();
        std::string text = "The station ends: " + counts_.Text() + "\n";
        if (const std::size_t waiting = keeper_.Waiting())
            text += Units(waiting) + " wait in the spool " + keeper_.SpoolPath() +
                    ": they are sent to the store at the next start\n";
        console_.Lines(text);
    }

    static std::string Units(std::size_t n) {
        return std::to_string(n) + (n == 1 ? " unit" : " units");
    }

    const Plan& plan_;
    Confirmation* confirm_;
    StationSettings settings_;
    ResultsKeeper& keeper_;
    std::optional<RecordFile>& record_;
    StationConsole& console_;
    ShiftCounts counts_;
    bool underTest_ = false;
    bool failed_ = false; // a unit kept nowhere, or a report not written

    TrafficRecord traffic_;
    std::string lastBlock_;
    TAfComPort comPort_;
    DeviceExchange exchange_;
    CheckLinkScreen linkScreen_;
    DeviceLink link_;
    TInterruptNotice interrupt_;
    TTimer drainTimer_;
};

int Refused(const std::string& message) {
    std::cerr << "kxr-check: " << message << "\n";
    return CheckResult::BadUsage;
}

} // namespace

int RunStation(const CheckOptions& options, const Plan& plan, Confirmation* confirm,
               const std::string& program) {
    StationSettings settings;
    settings.program = program;
    settings.stationId = options.stationId.empty() ? HostName() : options.stationId;
    settings.operatorName = options.operatorName.empty() ? UserName() : options.operatorName;
    settings.scan = options.scan;
    settings.junitFolder = options.junit;
    settings.transcriptFolder = options.transcript;
    for (const auto& [option, folder] : {std::pair{"--junit", settings.junitFolder},
                                         std::pair{"--transcript", settings.transcriptFolder}}) {
        if (const std::string problem = folder.empty() ? "" : FolderProblem(option, folder);
            !problem.empty())
            return Refused(problem);
    }
    std::optional<RecordFile> record;
    try {
        if (!options.record.empty())
            record.emplace(options.record, CsvRecord::Header());
    } catch (const std::runtime_error& e) {
        return Refused(e.what());
    }

    // The store and the spool, before any unit: one that cannot be used stops the station now.
    std::unique_ptr<ResultsKeeper> keeper;
    std::string away;
    try {
        const ResultsTarget target =
            options.results ? ResultsTarget::Parse(*options.results) : ResultsTarget::Default();
        std::unique_ptr<ResultsStore> store = ResultsStore::Open(target);
        try {
            store->Prepare();
        } catch (const ResultsError& e) {
            if (e.WhatKind() == ResultsError::Kind::Refused)
                throw;
            away = e.what();
        }
        keeper = std::make_unique<ResultsKeeper>(std::move(store),
                                                 target.DefaultSpoolPath(settings.stationId));
    } catch (const ResultsError& e) {
        return Refused(e.what());
    } catch (const SpoolError& e) {
        return Refused(std::string(e.what()) +
                       " (is another station running with the same --station-id and store?)");
    }

    StationScreen::Look look;
    // NO_COLOR (no-color.org): set and not empty, no escape sequences.
    const char* noColour = std::getenv("NO_COLOR");
    look.escapes = !(noColour && *noColour) && UseTerminalEscapes();
    look.columns = TerminalColumns().value_or(80);
    StationConsole console(std::cout, look);

    std::string head = "KXR station " + ArgumentText(settings.stationId) + ", operator " +
                       ArgumentText(settings.operatorName) + "\n";
    head += "Plan: " + ArgumentText(plan.name) + "\n";
    head += "Results: " + keeper->Store().Describe() + "\n";
    console.Lines(head);
    for (const std::string& note : keeper->Notes())
        console.Line("Spool: " + note);
    if (!away.empty())
        console.Line("The results store is away (" + away +
                     "): each unit waits in the spool until it is back");
    const std::size_t waiting = keeper->Waiting();
    if (waiting > 0) {
        const ResultsKeeper::Drained drained = keeper->Drain();
        console.Line("From the spool: " + std::to_string(drained.stored) + " of " +
                     std::to_string(waiting) + " units stored" +
                     (drained.waiting ? "; the rest waits (" + drained.reason + ")" : ""));
    }
    return Station(plan, confirm, settings, *keeper, record, console).Run();
}
