#pragma once

#include <functional>

namespace kxr::detail {

// How ProcessMessages handles what waits, the same on every backend. A pass handles the messages
// that waited when it began; what they bring (a reply that an event reads, a message that a
// handler posts) waits for the next pass. Passes follow one another until one finds nothing to
// do, and no more than MessagePassesAtMost of them run: a line that never falls silent, or a
// handler that always posts another message, cannot hold the caller (a query that waits for its
// reply) for ever.
inline constexpr int MessagePassesAtMost = 100;

// Runs `pass`, which handles one pass and says whether it found anything, as the rule says.
void HandlePasses(const std::function<bool()>& pass);

} // namespace kxr::detail
