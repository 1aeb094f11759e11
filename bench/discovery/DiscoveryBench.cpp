// How long the search takes to find the keyboard when it sits on the k-th port tried, the
// ports before it silent, measured from showing the window to "KXR found on COM" in Label1.
// The floor is what the fixed waits alone cost: the 100 ms start-up delay and the 200 ms reply
// wait of every port probed. The ratio shows what opening, closing and probing add.
//
// The ports are pseudo-terminals linked as COM1..COMk in a private links folder (the Linux
// port map); the machine's real serial ports are left out.
#include "KeyboardPeer.h"
#include "KxrKeyboard.h"
#include "LinksFolder.h"
#include "Pty.h"
#include "UiDriver.h"
#include "Unit1.h"

#include <kxr/Application.h>
#include <kxr/ComDevicePath.h>
#include <kxr/Label.h>
#include <kxr/StringList.h>
#include <kxr/SysUtils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace kxr;

namespace {

// One run: k ports, the keyboard on the one that the search tries last. Milliseconds.
double TimeToFind(int k) {
    LinksFolder links;
    std::vector<std::unique_ptr<Pty>> lines;
    TStringList names;
    for (int n = 1; n <= k; ++n) {
        lines.push_back(std::make_unique<Pty>());
        links.LinkCom(n, lines.back()->SlavePath());
        names.Add(ComName(n));
    }
    names.Sort();
    const int last = StrToInt(names[names.Count() - 1].substr(3));
    // The keyboard answers [Status?] with [Ready]; the silent lines are drained by peers that
    // answer nothing, so that nothing backs up on them.
    std::vector<std::unique_ptr<KeyboardPeer>> peers;
    for (int n = 1; n <= k; ++n) {
        KeyboardPeer::Answers answers;
        if (n == last)
            answers["[Status?]"] = "[Ready]";
        peers.push_back(std::make_unique<KeyboardPeer>(*lines[n - 1], answers));
    }

    TForm1 form;
    const auto start = std::chrono::steady_clock::now();
    form.Show();
    const bool found = UiDriver::Get().PumpUntil(
        [&] { return form.Label1->Caption().rfind("KXR found on COM", 0) == 0; }, 60000);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return found ? ms : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application->Initialize(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    std::printf(
        "floor: the start-up delay (%d ms) and the reply wait of every port probed (%d ms)\n",
        TForm1::SearchDelayMs, KxrKeyboard::ReplyWaitMs);
    std::printf("%4s %10s %10s %10s %8s   (%d runs each; median)\n", "k", "found ms", "floor ms",
                "over ms", "ratio", runs);
    for (int k : {1, 4, 16}) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r)
            times.push_back(TimeToFind(k));
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        const double floor = TForm1::SearchDelayMs + KxrKeyboard::ReplyWaitMs * k;
        if (median < 0) {
            std::printf("%4d   keyboard not found\n", k);
            continue;
        }
        std::printf("%4d %10.1f %10.1f %10.1f %8.3f\n", k, median, floor, median - floor,
                    median / floor);
    }
    return 0;
}
