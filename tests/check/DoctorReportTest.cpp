// How kxr-check --doctor tells what it found: the text for a person and the JSON for a program.
#include "DoctorReport.h"

#include "DoctorResult.h"
#include "JsonValue.h"

#include <gtest/gtest.h>

namespace {

// A machine where the keyboard answers on a USB port and another program holds a second one.
DoctorResult Found() {
    DoctorResult result;
    // Each finding is a topic, whether it is in order, the text, and the fix, which is empty where
    // nothing is wrong. Two of the five fail, and the counts and the status expected below follow
    // from that.
    result.findings = {
        {"access", true, "COM3 /dev/ttyACM0: group dialout, which you are in", ""},
        {"ModemManager", false, "running (pid 812) and not told to leave COM3 alone",
         "a udev rule"},
        {"COM3", true, "/dev/ttyACM0, KXR keyboard (1234:abcd, serial 0042): free", ""},
        {"COM4", false, "/dev/ttyUSB0: in use by minicom (pid 4711)",
         "close the port in minicom, or end it: kill 4711"},
        {"keyboard", true, "KXR38, serial no. A0042, on COM3", ""},
    };
    // Has a name because the keyboard further down takes over its identity; both then show the
    // same USB ids.
    DoctorResult::Port keyboardPort{
        3, "/dev/ttyACM0",
        kxr::PortDevice{"/dev/ttyACM0", "KXR keyboard", "1234", "abcd", "0042", ""}, std::nullopt,
        true};
    // The second port has a device path but no description and no ids, as a port that is not on
    // USB. Its holder and the false at its end belong together: a port in use is not free.
    result.ports = {keyboardPort,
                    {4, "/dev/ttyUSB0", kxr::PortDevice{"/dev/ttyUSB0", "", "", "", "", ""},
                     kxr::PortHolder{4711, "minicom"}, false}};
    // The ESC at the end of the serial number is here but not in the text of the keyboard's
    // finding, so the tests can tell which of the two a report is made from.
    result.keyboard = DoctorResult::Keyboard{3, "/dev/ttyACM0", keyboardPort.identity,
                                             std::string("KXR38"), std::string("A0042\x1b")};
    result.rule = kxr::KeyboardRule{"SUBSYSTEM==\"tty\", RULE",
                                    "/etc/udev/rules.d/70-x.rules",
                                    {"echo 'RULE' | sudo tee /etc/udev/rules.d/70-x.rules",
                                     "sudo udevadm control --reload-rules"}};
    return result;
}

// The findings keep their order, and each problem has its fix on the next line, indented by the
// width of "FAIL  ". The rule and the count follow, each after a blank line. The ids in the rule's
// heading, 1234:abcd, come from the keyboard's identity, as the rule's own strings do not hold
// them.
TEST(DoctorReport, OneLinePerCheckTheFixBelowEachProblemThenTheRule) {
    EXPECT_EQ(DoctorReport::Text(Found()),
              "ok    access: COM3 /dev/ttyACM0: group dialout, which you are in\n"
              "FAIL  ModemManager: running (pid 812) and not told to leave COM3 alone\n"
              "      fix: a udev rule\n"
              "ok    COM3: /dev/ttyACM0, KXR keyboard (1234:abcd, serial 0042): free\n"
              "FAIL  COM4: /dev/ttyUSB0: in use by minicom (pid 4711)\n"
              "      fix: close the port in minicom, or end it: kill 4711\n"
              "ok    keyboard: KXR38, serial no. A0042, on COM3\n"
              "\n"
              "The udev rule for the keyboard (1234:abcd): ModemManager leaves it alone, and you "
              "may open it from your desktop login\n"
              "      SUBSYSTEM==\"tty\", RULE\n"
              "Install it in /etc/udev/rules.d/70-x.rules and apply it:\n"
              "      echo 'RULE' | sudo tee /etc/udev/rules.d/70-x.rules\n"
              "      sudo udevadm control --reload-rules\n"
              "\n"
              "5 checks, 2 problems.\n");
}

// Covers the wording for one and for several: "1 check" but "2 checks", and "no problem" rather
// than a zero. With no rule, the count comes right after the findings and one blank line.
TEST(DoctorReport, TheCountSaysWhenNothingIsWrong) {
    DoctorResult result;
    result.findings = {{"brltty", true, "not running; no rules of its", ""}};
    EXPECT_EQ(DoctorReport::Text(result),
              "ok    brltty: not running; no rules of its\n\n1 check, no problem.\n");
    EXPECT_EQ(result.ExitStatus(), DoctorResult::Healthy);
    // The status is worked out from the findings at each call, so adding a failed one turns the
    // same result from Healthy to Problems.
    result.findings.push_back({"keyboard", false, "none answered", "plug it in"});
    EXPECT_EQ(result.ExitStatus(), DoctorResult::Problems);
    EXPECT_EQ(DoctorReport::Text(result), "ok    brltty: not running; no rules of its\n"
                                          "FAIL  keyboard: none answered\n"
                                          "      fix: plug it in\n\n2 checks, 1 problem.\n");
}

TEST(DoctorReport, JsonHoldsEveryCheckPortKeyboardAndTheRule) {
    const std::string text = DoctorReport::Json(Found());
    ASSERT_EQ(text.back(), '\n');
    // The first line feed is also the last character, so a program can read the report as a single
    // line.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    const JsonValue json = JsonValue::Parse(text);

    // The sizes are asserted before the entries are read, here and for the ports and the commands
    // below, so a short list ends the test with a clear message.
    ASSERT_EQ(json["checks"].array.size(), 5u);
    EXPECT_EQ(json["checks"][1]["topic"].string, "ModemManager");
    EXPECT_TRUE(json["checks"][1]["ok"].Is(false));
    EXPECT_EQ(json["checks"][1]["fix"].string, "a udev rule");
    // An empty text in the result becomes null in the JSON, not "". The same holds for the
    // description of the second port below.
    EXPECT_TRUE(json["checks"][0]["fix"].IsNull());

    ASSERT_EQ(json["ports"].array.size(), 2u);
    const JsonValue& keyboardPort = json["ports"][0];
    EXPECT_EQ(keyboardPort["port"].string, "COM3");
    EXPECT_EQ(keyboardPort["device"].string, "/dev/ttyACM0");
    EXPECT_EQ(keyboardPort["description"].string, "KXR keyboard");
    EXPECT_EQ(keyboardPort["usb"]["vendor"].string, "1234");
    EXPECT_EQ(keyboardPort["usb"]["product"].string, "abcd");
    EXPECT_EQ(keyboardPort["usb"]["serial"].string, "0042");
    EXPECT_TRUE(keyboardPort["hardwareId"].IsNull());
    EXPECT_TRUE(keyboardPort["holder"].IsNull());
    EXPECT_TRUE(keyboardPort["free"].Is(true));
    const JsonValue& held = json["ports"][1];
    // With no vendor or product the whole usb object is null, so a reader can test for that
    // instead of looking into empty ids.
    EXPECT_TRUE(held["usb"].IsNull());
    EXPECT_TRUE(held["description"].IsNull());
    EXPECT_EQ(held["holder"]["pid"].number, 4711);
    EXPECT_EQ(held["holder"]["program"].string, "minicom");
    EXPECT_TRUE(held["free"].Is(false));

    EXPECT_EQ(json["keyboard"]["port"].string, "COM3");
    EXPECT_EQ(json["keyboard"]["model"].string, "KXR38");
    // The keyboard's bytes as received: JSON escapes the control byte.
    EXPECT_EQ(json["keyboard"]["serial"].string, "A0042\x1b");
    EXPECT_EQ(json["keyboard"]["usb"]["vendor"].string, "1234");
    EXPECT_EQ(json["udevRule"]["text"].string, "SUBSYSTEM==\"tty\", RULE");
    EXPECT_EQ(json["udevRule"]["file"].string, "/etc/udev/rules.d/70-x.rules");
    ASSERT_EQ(json["udevRule"]["commands"].array.size(), 2u);
    EXPECT_EQ(json["udevRule"]["commands"][1].string, "sudo udevadm control --reload-rules");
    // The keyboard was found, yet two findings failed, and that decides: ok is false and the
    // status is 1, the value of Problems.
    EXPECT_TRUE(json["ok"].Is(false));
    EXPECT_EQ(json["status"].number, 1);
}

// The finding called "keyboard" passes although the result holds no keyboard. The JSON's keyboard
// is therefore null, being taken from the result's own field, while ok and status follow the
// findings.
TEST(DoctorReport, JsonWithoutKeyboardOrRule) {
    DoctorResult result;
    result.findings = {{"keyboard", true, "x", ""}};
    const JsonValue json = JsonValue::Parse(DoctorReport::Json(result));
    EXPECT_TRUE(json["keyboard"].IsNull());
    EXPECT_TRUE(json["udevRule"].IsNull());
    // No ports give an empty list, not null, so a reader can loop over it without a test.
    EXPECT_TRUE(json["ports"].array.empty());
    EXPECT_TRUE(json["ok"].Is(true));
    EXPECT_EQ(json["status"].number, 0);
}

} // namespace
