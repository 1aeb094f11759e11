// How system error codes read for the serial component.
#include "CommErrors_win32.h"

#include <gtest/gtest.h>

namespace kxr::win32 {
namespace {

using Reason = EAfComPortCoreError::Reason;

// These tests pin how Win32 error codes are turned into what the serial component reports.
// OpenFailureReason and SetupFailureReason sort a code into a Reason, IsLineGone says whether the
// device has vanished, and SystemErrorText gives the wording. The tables also hold codes that must
// stay out of a group, so widening one mapping shows up as a failure.
TEST(CommErrors, AnOpenFailureHasAReasonTheUserCanActOn) {
    const struct {
        DWORD error;
        Reason reason;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, Reason::NoSuchDevice}, {ERROR_PATH_NOT_FOUND, Reason::NoSuchDevice},
        {ERROR_ACCESS_DENIED, Reason::InUse},         {ERROR_SHARING_VIOLATION, Reason::InUse},
        {ERROR_GEN_FAILURE, Reason::Other},           {ERROR_INVALID_PARAMETER, Reason::Other},
        {ERROR_NOT_SUPPORTED, Reason::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenFailureReason(c.error), c.reason) << c.error;
}

// ERROR_INVALID_FUNCTION means a missing device at setup: the name opened, but what it opened
// takes no serial call.
TEST(CommErrors, AHandleThatTakesNoSerialCallIsNoSuchDevice) {
    const struct {
        DWORD error;
        Reason reason;
    } cases[] = {
        {ERROR_INVALID_FUNCTION, Reason::NoSuchDevice},
        {ERROR_INVALID_PARAMETER, Reason::Other},
        {ERROR_GEN_FAILURE, Reason::Other},
        {ERROR_NOT_SUPPORTED, Reason::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetupFailureReason(c.error), c.reason) << c.error;
}

// An aborted or pending operation also occurs on a working line, so neither may count as a loss.
TEST(CommErrors, OnlyFailuresOfAVanishedDeviceCountAsALostLine) {
    const struct {
        DWORD error;
        bool gone;
    } cases[] = {
        {ERROR_BROKEN_PIPE, true},        {ERROR_NOT_READY, true},
        {ERROR_BAD_COMMAND, true},        {ERROR_DEVICE_NOT_CONNECTED, true},
        {ERROR_OPERATION_ABORTED, false}, {ERROR_IO_PENDING, false},
        {ERROR_SUCCESS, false},           {ERROR_NOT_SUPPORTED, false},
        {ERROR_INVALID_PARAMETER, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLineGone(c.error), c.gone) << c.error;
}

TEST(CommErrors, SystemTextHasNoLineBreakOrFullStop) {
    for (const DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BROKEN_PIPE}) {
        const std::string text = SystemErrorText(error);
        // Stops here on empty text, because back() below needs at least one character.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.back(), '.') << text;
    }
    // 0x2000BEEF has bit 29 set, which Windows keeps for applications, so the system has no text
    // and the number appears in decimal.
    EXPECT_EQ(SystemErrorText(0x2000BEEF), "error 536919791");
}

} // namespace
} // namespace kxr::win32
