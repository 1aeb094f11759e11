#pragma once

#include <memory>
#include <string>

namespace kxr {
class TAfComPort;
class TLabel;
class TObject;
class TTimer;
} // namespace kxr
class TrafficLog;
class TrafficRecord;

// The last block of bytes read from the port, exactly as received. Replaced whole by every
// data-received event (also with nothing) and emptied by a query before it sends.
extern std::string UltimaRisposta;

// All traffic with the keyboard over the open port: commands sent without waiting, queries
// that wait ReplyWaitMs and test the last block received, and the data-received handler that
// turns every arrival into the last block and the traffic log. The console's exchange keeps
// its last block in UltimaRisposta; a program that talks to several keyboards at once gives
// each exchange a block of its own. Every frame that goes out and every block that comes in
// passes here, and here the session's record takes it. Runs on the user-interface thread only.
class DeviceExchange {
public:
    // How long a query waits, handling no message, before it looks at what came.
    static constexpr int ReplyWaitMs = 200;

    // Installs ComPortDataRecived as the port's data-received handler for its lifetime.
    // `log` is the traffic log; none for a program without one. `record` takes every frame
    // written and every block received, with the port's COM number; none keeps nothing.
    // `lastBlock` is where every received block goes.
    DeviceExchange(kxr::TAfComPort& comPort, TrafficLog* log, TrafficRecord* record = nullptr,
                   std::string& lastBlock = UltimaRisposta);
    ~DeviceExchange();
    DeviceExchange(const DeviceExchange&) = delete;
    DeviceExchange& operator=(const DeviceExchange&) = delete;

    // Frames, logs in red and queues a user command; returns without waiting. The port's write
    // error passes out after the frame was logged.
    void TxComando(const std::string& text);
    // Sends "[" + query + "]" (not logged), sleeps ReplyWaitMs, handles waiting messages and
    // tests the last block against `expected`: Ask, AwaitReplies, Replied. Write errors pass
    // out.
    bool MessaggioConRisposta(const std::string& query, const std::string& expected);
    // The value of the reply that has just passed MessaggioConRisposta for `expected`.
    std::string PulisceRisposta(const std::string& expected);
    // The firmware version and serial number queries; on success the label shows the value.
    void RichiediFirmware(kxr::TLabel& label2);
    void RichiediNumeroSeriale(kxr::TLabel& label3);
    // The port's data-received handler; uses neither argument.
    void ComPortDataRecived(kxr::TObject* sender, unsigned count);

    // The steps of MessaggioConRisposta, so that several ports can be asked with one wait.
    // Drops whatever waits to be sent or read, empties the last block and sends
    // "[" + query + "]" (not logged). Write errors pass out.
    void Ask(const std::string& query);
    // The reply wait, once for every port asked: sleeps ReplyWaitMs handling no message, so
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
    // command's reply), the command goes out as TxComando sends it, and from then on the blocks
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
    Answer answer_; // the command's, while it is collected
    bool collecting_ = false;
    bool timedOut_ = false;
    long long sentAt_ = 0; // when the command being answered was written, in ms
    std::unique_ptr<kxr::TTimer> deadline_;
};
