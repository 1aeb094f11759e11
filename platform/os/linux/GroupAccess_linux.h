#pragma once

#include <string>

namespace kxr {

// How this process stands to a serial device: whether its user, its groups or an access list
// let it open the device, and if not, what would. Serial devices belong to a group (dialout on
// Debian, uucp elsewhere) whose members may use them; a membership counts from the next login,
// so a user just added is listed in /etc/group but not yet among the process's groups.
//
// The facts are read through SystemPath: the device's owner, group and mode; this process's user
// and groups (/proc/self/status); the group's members (/etc/group) and the user's own group
// (/etc/passwd).
class GroupAccess {
public:
    enum class Standing {
        Missing,    // the device is not there
        Root,       // root opens every device
        Owner,      // the user owns it and its mode lets the owner in
        InGroup,    // the process is in its group and its mode lets the group in
        Everyone,   // its mode lets everyone in
        AccessList, // an access list lets the user in (as logind gives the user at the seat)
        // Refused:
        OwnerShutOut,   // the user owns it, but its mode keeps even the owner out
        NewLoginNeeded, // the user is in its group from the next login on
        NotInGroup,     // the user is not in its group
        GroupShutOut,   // its mode lets no group in: only its owner may open it
    };

    struct Facts {
        bool found = false;
        unsigned mode = 0; // the permission bits
        unsigned owner = 0;
        std::string ownerName;
        std::string group; // by name (its number when it has none)
        unsigned uid = 0;  // this process's effective user
        bool processInGroup = false;
        bool listedInGroup = false; // /etc/group lists the user, or it is the user's own group
        bool accessList = false;    // an access list on the device lets this process in
    };

    // The facts for `device`, as the system stands now.
    static Facts Read(const std::string& device);
    static Standing Judge(const Facts& facts);
    static bool MayOpen(Standing standing) { return standing < Standing::OwnerShutOut; }

    // What was found, a few words ("group dialout, which you are in").
    static std::string Finding(const Facts& facts, Standing standing);
    // What to do about a refusal, one sentence; empty when there is nothing to do.
    static std::string Fix(const std::string& device, const Facts& facts, Standing standing);
};

} // namespace kxr
