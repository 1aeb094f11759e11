#include "ResultsTarget.h"

#include "ResultsError.h"

#include <cstdint>
#include <cstdio>

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The bytes of `text` that a file name can hold on every system, the rest as "_", cut to
// `limit` bytes.
std::string FileNamePart(const std::string& text, std::size_t limit) {
    std::string part;
    for (const char c : text) {
        if (part.size() == limit)
            break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.';
        part += plain ? c : '_';
    }
    return part;
}

// FNV-1a, 64 bits: two targets whose readable parts look alike still get spools of their own.
std::uint64_t Fingerprint(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace

ResultsTarget ResultsTarget::Parse(const std::string& argument) {
    if (argument.empty())
        throw ResultsError(ResultsError::Kind::Refused,
                           "--results needs a file or a postgresql:// URI");
    ResultsTarget target;
    target.engine = StartsWith(argument, "postgresql://") || StartsWith(argument, "postgres://")
                        ? Engine::Postgres
                        : Engine::Sqlite;
    target.location = argument;
    return target;
}

ResultsTarget ResultsTarget::Default() {
    return {Engine::Sqlite, UserDataFolder() + "/kxr/results.sqlite", true};
}

std::string ResultsTarget::DefaultSpoolPath(const std::string& station) const {
    const std::string key = location + '\n' + station;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(Fingerprint(key)));
    // The end of a path says more than its start ("results.sqlite").
    const std::string readable =
        location.size() > 40 ? location.substr(location.size() - 40) : location;
    return UserDataFolder() + "/kxr/spool/" + FileNamePart(station, 32) + "-" +
           FileNamePart(readable, 40) + "-" + std::string(hash, 8) + ".spool";
}

std::string ResultsTarget::Describe() const {
    return (engine == Engine::Sqlite ? "the results file " : "the results server ") + location;
}
