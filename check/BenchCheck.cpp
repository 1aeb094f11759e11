#include "BenchCheck.h"

#include "CheckSteps.h"

#include <vector>

BenchCheck::BenchCheck(const CheckOptions& options, std::ostream& progress, TrafficRecord* record)
    // Each port has the name the console's component has: it appears in the write error.
    : options_(options), screen_(progress, options.quiet), bench_(screen_, "ComPort", record) {}

BenchResult BenchCheck::Run() {
    BenchResult result;
    bench_.Search();
    result.unopened = bench_.Unopened();
    if (bench_.Found().empty()) {
        result.notFoundText = screen_.NotFoundMessage();
        return result;
    }
    result.keyboards.resize(bench_.Found().size());
    std::vector<CheckSteps::Keyboard> keyboards;
    for (std::size_t i = 0; i < bench_.Found().size(); ++i) {
        DeviceBench::Station& station = *bench_.Found()[i];
        CheckResult& keyboard = result.keyboards[i];
        keyboard.waitMs = options_.waitMs;
        keyboard.port = station.link.Port();
        keyboards.push_back({station.comPort, station.exchange, station.link, keyboard});
    }
    CheckSteps::Run(options_, keyboards);
    return result;
}
