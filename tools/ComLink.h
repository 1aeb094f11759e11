#pragma once

#include <functional>
#include <string>

// The emulator's end of the line: a pseudo-terminal in raw mode whose device node is linked
// into the port-links folder as comN, which makes it COM port N for the console. The link is
// removed again when the object goes.
class ComLink {
public:
    // Tells whether the system's own port map already gives a number to a device.
    using TakenBySystem = std::function<bool(int)>;

    // Opens the pseudo-terminal and links it as COM `number`, or as the lowest free number
    // when `number` is 0. Throws std::runtime_error with a message for the user when the
    // number is taken or the pseudo-terminal or the link cannot be made.
    ComLink(const std::string& folder, int number, const TakenBySystem& takenBySystem);
    ~ComLink();
    ComLink(const ComLink&) = delete;
    ComLink& operator=(const ComLink&) = delete;

    int Number() const { return number_; }
    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }
    const std::string& LinkPath() const { return linkPath_; }

    // Removes the link now (the destructor does it otherwise). Safe to call twice. Leaves a
    // link alone that no longer leads to this pseudo-terminal: it is someone else's by then.
    void RemoveLink();

    // The lowest COM number that neither a live entry comN (any case) in `folder`
    // nor the system takes; 0 when all are taken. A link whose target is gone takes nothing:
    // an emulator that was killed leaves such links behind.
    static int FreeNumber(const std::string& folder, const TakenBySystem& takenBySystem);
    // The entry that takes COM `number` in `folder` and still leads somewhere, or "".
    static std::string LiveEntry(const std::string& folder, int number);

private:
    int master_ = -1;
    int slave_ = -1;
    int number_ = 0;
    std::string slavePath_;
    std::string linkPath_;
};
