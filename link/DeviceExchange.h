#pragma once

#include <memory>
#include <optional>
#include <string>

namespace kxr {
class TAfComPort;
class TTimer;
} // namespace kxr
class TrafficLog;
class TrafficRecord;

// All traffic with the keyboard over the open port: commands sent without waiting, queries
// that wait KxrKeyboard::ReplyWaitMs and test the last block received, and the data-received
// handler that turns every arrival into the last block and the traffic log. Each exchange is
// given the last block it keeps (the console's is UltimaRisposta; a program that talks to
// several keyboards at once gives each exchange a block of its own). Every frame that goes out
// and every block that comes in passes here, and here the session's record takes it. Runs on
// the user-interface thread only.
class DeviceExchange {
public:
    // Takes the port's data-received event for its lifetime (DataReceived). `lastBlock` is
    // where every received block goes. `log` is the traffic log; none for a program without
    // one. `record` takes every frame written and every block received, with the port's COM
    // number; none keeps nothing.
    DeviceExchange(kxr::TAfComPort& comPort, std::string& lastBlock, TrafficLog* log,
                   TrafficRecord* record = nullptr);
    ~DeviceExchange();
    DeviceExchange(const DeviceExchange&) = delete;
    DeviceExchange& operator=(const DeviceExchange&) = delete;

    // Frames, logs in red and queues a user command; returns without waiting. The port's write
    // error passes out after the frame was logged.
    void Send(const std::string& text);
    // Sends "[" + query + "]" (not logged), sleeps the reply wait, handles waiting messages and
    // tests the last block against `expected`: Ask, AwaitReplies, Replied. Write errors pass
    // out.
    bool Query(const std::string& query, const std::string& expected);
    // The value of the reply that has just passed Query for `expected`.
    std::string ReplyValue(const std::string& expected);
    // The firmware version and the serial number, as the keyboard told them; none when its
    // reply did not pass.
    std::optional<std::string> ReadFirmware();
    std::optional<std::string> ReadSerialNumber();
    // What the port's data-received event does: the block read, recorded and, while received
    // blocks are logged, logged in blue and drawn.
    void DataReceived();
    // Whether received blocks go to the traffic log: the link turns it on once it has shown
    // the console (DeviceLink), and nothing turns it off.
    void LogReceived(bool on) { logReceived_ = on; }

    // The steps of Query, so that several ports can be asked with one wait.
    // Drops whatever waits to be sent or read, empties the last block and sends
    // "[" + query + "]" (not logged). Write errors pass out.
    void Ask(const std::string& query);
    // The reply wait, once for every port asked: sleeps the reply wait handling no message, so
    // that each reply waits in its driver, then handles the waiting messages, which take each
    // port's reply in as one block.
    static void AwaitReplies();
    // Whether the last block is a reply to `expected`, by the protocol's reply test.
    bool Replied(const std::string& expected) const;
    // The last block received, exactly as it came.
    const std::string& LastBlock() const { return lastBlock_; }

    // What a command got back: every block received after it was sent, joined, until one ended
    // in "]" (complete) or the wait was over; and how long that took from the write.
    struct Answer {
        std::string reply;
        bool complete = false;
        long long ms = 0;
    };
    // A user command that waits for its reply, while the caller handles messages: whatever
    // still waits to be read is dropped first (an earlier reply's tail, or noise: not this
    // command's reply), the command goes out as Send sends it, and from then on the blocks
    // received are collected until one ends in "]" or `waitMs` have passed. The write error
    // passes out, and then nothing is collected.
    void SendCommand(const std::string& text, int waitMs);
    // Whether the command's reply is complete or its wait is over.
    bool CommandOver() const { return !collecting_ || timedOut_; }
    // Ends the collecting (the caller may stop early: the line went) and gives what came.
    Answer TakeAnswer();

private:
    // Adds a received block to the answer being collected, if any.
    void Collect(const std::string& block);

    // Writes `frame` to the port and records it once the port has taken it.
    void Write(const std::string& frame);

    kxr::TAfComPort& comPort_;
    TrafficLog* log_;
    TrafficRecord* record_;
    std::string& lastBlock_;
    bool logReceived_ = false;
    Answer answer_; // the command's, while it is collected
    bool collecting_ = false;
    bool timedOut_ = false;
    long long sentAt_ = 0; // when the command being answered was written, in ms
    std::unique_ptr<kxr::TTimer> deadline_;
};
