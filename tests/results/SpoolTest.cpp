// The spool: units as lines, whole or set aside, on the disk, one program at a time.
#include "ResultsSpool.h"
#include "ResultsTarget.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(NativePath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(NativePath(path), std::ios::binary) << bytes;
}

UnitRecord Odd() {
    UnitRecord unit = MakeUnit("A\u00e90042", "L\u27e82\u27e9", "2026-12-16 10:02", "fail", 4, {2});
    unit.steps[1].value = 2024.125;
    unit.steps[3].value = 0.1 + 0.2; // every digit comes back
    unit.steps[2].reply = "[Err\u27e8ESC\u27e9\"\\\n\t]";
    unit.operatorName = "J\u00fcrgen \u6f22";
    return unit;
}

TEST(Spool, AUnitComesBackFromItsLineExactly) {
    const UnitRecord unit = Odd();
    const std::string line = ResultsSpool::Line(unit);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    for (const char c : line)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80) << line; // one line, plain ASCII
    EXPECT_EQ(ResultsSpool::Parse(line), unit);
}

TEST(Spool, LinesThatAreNoUnitAreRefused) {
    const std::string line = ResultsSpool::Line(Odd());
    for (const std::string& bad :
         {std::string("{}"), line.substr(0, line.size() - 1), std::string("not json"),
          std::string(40, '\0'),
          // another form of line
          std::string(line).replace(line.find("\"kxr_spool\":1"), 13, "\"kxr_spool\":2"),
          // a field of the wrong type
          std::string(line).replace(line.find("\"attempts\":1"), 12, "\"attempts\":\"1\"")})
        EXPECT_THROW(ResultsSpool::Parse(bad), std::invalid_argument) << bad;
}

TEST(Spool, UnitsStayInOrderAcrossOpens) {
    TempFolder folder("kxr-spool");
    const std::string path = folder.Path() + "/sub/dir/station.spool"; // its folder is made
    std::vector<UnitRecord> units;
    {
        ResultsSpool spool(path);
        EXPECT_TRUE(spool.Units().empty());
        for (int i = 0; i < 5; ++i) {
            units.push_back(MakeUnit("A000" + std::to_string(i), "L1", "2026-12-16 10:0" + std::to_string(i), "pass"));
            spool.Append(units.back());
        }
    }
    ResultsSpool again(path);
    EXPECT_EQ(again.Units(), units);
    EXPECT_TRUE(again.Notes().empty());
    again.Clear();
    EXPECT_TRUE(ResultsSpool(path + "x").Units().empty());
}

// A power loss while a line was written leaves a part of it without its newline: at every
// length that part may have, the units before it stay, the part is set aside (not sent), and
// the next unit's line is whole.
TEST(Spool, ALineCutShortIsSetAsideWhereverTheCutCame) {
    TempFolder folder("kxr-spool");
    const UnitRecord a = MakeUnit("A0001", "L1", "2026-12-16 10:01", "pass");
    const UnitRecord b = MakeUnit("A0002", "L1", "2026-12-16 10:02", "fail", 3, {1});
    const UnitRecord c = MakeUnit("A0003", "L1", "2026-12-16 10:03", "pass");
    const std::string whole = ResultsSpool::Line(a) + "\n" + ResultsSpool::Line(b) + "\n";
    const std::string cut = ResultsSpool::Line(c) + "\n";
    // Every length near both ends of the line (its start, its last bytes and the missing
    // newline), and every 29th between.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n < cut.size(); ++n)
        if (n < 24 || n + 24 >= cut.size() || n % 29 == 0)
            lengths.push_back(n);
    for (const std::size_t n : lengths) {
        SCOPED_TRACE("cut after " + std::to_string(n) + " bytes");
        const std::string path = folder.Path() + "/" + std::to_string(n) + ".spool";
        WriteBytes(path, whole + cut.substr(0, n));
        {
            ResultsSpool spool(path);
            EXPECT_EQ(spool.Units(), (std::vector<UnitRecord>{a, b}));
            if (n == 0) {
                EXPECT_TRUE(spool.Notes().empty());
            } else {
                ASSERT_EQ(spool.Notes().size(), 1u);
                EXPECT_NE(spool.Notes()[0].find("cut short"), std::string::npos) << spool.Notes()[0];
                EXPECT_NE(spool.Notes()[0].find(spool.DamagedPath()), std::string::npos);
                EXPECT_EQ(ReadBytes(spool.DamagedPath()), cut.substr(0, n) + "\n");
            }
            EXPECT_EQ(ReadBytes(path), whole);
            spool.Append(c);
        }
        ResultsSpool again(path);
        EXPECT_EQ(again.Units(), (std::vector<UnitRecord>{a, b, c}));
        EXPECT_TRUE(again.Notes().empty());
    }
}

TEST(Spool, AWholeLineThatIsNoUnitIsKeptAsideWhenTheSpoolIsEmptied) {
    TempFolder folder("kxr-spool");
    const std::string path = folder.Path() + "/s.spool";
    const UnitRecord a = MakeUnit("A0001", "L1", "2026-12-16 10:01", "pass");
    const UnitRecord b = MakeUnit("A0002", "L1", "2026-12-16 10:02", "pass");
    WriteBytes(path, ResultsSpool::Line(a) + "\n{\"garbage\n" + ResultsSpool::Line(b) + "\n");
    ResultsSpool spool(path);
    EXPECT_EQ(spool.Units(), (std::vector<UnitRecord>{a, b}));
    ASSERT_EQ(spool.Notes().size(), 1u);
    EXPECT_NE(spool.Notes()[0].find("line 2"), std::string::npos) << spool.Notes()[0];
    EXPECT_FALSE(spool.Empty());
    spool.Clear();
    EXPECT_TRUE(spool.Empty());
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_EQ(ReadBytes(spool.DamagedPath()), "{\"garbage\n");
}

TEST(Spool, OneProgramASpool) {
    TempFolder folder("kxr-spool");
    const std::string path = folder.Path() + "/s.spool";
    ResultsSpool first(path);
    try {
        ResultsSpool second(path);
        FAIL() << "a second holder was let in";
    } catch (const SpoolError& e) {
        EXPECT_NE(std::string(e.what()).find("in use by another kxr-check"), std::string::npos)
            << e.what();
    }
}

} // namespace
