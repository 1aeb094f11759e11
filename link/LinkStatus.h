#pragma once

#include <string>

// What the device link says on its status line, in every front end (the console's label,
// kxr-check's progress and report).
struct LinkStatus {
    // A port the search or the watch is asking: "Testing COM3...".
    static std::string Testing(int number);
    // The keyboard answered on COM `number`: "KXR found on COM3".
    static std::string Found(int number);
    // The line of COM `number` went away: "KXR lost on COM3".
    static std::string Lost(int number);
};
