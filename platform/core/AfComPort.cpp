// The serial component's rules, the same on every system: opening and closing and the number of
// each opening, one data-received event at a time, the quiet time, the breath between events
// in a flood, the send queue's limit and its error, what a lost line does, and where a number
// leads. The system's own calls are the device's (ComPortDevice.h).
#include "ComPortDevice.h"

#include <kxr/AfComPort.h>
#include <kxr/ComDevicePath.h>
#include <kxr/ErrorBox.h>
#include <kxr/Exceptions.h>
#include <kxr/PortProblem.h>
#include <kxr/Sleep.h>
#include <kxr/Timer.h>

#include <chrono>
#include <cstdio>

namespace kxr {

namespace {
TAfComPort::DeviceResolver& Resolver() {
    static TAfComPort::DeviceResolver resolver;
    return resolver;
}
} // namespace

struct TAfComPort::Impl {
    // Closed; Open; Lost: the line went away and the program has been told, and what came
    // before it can still be read.
    enum class Link { Closed, Open, Lost };

    explicit Impl(TAfComPort& port)
        : port(port), device({[this](unsigned from) { Arrived(from); },
                              [this](unsigned from) { Gone(from); }}) {
        quiet.SetInterval(QuietMs);
        quiet.OnTimer = [this](TObject*) { QuietTimeOver(); };
    }

    // News from the device. Only the current opening's counts: whatever was under way when the
    // port closed (or opened again) is not the program's any more.
    void Arrived(unsigned from) {
        if (from != opening || link != Link::Open)
            return;
        // A handler read these bytes while their news was on its way: nothing to tell.
        if (!device.Fresh())
            return;
        Announce();
    }

    void Gone(unsigned from) {
        if (from != opening || link != Link::Open)
            return;
        link = Link::Lost;
        quiet.SetEnabled(false);
        if (port.OnLineLost)
            Guarded([this] { port.OnLineLost(&port); });
    }

    void QuietTimeOver() {
        quiet.SetEnabled(false);
        if (link == Link::Open && device.Unread() > 0)
            Announce();
    }

    void Announce() {
        if (inHandler) {
            // One event at a time: what came meanwhile is told once the port has been quiet.
            RestartQuiet();
            return;
        }
        quiet.SetEnabled(false);
        if (!port.OnDataRecived)
            return; // left waiting: a later handler or read takes it
        const unsigned during = opening;
        const auto count = static_cast<unsigned>(device.Unread());
        // Small blocks that keep coming: the line is faster than a block at a time.
        const bool flooding = count < BreathBelow &&
                              Clock::now() - lastEventEnd < std::chrono::milliseconds(FloodGapMs);
        inHandler = true;
        Guarded([this, count] { port.OnDataRecived(&port, count); });
        inHandler = false;
        if (flooding)
            SleepFor(BreathMs);
        lastEventEnd = Clock::now();
        // Left unread by the handler: told again after the quiet time, not at once, so that a
        // handler that leaves bytes for later is not called again and again.
        if (during == opening && link == Link::Open && device.Unread() > 0)
            RestartQuiet();
    }

    void RestartQuiet() {
        quiet.SetEnabled(false);
        quiet.SetEnabled(true);
    }

    // Ends the current opening, whatever became of its line: nothing of it reaches the
    // program afterwards.
    void EndOpening() {
        if (link == Link::Closed)
            return;
        link = Link::Closed;
        ++opening;
        quiet.SetEnabled(false);
        device.Close();
    }

    using Clock = std::chrono::steady_clock;

    TAfComPort& port;
    detail::ComPortDevice device;
    TTimer quiet{nullptr};
    Clock::time_point lastEventEnd;
    Link link = Link::Closed;
    // The number of the current opening; every Open and Close moves it on.
    unsigned opening = 0;
    bool inHandler = false;
};

TAfComPort::TAfComPort(TComponent* owner)
    : TComponent(owner), impl_(std::make_unique<Impl>(*this)) {}

TAfComPort::~TAfComPort() {
    Close();
}

void TAfComPort::SetDeviceResolver(DeviceResolver resolver) {
    Resolver() = std::move(resolver);
}

std::optional<std::string> TAfComPort::ResolveDevice(int number) {
    if (Resolver())
        return Resolver()(number);
    return ComDevicePath(number);
}

void TAfComPort::SetComNumber(std::uint16_t number) {
    if (number == comNumber_)
        return;
    if (!Active()) {
        comNumber_ = number;
        return;
    }
    Close();
    comNumber_ = number;
    Open();
}

void TAfComPort::Open(const HolderSnapshot* holders) {
    Impl& d = *impl_;
    if (Active())
        return;
    // A line lost a moment ago is let go first; its news no longer reaches the program.
    d.EndOpening();
    const std::optional<std::string> device = ResolveDevice(ComNumber());
    if (!device)
        throw NoSuchPortError(ComNumber());
    d.device.Open(*device, PortWhere(ComNumber(), *device), ++d.opening, holders);
    d.link = Impl::Link::Open;
}

void TAfComPort::Close() {
    impl_->EndOpening();
}

bool TAfComPort::Active() const {
    return impl_->link == Impl::Link::Open && !impl_->device.Gone();
}

void TAfComPort::PurgeRx() {
    if (Active())
        impl_->device.PurgeRx();
}

void TAfComPort::PurgeTx() {
    if (Active())
        impl_->device.PurgeTx();
}

int TAfComPort::OutFree() const {
    if (!Active())
        return 0;
    const std::size_t unsent = impl_->device.Unsent();
    return unsent >= static_cast<std::size_t>(OutBufSize) ? 0
                                                          : OutBufSize - static_cast<int>(unsent);
}

void TAfComPort::WriteString(const std::string& text) {
    if (text.empty())
        return;
    const int free = OutFree();
    if (text.size() > static_cast<std::size_t>(free)) {
        char head[96];
        std::snprintf(head, sizeof head, "Write data error [requested: %d, free: %d]",
                      static_cast<int>(text.size()), free);
        throw EAfComPortError(std::string(head) + " - " + Name() + " ");
    }
    try {
        impl_->device.Write(text);
    } catch (const EAfComPortError& e) {
        throw EAfComPortError("Write data error [" + e.Message() + "] - " + Name() + " ");
    }
}

std::string TAfComPort::ReadString() {
    if (impl_->link == Impl::Link::Closed)
        return {};
    return impl_->device.Read();
}

} // namespace kxr
