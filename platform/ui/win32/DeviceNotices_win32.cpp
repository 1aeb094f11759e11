// The system's word on serial devices for the Win32 backend: WM_DEVICECHANGE.
//
// Windows tells of a COM port that comes or goes in two ways, and this listens to both: the
// arrival and removal of a device interface of the class GUID_DEVINTERFACE_COMPORT, told only to
// windows that asked for it (RegisterDeviceNotification), and the DBT_DEVTYP_PORT broadcast that
// serial drivers send, which goes to top-level windows only. A message-only window
// (HWND_MESSAGE) receives no broadcast, so the window here is a top-level one that is never
// shown, of the thread that enables the listener: its messages come from whatever loop handles
// that thread's messages, as a timer's do. Wine sends neither for the ports it maps.
#include "SystemError_win32.h"
#include "WindowClasses_win32.h"

#include <kxr/DeviceNotices.h>
#include <kxr/ErrorBox.h>

// initguid.h first: this file defines the GUIDs that winioctl.h declares.
// clang-format off
#include <windows.h>
#include <initguid.h>
#include <winioctl.h>
#include <dbt.h>
// clang-format on

namespace kxr {

namespace {

constexpr wchar_t ClassName[] = L"KxrDeviceNotices";
// Posted to the window itself: the listener runs from the queue, not inside the system's sent
// message (a look probes ports and handles messages for a while).
constexpr UINT Told = WM_APP;

// Whether a WM_DEVICECHANGE tells of a serial port that came or went.
bool AboutPorts(WPARAM event, LPARAM data) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return false;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (!header)
        return false;
    if (header->dbch_devicetype == DBT_DEVTYP_PORT)
        return true;
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return false;
    const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    return IsEqualGUID(device->dbcc_classguid, GUID_DEVINTERFACE_COMPORT) != FALSE;
}

} // namespace

struct TDeviceNotices::Impl {
    explicit Impl(TDeviceNotices& owner) : owner(owner) {}
    ~Impl() { Stop(); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void Start() {
        problem.clear();
        WNDCLASSEXW windowClass{};
        windowClass.lpfnWndProc = &Impl::Procedure;
        windowClass.lpszClassName = ClassName;
        try {
            win32::RegisterWindowClass(windowClass, "the device notices' window");
        } catch (const ESystemError& e) {
            problem = e.Message();
            return;
        }
        // Top-level (no parent), never shown, no task-bar button: it only takes messages.
        window = CreateWindowExW(WS_EX_TOOLWINDOW, ClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), this);
        if (!window) {
            problem = "CreateWindowExW: " + win32::SystemErrorText(GetLastError());
            return;
        }
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = GUID_DEVINTERFACE_COMPORT;
        registration = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        // Without it the drivers' broadcasts still come.
        if (!registration)
            problem = "RegisterDeviceNotificationW: " + win32::SystemErrorText(GetLastError());
    }

    void Stop() {
        if (registration) {
            UnregisterDeviceNotification(registration);
            registration = nullptr;
        }
        if (window) {
            // Detached first: what is still queued for the window finds no listener.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            DestroyWindow(window);
            window = nullptr;
        }
        told = false;
        problem.clear();
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        } else if (message == WM_DEVICECHANGE) {
            auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            // Changes close together are told once.
            if (self && AboutPorts(wParam, lParam) && !self->told)
                self->told = PostMessageW(window, Told, 0, 0) != FALSE;
            // Every device event is granted (a query to remove a device included).
            return TRUE;
        } else if (message == Told) {
            auto* self = reinterpret_cast<Impl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self) {
                self->told = false;
                TDeviceNotices& owner = self->owner;
                if (owner.OnChange)
                    Guarded([&owner] { owner.OnChange(&owner); });
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    TDeviceNotices& owner;
    HWND window = nullptr;
    HDEVNOTIFY registration = nullptr;
    bool told = false; // a Told message waits in the queue
    std::string problem;
};

TDeviceNotices::TDeviceNotices(TComponent* owner)
    : TComponent(owner), impl_(std::make_unique<Impl>(*this)) {}

TDeviceNotices::~TDeviceNotices() = default;

std::string TDeviceNotices::Problem() const {
    return impl_->problem;
}

void TDeviceNotices::Restart() {
    impl_->Stop();
    if (enabled_)
        impl_->Start();
}

} // namespace kxr
