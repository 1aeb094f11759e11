/*
 * Checks the keyboard emulator's command handling by feeding it command bodies, without their
 * brackets, and looking at the reply, the changed flag and the resulting state. Fixed tables cover
 * replies and LED pictures; a generated test takes the console's own command list, proves its
 * commands understood, then distorts them and expects refusal. The two sequence tests at the end
 * run on one state object, so there the expected result of a step depends on the steps before it.
 */
#include "KeyboardState.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using Led = KeyboardState::Led;

// The replies table and the serial number check spell these values out, so a change here has to be
// made there too.
KeyboardState::Identity TestIdentity() {
    KeyboardState::Identity id;
    id.firmware = "2.10";
    id.serialNo = "A0042";
    id.model = "KXR-J";
    id.date = "12/03/2025";
    return id;
}

// The command goes in as a bare body, while the reply is expected complete with its brackets.
struct ReplyCase {
    const char* command;
    const char* reply;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReplyCase. The brackets make the empty command and the one with a leading blank visible in a
// failure message.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << "[" << c.command << "]";
}

class KeyboardReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(KeyboardReplies, AnswersEachCommand) {
    // A new state per case keeps a command such as LedDelayed from influencing the next row.
    KeyboardState state(TestIdentity());
    EXPECT_EQ(state.Apply(GetParam().command).reply, GetParam().reply);
}

// Matching is exact. A different case, a leading blank or a leading zero in the key number ("013")
// gives [Unknown], as do 12 and 20, which are no keys. "Al" goes with + and - but not with /, so
// all LEDs can be switched on or off together but not set blinking together.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardReplies,
    testing::Values(ReplyCase{"Status?", "[Ready]"}, ReplyCase{"Firmware?", "[Firmware=2.10]"},
                    ReplyCase{"SerialNo?", "[SerialNo=A0042]"},
                    ReplyCase{"Model?", "[Model=KXR-J]"}, ReplyCase{"Date?", "[Date=12/03/2025]"},
                    ReplyCase{"LedImmediate", "[Ok]"}, ReplyCase{"LedDelayed", "[Ok]"},
                    ReplyCase{"LedUpdate", "[Ok]"}, ReplyCase{"Led+13", "[Ok]"},
                    ReplyCase{"Led-87", "[Ok]"}, ReplyCase{"Led/45", "[Ok]"},
                    ReplyCase{"Led+Al", "[Ok]"}, ReplyCase{"Led-Al", "[Ok]"},
                    ReplyCase{"Buzzer+", "[Ok]"}, ReplyCase{"Buzzer-", "[Ok]"},
                    ReplyCase{"Buzzer/", "[Ok]"}, ReplyCase{"Orientation+", "[Ok]"},
                    ReplyCase{"Orientation-", "[Ok]"}, ReplyCase{"JoyDirX+", "[Ok]"},
                    ReplyCase{"JoyDirX-", "[Ok]"}, ReplyCase{"JoyDirY+", "[Ok]"},
                    ReplyCase{"JoyDirY-", "[Ok]"},
                    // Not commands of this keyboard, or keys it does not have.
                    ReplyCase{"status?", "[Unknown]"}, ReplyCase{"Status", "[Unknown]"},
                    ReplyCase{" Status?", "[Unknown]"}, ReplyCase{"", "[Unknown]"},
                    ReplyCase{"Led+#", "[Unknown]"}, ReplyCase{"Led+12", "[Unknown]"},
                    ReplyCase{"Led+20", "[Unknown]"}, ReplyCase{"Led+013", "[Unknown]"},
                    ReplyCase{"Led+130", "[Unknown]"}, ReplyCase{"Led+", "[Unknown]"},
                    ReplyCase{"Led*13", "[Unknown]"}, ReplyCase{"Led/Al", "[Unknown]"},
                    ReplyCase{"Led+al", "[Unknown]"}, ReplyCase{"Buzzer", "[Unknown]"}));

// What the console sends for a command line, with `key` for "#": the line up to its "]".
std::string SentFor(const std::string& line, int key) {
    // Cuts off the description behind the frame, so a "#" in that text is never replaced. The line
    // must begin with "[" and contain "]". With key 13, "[Led+#]" becomes "[Led+13]" and the
    // result is "Led+13".
    std::string frame = line.substr(0, line.find(']') + 1);
    // Commands without a placeholder pass through unchanged, whatever key is given.
    if (const auto hash = frame.find(KxrKeyboard::KeyPlaceholder); hash != std::string::npos)
        frame.replace(hash, 1, std::to_string(key));
    // Drops the first and last character, the brackets, because Apply takes the bare body.
    return frame.substr(1, frame.size() - 2);
}

TEST(KeyboardUnderstands, EveryLineOfTheConsolesCommandListAndNothingElse) {
    // Each command line, with every key where it has "#": understood, answered with [Ok] or,
    // for a query, with its value.
    std::vector<std::string> understood;
    // The command list is the reference here: a command added to it is tested without a change to
    // this file, and fails until KeyboardState understands it.
    for (const std::string& line : KxrKeyboard::CommandLines()) {
        // Headings and other text between the commands are passed over. An empty line is too,
        // since index 0 of an empty const string reads as the null character.
        if (line[0] != '[')
            continue;
        // find gives npos, the largest value, when there is no placeholder, so the comparison is
        // then false. A placeholder behind the "]" does not count either.
        const bool perKey = line.find(KxrKeyboard::KeyPlaceholder) < line.find(']');
        for (const int key : KxrKeyboard::Keys) {
            const std::string body = SentFor(line, key);
            // Starting afresh for each key means that no reply can depend on a command tried
            // before.
            KeyboardState state(TestIdentity());
            const std::string reply = state.Apply(body).reply;
            // The list does not say what value a query returns, so only the form is checked:
            // something in brackets that is neither of the two fixed replies.
            if (body.back() == '?')
                EXPECT_TRUE(reply != KeyboardState::kDone && reply != KeyboardState::kUnknown &&
                            reply.front() == '[' && reply.back() == ']')
                    << body << " -> " << reply;
            else
                EXPECT_EQ(reply, KeyboardState::kDone) << body;
            // Collected for the second half, which derives the near misses from these bodies and
            // leaves out a miss that is itself one of them.
            understood.push_back(body);
            // Without a placeholder the body is the same for the remaining keys, so one pass is
            // enough.
            if (!perKey)
                break;
        }
    }

    // Every near miss of those: a byte dropped, doubled or changed, in other case, with a blank,
    // or with a number that is no key where a key goes. Only the serial number query, which
    // the list does not show, is understood beside them.
    std::vector<std::string> misses = {"",        " ",       "Led+",   "Led+0",  "Led+013",
                                       "Led+-13", "Led++13", "Led+20", "Led+88", "Led+130",
                                       "Led+ 13", "Led/Al",  "Led+al", "Led+AL"};
    for (const std::string& body : understood) {
        // For "Led+13" and i = 4 the three kinds of change give "Led+3" (dropped), "Led+113"
        // (doubled) and "Led+x3", "Led+03" and so on (replaced). At the last index substr(i + 1)
        // starts exactly at the end, which is allowed and yields an empty string.
        for (std::size_t i = 0; i < body.size(); ++i) {
            misses.push_back(body.substr(0, i) + body.substr(i + 1));
            misses.push_back(body.substr(0, i + 1) + body.substr(i));
            for (const char other : {'x', 'X', '#', ']', '[', '0'})
                misses.push_back(body.substr(0, i) + other + body.substr(i + 1));
        }
        misses.push_back(" " + body);
        misses.push_back(body + " ");
        // Brackets belong to the line protocol and not to the body, so a body that still has them
        // must be refused.
        misses.push_back("[" + body + "]");
    }
    for (const std::string& body : misses) {
        if (std::find(understood.begin(), understood.end(), body) != understood.end() ||
            body == KxrKeyboard::SerialQuery)
            continue; // changing a key's digit can make another key
        // The default identity will do, because no reply expected here contains a value from it.
        KeyboardState state;
        EXPECT_EQ(state.Apply(body).reply, KeyboardState::kUnknown) << "[" << body << "]";
    }
    KeyboardState state(TestIdentity());
    EXPECT_EQ(state.Apply(KxrKeyboard::SerialQuery).reply, "[SerialNo=A0042]");
}

// A run of commands, then the LEDs that must show and those that must be pending.
struct LedCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and consist of letters, digits and underscores.
    const char* name;
    // Applied in this order to one state.
    std::vector<std::string> commands;
    std::vector<std::pair<int, Led>> shown;   // keys not listed are Off
    // List a key once, and only with a value that differs from the shown one: the length of this
    // list is also the expected PendingChanges().
    std::vector<std::pair<int, Led>> pending; // keys not listed are as shown
    // The mode after the last command.
    bool delayed;
};

void PrintTo(const LedCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyboardLeds : public testing::TestWithParam<LedCase> {};

TEST_P(KeyboardLeds, ShowsWhatTheCommandsSet) {
    const LedCase& c = GetParam();
    KeyboardState state;
    for (const std::string& cmd : c.commands)
        state.Apply(cmd);
    // Goes through the whole keyboard and not just the listed keys, so a command that also touches
    // a neighbour is caught.
    for (int key : KxrKeyboard::Keys) {
        Led shown = Led::Off;
        for (auto [k, v] : c.shown)
            if (k == key)
                shown = v;
        // A key with nothing waiting reports its shown value as pending, which is why this starts
        // from shown and not from Off.
        Led pending = shown;
        for (auto [k, v] : c.pending)
            if (k == key)
                pending = v;
        EXPECT_EQ(state.Shown(key), shown) << "key " << key;
        EXPECT_EQ(state.Pending(key), pending) << "key " << key;
    }
    EXPECT_EQ(state.Delayed(), c.delayed);
    // Counts keys whose pending value differs from the shown one, not commands received: after
    // LedDelayed, Led+Al, Led-Al and Led+14 just one key waits.
    EXPECT_EQ(state.PendingChanges(), static_cast<int>(c.pending.size()));
}

// In "delayed_waits" key 13 is lit at once, then LedDelayed holds back Led+45 and Led-13: 13 still
// shows On, and two changes wait. LedUpdate shows what waits but leaves the mode delayed, while
// LedImmediate shows it and ends the mode. "all_on_then_one_off" lists 37 keys, the 38 of the
// keyboard without 31.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardLeds,
    testing::Values(
        LedCase{"start", {}, {}, {}, false},
        LedCase{"one_on", {"Led+45"}, {{45, Led::On}}, {}, false},
        LedCase{"on_blink_off",
                {"Led+13", "Led/87", "Led+45", "Led-45"},
                {{13, Led::On}, {87, Led::Blink}},
                {},
                false},
        LedCase{"all_on_then_one_off",
                {"Led+Al", "Led-31"},
                {{13, Led::On}, {14, Led::On}, {15, Led::On}, {16, Led::On}, {17, Led::On},
                 {32, Led::On}, {34, Led::On}, {35, Led::On}, {36, Led::On}, {38, Led::On},
                 {39, Led::On}, {41, Led::On}, {42, Led::On}, {44, Led::On}, {45, Led::On},
                 {46, Led::On}, {48, Led::On}, {49, Led::On}, {51, Led::On}, {52, Led::On},
                 {54, Led::On}, {55, Led::On}, {56, Led::On}, {58, Led::On}, {59, Led::On},
                 {61, Led::On}, {62, Led::On}, {64, Led::On}, {65, Led::On}, {66, Led::On},
                 {68, Led::On}, {69, Led::On}, {83, Led::On}, {84, Led::On}, {85, Led::On},
                 {86, Led::On}, {87, Led::On}},
                {},
                false},
        LedCase{"all_off", {"Led+13", "Led/14", "Led-Al"}, {}, {}, false},
        LedCase{"delayed_waits",
                {"Led+13", "LedDelayed", "Led+45", "Led-13"},
                {{13, Led::On}},
                {{13, Led::Off}, {45, Led::On}},
                true},
        LedCase{"delayed_then_update",
                {"LedDelayed", "Led+45", "Led/46", "LedUpdate"},
                {{45, Led::On}, {46, Led::Blink}},
                {},
                true},
        LedCase{"delayed_all_waits",
                {"LedDelayed", "Led+Al", "Led-Al", "Led+14"},
                {},
                {{14, Led::On}},
                true},
        LedCase{"immediate_shows_waiting",
                {"LedDelayed", "Led+45", "LedImmediate"},
                {{45, Led::On}},
                {},
                false},
        LedCase{"update_in_immediate_mode", {"Led+45", "LedUpdate"}, {{45, Led::On}}, {}, false},
        LedCase{"unknown_key_changes_nothing", {"Led+20", "Led+0", "Led/Al"}, {}, {}, false}),
    [](const testing::TestParamInfo<LedCase>& info) { return std::string(info.param.name); });

// Queries, repeated settings and unknown keys must report no change. A change that only waits does
// count, even though no shown LED differs yet.
TEST(KeyboardState, ReportsChangesOnlyWhenThePictureChanges) {
    KeyboardState state;
    struct Step {
        const char* command;
        bool changed;
    };
    // The order matters, as the steps share one state. Key 45 is lit before delayed mode starts,
    // so Led-45 leaves one change waiting; the first LedUpdate shows it and reports a change, and
    // the second finds nothing left to show.
    const Step steps[] = {
        {"Status?", false},      {"Led+45", true},      {"Led+45", false},
        {"LedDelayed", true},    {"LedDelayed", false}, {"Led-45", true}, // now one is waiting
        {"LedUpdate", true},     {"LedUpdate", false},  {"Buzzer/", true},
        {"Buzzer/", false},      {"Buzzer-", true},     {"Orientation+", true},
        {"Orientation+", false}, {"JoyDirX-", true},    {"JoyDirX+", true},
        {"JoyDirY-", true},      {"Firmware?", false},  {"Led+99", false},
    };
    for (const Step& s : steps)
        EXPECT_EQ(state.Apply(s.command).changed, s.changed) << s.command;
}

TEST(KeyboardState, KeepsBuzzerAndJoystickSettings) {
    KeyboardState state;
    // The settings before any command: buzzer off and joystick on the left.
    EXPECT_EQ(state.BuzzerState(), KeyboardState::Buzzer::Off);
    EXPECT_FALSE(state.JoystickRight());
    state.Apply("Buzzer/");
    state.Apply("Orientation+");
    state.Apply("JoyDirX-");
    state.Apply("JoyDirY-");
    EXPECT_EQ(state.BuzzerState(), KeyboardState::Buzzer::Alternate);
    EXPECT_TRUE(state.JoystickRight());
    EXPECT_TRUE(state.PanInverted());
    EXPECT_TRUE(state.TiltInverted());
    // Three of the four settings are moved again and the pan direction is left alone, so it must
    // still be inverted below. That shows the two axes are kept apart.
    state.Apply("Buzzer+");
    state.Apply("Orientation-");
    state.Apply("JoyDirY+");
    EXPECT_EQ(state.BuzzerState(), KeyboardState::Buzzer::On);
    EXPECT_FALSE(state.JoystickRight());
    EXPECT_TRUE(state.PanInverted());
    EXPECT_FALSE(state.TiltInverted());
}

} // namespace
