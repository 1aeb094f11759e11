#include "LinkStatus.h"

std::string LinkStatus::Testing(int number) {
    return "Testing COM" + std::to_string(number) + "...";
}

std::string LinkStatus::Found(int number) {
    return "KXR found on COM" + std::to_string(number);
}

std::string LinkStatus::Lost(int number) {
    return "KXR lost on COM" + std::to_string(number);
}
