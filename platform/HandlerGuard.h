#pragma once

#include <functional>
#include <string>

// Every event handler of the program runs through Guarded. An exception that leaves the
// handler is shown in a modal error box (application title as caption, stop icon, OK
// button) and the program goes on with the next message; no exception ever unwinds
// through Qt's event loop.
void Guarded(const std::function<void()>& handler);

// The text of the error box for an exception message: a full stop is appended unless the
// message is empty or its last byte sorts at or before ".".
std::string ErrorBoxText(const std::string& message);

// Shows the error box for `message` and waits until the user has dismissed it.
void ShowErrorBox(const std::string& message);
