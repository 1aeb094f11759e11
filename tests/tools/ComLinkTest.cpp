/*
 * Checks how a pseudo-terminal gets published as a numbered "comN" link in a folder: which number
 * is picked, when a number or a folder is refused, and when a link is replaced or removed. Each
 * test works in its own scratch folder and passes in its own answer for which numbers the system
 * holds, so the machine's real ports do not affect the results. The last test opens the link and
 * sends bytes in both directions.
 */
#include "ComLink.h"

#include "ScratchFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A links folder of its own in a temporary directory, removed afterwards.
class ComLinkFolder : public testing::Test {
protected:
    // The target need not exist: create_symlink makes a dangling link without complaint, which is
    // how the tests set up a dead entry.
    void Entry(const std::string& name, const std::string& target) {
        fs::create_directories(folder_);
        fs::create_symlink(target, folder_ + "/" + name);
    }

    // The order of these three matters: root_ refers to the path inside scratch_, and folder_ is
    // built from root_. Destruction runs in reverse, so the folder on disk goes last.
    ScratchFolder scratch_{"kxr-sim-test"};
    const std::string& root_ = scratch_.Path();
    const std::string folder_ = root_ + "/kxr-com";
};

bool NoSystemPorts(int) {
    return false;
}

TEST_F(ComLinkFolder, LinksTheLineAsTheFirstFreeNumberAndRemovesIt) {
    // Kept outside the block so that the path can still be checked after the destructor of com has
    // run.
    std::string link;
    {
        ComLink com(folder_, 0, NoSystemPorts);
        EXPECT_EQ(com.Number(), 1);
        link = com.LinkPath();
        EXPECT_EQ(link, folder_ + "/com1");
        EXPECT_EQ(fs::read_symlink(link).string(), com.SlavePath());
        // is_character_file follows the link, so this holds only while the link leads to an
        // existing device.
        EXPECT_TRUE(fs::is_character_file(link));
    }
    // symlink_status looks at the link itself; a plain exists(link) would also be false for a link
    // left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

struct FreeCase {
    const char* name;
    std::vector<std::string> liveEntries; // names linked to an existing device
    std::vector<std::string> deadEntries; // names linked to nothing
    std::set<int> system;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const FreeCase& c, std::ostream* os) {
    *os << c.name;
}

class ComLinkFreeNumber : public ComLinkFolder, public testing::WithParamInterface<FreeCase> {};

TEST_P(ComLinkFreeNumber, SkipsLinksAndSystemPorts) {
    const FreeCase& c = GetParam();
    fs::create_directories(folder_);
    for (const std::string& e : c.liveEntries)
        Entry(e, "/dev/null");
    for (const std::string& e : c.deadEntries)
        Entry(e, root_ + "/gone");
    auto system = [&](int n) { return c.system.count(n) > 0; };
    // For "system_ports" the link takes 2 and the system 1 and 3, so 4 is the first free number.
    // In "dead_link_is_free" com2 leads nowhere, so 2 counts as free.
    EXPECT_EQ(ComLink::FreeNumber(folder_, system), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComLinkFreeNumber,
    testing::Values(
        FreeCase{"empty", {}, {}, {}, 1}, FreeCase{"links_1_2", {"com1", "com2"}, {}, {}, 3},
        FreeCase{"any_case", {"COM1", "Com2"}, {}, {}, 3},
        FreeCase{"gap", {"com1", "com3"}, {}, {}, 2},
        FreeCase{"system_ports", {"com2"}, {}, {1, 3}, 4},
        FreeCase{"dead_link_is_free", {"com1"}, {"com2"}, {}, 2},
        FreeCase{"other_names_ignored", {"ttyS0", "com", "comX", "com0", "com257"}, {}, {}, 1},
        FreeCase{"all_taken",
                 {},
                 {},
                 [] {
                     // With every number from 1 to 256 held by the system, the expected result is
                     // 0, which stands for no free number.
                     std::set<int> all;
                     for (int n = 1; n <= 256; ++n)
                         all.insert(n);
                     return all;
                 }(),
                 0}),
    [](const testing::TestParamInfo<FreeCase>& info) { return std::string(info.param.name); });

TEST_F(ComLinkFolder, FreeNumberWithoutFolderIsOne) {
    EXPECT_EQ(ComLink::FreeNumber(folder_ + "/missing", NoSystemPorts), 1);
}

TEST_F(ComLinkFolder, TakesTheNumberAskedFor) {
    ComLink com(folder_, 42, NoSystemPorts);
    EXPECT_EQ(com.Number(), 42);
    EXPECT_EQ(fs::read_symlink(folder_ + "/com42").string(), com.SlavePath());
}

TEST_F(ComLinkFolder, RefusesANumberThatALiveLinkTakes) {
    // The entry is in upper case while the number is asked for as 5, so the clash must be found
    // whatever the case of the name.
    Entry("COM5", "/dev/null");
    EXPECT_THROW(ComLink(folder_, 5, NoSystemPorts), std::runtime_error);
    EXPECT_EQ(fs::read_symlink(folder_ + "/COM5").string(), "/dev/null");
}

TEST_F(ComLinkFolder, RefusesASystemPortNumber) {
    EXPECT_THROW(ComLink(folder_, 3, [](int n) { return n == 3; }), std::runtime_error);
    // The refusal must come before a link is made, so not even a dangling one may be there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ + "/com3")));
}

TEST_F(ComLinkFolder, ReplacesALinkLeftBehindByAKilledEmulator) {
    Entry("Com4", root_ + "/gone");
    ComLink com(folder_, 4, NoSystemPorts);
    // The old link is spelled "Com4" and the new one "com4", two separate names on a
    // case-sensitive file system, so the old one has to be removed explicitly.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ + "/Com4")));
    EXPECT_EQ(fs::read_symlink(folder_ + "/com4").string(), com.SlavePath());
}

TEST_F(ComLinkFolder, MakesTheFolderClosedToOthers) {
    ComLink com(folder_, 0, NoSystemPorts);
    EXPECT_EQ(fs::status(folder_).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

TEST_F(ComLinkFolder, RefusesAFolderOthersCanWriteTo) {
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::others_write, fs::perm_options::add);
    EXPECT_THROW(ComLink(folder_, 0, NoSystemPorts), std::runtime_error);
    // A folder that is refused must be left without a link in it.
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(ComLinkFolder, RefusesAFolderThatIsALink) {
    fs::create_directories(root_ + "/elsewhere");
    fs::create_directory_symlink(root_ + "/elsewhere", folder_);
    EXPECT_THROW(ComLink(folder_, 0, NoSystemPorts), std::runtime_error);
    // Checked at the target, because a link made through folder_ would land there.
    EXPECT_TRUE(fs::is_empty(root_ + "/elsewhere"));
}

TEST_F(ComLinkFolder, TwoEmulatorsGetTwoNumbers) {
    // Both objects stay alive together: the link of a leads to an open terminal, so b has to pass
    // over number 1.
    ComLink a(folder_, 0, NoSystemPorts);
    ComLink b(folder_, 0, NoSystemPorts);
    EXPECT_EQ(a.Number(), 1);
    EXPECT_EQ(b.Number(), 2);
    EXPECT_NE(a.SlavePath(), b.SlavePath());
}

TEST_F(ComLinkFolder, LeavesALinkThatIsNoLongerItsOwn) {
    ComLink com(folder_, 0, NoSystemPorts);
    fs::remove(com.LinkPath());
    // Same name as the removed link but another target, so RemoveLink can tell them apart only by
    // where the link leads.
    Entry("com1", "/dev/null"); // someone else's by now
    com.RemoveLink();
    EXPECT_EQ(fs::read_symlink(folder_ + "/com1").string(), "/dev/null");
}

TEST_F(ComLinkFolder, TheLinkCarriesBytesBothWays) {
    ComLink com(folder_, 0, NoSystemPorts);
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    int fd = ::open(com.LinkPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "[Status?]", 9), 9);
    pollfd p{com.MasterFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    char buf[32] = {};
    ssize_t n = ::read(com.MasterFd(), buf, sizeof buf);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "[Status?]");
    // No line end is sent, so the poll on fd would time out if the slave were still in
    // line-editing mode.
    ASSERT_EQ(::write(com.MasterFd(), "[Ready]", 7), 7);
    p = {fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    n = ::read(fd, buf, sizeof buf);
    // buf still holds the end of the longer "[Status?]", so the string is cut to the n bytes just
    // read.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "[Ready]");
    ::close(fd);
}

} // namespace
