#include <kxr/ErrorBox.h>
#include <kxr/Exceptions.h>

#include <exception>

namespace kxr {

void Guarded(const std::function<void()>& handler) {
    // The box is shown outside the catch blocks, once the exception object is gone: the box
    // runs a modal loop, and other handlers may run (and throw) inside it.
    std::string message;
    try {
        handler();
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unknown exception";
    }
    ShowErrorBox(message);
}

} // namespace kxr
