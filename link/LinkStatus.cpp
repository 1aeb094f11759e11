/*
 * Joins each status's fixed wording to the port name from kxr::ComName; nothing is stored between
 * calls.
 */
#include "LinkStatus.h"

#include <kxr/ComDevicePath.h>

std::string LinkStatus::Testing(int number) {
    return "Testing " + kxr::ComName(number) + "...";
}

std::string LinkStatus::Found(int number) {
    return "KXR found on " + kxr::ComName(number);
}

std::string LinkStatus::Lost(int number) {
    return "KXR lost on " + kxr::ComName(number);
}
