#pragma once

#include "ScratchFolder.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A COM port links folder of a test's own: a fresh runtime folder (mode 0700, as the port map
// wants it) with kxr-com inside, made XDG_RUNTIME_DIR for the object's lifetime. With
// `linksOnly` the machine's own serial ports stay out of the port map. The environment is put
// back and the folder removed afterwards.
class LinksFolder {
public:
    explicit LinksFolder(bool linksOnly = true);
    ~LinksFolder();
    LinksFolder(const LinksFolder&) = delete;
    LinksFolder& operator=(const LinksFolder&) = delete;

    const std::string& Runtime() const { return runtime_.Path(); }
    const std::string& Folder() const { return folder_; }

    // The entry `name` of the folder, a symbolic link to `target`.
    void Link(const std::string& name, const std::string& target);
    // Removes the entry `name`.
    void Unlink(const std::string& name);
    // COM port `number`, a link to `target`.
    void LinkCom(int number, const std::string& target) {
        Link("com" + std::to_string(number), target);
    }

private:
    void Set(const char* name, const char* value);

    ScratchFolder runtime_{"kxr-links"};
    std::string folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
