/*
 * Checks the CSV record of runs on two levels: the text of a line, and the file that lines are
 * added to. The text tests compare quoting, UTC times, the header and whole rows made from a
 * CheckResult with exact strings, so a new or moved column has to be changed in the header and the
 * rows together. The file tests work in a temporary folder of their own and open a RecordFile anew
 * for each run, as the header is written or compared when a file is opened for a run. The two
 * levels meet where a file with another first line is refused: CsvRecord's header is the measure
 * there.
 */
#include "CsvRecord.h"

#include "CheckResult.h"
#include "RecordFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

// A value as it is in the result, and the field it must become in the row.
struct FieldCase {
    std::string text;
    std::string field;
};
// GoogleTest finds this by the type's namespace, so it has to stay beside FieldCase. PrintToString
// escapes line breaks and quotes, which keeps a failing case readable on one line.
void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.text) << " as " << testing::PrintToString(c.field);
}

class CsvRecordField : public testing::TestWithParam<FieldCase> {};

// A comma, a quote, a CR or an LF forces quotes around the field, and a quote inside is doubled;
// blanks and brackets force nothing. The 8 characters of say "hi" become 12: two for the doubled
// quotes and two for the outer ones.
TEST_P(CsvRecordField, IsQuotedOnlyWhenItMustBe) {
    EXPECT_EQ(CsvRecord::Field(GetParam().text), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvRecordField,
                         testing::Values(FieldCase{"", ""}, FieldCase{"SIM00001", "SIM00001"},
                                         FieldCase{"not found", "not found"},
                                         FieldCase{"A,1", "\"A,1\""},
                                         FieldCase{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                         FieldCase{"a\nb", "\"a\nb\""},
                                         FieldCase{"a\rb", "\"a\rb\""}, FieldCase{"[Ok]", "[Ok]"}));

struct TimeCase {
    sys_seconds time;
    std::string iso;
};
void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.iso;
}

class CsvRecordTime : public testing::TestWithParam<TimeCase> {};

// Adding 999 ms makes a time point in milliseconds, which does not convert to whole seconds by
// itself, so IsoUtc has to take the finer type and cut it: 08:30:05.999 still gives 08:30:05Z.
TEST_P(CsvRecordTime, IsIso8601InUtc) {
    EXPECT_EQ(CsvRecord::IsoUtc(GetParam().time), GetParam().iso);
    // Parts of a second are dropped, never rounded up.
    EXPECT_EQ(CsvRecord::IsoUtc(GetParam().time + milliseconds(999)), GetParam().iso);
}

// Besides the epoch and an ordinary time, these are the last second of a leap day and 2^31 seconds
// after the epoch, one more than a signed 32-bit count can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvRecordTime,
    testing::Values(
        TimeCase{sys_days{1970y / January / 1}, "1970-01-01T00:00:00Z"},
        TimeCase{sys_days{2026y / January / 15} + 8h + 30min + 5s, "2026-01-15T08:30:05Z"},
        TimeCase{sys_days{2024y / February / 29} + 23h + 59min + 59s, "2024-02-29T23:59:59Z"},
        TimeCase{sys_days{2038y / January / 19} + 3h + 14min + 8s, "2038-01-19T03:14:08Z"}));

// Each identity value has another shape: a plain one, one with a comma, one that is missing, and
// one with a control character and a quote.
CheckResult Found() {
    CheckResult r;
    r.port = 12;
    r.identity[CheckResult::Model] = {true, "KXR38"};
    r.identity[CheckResult::Firmware] = {true, "1,00"};
    r.identity[CheckResult::Date] = {true, std::nullopt};
    // A hex escape takes in every hex digit that follows it; here the escaped quote ends \x1b, so
    // the 1 stays a character of its own. The four bytes are S, ESC, the quote and 1.
    r.identity[CheckResult::Serial] = {true, std::string("S\x1b\"1", 4)};
    return r;
}

// A row has eleven fields whatever is missing, so the columns stay in step with the header. The
// missing date leaves an empty field. In the serial number ESC becomes its name, and the quote
// then has the field quoted and is itself doubled.
TEST(CsvRecordRow, HoldsTimePortIdentityAndResult) {
    const auto time = sys_days{2026y / January / 15} + 8h;
    EXPECT_EQ(CsvRecord::Header(),
              "time,port,model,firmware,date,serial,result,plan,failed step,station,operator\n");
    EXPECT_EQ(CsvRecord::Row(Found(), time),
              "2026-01-15T08:00:00Z,COM12,KXR38,\"1,00\",,\"S\u27E8ESC\u27E9\"\"1\",pass,,,,\n");
    // An untouched result has no port, which alone makes it "not found" with the five fields of
    // port and identity empty.
    CheckResult none;
    EXPECT_EQ(CsvRecord::Row(none, time), "2026-01-15T08:00:00Z,,,,,,not found,,,,\n");
    // Where and by whom, quoted as any value.
    CheckResult named = Found();
    named.station = "L2";
    named.operatorName = "Rossi, Anna";
    EXPECT_EQ(CsvRecord::Row(named, time),
              "2026-01-15T08:00:00Z,COM12,KXR38,\"1,00\",,\"S\u27E8ESC\u27E9\"\"1\",pass,,,L2,"
              "\"Rossi, Anna\"\n");
}

// Two commands fail, and the row names the first of them by what was sent, as it has no name. The
// later failure has the name "LED 14", so a row that took the last one would differ.
TEST(CsvRecordRow, NamesThePlanAndTheStepThatFailedFirst) {
    const auto time = sys_days{2026y / January / 15} + 8h;
    CheckResult r = Found();
    r.plan = "end, of line";
    r.commands = {{"[Led+Al]", "[Ok]", true, false, 2}, {"[Led+13]", "[No]", true, false, 2},
                  {"[Led+14]", "[No]", true, false, 2}};
    r.commands[1].verdict = r.commands[2].verdict = CheckResult::Verdict::Fail;
    r.commands[2].name = "LED 14";
    EXPECT_EQ(CsvRecord::Row(r, time), "2026-01-15T08:00:00Z,COM12,KXR38,\"1,00\",,"
                                       "\"S\u27E8ESC\u27E9\"\"1\",fail,\"end, of line\",[Led+13],,\n");
    // An identity check is the unit's first.
    r.checks.push_back({"firmware", "", -1, "1.01", "1,00", false});
    // The columns before the result are compared in full above, so the tail is enough here.
    const std::string row = CsvRecord::Row(r, time);
    EXPECT_EQ(row.substr(row.find(",fail,")), ",fail,\"end, of line\",firmware,,\n");
}

class RecordFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The clock's ticks in the name give each test a folder of its own, so files left by an
        // earlier run cannot be taken for this one's.
        folder_ = fs::temp_directory_path() /
                  ("kxr-record-" + std::to_string(steady_clock::now().time_since_epoch().count()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // With an error code remove_all does not throw for a file system error, so a folder that
        // cannot be removed does not fail the test.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as empty
    // text.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    fs::path folder_;
};

// Each pass opens the file again, as a new run of the program does, and hands over the header each
// time; just the first pass finds the file empty and writes it.
TEST_F(RecordFileTest, ANewFileGetsTheHeaderOnceAndARowPerRun) {
    const fs::path file = folder_ / "line 3.csv";
    for (const char* row : {"a\n", "b\n", "c\n"}) {
        RecordFile record(file.string(), "H\n");
        EXPECT_EQ(record.Append(row), "");
    }
    EXPECT_EQ(Read(file), "H\na\nb\nc\n");
}

TEST_F(RecordFileTest, AnEmptyFileCountsAsNewAndAFilledOneKeepsItsLines) {
    const fs::path empty = folder_ / "empty.csv";
    std::ofstream(empty).close();
    RecordFile(empty.string(), "H\n").Append("a\n");
    EXPECT_EQ(Read(empty), "H\na\n");

    const fs::path filled = folder_ / "filled.csv";
    std::ofstream(filled, std::ios::binary) << "H\nold\n";
    RecordFile(filled.string(), "H\n").Append("new\n");
    EXPECT_EQ(Read(filled), "H\nold\nnew\n");
}

// A file that begins with other columns (an older kxr-check's, without the station and the
// operator; another program's) is refused before anything is written, and left as it was: rows
// of other columns under its header would be read wrong.
TEST_F(RecordFileTest, AFileOfOtherColumnsIsRefusedAndLeftAsItWas) {
    const fs::path older = folder_ / "older.csv";
    const std::string text = "time,port,model,firmware,date,serial,result,plan,failed step\n"
                             "2026-12-16T05:25:29Z,COM3,KXR38,1.00,2026-01-15,A1,pass,,\n";
    std::ofstream(older, std::ios::binary) << text;
    // The text of the refusal is compared too, hence try and catch. ADD_FAILURE is reached when
    // the constructor takes the file.
    try {
        RecordFile record(older.string(), CsvRecord::Header());
        ADD_FAILURE() << "a record of other columns was taken";
    } catch (const std::runtime_error& e) {
        // The header ends in a line feed, which is cut off so that the message stays on one line.
        EXPECT_EQ(std::string(e.what()),
                  "the record " + older.string() + " begins with other columns than \"" +
                      CsvRecord::Header().substr(0, CsvRecord::Header().size() - 1) +
                      "\": give a file of its own");
    }
    EXPECT_EQ(Read(older), text);
    // Shorter than the header, and not its beginning: refused too.
    const fs::path shorter = folder_ / "shorter.csv";
    // The first four characters agree with the header, then a line feed stands where the header
    // has a comma. A comparison that stopped at the shorter length would have to notice this.
    std::ofstream(shorter, std::ios::binary) << "time\n";
    EXPECT_THROW(RecordFile(shorter.string(), CsvRecord::Header()), std::runtime_error);
}

// /dev/full can be opened but takes no byte, so the failure comes from Append. It returns the
// reason instead of throwing, and an empty string means that the row was taken.
TEST_F(RecordFileTest, ARowTheFileDoesNotTakeIsToldWithTheSystemsReason) {
    RecordFile record("/dev/full", "H\n");
    EXPECT_EQ(record.Append("a\n"),
              "the record /dev/full could not be written: No space left on device");
}

TEST_F(RecordFileTest, AFileThatCannotBeWrittenIsRefusedWhenOpened) {
    // A folder cannot be opened for writing, and a file cannot be made in a folder that does not
    // exist. The system's reasons differ, so just the beginning of the message is compared.
    for (const fs::path& file : {folder_, folder_ / "missing" / "line.csv"}) {
        try {
            RecordFile record(file.string(), "H\n");
            ADD_FAILURE() << "opened " << file;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(
                std::string(e.what()).rfind("cannot write the record " + file.string() + ": ", 0),
                0u)
                << e.what();
        }
    }
    // The refusal must not have made the missing folder on the way.
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

// Linux allows a line feed and ESC in a file name. Put raw into the message they would break its
// line or steer the terminal, so the names of the characters must be there and the characters
// themselves must not.
TEST_F(RecordFileTest, TheRefusalMarksTheControlCharactersOfTheName) {
    const fs::path file = folder_ / "missing" / "a\nb\x1b.csv";
    try {
        RecordFile record(file.string(), "H\n");
        ADD_FAILURE() << "opened " << file;
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("a\u27E8LF\u27E9b\u27E8ESC\u27E9.csv: "), std::string::npos)
            << message;
        EXPECT_EQ(message.find_first_of("\n\x1b"), std::string::npos) << message;
    }
}

} // namespace
