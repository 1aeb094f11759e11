#pragma once

namespace kxr {

// Whether the serial device behind an open descriptor has hung up: unplugged, or the other
// end of a pseudo-terminal closed. Such a line reads as readable and empty for ever.
bool LineHungUp(int fd);

} // namespace kxr
