#include "HardwareId_win.h"

#include <kxr/ComDevicePath.h>
#include <kxr/PortDevice.h>

#include <vector>

// setupapi.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>
// clang-format on

namespace kxr {

namespace {

// A text property of a device in UTF-8; empty when it has none. A list (REG_MULTI_SZ) gives
// its first.
std::string Property(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
    std::vector<wchar_t> buffer(1024);
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(
            devices, &device, property, &type, reinterpret_cast<BYTE*>(buffer.data()),
            static_cast<DWORD>((buffer.size() - 2) * sizeof(wchar_t)), nullptr) ||
        (type != REG_SZ && type != REG_MULTI_SZ))
        return {};
    buffer[buffer.size() - 2] = L'\0';
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, buffer.data(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), -1, text.data(), size, nullptr, nullptr);
    text.pop_back(); // the terminating zero
    return text;
}

// The COM name that the device's driver gave it ("COM3"); empty for a device that has none.
std::string PortName(HDEVINFO devices, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    char name[64] = {};
    DWORD size = sizeof name - 1;
    DWORD type = 0;
    const LONG read =
        RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS && type == REG_SZ ? name : std::string();
}

// The instance id of `device`, or of its parent where it is one interface of a composite USB
// device (its id then names the interface, and the serial number is the parent's); empty when
// it cannot be read.
std::string SerialNumberOf(DEVINST device) {
    char id[MAX_DEVICE_ID_LEN + 1] = {};
    if (CM_Get_Device_IDA(device, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS)
        return {};
    std::string instance = id;
    DEVINST parent = 0;
    if (instance.find("&MI_") != std::string::npos &&
        CM_Get_Parent(&parent, device, 0) == CR_SUCCESS &&
        CM_Get_Device_IDA(parent, id, MAX_DEVICE_ID_LEN, 0) == CR_SUCCESS)
        instance = id;
    return HardwareId::SerialNumberOf(instance);
}

} // namespace

PortDevice DescribePort(int number, const std::string&) {
    PortDevice port;
    const std::string com = ComName(number);
    // Every device present, of any class: modems have COM ports too.
    HDEVINFO devices =
        SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
    if (devices == INVALID_HANDLE_VALUE)
        return port;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
        if (_stricmp(PortName(devices, device).c_str(), com.c_str()) != 0)
            continue;
        port.description = Property(devices, device, SPDRP_FRIENDLYNAME);
        if (port.description.empty())
            port.description = Property(devices, device, SPDRP_DEVICEDESC);
        port.hardwareId = Property(devices, device, SPDRP_HARDWAREID);
        const HardwareId usb = HardwareId::Parse(port.hardwareId);
        port.vendorId = usb.vendorId;
        port.productId = usb.productId;
        // What tells two keyboards of one model apart when one comes back on another number.
        if (port.Usb())
            port.serialNumber = SerialNumberOf(device.DevInst);
        break;
    }
    SetupDiDestroyDeviceInfoList(devices);
    return port;
}

} // namespace kxr
