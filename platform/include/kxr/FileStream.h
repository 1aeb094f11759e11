#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kxr {

// A file the program writes from its start, under the name the user gave it: in the system's
// own encoding for file names (the ANSI code page on Windows, the bytes of the name on Linux).
// Writes go to the system as they come, without a buffer of its own: give it large pieces.
// The file is closed with the object.
class TFileStream {
public:
    // Creates the file, or empties the file of that name. EFCreateError, with the system's
    // reason, when the system refuses.
    explicit TFileStream(const std::string& fileName);
    ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Writes all of `bytes` after what was written. EWriteError, with the system's reason, when
    // the file takes less (a full disk, a medium pulled out).
    void Write(std::string_view bytes);

private:
    struct Private; // the backend's file
    std::string fileName_;
    std::unique_ptr<Private> d_;
};

} // namespace kxr
