#pragma once

namespace kxr {

// The user's request that the program end (Ctrl+C or Ctrl+Break in its console; a console
// program under Wine also gets SIGINT so), caught while asked for: the first request is noted
// and `told` runs (on the thread the system makes for the request: it only posts), so that a
// message loop wakes and the program ends when it is ready; a second request ends the program
// at once, as without the catch. For the interrupt notice (TInterruptNotice) and the reading of
// a line (ReadInputLine).
class ConsoleInterrupt {
public:
    using Told = void (*)(void* context);
    // From now on the requests are caught, and each first one told to `told` (once for the
    // program's life: a later call only changes who is told). False when the system refused.
    static bool Catch(Told told, void* context);
    // Whether a request came since Catch.
    static bool Requested();
};

} // namespace kxr
