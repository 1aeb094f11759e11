#pragma once

namespace kxr {

// The user's request that the program end (SIGINT from Ctrl+C in its terminal, SIGTERM from
// kill or a service manager), caught while asked for: the first request is noted and makes a
// pipe readable, so that a message loop or a read of standard input wakes and the program ends
// when it is ready; a second request ends the program at once, as without the catch. For the
// interrupt notice (TInterruptNotice) and the reading of a line (ReadInputLine).
class InterruptSignal {
public:
    // From now on the requests are caught (once for the program's life; later calls do
    // nothing). False when the pipe could not be made: the requests then end the program.
    static bool Catch();
    // Whether a request came since Catch.
    static bool Requested();
    // The descriptor that turns readable when a request came; -1 before Catch.
    static int Descriptor();
    // Takes what the pipe holds, so that it is quiet until the next request.
    static void Take();
};

} // namespace kxr
