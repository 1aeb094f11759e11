#pragma once

#include <kxr/PortHolder.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kxr {

// The error classes of the stand-in layer. Each carries the message the user sees in the
// error box; texts are 8-bit strings, as everywhere in the program.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message), message_(message) {}
    // The whole message, zero bytes included (what() stops at the first one).
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

// A text that the number rule refuses.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A registry value of the wrong type, or one that cannot be read.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// A write that does not fit the serial component's send queue, or a port that is not open.
class EAfComPortError : public Exception {
public:
    using Exception::Exception;
};

// Opening or setting up a serial port failed. Why, in the terms a user can act on, the device
// that was tried (empty when the number leads to none) and, for a port in use, the program that
// holds it when the system tells.
class EAfComPortCoreError : public Exception {
public:
    enum class Reason {
        Other,
        NoSuchDevice, // nothing answers to the port's name (unplugged, or a link to nothing)
        InUse,        // another program holds the port
        AccessDenied, // the user may not open the device
    };

    explicit EAfComPortCoreError(const std::string& message, Reason reason = Reason::Other,
                                 std::string device = {},
                                 std::optional<PortHolder> holder = std::nullopt)
        : Exception(message), reason_(reason), device_(std::move(device)),
          holder_(std::move(holder)) {}

    Reason Why() const { return reason_; }
    const std::string& Device() const { return device_; }
    const std::optional<PortHolder>& Holder() const { return holder_; }

private:
    Reason reason_;
    std::string device_;
    std::optional<PortHolder> holder_;
};

// A call of the system that the program cannot do without failed (a window for a timer, a font):
// what was asked, and the system's reason in its own words.
class ESystemError : public Exception {
public:
    using Exception::Exception;
};

// A file that could not be created, or not be written whole. The message names the file and
// gives the system's reason in its own words, which Why() holds alone.
class EFileError : public Exception {
public:
    EFileError(const std::string& message, std::string why)
        : Exception(message), why_(std::move(why)) {}
    const std::string& Why() const { return why_; }

private:
    std::string why_;
};

// Cannot create file "C:\Reports\traffic.txt". Access is denied
class EFCreateError : public EFileError {
public:
    EFCreateError(const std::string& fileName, std::string why)
        : EFileError("Cannot create file \"" + fileName + "\". " + why, why) {}
};

// Cannot write file "/media/stick/traffic.txt". No space left on device
class EWriteError : public EFileError {
public:
    EWriteError(const std::string& fileName, std::string why)
        : EFileError("Cannot write file \"" + fileName + "\". " + why, why) {}
};

} // namespace kxr
