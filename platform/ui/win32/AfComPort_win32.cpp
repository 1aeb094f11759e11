// The serial component on the Win32 comm API.
//
// An open port has two worker threads besides the user-interface thread that owns the
// component:
// - the writer sends the send queue in order, one overlapped WriteFile at a time, and sleeps
//   on its events when the queue is empty;
// - the reader keeps one overlapped ReadFile pending and moves what it brings into the
//   component's receive store, from which ReadString takes everything at once. The same thread
//   announces arrivals to the user-interface thread, one event at a time.
// Neither ever waits on WaitCommEvent: under Wine it ends every few milliseconds whether or
// not anything came, which turns an idle port into a busy loop, and it never reports a
// hang-up. A pending read sleeps until bytes come (read time-outs: an interval only, so the
// first byte is awaited without limit) and ends at once when the line goes away, on Windows
// and under Wine alike.
//
// Events reach the user-interface thread as messages to a message-only window of that thread:
// they run only while it retrieves messages, modal loops included, and never while it sleeps.
// Every message carries the number of the opening it belongs to, so that nothing posted before
// a Close runs after it.
#include "CommErrors_win32.h"
#include "HiddenWindow_win32.h"

#include <kxr/AfComPort.h>
#include <kxr/ErrorBox.h>
#include <kxr/Exceptions.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <process.h>
#include <string>
#include <windows.h>

namespace kxr {

namespace {

// Unread bytes that nobody announced are announced after this much silence on the port.
constexpr ULONGLONG QuietMs = 200;
// The longest the reader waits for an event to be handled, and the longest a purge waits for
// a worker to let go of its queue.
constexpr DWORD HandlerWaitMs = 2000;
// Beyond this the reader stops taking bytes: the driver's queue (and, on a pseudo-terminal,
// the kernel's) then fills and the sender is held back, instead of memory growing while the
// program does not read.
constexpr std::size_t ReceiveStoreLimit = 64 * 1024;
constexpr DWORD ReadChunk = 4096;
// A read ends this long after the last byte of a burst, or when the chunk is full. Under Wine
// a read ends as soon as anything has come; on Windows a reply is in the store within this
// gap (plus a timer tick), well inside the 200 ms that a query waits.
constexpr DWORD ReadGapMs = 10;
// After a failure that is not a lost line, the worker tries again after this pause rather
// than at once, so that a failure that repeats cannot become a busy loop.
constexpr ULONGLONG RetryMs = 50;

constexpr UINT DataMessage = WM_APP + 1;
constexpr UINT LineLostMessage = WM_APP + 2;

ULONGLONG Now() {
    return GetTickCount64();
}

HANDLE NewEvent(bool manualReset) {
    return CreateEventA(nullptr, manualReset ? TRUE : FALSE, FALSE, nullptr);
}

} // namespace

struct TAfComPort::Impl {
    explicit Impl(TAfComPort& owner);
    ~Impl();

    void Start(HANDLE comm);
    // Stops both workers and closes the device (after purging it when it is still there).
    void Release();
    bool Active() const { return open && !lost; }

    // Worker side.
    static unsigned __stdcall WriterThunk(void* self);
    static unsigned __stdcall ReaderThunk(void* self);
    void WriterMain();
    void ReaderMain();
    // Marks the line as gone and has both workers stop; the reader then lets the device go.
    void LoseLine();
    // False when the line is gone; for failures whose error code alone does not tell.
    bool LineStillThere();
    // A worker's I/O failed with `error`: loses the line and returns false when it is gone,
    // else sets `retryAt` for the next try and returns true (the worker may go on).
    bool Survives(DWORD error, ULONGLONG& retryAt);
    bool HasRoom();
    void Announce(bool& pending, ULONGLONG& postedAt, ULONGLONG& lastActivity);

    // User-interface side.
    void OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Acknowledge(unsigned long long id);
    // Has `worker` stop its I/O and wait; true once it does (within HandlerWaitMs).
    bool Hold(std::atomic<bool>& requested, HANDLE control, HANDLE held, HANDLE resume,
              HANDLE worker);
    void Let(std::atomic<bool>& requested, HANDLE resume);

    TAfComPort& port;
    std::unique_ptr<win32::HiddenWindow> window;

    std::mutex commMutex; // the device handle, between UI-side purges and a lost-line release
    HANDLE comm = INVALID_HANDLE_VALUE;
    HANDLE writer = nullptr;
    HANDLE reader = nullptr;

    HANDLE stop = NewEvent(true);
    HANDLE txControl = NewEvent(false); // queue grew, or a hold is asked for
    HANDLE txHeld = NewEvent(false);
    HANDLE txResume = NewEvent(false);
    HANDLE rxControl = NewEvent(false); // room in the store, or a hold is asked for
    HANDLE rxHeld = NewEvent(false);
    HANDLE rxResume = NewEvent(false);
    HANDLE handled = NewEvent(false);

    std::atomic<bool> open{false};
    std::atomic<bool> lost{false};
    std::atomic<bool> txHoldRequested{false};
    std::atomic<bool> rxHoldRequested{false};
    // Which opening a posted message belongs to; changes at every Open and Close.
    std::atomic<unsigned> opening{0};
    std::atomic<unsigned long long> handledId{0};
    unsigned long long postCounter = 0; // reader only

    std::mutex txMutex;
    std::string txQueue; // bytes not yet confirmed sent, the one in flight included
    std::mutex rxMutex;
    std::string rxStore; // bytes received and not yet read

    bool inHandler = false; // UI only
};

TAfComPort::Impl::Impl(TAfComPort& owner) : port(owner) {}

TAfComPort::Impl::~Impl() {
    for (HANDLE event : {stop, txControl, txHeld, txResume, rxControl, rxHeld, rxResume, handled})
        if (event)
            CloseHandle(event);
}

void TAfComPort::Impl::Start(HANDLE device) {
    for (HANDLE event : {stop, txControl, txHeld, txResume, rxControl, rxHeld, rxResume, handled})
        ResetEvent(event);
    txQueue.clear();
    rxStore.clear();
    lost = false;
    txHoldRequested = false;
    rxHoldRequested = false;
    comm = device;
    // The writer first: bytes queued right after Open must find it ready.
    writer = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &WriterThunk, this, 0, nullptr));
    if (!writer)
        return;
    SetThreadPriority(writer, THREAD_PRIORITY_HIGHEST);
    reader = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ReaderThunk, this, 0, nullptr));
}

void TAfComPort::Impl::Release() {
    SetEvent(stop);
    // The reader first: after a lost line it waits for the writer and closes the device.
    for (HANDLE* thread : {&reader, &writer}) {
        if (*thread) {
            WaitForSingleObject(*thread, INFINITE);
            CloseHandle(*thread);
            *thread = nullptr;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(commMutex);
        if (comm != INVALID_HANDLE_VALUE) {
            PurgeComm(comm, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
            CloseHandle(comm);
            comm = INVALID_HANDLE_VALUE;
        }
    }
    {
        const std::lock_guard<std::mutex> lock(txMutex);
        txQueue.clear();
    }
    const std::lock_guard<std::mutex> lock(rxMutex);
    rxStore.clear();
}

unsigned __stdcall TAfComPort::Impl::WriterThunk(void* self) {
    static_cast<Impl*>(self)->WriterMain();
    return 0;
}

unsigned __stdcall TAfComPort::Impl::ReaderThunk(void* self) {
    static_cast<Impl*>(self)->ReaderMain();
    return 0;
}

void TAfComPort::Impl::LoseLine() {
    if (!lost.exchange(true))
        SetEvent(stop);
}

bool TAfComPort::Impl::LineStillThere() {
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(comm, &errors, &status) || !win32::IsLineGone(GetLastError());
}

bool TAfComPort::Impl::Survives(DWORD error, ULONGLONG& retryAt) {
    if (win32::IsLineGone(error) || !LineStillThere()) {
        LoseLine();
        return false;
    }
    retryAt = Now() + RetryMs;
    return true;
}

void TAfComPort::Impl::WriterMain() {
    OVERLAPPED overlapped{};
    overlapped.hEvent = NewEvent(true);
    std::string chunk;
    bool writing = false;
    ULONGLONG retryAt = 0;

    // Bytes leave the queue only once the driver has taken them, so a dead line keeps them
    // queued and the free room shrinks, as the send queue's owner expects.
    const auto confirm = [&](DWORD sent) {
        const std::lock_guard<std::mutex> lock(txMutex);
        txQueue.erase(0, std::min<std::size_t>(sent, txQueue.size()));
    };
    const auto failed = [&](DWORD error) { return Survives(error, retryAt); };
    // Ends the write under way, taking off the queue what the driver took.
    const auto finish = [&] {
        if (!writing)
            return;
        CancelIoEx(comm, &overlapped);
        DWORD sent = 0;
        GetOverlappedResult(comm, &overlapped, &sent, TRUE);
        confirm(sent);
        writing = false;
    };

    for (;;) {
        if (!writing && Now() >= retryAt) {
            {
                const std::lock_guard<std::mutex> lock(txMutex);
                chunk.assign(txQueue, 0, static_cast<std::size_t>(OutBufSize));
            }
            if (!chunk.empty()) {
                if (WriteFile(comm, chunk.data(), static_cast<DWORD>(chunk.size()), nullptr,
                              &overlapped) ||
                    GetLastError() == ERROR_IO_PENDING)
                    writing = true;
                else if (!failed(GetLastError()))
                    break;
            }
        }
        HANDLE waits[] = {stop, txControl, overlapped.hEvent};
        DWORD timeout = INFINITE;
        const ULONGLONG now = Now();
        if (!writing && retryAt > now)
            timeout = static_cast<DWORD>(retryAt - now);
        const DWORD woken = WaitForMultipleObjects(writing ? 3 : 2, waits, FALSE, timeout);
        if (woken == WAIT_OBJECT_0) {
            finish();
            break;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            if (!txHoldRequested)
                continue; // the queue grew
            finish();
            SetEvent(txHeld);
            HANDLE resume[] = {stop, txResume};
            if (WaitForMultipleObjects(2, resume, FALSE, INFINITE) == WAIT_OBJECT_0)
                break;
            continue;
        }
        if (woken == WAIT_OBJECT_0 + 2) {
            DWORD sent = 0;
            const bool ok = GetOverlappedResult(comm, &overlapped, &sent, FALSE);
            const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
            writing = false;
            confirm(sent);
            if (!ok && !failed(error))
                break;
        }
    }
    CloseHandle(overlapped.hEvent);
}

bool TAfComPort::Impl::HasRoom() {
    const std::lock_guard<std::mutex> lock(rxMutex);
    return rxStore.size() < ReceiveStoreLimit;
}

void TAfComPort::Impl::Announce(bool& pending, ULONGLONG& postedAt, ULONGLONG& lastActivity) {
    ++postCounter;
    if (window->Post(DataMessage, opening, static_cast<LPARAM>(postCounter))) {
        pending = true;
        postedAt = Now();
    } else {
        lastActivity = Now(); // the queue is full: try again after the next quiet time
    }
}

void TAfComPort::Impl::ReaderMain() {
    OVERLAPPED overlapped{};
    overlapped.hEvent = NewEvent(true);
    char chunk[ReadChunk];
    bool reading = false;
    // The event handed to the user-interface thread and not yet handled.
    bool pending = false;
    ULONGLONG postedAt = 0;
    ULONGLONG lastActivity = Now();
    ULONGLONG retryAt = 0;

    const auto failed = [&](DWORD error) { return Survives(error, retryAt); };
    const auto cancel = [&] {
        if (!reading)
            return;
        CancelIoEx(comm, &overlapped);
        DWORD got = 0;
        GetOverlappedResult(comm, &overlapped, &got, TRUE);
        reading = false;
    };
    const auto unread = [&] {
        const std::lock_guard<std::mutex> lock(rxMutex);
        return !rxStore.empty();
    };

    for (;;) {
        if (!reading && Now() >= retryAt && HasRoom()) {
            if (ReadFile(comm, chunk, ReadChunk, nullptr, &overlapped) ||
                GetLastError() == ERROR_IO_PENDING)
                reading = true;
            else if (!failed(GetLastError()))
                break;
        }
        ULONGLONG deadline = ~0ull;
        if (pending)
            deadline = postedAt + HandlerWaitMs;
        else if (unread())
            deadline = lastActivity + QuietMs;
        if (!reading && retryAt > Now())
            deadline = std::min(deadline, retryAt);
        const ULONGLONG now = Now();
        const DWORD timeout = deadline == ~0ull ? INFINITE
                              : deadline > now  ? static_cast<DWORD>(deadline - now)
                                                : 0;
        HANDLE waits[] = {stop, rxControl, handled, overlapped.hEvent};
        const DWORD woken = WaitForMultipleObjects(reading ? 4 : 3, waits, FALSE, timeout);
        if (woken == WAIT_OBJECT_0) {
            cancel();
            break;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            if (!rxHoldRequested)
                continue; // room in the store again
            // PurgeComm does not end a pending read under Wine, and a read that ended just
            // before the purge would be stored after it: the read is ended here instead, and
            // what it brought is purged with the rest.
            cancel();
            SetEvent(rxHeld);
            HANDLE resume[] = {stop, rxResume};
            if (WaitForMultipleObjects(2, resume, FALSE, INFINITE) == WAIT_OBJECT_0)
                break;
            continue;
        }
        if (woken == WAIT_OBJECT_0 + 2) {
            if (pending && handledId >= postCounter) {
                pending = false;
                lastActivity = Now();
            }
            continue;
        }
        if (woken == WAIT_OBJECT_0 + 3) {
            DWORD got = 0;
            const bool ok = GetOverlappedResult(comm, &overlapped, &got, FALSE);
            const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
            reading = false;
            if (got > 0) {
                {
                    const std::lock_guard<std::mutex> lock(rxMutex);
                    rxStore.append(chunk, got);
                }
                lastActivity = Now();
                if (!pending)
                    Announce(pending, postedAt, lastActivity);
            } else if (ok) {
                // An empty read cannot happen with these time-outs while the line is there;
                // if the driver does it anyway, it is not given the chance to spin.
                if (!failed(ERROR_SUCCESS))
                    break;
            }
            if (!ok && !failed(error))
                break;
            continue;
        }
        // Time is up: the handler took too long (watch the port again), or the port has been
        // quiet while bytes wait unread.
        if (pending && Now() >= postedAt + HandlerWaitMs)
            pending = false;
        if (!pending && unread() && Now() >= lastActivity + QuietMs)
            Announce(pending, postedAt, lastActivity);
    }
    CloseHandle(overlapped.hEvent);

    if (lost) {
        // Let the device go now rather than when the user-interface thread next handles
        // messages: a replugged adapter can then take the same name at once.
        WaitForSingleObject(writer, INFINITE);
        {
            const std::lock_guard<std::mutex> lock(commMutex);
            CloseHandle(comm);
            comm = INVALID_HANDLE_VALUE;
        }
        window->Post(LineLostMessage, opening, 0);
    }
}

void TAfComPort::Impl::Acknowledge(unsigned long long id) {
    if (handledId < id)
        handledId = id;
    SetEvent(handled);
}

void TAfComPort::Impl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Posted before a Close (or the Open after it): not this opening's any more.
    if (!open || wParam != opening)
        return;
    if (message == DataMessage) {
        const auto id = static_cast<unsigned long long>(lParam);
        if (inHandler) {
            // A handler that handles messages itself is not entered again; what it leaves
            // unread is announced once the port has been quiet.
            Acknowledge(id);
            return;
        }
        inHandler = true;
        std::size_t count = 0;
        {
            const std::lock_guard<std::mutex> lock(rxMutex);
            count = rxStore.size();
        }
        if (port.OnDataRecived)
            Guarded([&] { port.OnDataRecived(&port, static_cast<unsigned>(count)); });
        inHandler = false;
        Acknowledge(id);
    } else if (message == LineLostMessage) {
        port.Close();
        if (port.OnLineLost)
            Guarded([&] { port.OnLineLost(&port); });
    }
}

bool TAfComPort::Impl::Hold(std::atomic<bool>& requested, HANDLE control, HANDLE held,
                            HANDLE resume, HANDLE worker) {
    // A hold that timed out earlier may have left these set.
    ResetEvent(held);
    ResetEvent(resume);
    requested = true;
    SetEvent(control);
    HANDLE waits[] = {held, worker};
    return WaitForMultipleObjects(2, waits, FALSE, HandlerWaitMs) == WAIT_OBJECT_0;
}

void TAfComPort::Impl::Let(std::atomic<bool>& requested, HANDLE resume) {
    requested = false;
    SetEvent(resume);
}

TAfComPort::TAfComPort(TComponent* owner)
    : TComponent(owner), impl_(std::make_unique<Impl>(*this)) {}

TAfComPort::~TAfComPort() {
    Close();
}

void TAfComPort::Open() {
    if (Active())
        return;
    // Open but lost: the user-interface thread has not heard of it yet.
    Close();
    const std::string name = "COM" + std::to_string(ComNumber());
    const std::optional<std::string> device = ResolveDevice(ComNumber());
    if (!device)
        throw EAfComPortCoreError("Port " + name + " does not exist",
                                  EAfComPortCoreError::Reason::NoSuchDevice);
    const std::string where = name + " (" + *device + ")";
    if (!impl_->window) {
        // Created by the thread that opens the port: that thread runs the events.
        auto window = std::make_unique<win32::HiddenWindow>(
            [impl = impl_.get()](UINT message, WPARAM wParam, LPARAM lParam) {
                impl->OnMessage(message, wParam, lParam);
            });
        if (!window->Handle())
            throw EAfComPortCoreError("Error opening " + where + ": no message window: " +
                                          win32::SystemErrorText(GetLastError()),
                                      EAfComPortCoreError::Reason::Other, *device);
        impl_->window = std::move(window);
    }

    HANDLE comm = CreateFileA(device->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (comm == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        throw EAfComPortCoreError("Error opening " + where + ": " + win32::SystemErrorText(error),
                                  win32::OpenFailureReason(error), *device);
    }
    const auto fail = [&](const char* step) {
        const DWORD error = GetLastError();
        CloseHandle(comm);
        return EAfComPortCoreError("Error setting up " + where + ": " + step + ": " +
                                       win32::SystemErrorText(error),
                                   win32::SetupFailureReason(error), *device);
    };

    // The current state first: a name that leads to no serial port fails here.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(comm, &dcb))
        throw fail("GetCommState");

    // The reader's reads wait for the first byte without limit and end a short gap after the
    // last one; writes have no time limit. ReadString never touches the device (it takes the
    // reader's store), so it returns at once whatever the time-outs.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = ReadGapMs;
    if (!SetupComm(comm, InBufSize, OutBufSize))
        throw fail("SetupComm");
    if (!SetCommTimeouts(comm, &timeouts))
        throw fail("SetCommTimeouts");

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
    if (!SetCommState(comm, &dcb))
        throw fail("SetCommState");

    ++impl_->opening;
    impl_->Start(comm);
    if (!impl_->writer || !impl_->reader) {
        const DWORD error = GetLastError();
        impl_->Release();
        throw EAfComPortCoreError("Error opening " + where + ": cannot start its threads: " +
                                      win32::SystemErrorText(error),
                                  EAfComPortCoreError::Reason::Other, *device);
    }
    impl_->open = true;
}

void TAfComPort::Close() {
    if (!impl_->open)
        return;
    ++impl_->opening;
    impl_->Release();
    impl_->open = false;
    impl_->lost = false;
}

bool TAfComPort::Active() const {
    return impl_->Active();
}

// The line settings enable both lines (DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE): raised for as
// long as the port is open.
bool TAfComPort::DTR() const {
    return impl_->Active();
}

bool TAfComPort::RTS() const {
    return impl_->Active();
}

void TAfComPort::PurgeRx() {
    if (!Active())
        return;
    const bool held = impl_->Hold(impl_->rxHoldRequested, impl_->rxControl, impl_->rxHeld,
                                  impl_->rxResume, impl_->reader);
    {
        const std::lock_guard<std::mutex> lock(impl_->rxMutex);
        impl_->rxStore.clear();
    }
    if (held) {
        const std::lock_guard<std::mutex> lock(impl_->commMutex);
        if (impl_->comm != INVALID_HANDLE_VALUE)
            PurgeComm(impl_->comm, PURGE_RXABORT | PURGE_RXCLEAR);
    }
    impl_->Let(impl_->rxHoldRequested, impl_->rxResume);
    // The store may have been full, with the reader waiting for room.
    SetEvent(impl_->rxControl);
}

void TAfComPort::PurgeTx() {
    if (!Active())
        return;
    // A writer that does not let go in time keeps its queue: nothing is purged.
    if (impl_->Hold(impl_->txHoldRequested, impl_->txControl, impl_->txHeld, impl_->txResume,
                    impl_->writer)) {
        {
            const std::lock_guard<std::mutex> lock(impl_->txMutex);
            impl_->txQueue.clear();
        }
        const std::lock_guard<std::mutex> lock(impl_->commMutex);
        if (impl_->comm != INVALID_HANDLE_VALUE)
            PurgeComm(impl_->comm, PURGE_TXABORT | PURGE_TXCLEAR);
    }
    impl_->Let(impl_->txHoldRequested, impl_->txResume);
}

std::string TAfComPort::ReadString() {
    // Also after a lost line, until the loss is handled: what came before it is still the
    // program's.
    std::string bytes;
    bool wasFull = false;
    {
        const std::lock_guard<std::mutex> lock(impl_->rxMutex);
        wasFull = impl_->rxStore.size() >= ReceiveStoreLimit;
        bytes.swap(impl_->rxStore);
    }
    if (wasFull)
        SetEvent(impl_->rxControl);
    return bytes;
}

int TAfComPort::OutFree() const {
    if (!impl_->Active())
        return 0;
    const std::lock_guard<std::mutex> lock(impl_->txMutex);
    return OutBufSize - static_cast<int>(impl_->txQueue.size());
}

void TAfComPort::Queue(const std::string& text) {
    {
        const std::lock_guard<std::mutex> lock(impl_->txMutex);
        impl_->txQueue += text;
    }
    SetEvent(impl_->txControl);
}

} // namespace kxr
