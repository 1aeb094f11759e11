#pragma once

#include <exception>
#include <functional>
#include <string>

namespace kxr {

// Every event handler of the program runs through Guarded. An exception that leaves the
// handler is shown in the error box and the program goes on with the next message; no
// exception ever unwinds through the backend's message loop.
void Guarded(const std::function<void()>& handler);

// The message of an exception, as the error box shows it (before ErrorBoxText).
std::string ExceptionMessage(const std::exception_ptr& error);

// The text of the error box for an exception message: a full stop is appended unless the
// message is empty or its last byte sorts at or before ".".
std::string ErrorBoxText(const std::string& message);

// Shows the error box for `message` (captioned with the application title, stop icon, one OK
// button) and waits until the user has dismissed it.
void ShowErrorBox(const std::string& message);

} // namespace kxr
