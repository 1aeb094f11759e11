/*
 * Checks how a CheckResult turns what was received into checks, an exit status and a result word,
 * with no keyboard or program involved. A table of cases starts from a fully answered result,
 * alters it, adds the checks from parsed arguments and compares status and word. Two further tests
 * look into the check entries themselves: their order, the command each belongs to, and what
 * stands in for a reply that never came. The checks are added last throughout, because they are
 * judged against the result as it is then.
 */
#include "CheckResult.h"

#include "CheckOptions.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The keyboard of the emulator, found on COM3, every field and command answered.
CheckResult Answered() {
    CheckResult r;
    r.port = 3;
    // Positions follow the field indexes used by the loop below, so a value in the wrong place
    // would land in another field.
    const char* values[] = {"KXR38", "1.00", "2026-01-15", "SIM00001"};
    for (int f = 0; f < CheckResult::FieldCount; ++f)
        r.identity[f] = {true, values[f]};
    // [Unknown] is a complete reply, and that is enough to pass as long as no --reply asks for
    // something else.
    r.commands = {{"[Led+Al]", "[Ok]", true, false, 2}, {"[Led/Al]", "[Unknown]", true, false, 3}};
    return r;
}

CheckOptions Options(const std::vector<std::string>& args) {
    return CheckOptions::Parse(args);
}

// The status and the word are compared separately, so a row also fixes which word belongs to which
// status.
struct StatusCase {
    const char* name;
    std::function<void(CheckResult&)> change; // on Answered()
    std::vector<std::string> args;
    CheckResult::Status status;
    std::string word;
};
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckResultStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(CheckResultStatus, FollowsTheRules) {
    CheckResult r = Answered();
    GetParam().change(r);
    // Only now, after the change, so that the checks see the altered fields and replies.
    r.AddChecks(Options(GetParam().args));
    EXPECT_EQ(r.ExitStatus(), GetParam().status);
    EXPECT_EQ(r.ResultWord(), GetParam().word);
}

// The commands as typed, without brackets, in the same order as the frames in Answered(). The two
// must be kept in step.
const std::vector<std::string> kSent = {"Led+Al", "Led/Al"};

// Works on its own copy and puts the commands behind the options, so a row lists only its
// expectations.
std::vector<std::string> With(std::vector<std::string> args) {
    args.insert(args.end(), kSent.begin(), kSent.end());
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckResultStatus,
    testing::Values(
        StatusCase{"all_answered", [](CheckResult&) {}, kSent, CheckResult::Passed, "pass"},
        StatusCase{"fields_as_expected", [](CheckResult&) {},
                   With({"--expect", "model=KXR38", "--expect", "firmware=1.00", "--expect",
                         "date=2026-01-15", "--expect", "serial=SIM00001"}),
                   CheckResult::Passed, "pass"},
        StatusCase{"replies_as_expected", [](CheckResult&) {},
                   With({"--reply", "Led+Al=[Ok]", "--reply", "Led/Al=[Unknown]"}),
                   CheckResult::Passed, "pass"},
        StatusCase{"other_firmware", [](CheckResult&) {}, With({"--expect", "firmware=1.01"}),
                   CheckResult::Failed, "fail"},
        // Compared exactly: no trimming, no case folding.
        StatusCase{"serial_in_other_case", [](CheckResult&) {},
                   With({"--expect", "serial=sim00001"}), CheckResult::Failed, "fail"},
        StatusCase{"other_reply", [](CheckResult&) {}, With({"--reply", "Led/Al=[Ok]"}),
                   CheckResult::Failed, "fail"},
        StatusCase{"field_without_reply",
                   [](CheckResult& r) { r.identity[CheckResult::Date].shown.reset(); },
                   With({"--expect", "date=2026-01-15"}), CheckResult::Failed, "fail"},
        // An unchecked field without reply fails nothing.
        StatusCase{"unchecked_field_without_reply",
                   [](CheckResult& r) { r.identity[CheckResult::Date].shown.reset(); }, kSent,
                   CheckResult::Passed, "pass"},
        StatusCase{"incomplete_reply",
                   [](CheckResult& r) {
                       r.commands[1].reply = "[Unkn";
                       // No --reply is given here: an incomplete reply fails the run by itself.
                       r.commands[1].complete = false;
                   },
                   kSent, CheckResult::Failed, "fail"},
        StatusCase{"not_found",
                   [](CheckResult& r) {
                       // The firmware expectation cannot hold on an empty result, but not being
                       // found takes precedence over the failed check.
                       r = CheckResult();
                       r.notFoundText = "none";
                   },
                   With({"--expect", "firmware=1.00"}), CheckResult::NotFound, "not found"},
        // Lost wins over failed checks: the run was cut short.
        StatusCase{"lost",
                   [](CheckResult& r) {
                       // Led/Al goes first, as if never sent, so that back() is then Led+Al, the
                       // command during which the line was lost. In the other order the mark would
                       // be removed along with Led/Al.
                       r.commands.pop_back();
                       r.commands.back().lost = true;
                       r.commands.back().complete = false;
                       r.lostText = "KXR lost on COM3";
                   },
                   With({"--reply", "Led/Al=[Unknown]"}), CheckResult::Lost, "lost"}),
    [](const testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST(CheckResultChecks, RecordWhatWasExpectedAndWhatCame) {
    CheckResult r = Answered();
    r.identity[CheckResult::Date].shown.reset();
    // The same frame as the first command with another reply, so one --reply must hold once and
    // fail once.
    r.commands.push_back({"[Led+Al]", "[Unknown]", true, false, 4});
    r.AddChecks(Options({"Led+Al", "Led/Al", "Led+Al", "--expect", "firmware=1.01", "--expect",
                         "date=x", "--reply", "Led+Al=[Ok]"}));
    // Two fields, then the two sendings of Led+Al. Led/Al has no --reply and adds no check. The
    // ASSERT guards the indexes used below.
    ASSERT_EQ(r.checks.size(), 4u);
    EXPECT_EQ(r.checks[0].field, "firmware");
    EXPECT_EQ(r.checks[0].expected, "1.01");
    EXPECT_EQ(r.checks[0].actual, "1.00");
    EXPECT_FALSE(r.checks[0].ok);
    EXPECT_EQ(r.checks[1].field, "date");
    // No value at all, which keeps a missing reply apart from an empty one.
    EXPECT_EQ(r.checks[1].actual, std::nullopt);
    // A command sent twice is checked each time it went out.
    EXPECT_EQ(r.checks[2].frame, "[Led+Al]");
    // An index into the commands of the result. The second sending has 2, because Led/Al lies
    // between them at 1.
    EXPECT_EQ(r.checks[2].commandIndex, 0);
    EXPECT_TRUE(r.checks[2].ok);
    EXPECT_EQ(r.checks[3].commandIndex, 2);
    EXPECT_EQ(r.checks[3].actual, "[Unknown]");
    EXPECT_FALSE(r.checks[3].ok);
}

TEST(CheckResultChecks, ACommandNeverSentFailsItsCheck) {
    CheckResult r = Answered();
    // Leaves only Led+Al in the result, while the arguments still ask for Led/Al.
    r.commands.pop_back();
    r.lostText = "KXR lost on COM3";
    r.AddChecks(Options({"Led+Al", "Led/Al", "--reply", "Led/Al=[Unknown]"}));
    ASSERT_EQ(r.checks.size(), 1u);
    EXPECT_EQ(r.checks[0].frame, "[Led/Al]");
    // There is no command to point to, so anything that uses the index must test for -1 first. The
    // check is kept and failed rather than dropped, or a run cut short would hide it.
    EXPECT_EQ(r.checks[0].commandIndex, -1);
    EXPECT_EQ(r.checks[0].actual, std::nullopt);
    EXPECT_FALSE(r.checks[0].ok);
}

} // namespace
