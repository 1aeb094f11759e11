/*
 * Writes one doctor result in two forms, both walking the findings in their stored order. The text
 * form shows a fix or a rule only where there is one, and ends with a count. The JSON form keeps
 * its keys in place and writes null for what is absent, so a program can read every key without
 * testing for it first.
 */
#include "DoctorReport.h"

#include "CheckResult.h"
#include "DoctorResult.h"
#include "JsonWriter.h"
#include "ShownText.h"

#include <kxr/ComDevicePath.h>

namespace {

// The column where the text of a check begins, below which its fix is written.
const std::string kIndent = "      ";

// Writes only the value, so the caller has to write the key first. Empty text becomes null, not an
// empty string.
void OptionalText(JsonWriter& json, const std::string& text) {
    if (text.empty())
        json.Null();
    else
        json.String(text);
}

} // namespace

std::string DoctorReport::Text(const DoctorResult& result) {
    std::string text;
    for (const kxr::SystemFinding& finding : result.findings) {
        // Both marks are six characters wide, as is the indent, so a fix starts right below the
        // topic.
        text += (finding.ok ? "ok    " : "FAIL  ") + finding.topic + ": " + finding.text + "\n";
        if (!finding.fix.empty())
            text += kIndent + "fix: " + finding.fix + "\n";
    }
    // The keyboard is read here without a test of its own: the search that sets a rule also sets
    // the keyboard.
    if (result.rule) {
        text += "\nThe udev rule for the keyboard (" + kxr::UsbIds(result.keyboard->identity) +
                "): ModemManager leaves it alone, and you may open it from your desktop login\n" +
                kIndent + result.rule->text + "\nInstall it in " + result.rule->file +
                " and apply it:\n";
        for (const std::string& command : result.rule->commands)
            text += kIndent + command + "\n";
    }
    // Five findings with one failed give "5 checks, 1 problem.", and a single passing one gives "1
    // check, no problem."
    const int checks = static_cast<int>(result.findings.size());
    const int problems = result.ProblemCount();
    text +=
        "\n" + std::to_string(checks) + (checks == 1 ? " check, " : " checks, ") +
        (problems == 0 ? "no problem"
                       : std::to_string(problems) + (problems == 1 ? " problem" : " problems")) +
        ".\n";
    return text;
}

std::string DoctorReport::Json(const DoctorResult& result) {
    JsonWriter json;
    json.BeginObject();
    json.Key("checks").BeginArray();
    for (const kxr::SystemFinding& finding : result.findings) {
        json.BeginObject();
        json.Key("topic").String(finding.topic);
        json.Key("ok").Bool(finding.ok);
        json.Key("text").String(finding.text);
        json.Key("fix");
        OptionalText(json, finding.fix);
        json.EndObject();
    }
    json.EndArray();
    // Adds its keys to whichever object is open, so ports and the keyboard describe their device
    // alike. It has to be called between BeginObject and EndObject; usb is null for a device that
    // is not a USB one.
    const auto identity = [&json](const kxr::PortDevice& device) {
        json.Key("description");
        OptionalText(json, device.description);
        json.Key("usb");
        if (device.Usb()) {
            json.BeginObject();
            json.Key("vendor").String(device.vendorId);
            json.Key("product").String(device.productId);
            json.Key("serial");
            OptionalText(json, device.serialNumber);
            json.EndObject();
        } else {
            json.Null();
        }
        json.Key("hardwareId");
        OptionalText(json, device.hardwareId);
    };
    json.Key("ports").BeginArray();
    for (const DoctorResult::Port& port : result.ports) {
        json.BeginObject();
        json.Key("port").String(kxr::ComName(port.number));
        json.Key("device");
        OptionalText(json, port.device);
        identity(port.identity);
        json.Key("holder");
        // A port can have no holder and still not be free, as not every obstacle comes with a
        // known program; a reader should go by the free key.
        if (port.holder) {
            json.BeginObject();
            json.Key("pid").Number(port.holder->pid);
            json.Key("program").String(port.holder->program);
            json.EndObject();
        } else {
            json.Null();
        }
        json.Key("free").Bool(port.free);
        json.EndObject();
    }
    json.EndArray();
    json.Key("keyboard");
    if (result.keyboard) {
        const DoctorResult::Keyboard& keyboard = *result.keyboard;
        json.BeginObject();
        json.Key("port").String(kxr::ComName(keyboard.port));
        json.Key("device");
        OptionalText(json, keyboard.device);
        identity(keyboard.identity);
        // Pairs each key with a pointer to its optional text, so both are written by the same
        // steps without copying the texts.
        for (const auto& [key, value] :
             {std::pair{CheckResult::FieldName(CheckResult::Model), &keyboard.model},
              std::pair{CheckResult::FieldName(CheckResult::Serial), &keyboard.serial}}) {
            json.Key(key);
            // The first star gives the optional, tested here for a value; the second gives its
            // text. That text is as received from the keyboard, so it is converted to UTF-8 before
            // it is written.
            if (*value)
                json.String(Utf8Text(**value));
            else
                json.Null();
        }
        json.EndObject();
    } else {
        json.Null();
    }
    json.Key("udevRule");
    if (result.rule) {
        json.BeginObject();
        json.Key("text").String(result.rule->text);
        json.Key("file").String(result.rule->file);
        json.Key("commands").BeginArray();
        for (const std::string& command : result.rule->commands)
            json.String(command);
        json.EndArray();
        json.EndObject();
    } else {
        json.Null();
    }
    // Both keys come from this one value and cannot disagree: no failed finding gives true and 0,
    // any failed one gives false and 1.
    const DoctorResult::Status status = result.ExitStatus();
    json.Key("ok").Bool(status == DoctorResult::Healthy);
    json.Key("status").Number(status);
    json.EndObject();
    return json.Text() + "\n";
}
