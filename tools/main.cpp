// kxr-sim: a KXR keyboard on a pseudo-terminal, for the console to find and talk to when no
// real keyboard is at hand. See SimOptions::Usage() for the command line.
#include "ComLink.h"
#include "PortMap_linux.h"
#include "SimOptions.h"
#include "Simulator.h"

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(stopPipe[1], &byte, 1);
}

void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // A closed report pipe must not end the emulator before it removes its link.
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace

int main(int argc, char** argv) {
    SimOptions options;
    try {
        options = SimOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "kxr-sim: " << e.what() << "\nTry kxr-sim --help\n";
        return 2;
    }
    if (options.help) {
        std::cout << SimOptions::Usage();
        return 0;
    }

    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("kxr-sim: pipe");
        return 1;
    }
    CatchStopSignals();

    try {
        // The numbers that the console's own port map gives to devices now: the system's ports
        // and live links. A dangling link maps nothing, so its number is free to take over.
        kxr::PortMap map = kxr::PortMap::Current();
        ComLink link(kxr::PortMap::LinksFolder(), options.com,
                     [&map](int n) { return map.DeviceFor(n).has_value(); });
        std::cout << "kxr-sim: keyboard on COM" << link.Number() << " (" << link.SlavePath()
                  << ", link " << link.LinkPath() << ")" << std::endl;
        Simulator sim(link.MasterFd(), options, std::cout);
        sim.Run(stopPipe[0]);
        link.RemoveLink();
        std::cout << "kxr-sim: COM" << link.Number() << " removed" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "kxr-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
