/*
 * Ends a message with a full stop where its last byte calls for one.
 */
#include <kxr/ErrorBox.h>

namespace kxr {

std::string ErrorBoxText(const std::string& message) {
    // The comparison covers spaces, line breaks and "!" as well as ".": "Failed!" stays as it is,
    // "Failed" becomes "Failed.".
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + ".";
}

} // namespace kxr
