// Long-line benchmark: what a long typed command costs the console, on the backend this program
// is built with (Qt on Linux, Win32 on Windows or under Wine).
//
// Usage: kxr-bench-longline [--com N] [--lengths L,L,...] [--ahead L,L,...]
//   --com N     open COM N first (a keyboard emulator's port), so that the send queue is the
//               port's own; without it the port stays closed and every command is refused
//   --lengths   the command lengths to paste, then press Enter (default 1500,2100,3000,65536)
//   --ahead     the command lengths to type ahead with Enter behind, each longer than the send
//               queue (default 2100,3000)
//   --log       the line lengths whose Log cost is measured (default 3000)
//
// Prints, per length: the time from Enter in the command box of the real window to the error
// box on the screen (or, for a command that fits the queue, to its being sent), and what the
// error box said: for a command pasted into the box, then Enter; and for one typed ahead, every
// key and Enter pressed at once (as a scanner or a program that types does), beside the time the
// system takes to deliver as many keys to a control that ignores them. Then the cost of one Log
// call with a line of 3000 characters, sent (red) and received (blue), into a log that already
// holds 32 rows, and each step of that call (the line lengths of --log).
#include "TrafficLog.h"
#include "UiDriver.h"
#include "Unit1.h"

#include <kxr/AfComPort.h>
#include <kxr/Application.h>
#include <kxr/ComDevicePath.h>
#include <kxr/Edit.h>
#include <kxr/Panel.h>
#include <kxr/RichEdit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace kxr;
using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// A typed command of `length` characters (the box frames it: two more are sent).
std::string Command(std::size_t length) {
    std::string text(length, 'A');
    for (std::size_t i = 0; i < length; i += 10)
        text[i] = static_cast<char>('0' + (i / 10) % 10);
    return text;
}

struct EnterResult {
    double ms = -1; // to the box, or to the command's being sent; -1: neither within the bound
    std::string box;
};

// Enter in the command box, with `length` characters pasted into it before (typedAhead false),
// or typed ahead with Enter right behind, all keys pressed at once (true): then the time runs
// from the moment every key was pressed.
EnterResult PressEnter(TForm1& form, BoxWatcher& boxes, std::size_t length, bool typedAhead) {
    UiDriver& ui = UiDriver::Get();
    form.rtf->Clear();
    for (int i = 0; i < 32; ++i)
        form.Log("[Ready] " + std::to_string(i), clBlue);
    form.Edit1->SetText("");
    form.Edit1->SetFocus();
    const std::string command = Command(length);
    if (!typedAhead)
        ui.Paste(*form.Edit1, command);
    ui.PumpFor(50);
    const std::size_t before = boxes.Boxes().size();
    EnterResult result;
    Clock::time_point start;
    boxes.whileOpen = [&](const ShownBox&) { result.ms = MsSince(start); };
    if (typedAhead) {
        ui.TypeAhead(*form.Edit1, command + "\r");
        start = Clock::now();
    } else {
        start = Clock::now();
        ui.Key(*form.Edit1, NamedKey::Enter);
    }
    // A command typed ahead leaves the box empty until its keys are taken: only its error box
    // ends the wait (the lengths typed ahead do not fit the queue).
    ui.PumpUntil(
        [&] {
            return boxes.Boxes().size() > before || (!typedAhead && form.Edit1->Text().empty());
        },
        600000);
    if (boxes.Boxes().size() > before)
        result.box = boxes.Boxes().back().text;
    else if (!typedAhead && form.Edit1->Text().empty())
        result.ms = MsSince(start); // sent: the box empties once the command is written
    boxes.whileOpen = nullptr;
    ui.PumpFor(50);
    return result;
}

// What the system takes to deliver `length` keys, typed on a control that does nothing with
// them (the key grid's panel).
double DeliveryMs(TForm1& form, std::size_t length) {
    const Clock::time_point start = Clock::now();
    UiDriver::Get().Type(*form.Panel1, Command(length));
    return MsSince(start);
}

void Report(std::size_t length, const char* how, const EnterResult& r) {
    if (r.ms < 0)
        std::printf("%6zu characters %-11s nothing within 600 s\n", length, how);
    else if (r.box.empty())
        std::printf("%6zu characters %-11s sent after %9.1f ms\n", length, how, r.ms);
    else
        std::printf("%6zu characters %-11s error box after %9.1f ms: %s\n", length, how, r.ms,
                    r.box.c_str());
    std::fflush(stdout);
}

// The steps of one Log call, each timed (the same steps as TrafficLog::Log).
struct Steps {
    std::vector<double> count, remove, place, insert, scroll, draw, paint;
};

void LogInSteps(TRichEdit& rtf, const std::string& line, TColor colour, Steps& steps) {
    Clock::time_point t = Clock::now();
    const auto lap = [&](std::vector<double>& into) {
        into.push_back(MsSince(t));
        t = Clock::now();
    };
    rtf.Lines().BeginUpdate();
    const int excess = rtf.Lines().Count() - TrafficLog::MaxLines;
    lap(steps.count);
    if (excess > 0)
        rtf.Lines().DeleteFirst(excess);
    lap(steps.remove);
    rtf.SetSelStart(1000000);
    rtf.SetSelLength(0);
    rtf.SelAttributes().SetColor(colour);
    lap(steps.place);
    rtf.SetSelText(colour == clBlue ? line + "\r\n" : line);
    lap(steps.insert);
    rtf.Perform(TRichEdit::kEmScrollCaret, 0, 0);
    lap(steps.scroll);
    rtf.Lines().EndUpdate();
    lap(steps.draw);
    rtf.Refresh();
    lap(steps.paint);
}

void LogCost(TForm1& form, std::size_t length, TColor colour, const char* what, int samples) {
    UiDriver& ui = UiDriver::Get();
    const std::string line = Command(length);
    std::vector<double> whole, withPaint;
    Steps steps;
    for (int s = 0; s < samples; ++s) {
        for (int pass = 0; pass < 2; ++pass) {
            form.rtf->Clear();
            for (int i = 0; i < 32; ++i)
                form.Log("[Ready] " + std::to_string(i), clBlue);
            ui.PumpFor(5);
            const Clock::time_point t = Clock::now();
            if (pass == 0) {
                form.Log(line, colour);
                whole.push_back(MsSince(t));
                form.rtf->Refresh();
                withPaint.push_back(MsSince(t));
            } else {
                LogInSteps(*form.rtf, line, colour, steps);
            }
        }
    }
    std::printf("Log of one line of %zu characters, %s, into 32 rows (median of %d): %.2f ms, "
                "%.2f ms with its drawing; rows after it: %d\n",
                length, what, samples, Median(whole), Median(withPaint), form.rtf->Lines().Count());
    std::printf("  steps: count rows %.2f, remove rows %.2f, place %.2f, insert %.2f, scroll %.2f, "
                "end update %.2f, draw %.2f ms\n",
                Median(steps.count), Median(steps.remove), Median(steps.place),
                Median(steps.insert), Median(steps.scroll), Median(steps.draw),
                Median(steps.paint));
    // What the next entry pays for the long line before it.
    std::vector<double> next;
    for (int s = 0; s < samples; ++s) {
        form.rtf->Clear();
        form.Log(line, colour);
        const Clock::time_point t = Clock::now();
        form.Log("[Ready]", clBlue);
        next.push_back(MsSince(t));
    }
    std::printf("  the next entry after it: %.2f ms\n", Median(next));
}

} // namespace

int main(int argc, char** argv) {
    int com = 0;
    std::vector<std::size_t> lengths = {1500, 2100, 3000, 65536};
    std::vector<std::size_t> ahead = {2100, 3000};
    std::vector<std::size_t> logLengths = {3000};
    const auto list = [](const char* text) {
        std::vector<std::size_t> values;
        std::istringstream items(text);
        for (std::string item; std::getline(items, item, ',');)
            values.push_back(std::strtoul(item.c_str(), nullptr, 10));
        return values;
    };
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--com") && i + 1 < argc) {
            com = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--lengths") && i + 1 < argc) {
            lengths = list(argv[++i]);
        } else if (!std::strcmp(argv[i], "--ahead") && i + 1 < argc) {
            ahead = list(argv[++i]);
        } else if (!std::strcmp(argv[i], "--log") && i + 1 < argc) {
            logLengths = list(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: kxr-bench-longline [--com N] [--lengths L,L,...] "
                                 "[--ahead L,L,...] [--log L,L,...]\n");
            return 2;
        }
    }
    Application->Initialize(argc, argv);
    Application->SetTitle("KXR Virtual Com Test");
    UiDriver& ui = UiDriver::Get();
    auto boxes = ui.WatchBoxes();

    // The console's window with its controls shown, as after the keyboard was found, but
    // without the search that showing it would start.
    TForm1 form;
    Form1 = &form;
    form.OnShow = nullptr;
    form.Show();
    for (TControl* c :
         std::initializer_list<TControl*>{form.Edit1, form.rtf, form.RichEdit1, form.Panel1})
        c->SetVisible(true);
    if (com > 0) {
        form.ComPort->SetComNumber(static_cast<std::uint16_t>(com));
        form.ComPort->Open();
    }
    std::printf("Enter to the error box, the console's window, port %s\n",
                form.ComPort->Active() ? (ComName(com) + " open").c_str() : "closed");
    for (const std::size_t length : lengths)
        Report(length, "pasted:", PressEnter(form, *boxes, length, false));
    for (const std::size_t length : ahead) {
        const double delivery = DeliveryMs(form, length);
        Report(length, "typed ahead:", PressEnter(form, *boxes, length, true));
        std::printf("%6zu keys reach a control that ignores them in %9.1f ms\n", length, delivery);
    }

    for (const std::size_t length : logLengths) {
        LogCost(form, length, clRed, "sent (red)", length > 10000 ? 3 : 15);
        LogCost(form, length, clBlue, "received (blue)", length > 10000 ? 3 : 15);
    }
    Form1 = nullptr;
    return 0;
}
