/*
 * Points the process's environment at a scratch runtime folder and puts it back at the end. Set
 * notes each variable's old value in saved_ before it changes it, and the destructor replays that
 * list. The links themselves are plain symbolic links in a subfolder.
 */
#include "LinksFolder.h"

#include "PortMap_linux.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

LinksFolder::LinksFolder(bool linksOnly) {
    folder_ = runtime_.Path() + "/kxr-com";
    fs::create_directory(folder_);
    Set("XDG_RUNTIME_DIR", runtime_.Path().c_str());
    Set("KXR_PORTMAP_LINKS_ONLY", linksOnly ? "1" : nullptr);
    // A map listed from another folder says nothing about this one.
    kxr::PortMap::ForgetListed();
}

LinksFolder::~LinksFolder() {
    // Newest first, so that a variable set twice ends with the value it had before the first
    // change.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            ::setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            ::unsetenv(it->first.c_str());
    }
    kxr::PortMap::ForgetListed();
}

void LinksFolder::Link(const std::string& name, const std::string& target) {
    // The target need not exist: a dangling link is made just the same.
    fs::create_symlink(target, folder_ + "/" + name);
}

void LinksFolder::Unlink(const std::string& name) {
    fs::remove(folder_ + "/" + name);
}

void LinksFolder::Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}
