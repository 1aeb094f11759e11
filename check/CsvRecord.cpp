/*
 * Turns check results into CSV lines, with several keyboards of one run becoming several rows that
 * share the run's time. The column order is held twice, in the header text and in the order a row
 * is put together, so both have to change together. Free texts are made printable first and quoted
 * second.
 */
#include "CsvRecord.h"

#include "BenchResult.h"
#include "CheckResult.h"
#include "ShownText.h"

#include <kxr/ComDevicePath.h>

#include <cstdio>

std::string CsvRecord::Header() {
    return "time,port,model,firmware,date,serial,result,plan,failed step,station,operator\n";
}

std::string CsvRecord::Row(const CheckResult& result, std::chrono::system_clock::time_point time) {
    std::string row = IsoUtc(time) + ",";
    // Without a keyboard the port stays empty but its commas are still written, so later columns
    // keep their places.
    if (result.Found())
        row += kxr::ComName(result.port);
    for (const CheckResult::Identity& identity : result.identity)
        row += "," + Field(identity.shown ? ShownText(*identity.shown) : std::string());
    return row + "," + Field(result.ResultWord()) + "," + Field(ArgumentText(result.plan)) + "," +
           Field(result.FailedStep()) + "," + Field(ArgumentText(result.station)) + "," +
           Field(ArgumentText(result.operatorName)) + "\n";
}

std::string CsvRecord::Rows(const BenchResult& result, std::chrono::system_clock::time_point time) {
    if (!result.Found())
        return Row(result.NoneFound(), time);
    std::string rows;
    for (const CheckResult& keyboard : result.keyboards)
        rows += Row(keyboard, time);
    return rows;
}

std::string CsvRecord::Field(const std::string& text) {
    // The value a,"b" becomes "a,""b""", while a value without these characters is passed on
    // unchanged.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvRecord::IsoUtc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Rounding down, also before 1970, keeps the time of day between 0 and 86399 seconds.
    const auto seconds = floor<std::chrono::seconds>(time);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss clock{seconds - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()));
    return text;
}
