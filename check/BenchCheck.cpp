/*
 * Runs one check of a whole bench: the search fills `bench_`, each station found is paired with a
 * result of its own, and CheckSteps works on all the pairs in one call.
 */
#include "BenchCheck.h"

#include "CheckSteps.h"
#include "Plan.h"

#include <chrono>
#include <vector>

BenchCheck::BenchCheck(bool quiet, std::ostream& progress, TrafficRecord* record)
    // Each port has the name the console's component has: it appears in the write error.
    : screen_(progress, quiet), bench_(screen_, "ComPort", record) {}

BenchResult BenchCheck::Run(const Plan& plan, Confirmation* confirm) {
    BenchResult result;
    // Taken before the search, and the same for every keyboard.
    const auto started = std::chrono::system_clock::now();
    bench_.Search();
    result.unopened = bench_.Unopened();
    if (bench_.Found().empty()) {
        result.notFoundText = bench_.NotFoundText();
        return result;
    }
    // Full size before the loop takes references into it: growing it there could move the results
    // already paired.
    result.keyboards.resize(bench_.Found().size());
    std::vector<CheckSteps::Keyboard> keyboards;
    for (std::size_t i = 0; i < bench_.Found().size(); ++i) {
        DeviceBench::Station& station = *bench_.Found()[i];
        CheckResult& keyboard = result.keyboards[i];
        keyboard.started = started;
        keyboard.port = station.link.Port();
        keyboards.push_back({station.comPort, station.exchange, station.link, keyboard});
    }
    CheckSteps::Run(plan, keyboards, confirm);
    return result;
}
