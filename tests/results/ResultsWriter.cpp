// kxr-results-writer: keeps units through the results library as the station does, one after
// another, and says each step on standard output, so that a test can kill it at any moment and
// know what it had been told:
//   note <text>                 what opening the spool found
//   drained <stored> <waiting>  the spool sent at the start
//   start <n> <unit id>         unit n is being kept
//   kept <n> <unit id> stored|spooled   Keep returned: the verdict could be shown now
//   done
// kxr-results-writer --results TARGET --spool FILE --from N --to M [--station ID] [--wait-ms MS]
#include "ResultsError.h"
#include "ResultsKeeper.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void Say(const std::string& line) {
    const std::string text = line + "\n";
    // Unbuffered: what was said is out before the next step, whenever the kill comes.
    if (::write(1, text.data(), text.size()) < 0)
        std::exit(4);
}

UnitRecord Unit(int n, const std::string& station) {
    UnitRecord unit;
    unit.unitId = NewUnitId();
    char serial[16];
    std::snprintf(serial, sizeof serial, "PL%04d", n);
    unit.serial = serial;
    unit.model = "KXR38";
    unit.firmware = "2.10";
    unit.date = "2026-01-15";
    unit.plan = "KXR end of line";
    unit.station = station;
    unit.operatorName = "writer";
    unit.started = LocalTimeText(std::chrono::system_clock::now());
    for (int i = 0; i < 40; ++i) {
        StepRecord step;
        step.index = i;
        step.name = i < 38 ? "LED on" : "buzzer";
        if (i < 38)
            step.key = i + 1;
        step.sent = "[Led+" + std::to_string(i) + "]";
        step.reply = "[Ok]";
        step.outcome = n % 7 == 0 && i == 5 ? "fail" : "pass";
        step.attempts = 1;
        step.milliseconds = 5;
        unit.steps.push_back(step);
    }
    unit.outcome = n % 7 == 0 ? "fail" : "pass";
    unit.ended = LocalTimeText(std::chrono::system_clock::now());
    return unit;
}

} // namespace

int main(int argc, char** argv) {
    std::string results, spool, station = "PL";
    int from = 1, to = 0, waitMs = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--results") results = value;
        else if (option == "--spool") spool = value;
        else if (option == "--from") from = std::atoi(value.c_str());
        else if (option == "--to") to = std::atoi(value.c_str());
        else if (option == "--station") station = value;
        else if (option == "--wait-ms") waitMs = std::atoi(value.c_str());
        else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    try {
        StoreSettings settings;
        settings.waitMs = waitMs;
        ResultsKeeper keeper(ResultsStore::Open(ResultsTarget::Parse(results), settings), spool);
        for (const std::string& note : keeper.Notes())
            Say("note " + note);
        const auto drained = keeper.Drain();
        Say("drained " + std::to_string(drained.stored) + " " + std::to_string(drained.waiting));
        for (int n = from; n <= to; ++n) {
            const UnitRecord unit = Unit(n, station);
            Say("start " + std::to_string(n) + " " + unit.unitId);
            const auto kept = keeper.Keep(unit);
            Say("kept " + std::to_string(n) + " " + unit.unitId + (kept.stored ? " stored" : " spooled"));
        }
        Say("done");
        return 0;
    } catch (const std::exception& e) {
        Say(std::string("error ") + e.what());
        return 3;
    }
}
