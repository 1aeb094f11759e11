#include <kxr/ErrorBox.h>
#include <kxr/Exceptions.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace kxr {

std::string ExceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

void Guarded(const std::function<void()>& handler) {
    // The box is shown outside the catch blocks, once the exception object is gone: the box
    // runs a modal loop, and other handlers may run (and throw) inside it.
    std::string message;
    try {
        handler();
        return;
    } catch (...) {
        message = ExceptionMessage(std::current_exception());
    }
    try {
        ShowErrorBox(message);
    } catch (...) {
        // The program cannot tell its user anything any more: it ends, saying why where it can.
        std::fprintf(stderr, "%s\n(the error box could not be shown: %s)\n", message.c_str(),
                     ExceptionMessage(std::current_exception()).c_str());
        std::abort();
    }
}

} // namespace kxr
