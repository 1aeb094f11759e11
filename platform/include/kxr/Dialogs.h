#pragma once

#include <string>

namespace kxr {

// Shows a plain message and waits until the user has dismissed it: modal, centred on the
// screen, captioned with the application title, no icon, one OK button. A CR LF pair in the
// text breaks the line. When the application has already been asked to end, no box opens.
void ShowMessage(const std::string& text);

// Asks the user, in the system's save dialog, for the file to save to: modal, captioned
// `title`, suggesting `fileName` (a name, or a path), offering the file types of `filter`
// ("Text files (*.txt)|*.txt|All files|*": a description and its patterns in turn, patterns
// separated by ";"), and adding `defaultExt` to a name typed without an extension. The system
// asks before a file is replaced. True, with the chosen file in `fileName` in the system's own
// encoding for file names (see TFileStream), when the user chose one; false when the user
// cancelled.
bool PromptForSaveFileName(std::string& fileName, const std::string& filter,
                           const std::string& defaultExt, const std::string& title);

} // namespace kxr
