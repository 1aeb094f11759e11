/*
 * Fills a port's description from the USB device behind it; without one, only the node is set.
 */
#include "UsbDevice_linux.h"

#include <kxr/PortDevice.h>

namespace kxr {

PortDevice DescribePort(int, const std::string& device) {
    PortDevice port;
    port.node = device;
    if (const std::optional<UsbDevice> usb = UsbDeviceOf(device)) {
        port.vendorId = usb->vendorId;
        port.productId = usb->productId;
        port.serialNumber = usb->serialNumber;
        // Maker "Acme" with product "Acme Cable" gives "Acme Cable", with "Cable" gives "Acme
        // Cable", and with no product gives "Acme".
        const std::string& maker = usb->manufacturer;
        const std::string& product = usb->product;
        // Makers often repeat their name in the product's: said once.
        if (maker.empty() || product.rfind(maker, 0) == 0)
            port.description = product;
        else
            port.description = product.empty() ? maker : maker + " " + product;
    }
    return port;
}

} // namespace kxr
