#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// The proof that a console took every byte of a flood, whole and in order: its session record,
// saved as the user saves it (a right click on the traffic log, the menu's last entry, the
// save dialog's file name field, Enter, all through X with xdotool), read back, its received
// blocks joined. The console logs each block it records in the same handler.
struct RecordCheck {
    bool saved = false;   // the record reached the file
    bool intact = false;  // its received bytes end with the flood, every byte in order
    std::size_t blocks = 0; // received entries, the search's replies included
    std::string failure;  // why not, for the reader
};

// `windowName` matches the console's main window's name alone (xdotool's regular expression),
// `logX`, `logY` are a point inside its traffic log in the window's coordinates; the record goes to `folder`/`name`.txt, which must not exist yet.
// With `windowsPath` the dialog is given the path as a Windows program under Wine names it
// (on its Z: drive).
RecordCheck SaveAndCheckRecord(const std::string& windowName, int logX, int logY,
                               const std::filesystem::path& folder, const std::string& name,
                               bool windowsPath, const std::string& flood);
