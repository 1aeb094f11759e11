#include "StationScreen.h"

#include "CheckResult.h"
#include "ShownText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

// The letters of the verdicts, five rows of five pixels ('#' lit).
struct Glyph {
    char letter;
    std::array<const char*, 5> rows;
};
constexpr Glyph kGlyphs[] = {
    {'P', {"#### ", "#   #", "#### ", "#    ", "#    "}},
    {'A', {" ### ", "#   #", "#####", "#   #", "#   #"}},
    {'S', {" ####", "#    ", " ### ", "    #", "#### "}},
    {'F', {"#####", "#    ", "#### ", "#    ", "#    "}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#####"}},
};
constexpr int kGlyphRows = 5;
constexpr int kGlyphWidth = 5;
constexpr int kGlyphGap = 2;

// A full block, as UTF-8: one lit pixel.
constexpr const char* kBlock = "\u2588";

const Glyph* GlyphOf(char letter) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.letter == letter)
            return &glyph;
    }
    return nullptr;
}

// `word` in large letters, each pixel `scale` columns wide: kGlyphRows lines.
std::vector<std::string> LargeLetters(const std::string& word, int scale) {
    std::vector<std::string> lines(kGlyphRows);
    for (std::size_t i = 0; i < word.size(); ++i) {
        const Glyph* glyph = GlyphOf(word[i]);
        for (int row = 0; row < kGlyphRows; ++row) {
            if (i > 0)
                lines[row] += std::string(static_cast<std::size_t>(kGlyphGap * scale), ' ');
            for (int column = 0; column < kGlyphWidth; ++column) {
                const bool lit = glyph && glyph->rows[row][column] == '#';
                for (int s = 0; s < scale; ++s)
                    lines[row] += lit ? kBlock : " ";
            }
        }
    }
    return lines;
}

int LargeWidth(const std::string& word, int scale) {
    const int letters = static_cast<int>(word.size());
    return (letters * kGlyphWidth + (letters - 1) * kGlyphGap) * scale;
}

// The first `count` code points of `text`, and the rest.
std::pair<std::string, std::string> SplitAt(const std::string& text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
            continue;
        if (seen++ == count)
            break;
    }
    return {text.substr(0, at), text.substr(at)};
}

// `text` in lines of at most `width` characters, broken at blanks where there are some.
std::vector<std::string> Wrapped(std::string text, std::size_t width) {
    std::vector<std::string> lines;
    width = std::max<std::size_t>(width, 1);
    while (StationScreen::Width(text) > width) {
        auto [head, rest] = SplitAt(text, width);
        const auto blank = head.rfind(' ');
        if (blank != std::string::npos && blank > 0) {
            rest = head.substr(blank + 1) + rest;
            head.resize(blank);
        }
        lines.push_back(head);
        text = rest;
    }
    lines.push_back(text);
    return lines;
}

std::string Centred(const std::string& text, int columns) {
    const int width = static_cast<int>(StationScreen::Width(text));
    return std::string(static_cast<std::size_t>(std::max(0, (columns - width) / 2)), ' ') + text;
}

// Escape sequences (SGR): the colours of the banner.
constexpr const char* kPassColours = "\x1b[1;97;42m"; // bold bright white on green
constexpr const char* kFailColours = "\x1b[1;97;41m"; // bold bright white on red
constexpr const char* kNoteColours = "\x1b[1;30;43m"; // bold black on yellow
constexpr const char* kPlain = "\x1b[0m";
// Erases to the end of the line in the colours set: the line's background the whole width.
constexpr const char* kToLineEnd = "\x1b[K";

// Why a step failed: what went and what came, and the run's judgement.
std::string StepReason(const CheckResult::Command& step, const CheckResult& result) {
    std::string reason = ShownText(step.frame);
    if (!step.reply.empty())
        reason += " -> " + ShownText(step.reply);
    if (step.lost)
        return reason + ": " + (step.why.empty() ? "the line was lost" : step.why) +
               (result.lostText.empty() ? "" : " (" + result.lostText + ")");
    return reason + ": " + (step.why.empty() ? "no complete reply" : step.why);
}

} // namespace

void ShiftCounts::Add(const std::string& serial, bool passed, bool failedBefore,
                      Clock::time_point started, Clock::time_point ended) {
    if (units_ == 0 || started < first_)
        first_ = started;
    last_ = std::max(last_, ended);
    ++units_;
    passed_ += passed ? 1 : 0;
    // A unit without a serial number is one of its own; a serial number counts once, by its
    // first unit of the shift, and a failed one is remembered for the rest of the shift by the
    // set of serial numbers seen.
    if (serial.empty() || seen_.insert(serial).second) {
        ++serials_;
        firstPasses_ += passed && !failedBefore ? 1 : 0;
    }
}

std::optional<double> ShiftCounts::UnitsPerHour() const {
    const auto span = std::chrono::duration<double>(last_ - first_).count();
    if (units_ == 0 || span <= 0)
        return std::nullopt;
    return units_ * 3600.0 / span;
}

std::string ShiftCounts::Text() const {
    std::string text = "units " + std::to_string(units_) + "  passed " + std::to_string(passed_) +
                       "  failed " + std::to_string(Failed()) + "  first-pass yield ";
    char number[64];
    if (serials_ == 0) {
        text += "-";
    } else {
        std::snprintf(number, sizeof number, "%.1f%% (%d of %d)",
                      100.0 * firstPasses_ / serials_, firstPasses_, serials_);
        text += number;
    }
    if (const auto rate = UnitsPerHour()) {
        std::snprintf(number, sizeof number, "  %.0f units/h", *rate);
        text += number;
    }
    return text;
}

UnitVerdict UnitVerdict::Of(const CheckResult& result) {
    UnitVerdict verdict;
    verdict.passed = result.ExitStatus() == CheckResult::Passed;
    if (const auto& serial = result.identity[CheckResult::Serial].shown)
        verdict.serial = ShownText(*serial);
    if (verdict.passed)
        return verdict;
    verdict.failedStep = result.FailedStep();
    // The first that failed, in the order FailedStep names it.
    for (const CheckResult::Check& check : result.checks) {
        if (!check.ok && !check.field.empty()) {
            verdict.reason = check.Failure();
            return verdict;
        }
    }
    for (const CheckResult::Command& step : result.commands) {
        if (step.verdict == CheckResult::Verdict::Fail ||
            step.verdict == CheckResult::Verdict::Error ||
            (step.verdict == CheckResult::Verdict::Pass && !step.complete)) {
            verdict.reason = StepReason(step, result);
            return verdict;
        }
    }
    for (const CheckResult::Check& check : result.checks) {
        if (!check.ok) {
            verdict.reason = check.Failure();
            return verdict;
        }
    }
    // The line went before any step: what happened is all there is to say.
    verdict.reason = result.lostText;
    return verdict;
}

std::size_t StationScreen::Width(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

std::string StationScreen::Banner(const UnitVerdict& verdict, const Look& look) {
    const std::string word = verdict.passed ? "PASS" : "FAIL";
    const std::string serial = verdict.serial.empty() ? "(no serial number)" : verdict.serial;
    std::string why;
    if (!verdict.passed) {
        why = verdict.failedStep;
        if (!verdict.reason.empty())
            why += (why.empty() ? "" : ": ") + verdict.reason;
    }
    const int columns = std::max(look.columns, 1);
    // Too narrow even for the small letters: the plain lines, coloured.
    const int scale = LargeWidth(word, 2) + 4 <= columns ? 2 : 1;
    if (!look.escapes || LargeWidth(word, scale) + 2 > columns) {
        std::string text;
        const std::string colours = verdict.passed ? kPassColours : kFailColours;
        const auto line = [&](const std::string& content, const std::string& set) {
            text += look.escapes ? set + content + kToLineEnd + kPlain + "\n" : content + "\n";
        };
        line(word + "  " + serial, colours);
        if (!why.empty())
            line("      " + why, colours);
        if (!verdict.storeNote.empty())
            line(verdict.storeNote, verdict.keptNowhere ? kFailColours : kNoteColours);
        return text;
    }

    const std::string colours = verdict.passed ? kPassColours : kFailColours;
    std::string text;
    const auto line = [&](const std::string& content, const char* set) {
        text += set + content + kToLineEnd + kPlain + "\n";
    };
    line("", colours.c_str());
    for (const std::string& row : LargeLetters(word, scale))
        line(Centred(row, columns), colours.c_str());
    line("", colours.c_str());
    line(Centred(serial, columns), colours.c_str());
    if (!why.empty()) {
        for (const std::string& part : Wrapped(why, static_cast<std::size_t>(std::max(columns - 4, 1))))
            line(Centred(part, columns), colours.c_str());
    }
    line("", colours.c_str());
    if (!verdict.storeNote.empty()) {
        const char* noteColours = verdict.keptNowhere ? kFailColours : kNoteColours;
        for (const std::string& part :
             Wrapped(verdict.storeNote, static_cast<std::size_t>(std::max(columns - 2, 1))))
            line(" " + part, noteColours);
    }
    return text;
}
