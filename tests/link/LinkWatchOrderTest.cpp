// The watch's order of probes, as a rule: the lost keyboard by its USB identity, then the lost
// number, then the rest in the search's order (every backend).
#include "LinkWatch.h"

#include <kxr/PortDevice.h>

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace kxr;

namespace {

// The vendor is the same for all, so the cases can differ only in product and serial number.
PortDevice Usb(const char* product, const char* serial) {
    PortDevice device;
    device.vendorId = "1234";
    device.productId = product;
    device.serialNumber = serial;
    return device;
}

// Take the second case: A0042 was lost on COM3. COM2 now carries that identity and goes first,
// COM3 has the lost number and follows, and COM1 is the rest, which gives 2, 3, 1.
TEST(LinkWatchOrder, TheLostKeyboardThenTheLostNumberThenTheRestInTheSearchOrder) {
    const auto usb = [](const char* serial) { return Usb("abcd", serial); };
    const PortDevice none;
    const struct {
        const char* what;
        std::vector<LinkWatch::Candidate> candidates;
        // No value means no identity is known. A PortDevice with empty fields must not match other
        // empty ones either: with 2 lost, the order is 2, 1.
        std::optional<PortDevice> lost;
        // A number that no candidate has, such as 0 or 4 here, moves nothing forward.
        int lostNumber;
        std::vector<int> order;
    } cases[] = {
        {"no identity, the lost number first", {{1, none}, {10, none}, {3, none}}, std::nullopt, 3,
         {3, 1, 10}},
        {"the identity before the lost number",
         {{1, none}, {2, usb("A0042")}, {3, usb("A0043")}},
         usb("A0042"),
         3,
         {2, 3, 1}},
        {"another serial number is another keyboard",
         {{1, usb("A0043")}, {5, none}},
         usb("A0042"),
         4,
         {1, 5}},
        {"another product is another keyboard",
         {{1, Usb("abce", "A0042")}, {2, none}},
         usb("A0042"),
         0,
         {1, 2}},
        {"a lost keyboard without USB identity matches nothing", {{1, none}, {2, none}}, none, 2,
         {2, 1}},
        {"two of the lost model without serial number, both before the rest",
         {{1, none}, {4, usb("")}, {6, usb("")}},
         usb(""),
         0,
         {4, 6, 1}},
        {"nothing to probe", {}, usb("A0042"), 3, {}},
    };
    // Candidates of equal rank keep the order they were given in: two with the lost model and no
    // serial number stay 4, 6 ahead of 1.
    for (const auto& c : cases)
        EXPECT_EQ(LinkWatch::ProbeOrder(c.candidates, c.lost, c.lostNumber), c.order) << c.what;
}

} // namespace
