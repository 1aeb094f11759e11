/*
 * Builds a JUnit XML document from check results, one test suite for each keyboard. A suite's
 * identity checks and plan steps become test cases, collected as text while their outcomes are
 * counted, because the counts stand in the opening tag before the cases. Each suite then adds its
 * counts to the document's total, which is written last for the same reason. Texts that come from
 * results pass through one escaping function, which also replaces what XML cannot hold.
 */
#include "JUnitReport.h"

#include "CheckReport.h"
#include "CheckResult.h"
#include "ReportTime.h"
#include "ShownText.h"

#include <kxr/ComDevicePath.h>
#include <kxr/ControlMarkers.h>

#include <cstdio>

namespace {

// A code point XML 1.0 allows.
bool Allowed(char32_t c) {
    // This leaves out surrogates, U+FFFE and U+FFFF, and the control characters below 0x20 other
    // than tab, line feed and carriage return.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Splits the code point into groups of six bits behind a lead byte that tells the length: U+27E8
// becomes E2 9F A8. It does not test its input, so the caller must pass a valid code point.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The remainder is padded to three digits, so 50 ms gives 0.050 and 1234 ms gives 1.234.
std::string Seconds(long long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", ms / 1000, ms % 1000);
    return text;
}

// Used for one suite and for the whole document; the time is summed in milliseconds and turned
// into seconds only when written.
struct Counts {
    int tests = 0, failures = 0, errors = 0, skipped = 0;
    long long ms = 0;
};

// Begins with the space that parts it from what stands before, and escapes the value but not the
// name, which has to be a plain XML name.
std::string Attribute(const char* name, const std::string& utf8) {
    return std::string(" ") + name + "=\"" + JUnitReport::Escaped(utf8) + "\"";
}

std::string CountAttributes(const Counts& c) {
    return " tests=\"" + std::to_string(c.tests) + "\" failures=\"" + std::to_string(c.failures) +
           "\" errors=\"" + std::to_string(c.errors) + "\" skipped=\"" +
           std::to_string(c.skipped) + "\" time=\"" + Seconds(c.ms) + "\"";
}

// The plan's name as the reports show it; a run given on the command line has none.
std::string PlanName(const CheckResult& unit) {
    return unit.plan.empty() ? std::string("kxr-check") : ArgumentText(unit.plan);
}

// Returns the suite of one keyboard and adds its counts to the total. Every case goes through the
// testcase helper, which counts the test and its time; failures, errors and skips are counted
// beside each call, so a new outcome needs its own count there.
std::string Suite(const CheckResult& unit, Counts& total) {
    const std::string plan = PlanName(unit);
    Counts counts;
    std::string cases;
    const auto testcase = [&](const std::string& classname, const std::string& name,
                              long long ms, const std::string& inside) {
        cases += "    <testcase" + Attribute("classname", classname) + Attribute("name", name) +
                 " time=\"" + Seconds(ms) + "\"";
        cases += inside.empty() ? "/>\n" : ">\n" + inside + "    </testcase>\n";
        ++counts.tests;
        counts.ms += ms;
    };
    const auto element = [](const char* tag, const std::string& message, const std::string& text) {
        std::string e = "      <" + std::string(tag) + Attribute("message", message);
        return e + (text.empty() ? "/>\n" : ">" + JUnitReport::Escaped(text) + "</" + tag + ">\n");
    };

    std::string name = plan;
    // A run without a keyboard still gives one case, an error, so the suite does not look like one
    // that passed with nothing to do.
    if (!unit.Found()) {
        testcase(plan, "find the keyboard", 0,
                 element("error", "no keyboard found", CheckReport::ErrorText(unit)));
        ++counts.errors;
    } else {
        name += " COM" + std::to_string(unit.port);
        if (unit.identity[CheckResult::Serial].shown)
            name += " " + ShownText(*unit.identity[CheckResult::Serial].shown);
        for (const CheckResult::Check& check : unit.checks) {
            if (check.field.empty())
                continue;
            std::string inside;
            if (!check.ok) {
                inside = element("failure", check.Failure(), "");
                ++counts.failures;
            }
            // The prefix keeps a scanned value apart from a check of the same field. Identity
            // checks carry no time of their own, hence the 0.
            testcase(plan + ".identity", check.scanned ? "scanned " + check.field : check.field,
                     0, inside);
        }
        for (const CheckResult::Command& step : unit.commands) {
            const std::string stepName =
                step.name.empty() ? ShownText(step.frame) : ArgumentText(step.name);
            const std::string exchanged =
                "sent " + ShownText(step.frame) + ", received " + ShownText(step.reply) + "\n";
            std::string inside;
            switch (step.verdict) {
            case CheckResult::Verdict::Pass:
                // A passing verdict counts only with a complete reply; without one the case falls
                // through and is reported as a failure.
                if (step.complete) {
                    inside = "      <system-out>" + JUnitReport::Escaped(exchanged) + "</system-out>\n";
                    break;
                }
                [[fallthrough]];
            case CheckResult::Verdict::Fail:
                // A step that passed its verdict but lacks a complete reply may have no reason
                // set, so a general one stands in.
                inside = element("failure", step.why.empty() ? "no complete reply" : step.why,
                                 exchanged);
                ++counts.failures;
                break;
            case CheckResult::Verdict::Error:
                inside = element("error", step.why, exchanged);
                ++counts.errors;
                break;
            case CheckResult::Verdict::Skipped:
                inside = element("skipped", "the line was lost before it", "");
                ++counts.skipped;
                break;
            }
            testcase(plan, stepName, step.ms, inside);
        }
        // When the line went before any step was recorded, no step can show it; this extra case
        // puts the error into the suite.
        if (unit.LineLost() && unit.commands.empty()) {
            testcase(plan, "identity", 0, element("error", CheckReport::ErrorText(unit), ""));
            ++counts.errors;
        }
    }

    std::string properties = "    <properties>\n";
    const auto property = [&properties](const std::string& key, const std::string& value) {
        properties += "      <property" + Attribute("name", key) + Attribute("value", value) + "/>\n";
    };
    property("plan", plan);
    // Properties are written even when empty, so each suite has the same set of keys.
    property("port", unit.Found() ? kxr::ComName(unit.port) : "");
    for (int f = 0; f < CheckResult::FieldCount; ++f) {
        const auto& shown = unit.identity[f].shown;
        property(CheckResult::FieldName(CheckResult::Field(f)), shown ? ShownText(*shown) : "");
    }
    property("station", ArgumentText(unit.station));
    property("operator", ArgumentText(unit.operatorName));
    property("outcome", unit.ResultWord());
    properties += "    </properties>\n";

    // Done once all cases are in, since the helpers above change only this suite's counts.
    total.tests += counts.tests;
    total.failures += counts.failures;
    total.errors += counts.errors;
    total.skipped += counts.skipped;
    total.ms += counts.ms;
    std::string suite = "  <testsuite" + Attribute("name", name) + CountAttributes(counts);
    const std::string started = IsoLocalTime(unit.started);
    if (!started.empty())
        suite += Attribute("timestamp", started);
    if (!unit.station.empty())
        suite += Attribute("hostname", ArgumentText(unit.station));
    return suite + ">\n" + properties + cases + "  </testsuite>\n";
}

} // namespace

// Decodes the text one UTF-8 sequence at a time, then writes each character as an entity, a
// visible mark or itself. The result fits both attribute values and element text, which is why
// quotes are escaped too.
std::string JUnitReport::Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // One UTF-8 sequence, or U+FFFD for a byte that begins none.
        int length = byte < 0x80 ? 1 : byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3 : byte >= 0xF0 && byte <= 0xF4 ? 4 : 0;
        // Keeps the payload bits of the lead byte; each following byte adds six more. E2 9F A8
        // goes from 2 to 9F to 27E8.
        char32_t c = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        // The length is tested first, so the loop never reads past the end when a sequence is cut
        // off.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Refuses three- and four-byte forms of characters that fit in fewer bytes, surrogates,
        // and values above 10FFFF. Two-byte forms need no such test, as their lead bytes start at
        // C2.
        valid = valid && !(length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) &&
                !(length == 4 && (c < 0x10000 || c > 0x10FFFF));
        if (!valid) {
            out += "\uFFFD";
            // Steps over one byte only, so a good character after a broken sequence is kept: E2 82
            // 41 gives two replacement characters and then A.
            ++i;
            continue;
        }
        i += length;
        switch (c) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        case '\'':
            out += "&apos;";
            continue;
        case '\n':
            out += "&#10;"; // kept through attribute values too
            continue;
        default:
            break;
        }
        // Line feeds were handled above, so tabs and carriage returns are the only characters
        // marked here that XML would allow below 0x20.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            // As the console marks them: ⟨ESC⟩, ⟨81⟩.
            out += Utf8(kxr::MarkControlCharacters(std::u16string(1, static_cast<char16_t>(c)),
                                                   kxr::LineBreaks::Mark));
        } else if (Allowed(c)) {
            AppendUtf8(out, c);
        } else {
            // Of the decoded characters only U+FFFE and U+FFFF get this far; they are shown by
            // their number, as in ⟨FFFE⟩.
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(c));
            out += "\u27E8" + std::string(hex) + "\u27E9";
        }
    }
    return out;
}

// The suites are built first because they fill the total. The document takes its name from the
// first keyboard's plan, and an empty list still gives a complete document with zero tests.
std::string JUnitReport::Xml(const std::vector<const CheckResult*>& units) {
    Counts total;
    std::string suites;
    for (const CheckResult* unit : units)
        suites += Suite(*unit, total);
    const std::string name = units.empty() ? "kxr-check" : PlanName(*units.front());
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + Attribute("name", name) +
           CountAttributes(total) + ">\n" + suites + "</testsuites>\n";
}
