// kxr-check's CSV record (check/CsvRecord.cpp) on arbitrary identity values and times.
//   - A row is one record of eleven fields by a reader written here (RFC 4180; Python's csv
//     reads the same outputs in fuzz_writers_python): the time, the port, the four identity
//     values as the report shows them, the result word, the plan's name, the step (or
//     identity field) that failed first, the station and the operator.
//   - The time is ISO 8601 in UTC to the second, as the C library writes it.
//   - Any text, quoted as a field, reads back as itself; the header reads as its eleven names.
#include "CsvReading.h"
#include "CsvRecord.h"
#include "FuzzTarget.h"
#include "FuzzedResult.h"
#include "Property.h"
#include "ShownText.h"

#include <ctime>

namespace {

std::string ReferenceTime(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const std::time_t seconds = floor<std::chrono::seconds>(time).time_since_epoch().count();
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void Run(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const FuzzedRow fuzzed = FuzzedCsvInput(input);
    const auto& time = fuzzed.time;
    const std::string& loose = fuzzed.loose;
    const CheckResult& result = fuzzed.result;

    const std::string row = CsvRecord::Row(result, time);
    std::vector<std::string> expected = {ReferenceTime(time),
                                         result.Found() ? "COM" + std::to_string(result.port) : ""};
    for (const CheckResult::Identity& identity : result.identity)
        expected.push_back(identity.shown ? ShownText(*identity.shown) : "");
    expected.push_back(result.ResultWord());
    expected.push_back(ArgumentText(result.plan));
    expected.push_back(result.FailedStep());
    expected.push_back(ArgumentText(result.station));
    expected.push_back(ArgumentText(result.operatorName));
    Require(ReadCsvRecord(row) == expected,
            [&] { return "the row reads back as its eleven fields: '" + Printable(row) + "'"; });

    Require(ReadCsvRecord("port," + CsvRecord::Field(loose) + "\n") ==
                std::vector<std::string>{"port", loose},
            [&] { return "a quoted field reads back as itself: '" + Printable(loose) + "'"; });
    Require(ReadCsvRecord(CsvRecord::Header()) == std::vector<std::string>{"time", "port", "model",
                                                                           "firmware", "date",
                                                                           "serial", "result",
                                                                           "plan", "failed step",
                                                                           "station", "operator"},
            "the header reads as its eleven names");
}

const FuzzTarget kTarget{"csv", Run};

} // namespace
