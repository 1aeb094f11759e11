// The serial device on the Win32 comm API.
//
// An open port has two worker threads besides the user-interface thread that opened it:
// - the writer sends the send queue in order, one overlapped WriteFile at a time, at the
//   highest priority, and sleeps when the queue is empty;
// - the reader keeps one overlapped ReadFile pending and moves what it brings into the receive
//   store, from which Read takes everything at once.
// Neither ever waits on WaitCommEvent: under Wine it ends every few milliseconds whether or not
// anything came, which turns an idle port into a busy loop, and it never reports a hang-up. A
// pending read sleeps until bytes come (read time-outs: an interval only, so the first byte is
// awaited without limit) and ends at once when the line goes away, on Windows and under Wine.
//
// News reaches the user-interface thread as messages to a message-only window of that thread:
// it is handled only while the thread retrieves messages, modal loops included, and never
// while it sleeps. Each message carries the number of the opening the workers were started
// for; the component drops what belongs to an earlier one.
//
// One mutex guards what the threads share: the send queue, the receive store, and how many
// purges each direction has had. A worker starts each transfer under it; a purge takes it,
// empties the queue or store, cancels the transfer under way and purges the driver, so a
// transfer started before the purge counts for nothing and nobody waits for a worker to let go.
// Close stops the workers by their wake events and cancels what they have under way: it never
// waits for a time-out.
//
// The handle and who touches it, in this order. Open sets `comm` (under the mutex) before the
// workers start. The workers use it without the mutex, the user-interface thread only under it
// (the purges). It is closed in one place, ReleaseComm, at most once per opening: by the reader
// after a lost line, once the writer has ended (so that a replugged adapter can take the name at
// once), or by Stop once both workers have ended; either way no worker can use it any more.
// Every wait for a worker or a cancelled transfer to end is bounded (StopBoundMs): a driver that
// never ends a cancelled transfer keeps its worker, and the state that worker uses (its buffer,
// events and the handle), which is then left to it and never freed; the device starts afresh.
#include "ComPortDevice.h"
#include "CommErrors_win32.h"
#include "HiddenWindow_win32.h"

#include <kxr/AfComPort.h>
#include <kxr/Exceptions.h>
#include <kxr/PortProblem.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <windows.h>

namespace kxr::detail {

namespace {

// The store is the component's receive queue: the reader takes no more than its room, and
// beyond it the driver's queue (and, on a pseudo-terminal, the kernel's) fills and the sender
// is held back, instead of memory growing while the program does not read.
constexpr std::size_t ReceiveStoreLimit = TAfComPort::InBufSize;
// A read ends this long after the last byte of a burst, or when the chunk is full. Under Wine
// a read ends as soon as anything has come; on Windows a reply is in the store within this
// gap (plus a timer tick), well inside the time a query waits for it.
constexpr DWORD ReadGapMs = 10;
// After a failure that is not a lost line, the worker tries again after this pause rather
// than at once, so that a failure that repeats cannot become a busy loop; so does news that the
// message queue could not take (a queue that is full).
constexpr ULONGLONG RetryMs = 50;
// How long a worker, or a transfer that was cancelled, has to end.
constexpr DWORD StopBoundMs = 2000;

constexpr UINT ArrivedMessage = WM_APP + 1;
constexpr UINT GoneMessage = WM_APP + 2;

ULONGLONG Now() {
    return GetTickCount64();
}

} // namespace

struct ComPortDevice::System {
    // One direction's worker and its transfer.
    struct Worker {
        HANDLE thread = nullptr;
        HANDLE wake = nullptr; // auto-reset: work came, or stop
        OVERLAPPED io{};       // its event: manual-reset
        unsigned purges = 0;   // under the mutex
        // What its transfer under way reads into or writes from: the queue itself may grow and
        // move meanwhile.
        std::string buffer;
        // Its last transfer was cancelled and did not end within the bound: the buffer and the
        // event are the driver's for ever.
        bool stuck = false;
    };

    EAfComPortCoreError
    Failure(const std::string& where, const std::string& step, DWORD error,
            EAfComPortCoreError::Reason reason = EAfComPortCoreError::Reason::Other) {
        return EAfComPortCoreError(
            OpeningErrorText(where, step + ": " + win32::SystemErrorText(error)), reason, path);
    }

    void Configure(const std::string& where);
    void Start(const std::string& where);
    // Stops the workers and lets the device go; false when a worker did not end within the
    // bound, and everything is left as it is, to that worker.
    bool Stop();
    // Closes the handle, once.
    void ReleaseComm();

    static DWORD WINAPI WriterThread(LPVOID self);
    static DWORD WINAPI ReaderThread(LPVOID self);
    void WriterMain();
    void ReaderMain();
    // The loop of a worker: `begin(failure)` starts a transfer under the mutex (true), finds
    // nothing to do (false), or fails (false, with the system's error); `end(done, current)`
    // takes the outcome under the mutex, `current` false when a purge came since it began.
    // Until stopped or the line is gone; the transfer under way then is cancelled.
    template <typename Begin, typename End> void Serve(Worker& worker, Begin begin, End end);
    // Waits for the worker's wake event, and for its transfer when one is under way, at most
    // until `retryAt` when no transfer is; which one woke it.
    DWORD Wait(Worker& worker, bool transferring, ULONGLONG retryAt);
    // A transfer failed with `error`: false when the line is gone (it has been let go of),
    // else true with `retryAt` set for the next try.
    bool Survives(DWORD error, ULONGLONG& retryAt);
    void LoseLine();
    // News of an arrival, for the user-interface thread: false when its queue took none, and
    // the next wait of the reader is bounded to try again.
    void TellArrival();

    void OnMessage(UINT message, WPARAM wParam);

    News news;
    std::unique_ptr<win32::HiddenWindow> window;
    std::string path;
    // Set before the workers start, fixed while they run.
    unsigned opening = 0;
    Worker writer;
    Worker reader;
    std::atomic<bool> gone{false};
    bool open = false; // between Open and Close; user-interface thread only

    std::mutex mutex;
    HANDLE comm = INVALID_HANDLE_VALUE;
    bool stopping = false;
    std::string unsent; // bytes not yet confirmed sent, the transfer under way included
    std::string store;  // bytes received and not yet read
    bool fresh = false;
    bool told = false; // an arrival message is on its way
    bool owed = false; // an arrival could not be told: tried again after RetryMs
};

void ComPortDevice::System::Configure(const std::string& where) {
    // The current state first: a name that leads to no serial port fails here.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(comm, &dcb)) {
        const DWORD error = GetLastError();
        throw Failure(where, "GetCommState", error, win32::SetupFailureReason(error));
    }
    // The reader's reads wait for the first byte without limit and end a short gap after the
    // last one; writes have no time limit. Read never touches the device (it takes the
    // reader's store), so it returns at once whatever the time-outs.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = ReadGapMs;
    if (!SetupComm(comm, TAfComPort::InBufSize, TAfComPort::OutBufSize)) {
        const DWORD error = GetLastError();
        throw Failure(where, "SetupComm", error, win32::SetupFailureReason(error));
    }
    if (!SetCommTimeouts(comm, &timeouts)) {
        const DWORD error = GetLastError();
        throw Failure(where, "SetCommTimeouts", error, win32::SetupFailureReason(error));
    }

    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // A line error must not stall the port until someone clears it: nobody would.
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = 0;
    dcb.XoffLim = 0;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    if (!SetCommState(comm, &dcb)) {
        const DWORD error = GetLastError();
        throw Failure(where, "SetCommState", error, win32::SetupFailureReason(error));
    }
}

void ComPortDevice::System::Start(const std::string& where) {
    for (Worker* worker : {&writer, &reader}) {
        worker->io = OVERLAPPED{};
        worker->wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (!worker->wake)
            throw Failure(where, "CreateEvent", GetLastError());
        worker->io.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!worker->io.hEvent)
            throw Failure(where, "CreateEvent", GetLastError());
    }
    // The writer first: bytes queued right after Open must find it ready.
    writer.thread = CreateThread(nullptr, 0, &WriterThread, this, 0, nullptr);
    if (!writer.thread)
        throw Failure(where, "CreateThread", GetLastError());
    // A writer at normal priority still sends everything, only later under load: no reason to
    // refuse the port.
    (void)SetThreadPriority(writer.thread, THREAD_PRIORITY_HIGHEST);
    reader.thread = CreateThread(nullptr, 0, &ReaderThread, this, 0, nullptr);
    if (!reader.thread)
        throw Failure(where, "CreateThread", GetLastError());
}

bool ComPortDevice::System::Stop() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        // A line that is going away may refuse the purge; the workers are cancelled anyway.
        if (comm != INVALID_HANDLE_VALUE)
            PurgeComm(comm, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    }
    // A wake that fails leaves its worker asleep: the bounded wait below tells.
    for (Worker* worker : {&writer, &reader}) {
        if (worker->wake)
            SetEvent(worker->wake);
    }
    // The reader first: after a lost line it waits for the writer and lets the device go.
    bool ended = true;
    for (Worker* worker : {&reader, &writer}) {
        if (!worker->thread)
            continue;
        if (WaitForSingleObject(worker->thread, StopBoundMs) != WAIT_OBJECT_0) {
            ended = false;
            continue;
        }
        CloseHandle(worker->thread);
        worker->thread = nullptr;
    }
    if (!ended || writer.stuck || reader.stuck)
        return false;
    for (Worker* worker : {&writer, &reader}) {
        for (HANDLE* event : {&worker->wake, &worker->io.hEvent}) {
            if (*event)
                CloseHandle(*event);
            *event = nullptr;
        }
    }
    open = false;
    ReleaseComm();
    const std::lock_guard<std::mutex> lock(mutex);
    unsent.clear();
    store.clear();
    fresh = false;
    told = false;
    owed = false;
    gone = false;
    return true;
}

void ComPortDevice::System::ReleaseComm() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (comm != INVALID_HANDLE_VALUE)
        CloseHandle(comm);
    comm = INVALID_HANDLE_VALUE;
}

DWORD WINAPI ComPortDevice::System::WriterThread(LPVOID self) {
    static_cast<System*>(self)->WriterMain();
    return 0;
}

DWORD WINAPI ComPortDevice::System::ReaderThread(LPVOID self) {
    static_cast<System*>(self)->ReaderMain();
    return 0;
}

DWORD ComPortDevice::System::Wait(Worker& worker, bool transferring, ULONGLONG retryAt) {
    DWORD timeout = INFINITE;
    const ULONGLONG now = Now();
    if (!transferring && retryAt > now)
        timeout = static_cast<DWORD>(retryAt - now);
    if (&worker == &reader) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (owed)
            timeout = std::min<DWORD>(timeout, RetryMs);
    }
    const HANDLE waits[] = {worker.wake, worker.io.hEvent};
    return WaitForMultipleObjects(transferring ? 2 : 1, waits, FALSE, timeout);
}

void ComPortDevice::System::LoseLine() {
    if (gone.exchange(true))
        return;
    SetEvent(writer.wake);
    SetEvent(reader.wake);
}

bool ComPortDevice::System::Survives(DWORD error, ULONGLONG& retryAt) {
    DWORD errors = 0;
    COMSTAT status{};
    // Some failures say by themselves that the line is gone; for the others the port is asked.
    const bool there = !win32::IsLineGone(error) && (ClearCommError(comm, &errors, &status) ||
                                                     !win32::IsLineGone(GetLastError()));
    if (!there) {
        LoseLine();
        return false;
    }
    retryAt = Now() + RetryMs;
    return true;
}

template <typename Begin, typename End>
void ComPortDevice::System::Serve(Worker& worker, Begin begin, End end) {
    bool busy = false;
    unsigned purgesAtStart = 0;
    ULONGLONG retryAt = 0;
    for (;;) {
        DWORD failure = ERROR_SUCCESS;
        {
            // A transfer starts under the mutex: a purge finds it under way (and cancels it)
            // or not yet begun.
            const std::lock_guard<std::mutex> lock(mutex);
            if (stopping || gone)
                break;
            if (!busy && Now() >= retryAt) {
                purgesAtStart = worker.purges;
                busy = begin(failure);
            }
        }
        if (failure != ERROR_SUCCESS && !Survives(failure, retryAt))
            break;
        if (&worker == &reader)
            TellArrival();
        const DWORD woken = Wait(worker, busy, retryAt);
        if (woken == WAIT_FAILED) {
            // A worker that cannot wait any more cannot serve the line.
            LoseLine();
            break;
        }
        if (woken != WAIT_OBJECT_0 + 1)
            continue; // woken (work, room, a purge, stop), or time to try again
        DWORD done = 0;
        const bool ok = GetOverlappedResult(comm, &worker.io, &done, FALSE);
        const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
        busy = false;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            end(done, purgesAtStart == worker.purges);
        }
        // A transfer that ends having done nothing cannot happen with these time-outs while the
        // line is there; if the driver does it anyway, it is not given the chance to spin.
        const bool failed = ok ? done == 0 : error != ERROR_OPERATION_ABORTED;
        if (failed && !Survives(error, retryAt))
            break;
    }
    if (busy) {
        // Nothing under way to cancel is no failure; a transfer that the driver does not end
        // within the bound keeps what it uses (see the top of the file).
        CancelIoEx(comm, &worker.io);
        DWORD done = 0;
        if (WaitForSingleObject(worker.io.hEvent, StopBoundMs) == WAIT_OBJECT_0)
            GetOverlappedResult(comm, &worker.io, &done, FALSE);
        else
            worker.stuck = true;
    }
}

void ComPortDevice::System::TellArrival() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (!owed)
        return;
    told = window->Post(ArrivedMessage, opening, 0);
    owed = !told;
}

void ComPortDevice::System::WriterMain() {
    std::string& chunk = writer.buffer;
    Serve(
        writer,
        [&](DWORD& failure) {
            if (unsent.empty())
                return false;
            chunk.assign(unsent, 0, static_cast<std::size_t>(TAfComPort::OutBufSize));
            if (WriteFile(comm, chunk.data(), static_cast<DWORD>(chunk.size()), nullptr,
                          &writer.io) ||
                GetLastError() == ERROR_IO_PENDING)
                return true;
            failure = GetLastError();
            return false;
        },
        [&](DWORD sent, bool current) {
            // Bytes leave the queue only once the driver has taken them, so a dead line keeps
            // them queued and the free room shrinks, as the send queue's owner expects.
            if (current)
                unsent.erase(0, std::min<std::size_t>(sent, unsent.size()));
        });
}

void ComPortDevice::System::ReaderMain() {
    std::string& chunk = reader.buffer;
    chunk.resize(ReceiveStoreLimit);
    Serve(
        reader,
        [&](DWORD& failure) {
            if (store.size() >= ReceiveStoreLimit)
                return false; // Read makes room and wakes the reader
            const auto room = static_cast<DWORD>(ReceiveStoreLimit - store.size());
            if (ReadFile(comm, chunk.data(), room, nullptr, &reader.io) ||
                GetLastError() == ERROR_IO_PENDING)
                return true;
            failure = GetLastError();
            return false;
        },
        [&](DWORD got, bool current) {
            // What a read started before a purge brought came before the purge.
            if (got == 0 || !current)
                return;
            store.append(chunk.data(), got);
            fresh = true;
            // Should the queue be full, the reader's next turn tells (TellArrival).
            if (!told) {
                told = window->Post(ArrivedMessage, opening, 0);
                owed = !told;
            }
        });
    if (!gone)
        return;
    // Let the device go now rather than when the user-interface thread next handles messages: a
    // replugged adapter can then take the same name at once. A writer that does not end within
    // the bound still has the handle: Stop lets it go, or leaves it to that writer.
    if (WaitForSingleObject(writer.thread, StopBoundMs) == WAIT_OBJECT_0 && !writer.stuck &&
        !reader.stuck)
        ReleaseComm();
    // The component must learn that the line is gone: told until its queue takes the news, or
    // the port is closed meanwhile.
    while (!window->Post(GoneMessage, opening, 0)) {
        WaitForSingleObject(reader.wake, RetryMs);
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopping)
            break;
    }
}

void ComPortDevice::System::OnMessage(UINT message, WPARAM wParam) {
    const auto from = static_cast<unsigned>(wParam);
    if (message == ArrivedMessage) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (from == opening)
                told = false;
        }
        news.arrived(from);
    } else if (message == GoneMessage) {
        news.gone(from);
    }
}

ComPortDevice::ComPortDevice(News news) : system_(std::make_unique<System>()) {
    system_->news = std::move(news);
}

ComPortDevice::~ComPortDevice() {
    Close();
}

// Windows does not tell who holds a port: `holders` has nothing to say.
void ComPortDevice::Open(const std::string& path, const std::string& where, unsigned opening,
                         const HolderSnapshot*) {
    System& s = *system_;
    Close();
    s.path = path;
    if (!s.window) {
        // Made by the thread that opens the port: that thread handles the news.
        try {
            s.window = std::make_unique<win32::HiddenWindow>(
                [&s](UINT message, WPARAM wParam, LPARAM) { s.OnMessage(message, wParam); });
        } catch (const ESystemError& e) {
            throw EAfComPortCoreError(OpeningErrorText(where, e.Message()),
                                      EAfComPortCoreError::Reason::Other, path);
        }
    }

    HANDLE comm = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (comm == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        throw EAfComPortCoreError(OpeningErrorText(where, win32::SystemErrorText(error)),
                                  win32::OpenFailureReason(error), path);
    }
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.comm = comm;
        s.stopping = false;
    }
    s.open = true;
    s.opening = opening;
    try {
        s.Configure(where);
        s.Start(where);
    } catch (...) {
        Close();
        throw;
    }
}

void ComPortDevice::Close() {
    System& s = *system_;
    if (!s.open || s.Stop())
        return;
    // A worker is stuck in a transfer that the driver never ends: what it uses is left to it,
    // and the device goes on with a state of its own (the next opening of this port is refused
    // while the stuck worker holds it).
    News news = s.news;
    (void)system_.release();
    system_ = std::make_unique<System>();
    system_->news = std::move(news);
}

namespace {

// Wakes a worker, from the user-interface thread: one that is not woken would never send (or
// make room for) what waits.
void Wake(HANDLE event) {
    if (event && !SetEvent(event))
        win32::ThrowLastError("SetEvent", "a serial port's worker");
}

} // namespace

bool ComPortDevice::Gone() const {
    return system_->gone;
}

std::string ComPortDevice::Read() {
    System& s = *system_;
    std::string bytes;
    bool wasFull = false;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        wasFull = s.store.size() >= ReceiveStoreLimit;
        bytes.swap(s.store);
        s.fresh = false;
    }
    if (wasFull)
        Wake(s.reader.wake); // room again
    return bytes;
}

std::size_t ComPortDevice::Unread() const {
    System& s = *system_;
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.store.size();
}

bool ComPortDevice::Fresh() const {
    System& s = *system_;
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.fresh;
}

void ComPortDevice::PurgeRx() {
    System& s = *system_;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.store.clear();
        ++s.reader.purges;
        if (s.comm != INVALID_HANDLE_VALUE) {
            // PurgeComm does not end a pending read under Wine: the read is cancelled by
            // name, and what it brought no longer counts.
            // (Nothing under way to cancel, or a line going away that refuses the purge: the
            // store is empty all the same.)
            CancelIoEx(s.comm, &s.reader.io);
            PurgeComm(s.comm, PURGE_RXABORT | PURGE_RXCLEAR);
        }
    }
    Wake(s.reader.wake); // the store may have been full
}

void ComPortDevice::Write(const std::string& bytes) {
    System& s = *system_;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.unsent += bytes;
    }
    Wake(s.writer.wake);
}

std::size_t ComPortDevice::Unsent() const {
    System& s = *system_;
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.unsent.size();
}

void ComPortDevice::PurgeTx() {
    System& s = *system_;
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.unsent.clear();
    ++s.writer.purges;
    if (s.comm != INVALID_HANDLE_VALUE) {
        // As in PurgeRx: the queue is empty whatever the driver says.
        CancelIoEx(s.comm, &s.writer.io);
        PurgeComm(s.comm, PURGE_TXABORT | PURGE_TXCLEAR);
    }
}

} // namespace kxr::detail
