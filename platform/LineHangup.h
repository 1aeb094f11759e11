#pragma once

#include <cstdint>

// Whether the serial device behind an open descriptor (QSerialPort::handle()) has hung up:
// unplugged, or the other end of a pseudo-terminal closed. Such a line reads as readable
// and empty for ever, which QSerialPort reports as a read error again and again.
bool LineHungUp(std::intptr_t handle);
