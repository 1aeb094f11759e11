// The program entry: the application object with its title, the main window, the main loop.
#include "Unit1.h"

#include <kxr/Application.h>

#include <cstring>
#include <iostream>

using kxr::Application;

namespace {

// What --help prints (and what the manual page is made from).
constexpr const char* kUsage =
    R"(Usage: kxr-vcom-test [--help | --version]
Test console for the KXR control keyboard. Finds the keyboard on the serial ports
by itself (the first port that answers [Status?] with [Ready]), then sends it
commands from a clickable list, a key selector and a typed-command box, shows the
traffic in a colour log, and reads the keyboard's firmware version and serial
number (click the labels at the top). Escape ends it.

Linux has no COM numbers, so the console gives them out: first the links named
comN (1-256) in $XDG_RUNTIME_DIR/kxr-com (or /tmp/kxr-com-<uid>), then the
system's serial ports from COM1 up in the order ttyS, ttyUSB, ttyACM, the rest.
The keyboard emulator kxr-sim makes such a link; kxr-check --doctor tells what
keeps a port from the console.

Options:
  --help     show this text
  --version  show the version
)";

} // namespace

int main(int argc, char** argv) {
    // Its own two options come before the toolkit sees the command line (and needs a display).
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::cout << kUsage;
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::cout << "kxr-vcom-test " << KXR_CONSOLE_VERSION << "\n";
            return 0;
        }
    }
    Application->Initialize(argc, argv);
    Application->SetTitle("KXR Virtual Com Test");
    Application->CreateForm(Form1);
    // The main loop shows the main window; the window's own show handler starts the search.
    return Application->Run();
}
