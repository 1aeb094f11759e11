#pragma once

#include "KeyboardPeer.h"
#include "LinksFolder.h"
#include "Pty.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kxr {
class MemoryRegistry;
}

// Serial ports for a test: names listed in an in-memory registry, pseudo-terminals linked in a
// links folder of the test's own as COM numbers (the port map), each with a keyboard peer. The
// machine's real ports and links folder are never touched. Records which port numbers the
// serial component opened, in order, with what `status` said at that moment.
class MappedPorts {
public:
    MappedPorts();
    ~MappedPorts();
    MappedPorts(const MappedPorts&) = delete;
    MappedPorts& operator=(const MappedPorts&) = delete;

    // Lists a name in the registry, with no device behind it.
    void ListName(const std::string& name);
    // COM<number>, listed and linked to a pseudo-terminal whose keyboard answers [Status?] with
    // `statusReply` (none when empty) and the frames of `extra` with theirs.
    KeyboardPeer& AddPort(int number, const std::string& statusReply,
                          KeyboardPeer::Answers extra = {});
    // COM<number>, listed and linked to a pseudo-terminal whose other end the test plays itself.
    Pty& AddLine(int number);
    // COM<number>, listed, with a link that leads nowhere (to DeadTarget()): opening it fails.
    void AddDeadPort(int number);
    // Where dead ports' links lead: a path in the test's runtime folder where nothing is, and
    // which nothing watches.
    std::string DeadTarget() const;
    // The device of a port that AddPort made.
    std::string Device(int number) const;
    // The keyboard on COM<number> goes away, as when it is unplugged: the other end of its line
    // closes, and its link and its name go.
    void Unplug(int number);
    // COM<number> leaves the list and the links folder while its device stays, as a keyboard
    // that restarts; Relist brings the same device back under the same number.
    void Unlist(int number);
    void Relist(int number);
    // The keyboard on COM<number> answers [Status?] with `statusReply` from now on (none when
    // empty).
    KeyboardPeer& Reanswer(int number, const std::string& statusReply);

    // Reading the names the registry lists so far fails from now on.
    void FailNameReads();
    // How often the port list has been read (the registry's root opened), by anything.
    int ListReads() const;

    // Called at every open to note the search status shown at that moment.
    void WatchStatus(std::function<std::string()> status) { status_ = std::move(status); }
    // Called at every open with the port's number, as it opens.
    void OnOpen(std::function<void(int number)> action) { onOpen_ = std::move(action); }

    const std::vector<int>& Opened() const { return opened_; }
    const std::vector<std::string>& StatusAtOpen() const { return statusAtOpen_; }

private:
    struct Port {
        int number = 0;
        std::string valueName;
        std::unique_ptr<Pty> pty;
        std::unique_ptr<KeyboardPeer> peer; // none on a line the test plays
    };

    Port& Find(int number);

    class CountingRegistry;

    LinksFolder links_;
    std::shared_ptr<kxr::MemoryRegistry> registry_;
    std::shared_ptr<CountingRegistry> counting_;
    std::vector<Port> ports_;
    int listed_ = 0;
    std::string lastValueName_;
    std::function<std::string()> status_;
    std::function<void(int)> onOpen_;
    std::vector<int> opened_;
    std::vector<std::string> statusAtOpen_;
};
