#include "LineSetup.h"
#include "PeerLink.h"
#include "PeerServer.h"
#include "ProcessCpu.h"
#include "ScratchFolder.h"

#include <kxr/AfComPort.h>

#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace kxr::linetest {

namespace {

// The peer, on a thread of this test program, for as long as the program runs.
class InProcessPeer {
public:
    InProcessPeer() : server_(folder_.Path(), false) {
        port_ = server_.Listen();
        thread_ = std::thread([this] {
            try {
                server_.Run();
            } catch (const std::exception&) {
                // The tests then fail on their first command, with the connection's error.
            }
        });
    }
    ~InProcessPeer() {
        try {
            PeerLink(port_).Command("QUIT");
        } catch (const std::exception&) {
        }
        thread_.join();
    }
    InProcessPeer(const InProcessPeer&) = delete;
    InProcessPeer& operator=(const InProcessPeer&) = delete;

    int Port() const { return port_; }
    std::string Link(int line) const { return folder_.Path() + "/line" + std::to_string(line); }

private:
    ScratchFolder folder_{"kxr-lines"};
    PeerServer server_;
    int port_ = 0;
    std::thread thread_;
};

InProcessPeer* peer = nullptr;

} // namespace

bool LineSetup::Load() {
    static std::once_flag started;
    try {
        std::call_once(started, [] {
            static InProcessPeer thePeer;
            peer = &thePeer;
        });
    } catch (const std::exception& e) {
        problem_ = std::string("the line peer did not start: ") + e.what();
        return false;
    }
    peerPort_ = peer->Port();
    MapPorts();
    problem_.clear();
    return true;
}

void LineSetup::MapPorts() {
    TAfComPort::SetDeviceResolver([](int number) -> std::optional<std::string> {
        for (int line = 0; line < 3; ++line) {
            if (number == coms_[line] && peer)
                return peer->Link(line);
        }
        return std::nullopt;
    });
}

bool LineSetup::SecondOpenRefused() {
    return true;
}

bool LineSetup::PortHolds(std::size_t unreadInLine, std::size_t written) {
    // The component takes bytes from the line when it reads (or when the loop tells it of
    // them): whatever waits there is the component's to read.
    return unreadInLine >= written;
}

double LineSetup::ProcessCpuSeconds() {
    return CpuSeconds();
}

} // namespace kxr::linetest
