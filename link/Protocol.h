#pragma once

#include <string>

// The text rules of the keyboard's protocol. Texts are 8-bit byte strings, sent and
// received byte for byte. Pure functions: no state, no port.

// The frame of a user command: "[" put in front unless the text begins with "[", then "]"
// appended unless the text (as it now stands) ends with "]". An empty text gives an empty
// frame, which means "send nothing".
std::string FrameCommand(const std::string& text);

// True when `reply` (one whole received block) begins with "[", ends with "]" and holds
// `word` right behind the opening bracket, byte for byte.
bool ReplyMatches(const std::string& reply, const std::string& word);

// What stands between `word` and the final "]" of a reply that matches; "#ERR" when the
// reply does not have that form (an empty reply included).
std::string ExtractReplyValue(const std::string& reply, const std::string& word);
