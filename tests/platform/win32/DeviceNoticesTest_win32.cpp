// The system's word on serial devices on Win32: WM_DEVICECHANGE, as the system sends it to the
// listener's window (SendMessage, which is how both the device-interface notices and the
// drivers' broadcasts arrive), told from the message queue afterwards, once for a burst; what
// is about other devices is not told. The window is a top-level one that is never shown (a
// message-only window receives no broadcast). Wine sends none of these for its mapped ports,
// so the messages here are the test's own.
#include "UiDriver.h"

#include <kxr/DeviceNotices.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <gtest/gtest.h>

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <winioctl.h>
#include <dbt.h>
// clang-format on

using namespace kxr;

namespace {

HWND ListenerWindow() {
    return FindWindowW(L"KxrDeviceNotices", nullptr);
}

// A message as the system sends it about COM `name`.
LRESULT SendPort(HWND window, WPARAM event, const wchar_t* name) {
    struct {
        DEV_BROADCAST_PORT_W header;
        wchar_t rest[16];
    } port{};
    port.header.dbcp_size = static_cast<DWORD>(sizeof port.header + wcslen(name) * sizeof(wchar_t));
    port.header.dbcp_devicetype = DBT_DEVTYP_PORT;
    wcscpy(port.header.dbcp_name, name);
    return SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&port));
}

LRESULT SendInterface(HWND window, WPARAM event, const GUID& kind) {
    DEV_BROADCAST_DEVICEINTERFACE_W device{};
    device.dbcc_size = sizeof device;
    device.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    device.dbcc_classguid = kind;
    return SendMessageW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&device));
}

class DeviceNoticesWin32 : public testing::Test {
protected:
    void SetUp() override {
        notices.OnChange = [this](TObject* sender) {
            EXPECT_EQ(sender, &notices);
            ++told;
        };
        notices.SetEnabled(true);
        window = ListenerWindow();
        ASSERT_NE(window, nullptr) << notices.Problem();
    }
    // How many notices the queue holds for the listener now.
    int ToldAfter(const std::function<void()>& send) {
        const int before = told;
        send();
        ui.PumpFor(50);
        return told - before;
    }

    UiDriver& ui = UiDriver::Get();
    TDeviceNotices notices{nullptr};
    HWND window = nullptr;
    int told = 0;
};

TEST_F(DeviceNoticesWin32, TheListenerIsATopLevelWindowThatIsNeverShown) {
    EXPECT_EQ(GetParent(window), nullptr);
    EXPECT_EQ(GetAncestor(window, GA_PARENT), GetDesktopWindow()) << "a message-only window";
    EXPECT_FALSE(IsWindowVisible(window));
    // Whether the system took the registration for the COM port interface: Wine's answer.
    std::printf("RegisterDeviceNotificationW: %s\n",
                notices.Problem().empty() ? "taken" : notices.Problem().c_str());
}

TEST_F(DeviceNoticesWin32, PortsComingAndGoingAreToldFromTheQueueOnceForABurst) {
    // Sent, and granted at once: the listener runs later, from the queue.
    EXPECT_EQ(SendPort(window, DBT_DEVICEARRIVAL, L"COM20"), TRUE);
    EXPECT_EQ(told, 0) << "told inside the system's message";
    ui.PumpFor(50);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(ToldAfter([&] {
                  SendPort(window, DBT_DEVICEREMOVECOMPLETE, L"COM20");
                  SendInterface(window, DBT_DEVICEARRIVAL, GUID_DEVINTERFACE_COMPORT);
                  SendPort(window, DBT_DEVICEARRIVAL, L"COM21");
              }),
              1);
    EXPECT_EQ(ToldAfter([&] { SendInterface(window, DBT_DEVICEREMOVECOMPLETE,
                                            GUID_DEVINTERFACE_COMPORT); }),
              1);
}

TEST_F(DeviceNoticesWin32, OtherDevicesAndOtherEventsAreNotTold) {
    EXPECT_EQ(ToldAfter([&] { SendInterface(window, DBT_DEVICEARRIVAL, GUID_DEVINTERFACE_DISK); }),
              0);
    EXPECT_EQ(ToldAfter([&] { SendPort(window, DBT_DEVICEQUERYREMOVE, L"COM20"); }), 0);
    EXPECT_EQ(ToldAfter([&] { SendMessageW(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0); }),
              0);
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    EXPECT_EQ(ToldAfter([&] {
                  SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                               reinterpret_cast<LPARAM>(&volume));
              }),
              0);
}

TEST_F(DeviceNoticesWin32, DisabledTheWindowIsGoneAndWhatWasQueuedIsNotTold) {
    SendPort(window, DBT_DEVICEARRIVAL, L"COM20");
    notices.SetEnabled(false);
    EXPECT_EQ(ListenerWindow(), nullptr);
    ui.PumpFor(50);
    EXPECT_EQ(told, 0);
    notices.SetEnabled(true);
    window = ListenerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ToldAfter([&] { SendPort(window, DBT_DEVICEARRIVAL, L"COM20"); }), 1);
}

TEST_F(DeviceNoticesWin32, AListenerThatStopsListeningWhenToldIsToldNoMore) {
    notices.OnChange = [this](TObject*) {
        ++told;
        notices.SetEnabled(false);
    };
    EXPECT_EQ(ToldAfter([&] { SendPort(window, DBT_DEVICEARRIVAL, L"COM20"); }), 1);
    EXPECT_FALSE(notices.Enabled());
    EXPECT_EQ(ListenerWindow(), nullptr);
}

} // namespace
