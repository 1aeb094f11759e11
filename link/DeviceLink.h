#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kxr {
class HolderSnapshot;
class TAfComPort;
class TDeviceNotices;
class TTimer;
} // namespace kxr
class DeviceExchange;
class DeviceSearch;
class LinkScreen;
class LinkWatch;

// The device link, and the one place that knows what it is: idle (no keyboard found),
// searching, connected to the keyboard on a port, lost (its line went away) or waiting (for a
// first keyboard, as a station does between units). It runs the search, listens for the lost
// line itself and, with recovery, watches for a keyboard while lost or waiting; it tells its
// screen what to show at each step. Runs on the user-interface thread.
//
// The watch sleeps until the system says that a serial device came, went or changed
// (TDeviceNotices), and then looks at once; a look every SafetyLookMs besides finds what no
// notice told of (Wine tells of none of its mapped ports). Nothing of it runs while connected.
class DeviceLink {
public:
    enum class State { Idle, Searching, Connected, Lost, Waiting };
    // After a lost line: watch for the keyboard (the console); only say so (a single kxr-check
    // run, which then ends); or say so and wait only when Wait is called again (a station, whose
    // next unit is another keyboard: nothing is probed until the station is ready for it).
    enum class Recovery { Watch, None, WaitAgain };
    // How often the watch looks at the port list without being told of a change.
    static constexpr int SafetyLookMs = 5000;

    // Takes the port's lost-line event for as long as it lives.
    DeviceLink(kxr::TAfComPort& comPort, DeviceExchange& exchange, LinkScreen& screen,
               Recovery recovery);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Searches every port the list names; the number of the port on which the keyboard
    // answered, or -1 once the user has taken note of the not-found message. Errors of the port
    // list pass out, the link then idle.
    int Search();
    // The same search over COM `number` alone.
    int SearchOn(int number);

    // With recovery, from idle or lost: waits for a keyboard. Every port there is probed at
    // once, then each port that comes; the first that answers makes the link connected, and the
    // screen is told as after a search (the console revealed, "KXR found on COMn"). Returns
    // after the first look; the rest comes from the message loop while Current() is Waiting.
    // Errors of the port list pass out of the first look; later ones reach the error box once
    // each (the watch goes on).
    void Wait();

    // The link's part in a search that asks several ports at once (DeviceBench), each port on
    // a link of its own, with one reply wait between the two steps. BeginProbe opens COM
    // `number` and asks [Status?] as the search probes; false when the port could not be opened
    // (why goes to `unopened`, who holds it looked up in `holders`) or written, the link then
    // idle.
    bool BeginProbe(int number, std::vector<std::string>& unopened,
                    const kxr::HolderSnapshot& holders);
    // After the reply wait: connected when the port answered as the search wants, and the
    // screen told so as after a search; otherwise idle, the port closed. Telling that no port
    // answered is the caller's, once for all of them.
    bool EndProbe();

    State Current() const { return state_; }
    // What the last search told when no keyboard answered: the not-found message, and the
    // ports that could not be opened, each with why.
    std::string NotFoundText() const;
    // The COM number of the link, connected or lost; 0 when there is none.
    int Port() const { return number_; }

private:
    int Finish(int found);
    void Connect(int number);
    void LineLost();
    void StartWatching();
    void StopWatching();
    void Look();
    // The status while the watch waits: "KXR lost on COMn", or nothing before any keyboard.
    std::string WaitingStatus() const;

    kxr::TAfComPort& comPort_;
    DeviceExchange& exchange_;
    LinkScreen& screen_;
    std::unique_ptr<DeviceSearch> search_;
    std::unique_ptr<LinkWatch> watch_;            // none without recovery
    bool watchWhenLost_;                          // Recovery::Watch
    std::unique_ptr<kxr::TDeviceNotices> notices_; // the watch's
    std::unique_ptr<kxr::TTimer> timer_;           // the watch's safety look
    State state_ = State::Idle;
    int number_ = 0;
    bool looking_ = false;
    // A notice came while a look ran: look again once it is over.
    bool again_ = false;
    // What the last look that failed threw, until a look succeeds.
    std::string lastFailure_;
};
