/*
 * Holds CheckReport's three outputs, plain text, JSON and error text, against complete expected
 * strings, so a single changed byte fails a test. No program is run and no port opened: the tests
 * fill a CheckResult by hand, let AddChecks derive the checks from parsed command-line words, and
 * render it. The text cases are a table, each row altering one shared answered result before its
 * checks are added. The JSON tests cover a failed run and one that found no keyboard, and the last
 * test takes one result through three states.
 */
#include "CheckReport.h"

#include "CheckOptions.h"
#include "CheckResult.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The baseline the cases alter: found on COM3, all fields known, one command answered. It sets
// neither notFoundText nor lostText and holds no checks, so a case states only what differs.
CheckResult Answered() {
    CheckResult r;
    r.port = 3;
    // In the order of the field indexes, model, firmware, date, serial, because the loop assigns
    // by position. A new field needs its value here, or the loop reads past the end of the array.
    const char* values[] = {"KXR38", "1.00", "2026-01-15", "SIM00001"};
    for (int f = 0; f < CheckResult::FieldCount; ++f)
        r.identity[f] = {true, values[f]};
    // The members are the frame, the reply, whether it is complete, whether the line was lost, and
    // the milliseconds taken.
    r.commands = {{"[Led+Al]", "[Ok]", true, false, 2}};
    return r;
}

// Serves only the cases in which no field changes and no field check fails, since a failed check
// puts its line between these. The others spell out their whole text.
const std::string kIdentityLines = "KXR found on COM3\n"
                                   "Model: KXR38\n"
                                   "Firmware: 1.00\n"
                                   "Date: 2026-01-15\n"
                                   "Serial no.: SIM00001\n";

// The text is the entire output, so an empty one demands that nothing at all is reported.
struct TextCase {
    const char* name;
    std::function<void(CheckResult&)> change; // on Answered()
    std::vector<std::string> args;            // the checks
    std::string text;
};
// GoogleTest finds this by argument-dependent lookup and names the case in its messages, instead
// of dumping the bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckReportText : public testing::TestWithParam<TextCase> {};

TEST_P(CheckReportText, OneLineForEachFinding) {
    CheckResult r = Answered();
    // The change comes before AddChecks, which compares against what the result holds at that
    // moment. Altered later, the checks would keep the old values.
    GetParam().change(r);
    r.AddChecks(CheckOptions::Parse(GetParam().args));
    EXPECT_EQ(CheckReport::Text(r), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckReportText,
    testing::Values(
        TextCase{"passed", [](CheckResult&) {}, {"Led+Al"}, kIdentityLines + "[Led+Al] -> [Ok]\n"},
        TextCase{"failed_checks_below_their_lines",
                 [](CheckResult& r) {
                     // Both commands must be in the result, or Buzzer+ would have no line. Of the
                     // three expectations, model=KXR38 holds and so prints nothing. The other two
                     // print below the firmware line and the [Led+Al] line.
                     r.commands.push_back({"[Buzzer+]", "[Ok]", true, false, 1});
                 },
                 {"Led+Al", "Buzzer+", "--expect", "firmware=1.01", "--reply", "Led+Al=[Unknown]",
                  "--expect", "model=KXR38"},
                 "KXR found on COM3\n"
                 "Model: KXR38\n"
                 "Firmware: 1.00\n"
                 "Check failed: firmware expected \"1.01\", got \"1.00\"\n"
                 "Date: 2026-01-15\n"
                 "Serial no.: SIM00001\n"
                 "[Led+Al] -> [Ok]\n"
                 "Check failed: [Led+Al] expected \"[Unknown]\", got \"[Ok]\"\n"
                 "[Buzzer+] -> [Ok]\n"},
        TextCase{"field_as_received_and_field_without_reply",
                 [](CheckResult& r) {
                     // A shown value is printed as it stands, brackets included.
                     r.identity[CheckResult::Model].shown = "[model=kxr38]";
                     // No value differs from an empty one: the line reads "(no reply)", and the
                     // check says "got no reply" without quotes.
                     r.identity[CheckResult::Date].shown.reset();
                     r.commands.clear();
                 },
                 {"--expect", "date=2026-01-15"},
                 "KXR found on COM3\n"
                 "Model: [model=kxr38]\n"
                 "Firmware: 1.00\n"
                 "Date: (no reply)\n"
                 "Check failed: date expected \"2026-01-15\", got no reply\n"
                 "Serial no.: SIM00001\n"},
        TextCase{"replies_late_partial_and_with_control_bytes",
                 [](CheckResult& r) {
                     // The three incomplete commands below used up this whole wait, the number
                     // their lines name.
                     r.waitMs = 250;
                     // The complete flag decides, not the look of the reply: "[Ok]\r\n" is still
                     // reported as incomplete. The last reply gets an explicit length of 6,
                     // because it contains a NUL at which a plain literal would end.
                     r.commands = {{"[Led+Al]", "", false, false, 250},
                                   {"[Led-Al]", "[O", false, false, 250},
                                   {"[Buzzer+]", "[Ok]\r\n", false, false, 250},
                                   {"[Buzzer-]", std::string("[Ok\0\x1b]", 6), true, false, 1}};
                 },
                 {"Led+Al", "Led-Al", "Buzzer+", "Buzzer-"},
                 kIdentityLines + "[Led+Al] -> (no reply within 250 ms)\n"
                                  "[Led-Al] -> [O (no complete reply within 250 ms)\n"
                                  "[Buzzer+] -> [Ok]\u27E8CR\u27E9\u27E8LF\u27E9 (no complete "
                                  "reply within 250 ms)\n"
                                  "[Buzzer-] -> [Ok\u27E8NUL\u27E9\u27E8ESC\u27E9]\n"},
        TextCase{"lost_in_the_middle",
                 [](CheckResult& r) {
                     // The third command of the arguments has no entry here, as the line was gone
                     // before its turn. Its check therefore reads "not sent".
                     r.commands = {{"[Led+Al]", "[Ok]", true, false, 2},
                                   {"[Buzzer+]", "", false, true, 40}};
                     // The text report leaves this message out; ErrorText returns it.
                     r.lostText = "KXR lost on COM3";
                 },
                 {"Led+Al", "Buzzer+", "Buzzer-", "--reply", "Buzzer-=[Ok]"},
                 kIdentityLines + "[Led+Al] -> [Ok]\n"
                                  "[Buzzer+] -> (line lost)\n"
                                  "Check failed: [Buzzer-] expected \"[Ok]\", not sent\n"},
        TextCase{"lost_while_asking",
                 [](CheckResult& r) {
                     // A field with true and no value still gets its line, "(no reply)". One left
                     // at its defaults, as the serial number below, gets none, though its check is
                     // still reported as failed.
                     r.identity[CheckResult::Date] = {true, std::nullopt};
                     r.identity[CheckResult::Serial] = {};
                     // Led+Al was never sent and has no check, so the report does not mention it.
                     r.commands.clear();
                     r.lostText = "KXR lost on COM3";
                 },
                 {"Led+Al", "--expect", "serial=SIM00001"},
                 "KXR found on COM3\n"
                 "Model: KXR38\n"
                 "Firmware: 1.00\n"
                 "Date: (no reply)\n"
                 "Check failed: serial expected \"SIM00001\", got no reply\n"},
        TextCase{"not_found_says_nothing_here",
                 [](CheckResult& r) {
                     // Replaces the whole result, so the port and identity of the baseline go as
                     // well.
                     r = CheckResult();
                     r.notFoundText = "KXR Virtual Com not found!";
                 },
                 {"Led+Al"},
                 ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(CheckReportJson, HoldsEveryFieldCommandAndCheck) {
    CheckResult r = Answered();
    r.station = "L2";
    r.operatorName = "Anna \"A\"";
    r.identity[CheckResult::Date].shown.reset();
    r.commands.push_back({"[Buzzer+]", std::string("[Ok\0\"\\\x81]", 8), true, false, 17});
    // One field check that holds and one reply check that fails, so both shapes of a check entry
    // appear. The failed one makes the outcome "fail" and the status 1, while the step itself
    // keeps the verdict "pass".
    r.AddChecks(CheckOptions::Parse(
        {"Led+Al", "Buzzer+", "--expect", "firmware=1.00", "--reply", "Buzzer+=[Ok]"}));
    EXPECT_EQ(CheckReport::Json(r),
              "{\"plan\":null,\"port\":\"COM3\",\"model\":\"KXR38\",\"firmware\":\"1.00\","
              "\"date\":null,\"serial\":\"SIM00001\",\"started\":null,\"ended\":null,"
              "\"station\":\"L2\",\"operator\":\"Anna \\\"A\\\"\",\"outcome\":\"fail\",\"steps\":["
              "{\"name\":\"[Led+Al]\",\"command\":\"[Led+Al]\",\"key\":null,\"reply\":\"[Ok]\","
              "\"verdict\":\"pass\",\"attempts\":1,\"ms\":2,\"value\":null,\"answer\":null,"
              "\"reason\":null},"
              "{\"name\":\"[Buzzer+]\",\"command\":\"[Buzzer+]\",\"key\":null,"
              "\"reply\":\"[Ok\\u0000\\\"\\\\\\u0081]\",\"verdict\":\"pass\",\"attempts\":1,\"ms\":17,"
              "\"value\":null,\"answer\":null,\"reason\":null}],\"commands\":["
              "{\"command\":\"[Led+Al]\",\"reply\":\"[Ok]\",\"complete\":true,\"ms\":2},"
              "{\"command\":\"[Buzzer+]\",\"reply\":\"[Ok\\u0000\\\"\\\\\\u0081]\","
              "\"complete\":true,\"ms\":17}],\"checks\":["
              "{\"field\":\"firmware\",\"expected\":\"1.00\",\"actual\":\"1.00\",\"ok\":true},"
              "{\"command\":\"[Buzzer+]\",\"expected\":\"[Ok]\",\"actual\":"
              "\"[Ok\\u0000\\\"\\\\\\u0081]\",\"ok\":false}],"
              "\"ok\":false,\"status\":1,\"error\":null}\n");
}

TEST(CheckReportJson, NotFoundGivesNoPortAndTheMessage) {
    CheckResult r;
    // Each CR LF becomes a single \n in the JSON, and the empty line in the middle survives.
    r.notFoundText = "KXR Virtual Com not found!\r\nIf the keyboard\r\n\r\nCOM2: no such device";
    // With nothing received this check fails too, yet the outcome stays "not found" with status 3.
    r.AddChecks(CheckOptions::Parse({"--expect", "serial=1"}));
    EXPECT_EQ(CheckReport::Json(r),
              "{\"plan\":null,\"port\":null,\"model\":null,\"firmware\":null,\"date\":null,"
              "\"serial\":null,\"started\":null,\"ended\":null,\"station\":\"\",\"operator\":\"\","
              "\"outcome\":\"not found\","
              "\"steps\":[],\"commands\":[],\"checks\":[{\"field\":\"serial\",\"expected\":\"1\",\"actual\":"
              "null,\"ok\":false}],\"ok\":false,\"status\":3,\"error\":"
              "\"KXR Virtual Com not found!\\nIf the keyboard\\n\\nCOM2: no such device\"}\n");
}

TEST(CheckReportError, SaysWhatWentWrongWithLineEndsOfTheSystem) {
    CheckResult r;
    r.notFoundText = "KXR Virtual Com not found!\r\nIf the keyboard";
    EXPECT_EQ(CheckReport::ErrorText(r), "KXR Virtual Com not found!\nIf the keyboard");
    // Once a port is set, the message about a keyboard not found no longer counts, although it is
    // still in the result.
    r.port = 4;
    EXPECT_EQ(CheckReport::ErrorText(r), "");
    r.lostText = "KXR lost on COM4";
    EXPECT_EQ(CheckReport::ErrorText(r), "KXR lost on COM4");
}

} // namespace
