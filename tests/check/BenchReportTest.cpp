// kxr-check --all's result and how it is told: a keyboard's section, JSON object and CSV row are
// what a run on that keyboard alone gives; the bench adds the order, the counts, the ports that
// could not be opened and the one exit status.
#include "BenchReport.h"

#include "BenchResult.h"
#include "CheckOptions.h"
#include "CheckReport.h"
#include "CsvRecord.h"
#include "JsonValue.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

// A keyboard on COM `port` that answered everything; `serial` tells it apart.
CheckResult Keyboard(int port, const std::string& serial) {
    // Starts from a complete, passing result, so that Failed and Lost change only what their own
    // case needs.
    CheckResult r;
    r.port = port;
    // Listed in the order of the identity fields, since the loop below pairs them by index. The
    // serial number comes last. A further field in CheckResult needs a further value here, or the
    // loop would read past the end.
    const std::string values[] = {"KXR38", "1.00", "2026-01-15", serial};
    for (int f = 0; f < CheckResult::FieldCount; ++f)
        r.identity[f] = {true, values[f]};
    r.commands = {{"[Led+Al]", "[Ok]", true, false, 2}};
    return r;
}

// The expected serial number A0000 is one that no test here gives a keyboard, so the check always
// fails. The options go through the real parser, as those of a run would.
CheckResult Failed(int port, const std::string& serial) {
    CheckResult r = Keyboard(port, serial);
    r.AddChecks(CheckOptions::Parse({"Led+Al", "--expect", "serial=A0000"}));
    return r;
}

CheckResult Lost(int port, const std::string& serial) {
    CheckResult r = Keyboard(port, serial);
    // The serial number keeps its flag but has no value, unlike the fields before it. JSON shows
    // it as null and the CSV row leaves its column empty.
    r.identity[CheckResult::Serial] = {true, std::nullopt};
    r.commands.clear();
    // This is the line that BenchReport::ErrorText gives for the keyboard, and the "error" of its
    // JSON object.
    r.lostText = "KXR lost on COM" + std::to_string(port);
    return r;
}

TEST(BenchResultStatus, NoneFoundThenLostThenFailedThenPassed) {
    // The last row shows that the status is picked by rank while the counts are not: failed, lost
    // and passed keyboards count 1 each, and the status is still Lost. An empty bench is NotFound,
    // not Passed, so a run that checked nothing cannot look like a success.
    const struct {
        const char* name;
        std::vector<CheckResult> keyboards;
        CheckResult::Status status;
        int passed, failed, lost;
    } cases[] = {
        {"none", {}, CheckResult::NotFound, 0, 0, 0},
        {"all passed", {Keyboard(1, "A1"), Keyboard(2, "A2")}, CheckResult::Passed, 2, 0, 0},
        {"one failed", {Keyboard(1, "A1"), Failed(2, "A2")}, CheckResult::Failed, 1, 1, 0},
        {"one lost", {Lost(1, "A1"), Keyboard(2, "A2")}, CheckResult::Lost, 1, 0, 1},
        {"lost wins over failed",
         {Failed(1, "A1"), Lost(2, "A2"), Keyboard(3, "A3")},
         CheckResult::Lost,
         1,
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BenchResult bench;
        bench.keyboards = c.keyboards;
        EXPECT_EQ(bench.ExitStatus(), c.status);
        EXPECT_EQ(bench.Count(CheckResult::Passed), c.passed);
        EXPECT_EQ(bench.Count(CheckResult::Failed), c.failed);
        EXPECT_EQ(bench.Count(CheckResult::Lost), c.lost);
    }
}

// One keyboard of each result, in COM order. The numbers 2, 5 and 10 are chosen so that sorting by
// name would show, as "COM10" comes before "COM2" as text.
BenchResult ThreeKeyboards() {
    BenchResult bench;
    bench.keyboards = {Keyboard(2, "A2"), Failed(5, "A5"), Lost(10, "A10")};
    bench.unopened = {"COM3: /dev/ttyUSB1: in use by minicom (pid 4711)", "COM7: no such device"};
    return bench;
}

TEST(BenchReportText, EachKeyboardAsAloneThenThePortsThatCouldNotBeOpened) {
    const BenchResult bench = ThreeKeyboards();
    // Each section ends with its own newline, so the added "\n" makes one blank line between
    // sections and one before the ports. The ports themselves follow each other without a blank
    // line.
    EXPECT_EQ(BenchReport::Text(bench), CheckReport::Text(bench.keyboards[0]) + "\n" +
                                            CheckReport::Text(bench.keyboards[1]) + "\n" +
                                            CheckReport::Text(bench.keyboards[2]) + "\n" +
                                            "COM3: /dev/ttyUSB1: in use by minicom (pid 4711)\n"
                                            "COM7: no such device\n");
    // Spelt out once, so that the sections' own text is seen too.
    BenchResult two;
    // With no unopened port the text ends after the last section, without a trailing blank line.
    two.keyboards = {Keyboard(1, "A1"), Failed(4, "A4")};
    EXPECT_EQ(BenchReport::Text(two), "KXR found on COM1\nModel: KXR38\nFirmware: 1.00\n"
                                      "Date: 2026-01-15\nSerial no.: A1\n[Led+Al] -> [Ok]\n"
                                      "\n"
                                      "KXR found on COM4\nModel: KXR38\nFirmware: 1.00\n"
                                      "Date: 2026-01-15\nSerial no.: A4\n"
                                      "Check failed: serial expected \"A0000\", got \"A4\"\n"
                                      "[Led+Al] -> [Ok]\n");
    // A failed check belongs to the report, not to the errors, so nothing is said here of COM4.
    EXPECT_EQ(BenchReport::ErrorText(two), "");
}

TEST(BenchReportText, ErrorsAreTheLostKeyboardsOrTheNotFoundText) {
    BenchResult bench = ThreeKeyboards();
    // A second lost keyboard shows how the lines are joined: one newline between them and none at
    // the end. The failed COM5 and the unopened ports add nothing.
    bench.keyboards.push_back(Lost(12, "A12"));
    EXPECT_EQ(BenchReport::ErrorText(bench), "KXR lost on COM10\nKXR lost on COM12");

    BenchResult none;
    none.unopened = {"COM7: no such device"};
    // The text already names the port that could not be opened, so ErrorText must not add it from
    // `unopened` again, and Text stays empty. Each "\r\n" comes out as "\n".
    none.notFoundText = "KXR Virtual Com not found!\r\nsecond line\r\n\r\nCOM7: no such device";
    EXPECT_EQ(BenchReport::Text(none), "");
    EXPECT_EQ(BenchReport::ErrorText(none),
              "KXR Virtual Com not found!\nsecond line\n\nCOM7: no such device");
}

TEST(BenchReportJson, HoldsEachKeyboardsOwnObjectAndTheCounts) {
    const BenchResult bench = ThreeKeyboards();
    const std::string text = BenchReport::Json(bench);
    // The first newline has to be the last character, so one run is one line of output.
    ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    const JsonValue json = JsonValue::Parse(text);
    ASSERT_EQ(json["keyboards"].array.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Byte for byte the object of a run on that keyboard alone.
        std::string alone = CheckReport::Json(bench.keyboards[i]);
        // Drops the newline that ends a single report, which the object does not have inside the
        // array.
        alone.pop_back();
        EXPECT_NE(text.find(alone), std::string::npos) << alone;
    }
    EXPECT_EQ(json["keyboards"][0]["port"].string, "COM2");
    EXPECT_EQ(json["keyboards"][1]["port"].string, "COM5");
    EXPECT_EQ(json["keyboards"][1]["status"].number, 1);
    // The key is still there for a value that never came, as null rather than as an empty string.
    EXPECT_EQ(json["keyboards"][2]["serial"].type, JsonValue::Type::Null);
    EXPECT_EQ(json["keyboards"][2]["error"].string, "KXR lost on COM10");
    EXPECT_EQ(json["found"].number, 3);
    EXPECT_EQ(json["passed"].number, 1);
    EXPECT_EQ(json["failed"].number, 1);
    EXPECT_EQ(json["lost"].number, 1);
    ASSERT_EQ(json["unopened"].array.size(), 2u);
    EXPECT_EQ(json["unopened"][1].string, "COM7: no such device");
    // The lost keyboard's 4 wins over the failed keyboard's 1.
    EXPECT_EQ(json["status"].number, 4);
    // The bench's own error is for a run that found no keyboard. The loss on COM10 stands in that
    // keyboard's object only.
    EXPECT_TRUE(json["error"].IsNull());

    BenchResult none;
    none.notFoundText = "KXR Virtual Com not found!\r\nthird";
    const JsonValue nothing = JsonValue::Parse(BenchReport::Json(none));
    EXPECT_TRUE(nothing["keyboards"].array.empty());
    // An empty vector alone would not tell an empty JSON array from some other kind of value.
    EXPECT_EQ(nothing["keyboards"].type, JsonValue::Type::Array);
    EXPECT_EQ(nothing["found"].number, 0);
    EXPECT_EQ(nothing["status"].number, 3);
    EXPECT_EQ(nothing["error"].string, "KXR Virtual Com not found!\nthird");
}

TEST(BenchCsvRows, OnePerKeyboardInComOrderOrTheNotFoundRow) {
    // A fixed time, passed in, makes the rows comparable to the letter; every row of a run carries
    // the same one.
    const auto time = std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} +
                      std::chrono::hours{5} + std::chrono::minutes{25} + std::chrono::seconds{29};
    // The columns after the serial number are result, plan, failed step, station and operator. The
    // COM5 row therefore has an empty plan and "serial" as its failed step.
    EXPECT_EQ(CsvRecord::Rows(ThreeKeyboards(), time),
              "2026-12-16T05:25:29Z,COM2,KXR38,1.00,2026-01-15,A2,pass,,,,\n"
              "2026-12-16T05:25:29Z,COM5,KXR38,1.00,2026-01-15,A5,fail,,serial,,\n"
              "2026-12-16T05:25:29Z,COM10,KXR38,1.00,2026-01-15,,lost,,,,\n");
    // A bench without keyboards still leaves one row, with the port and the four identity columns
    // empty, so the run is on record.
    EXPECT_EQ(CsvRecord::Rows(BenchResult(), time), "2026-12-16T05:25:29Z,,,,,,not found,,,,\n");
}

} // namespace
