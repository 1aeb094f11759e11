#include "LineHangup.h"

// On Windows a removed device fails its pending read, which QSerialPort reports as a
// resource error; a read error alone does not mean the device is gone.
bool LineHungUp(std::intptr_t) {
    return false;
}
