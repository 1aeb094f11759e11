#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kxr::linetest {

// One pseudo-terminal that plays the keyboard's end of a serial line. The program under test
// opens the slave through a symbolic link (which Wine maps as a COM port); this side keeps the
// master, and a slave descriptor of its own so that the program closing its port is no hang-up
// here. Destroying the line closes both: that is the hang-up the program sees.
class PtyLine {
public:
    // A new pseudo-terminal, with `link` re-pointed at its slave in one step (a program that
    // opens the link meanwhile gets either the old slave or the new one, never nothing).
    // Throws std::runtime_error.
    explicit PtyLine(std::string link);
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

    // Bytes for the program, written as the pseudo-terminal takes them.
    void Queue(std::string_view bytes);
    std::size_t Pending() const { return out_.size() - outDone_; }
    // Writes what the pseudo-terminal takes now without blocking. False on a hard error.
    bool FlushSome();
    // Appends what the program has sent and not yet been read here. False on a hard error.
    bool Drain(std::string& into);

    // Bytes written to the program that it has not read yet (still in its side's input queue).
    std::size_t Unread() const;
    // The slave's line settings as the program left them, as "name=value" pairs.
    std::string Settings() const;

    bool echo = false;          // every byte received goes straight back
    std::uint64_t received = 0; // bytes taken from the program
    std::uint64_t sent = 0;     // bytes handed to the program

private:
    std::string link_;
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
    std::string out_;
    std::size_t outDone_ = 0;
};

} // namespace kxr::linetest
