/*
 * Works out whether this process may open a device for reading and writing, what lets it in or
 * keeps it out, and what the user can do about it. Read gathers the facts from the system, Judge
 * turns them into one Standing, and Finding and Fix put that Standing into words; these three work
 * from the Facts alone. The groups the process runs with and the groups the account files list are
 * kept apart, because the difference shows that a new login is needed.
 */
#include "GroupAccess_linux.h"

#include "Paths_linux.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace kxr {

namespace {

// getline gives no empty last part, so one is added after a closing separator: "dialout:x:20:"
// yields four fields, the last one empty, and Read finds a member list there. Empty text yields no
// parts at all.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, separator))
        parts.push_back(part);
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

// The numbers on the line of /proc/self/status that begins with `key` ("Uid:").
std::vector<unsigned> StatusNumbers(const std::string& status, const std::string& key) {
    std::vector<unsigned> numbers;
    std::stringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        // "Uid:" followed by 1000 1000 1000 1000 gives four numbers; a key that is not there gives
        // none, which ThisProcess takes as a sign to ask the system calls instead.
        if (line.rfind(key, 0) != 0)
            continue;
        std::stringstream values(line.substr(key.size()));
        unsigned n = 0;
        while (values >> n)
            numbers.push_back(n);
    }
    return numbers;
}

struct ProcessIds {
    unsigned uid = 0;
    std::vector<unsigned> groups; // effective group and supplementary groups
};

ProcessIds ThisProcess() {
    std::ifstream file(os::SystemPath("/proc/self/status"));
    std::stringstream status;
    status << file.rdbuf();
    const std::vector<unsigned> uids = StatusNumbers(status.str(), "Uid:");
    const std::vector<unsigned> gids = StatusNumbers(status.str(), "Gid:");
    ProcessIds ids;
    // The first number on these lines is the real id and the second the effective one, hence the
    // index 1. The effective group is added separately because the supplementary list need not
    // contain it.
    if (uids.size() >= 2 && gids.size() >= 2) {
        ids.uid = uids[1];
        ids.groups = StatusNumbers(status.str(), "Groups:");
        ids.groups.push_back(gids[1]);
        return ids;
    }
    // No process list to read: the system calls say the same.
    ids.uid = ::geteuid();
    ids.groups.push_back(::getegid());
    // A size of zero only asks for the count. If the second call then gives another count or
    // fails, the supplementary groups are left out.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(count > 0 ? count : 0);
    if (count > 0 && ::getgroups(count, groups.data()) == count)
        ids.groups.insert(ids.groups.end(), groups.begin(), groups.end());
    return ids;
}

// The fields of the line of an /etc/passwd or /etc/group style file whose field `index` is
// `number`; empty when there is none.
std::vector<std::string> LineWithNumber(const char* file, std::size_t index, unsigned number) {
    std::ifstream in(os::SystemPath(file));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields = Split(line, ':');
        // Numbers are compared as text and the first matching line wins. Lines with too few fields
        // are passed over.
        if (fields.size() > index && fields[index] == std::to_string(number))
            return fields;
    }
    return {};
}

// The mask leaves at most four octal digits, which fit the buffer with their end mark: 0660 gives
// "0660".
std::string Octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

// With size zero the call returns only the attribute's length, or a negative number when there is
// none. This tells that a list exists, not whom it lets in, so Read also asks access.
bool HasAccessList(const std::string& path) {
    return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) > 0;
}

} // namespace

GroupAccess::Facts GroupAccess::Read(const std::string& device) {
    Facts facts;
    const std::string path = os::SystemPath(device);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return facts;
    facts.found = true;
    facts.mode = st.st_mode & 07777;
    facts.owner = st.st_uid;

    const ProcessIds process = ThisProcess();
    facts.uid = process.uid;
    // This is membership as the running process has it, fixed when its login began; listedInGroup
    // below is membership as the account files have it now.
    facts.processInGroup =
        std::find(process.groups.begin(), process.groups.end(), st.st_gid) != process.groups.end();

    const std::vector<std::string> user = LineWithNumber("/etc/passwd", 2, process.uid);
    const std::vector<std::string> owner = LineWithNumber("/etc/passwd", 2, st.st_uid);
    facts.ownerName = owner.empty() ? std::to_string(st.st_uid) : owner[0];
    const std::vector<std::string> group = LineWithNumber("/etc/group", 2, st.st_gid);
    facts.group = group.empty() ? std::to_string(st.st_gid) : group[0];
    if (!user.empty()) {
        // The fourth field of a group line lists its members, but a user's primary group stands
        // only in the passwd line, so both are looked at.
        const std::vector<std::string> members =
            group.size() > 3 ? Split(group[3], ',') : std::vector<std::string>();
        facts.listedInGroup = (user.size() > 3 && user[3] == std::to_string(st.st_gid)) ||
                              std::find(members.begin(), members.end(), user[0]) != members.end();
    }
    // Only an access list that grants: the other ways in are told by the bits above.
    facts.accessList = HasAccessList(path) && ::access(path.c_str(), R_OK | W_OK) == 0;
    return facts;
}

GroupAccess::Standing GroupAccess::Judge(const Facts& facts) {
    constexpr unsigned OwnerRw = 0600, GroupRw = 0060, OthersRw = 0006;
    if (!facts.found)
        return Standing::Missing;
    if (facts.uid == 0)
        return Standing::Root;
    // With mode 0060 an owner who is also in the group is still shut out, so the group and
    // everyone checks below leave the owner aside.
    const bool owner = facts.uid == facts.owner;
    // The system asks only the owner's bits of an owner, only the group's of a member.
    if (owner && (facts.mode & OwnerRw) == OwnerRw)
        return Standing::Owner;
    // Both bits must be set: mode 0640 leaves 0040 of the mask 0060, and a group that may only
    // read does not count as let in.
    if (!owner && facts.processInGroup && (facts.mode & GroupRw) == GroupRw)
        return Standing::InGroup;
    if (!owner && !facts.processInGroup && (facts.mode & OthersRw) == OthersRw)
        return Standing::Everyone;
    // Asked after the mode bits, so the list is named only when they do not explain the access.
    if (facts.accessList)
        return Standing::AccessList;
    if (owner)
        return Standing::OwnerShutOut;
    // This comes before the question of membership, since joining the group would not help while
    // its bits are shut, as with mode 0600.
    if ((facts.mode & GroupRw) != GroupRw)
        return Standing::GroupShutOut;
    // Here the group's bits do grant and the process is not in the group, or InGroup would have
    // been returned above. What the account files say decides between logging in again and
    // joining.
    return facts.listedInGroup ? Standing::NewLoginNeeded : Standing::NotInGroup;
}

std::string GroupAccess::Finding(const Facts& facts, Standing standing) {
    const std::string mode = "mode " + Octal(facts.mode);
    switch (standing) {
    case Standing::Missing:
        return "not there";
    case Standing::Root:
        return "you are root, who may open every device";
    case Standing::Owner:
        return "yours, " + mode;
    case Standing::InGroup:
        return "group " + facts.group + ", which you are in";
    case Standing::Everyone:
        return mode + " lets everyone open it";
    case Standing::AccessList:
        return "an access list lets you open it";
    case Standing::OwnerShutOut:
        return "yours, but " + mode + " keeps even you out";
    case Standing::NewLoginNeeded:
        return "group " + facts.group + ", which you joined after this login began";
    case Standing::NotInGroup:
        return "group " + facts.group + ", which you are not in";
    case Standing::GroupShutOut:
        return mode + " lets only its owner " + facts.ownerName + " open it";
    }
    // Reached only by a value outside the cases above. As there is no default label, a compiler
    // that checks switches over enums can point out a Standing without words.
    return {};
}

std::string GroupAccess::Fix(const std::string& device, const Facts& facts, Standing standing) {
    switch (standing) {
    case Standing::OwnerShutOut:
        return "let yourself in: chmod u+rw " + device;
    case Standing::NewLoginNeeded:
        return "you are in the group " + facts.group + " that owns " + device +
               " from your next login on: log out and in again (or, for one shell, newgrp " +
               facts.group + ")";
    case Standing::NotInGroup:
        // $USER stays as it is in the text, for the user's own shell to fill in.
        return "join the group " + facts.group + " that owns " + device + " (sudo usermod -a -G " +
               facts.group + " $USER) and log in again";
    case Standing::GroupShutOut:
        return "a udev rule that gives it to you (TAG+=\"uaccess\") or to a group of yours "
               "(GROUP=\"dialout\", MODE=\"0660\") lets you in";
    // Empty both for the standings that already let the user in and for a missing device, which no
    // change of rights would bring back.
    default:
        return {};
    }
}

} // namespace kxr
