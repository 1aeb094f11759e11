// How the user stands to a serial device: the rule as a table, and the facts read from a
// fixture machine.
#include "FakeSystem.h"
#include "GroupAccess_linux.h"

#include <kxr/ComDevicePath.h>

#include <gtest/gtest.h>

using namespace kxr;

namespace {

using Standing = GroupAccess::Standing;

// Builds the facts of a device that exists. The user is 1000 unless told otherwise, so owner 1000
// makes the device the user's own and owner 0 makes it root's.
GroupAccess::Facts Facts(unsigned mode, unsigned owner, bool inGroup, bool listed,
                         bool accessList = false, unsigned uid = 1000) {
    GroupAccess::Facts facts;
    facts.found = true;
    facts.mode = mode;
    facts.owner = owner;
    facts.ownerName = owner == 0 ? "root" : "ann";
    facts.group = "dialout";
    facts.uid = uid;
    // Two separate facts: the groups the running process holds, and the members the system's files
    // list. A user who is listed while the process lacks the group needs a new login.
    facts.processInGroup = inGroup;
    facts.listedInGroup = listed;
    facts.accessList = accessList;
    return facts;
}

TEST(GroupAccess, TheStandingFollowsTheBitsTheSystemAsks) {
    // The rows also fix which fact wins. User 0 is Root even with mode 0000, and a member facing
    // mode 0606 is shut out although everyone else may read and write. Mode 0620 gives the group
    // write without read, which is not enough: both bits are needed.
    const struct {
        GroupAccess::Facts facts;
        Standing standing;
    } cases[] = {
        {GroupAccess::Facts{}, Standing::Missing},
        {Facts(0000, 0, false, false, false, 0), Standing::Root},
        {Facts(0600, 1000, false, false), Standing::Owner},
        {Facts(0660, 0, true, true), Standing::InGroup},
        {Facts(0666, 0, false, false), Standing::Everyone},
        {Facts(0660, 0, false, false, true), Standing::AccessList},
        // Only the owner's bits count for the owner, even when the group's would let it in.
        {Facts(0060, 1000, true, true), Standing::OwnerShutOut},
        {Facts(0660, 0, false, true), Standing::NewLoginNeeded},
        {Facts(0660, 0, false, false), Standing::NotInGroup},
        {Facts(0600, 0, false, false), Standing::GroupShutOut},
        // Only the group's bits count for a member, even when everyone's would let it in.
        {Facts(0606, 0, true, true), Standing::GroupShutOut},
        {Facts(0620, 0, true, true), Standing::GroupShutOut},
    };
    for (const auto& c : cases) {
        const Standing standing = GroupAccess::Judge(c.facts);
        EXPECT_EQ(standing, c.standing) << std::oct << c.facts.mode << " " << c.facts.owner;
        // Relies on the order of the enumeration: the standings that let the user in come before
        // OwnerShutOut, the refusals from there on. A new standing has to be placed on the right
        // side.
        EXPECT_EQ(GroupAccess::MayOpen(standing), c.standing < Standing::OwnerShutOut);
    }
}

// One judged standing feeds both texts. Where the device may be opened the fix is empty; otherwise
// it names the device and, where it matters, the group. The $USER in the command is literal text
// for the user's shell to fill in.
TEST(GroupAccess, EachRefusalSaysWhatToDo) {
    const std::string device = "/dev/ttyACM0";
    const struct {
        GroupAccess::Facts facts;
        std::string finding;
        std::string fix;
    } cases[] = {
        {Facts(0660, 0, true, true), "group dialout, which you are in", ""},
        {Facts(0600, 1000, false, false), "yours, mode 0600", ""},
        {Facts(0060, 1000, false, false), "yours, but mode 0060 keeps even you out",
         "let yourself in: chmod u+rw /dev/ttyACM0"},
        {Facts(0660, 0, false, true), "group dialout, which you joined after this login began",
         "you are in the group dialout that owns /dev/ttyACM0 from your next login on: log out "
         "and in again (or, for one shell, newgrp dialout)"},
        {Facts(0660, 0, false, false), "group dialout, which you are not in",
         "join the group dialout that owns /dev/ttyACM0 (sudo usermod -a -G dialout $USER) and "
         "log in again"},
        {Facts(0600, 0, false, false), "mode 0600 lets only its owner root open it",
         "a udev rule that gives it to you (TAG+=\"uaccess\") or to a group of yours "
         "(GROUP=\"dialout\", MODE=\"0660\") lets you in"},
    };
    for (const auto& c : cases) {
        const Standing standing = GroupAccess::Judge(c.facts);
        EXPECT_EQ(GroupAccess::Finding(c.facts, standing), c.finding);
        EXPECT_EQ(GroupAccess::Fix(device, c.facts, standing), c.fix) << c.finding;
    }
}

// A machine with user ann (not the test's own user) and a device of the group dialout (the
// test's own group, under that name).
class GroupAccessMachine : public testing::Test {
protected:
    // Sets up what the tests share. The group file is left out because membership is what they
    // vary, so each calls Groups and Self before it reads any facts.
    void SetUp() override {
        system.Device("/dev/ttyACM0", 0660);
        system.File("/etc/passwd", "root:x:0:0::/root:/bin/sh\nann:x:" + std::to_string(ann) + ":" +
                                       std::to_string(annGroup) + "::/home/ann:/bin/sh\n");
    }
    // Takes the members separated by commas. With group number 1000, "bob,ann" gives the line
    // "dialout:x:1000:bob,ann".
    void Groups(const std::string& dialoutMembers) {
        system.File("/etc/group", "ann:x:" + std::to_string(annGroup) + ":\ndialout:x:" +
                                      std::to_string(dialout) + ":" + dialoutMembers + "\n");
    }

    FakeSystem system;
    // One above the test's own user, so that ann is not the owner of the device; as its owner she
    // would be judged by the owner's bits and the group would not matter.
    const unsigned ann = FakeSystem::OwnUser() + 1;
    const unsigned annGroup = FakeSystem::OwnGroup() + 1;
    // The device belongs to the test's own group, and the group file gives that number the name
    // dialout. This is how Read comes to report "dialout" on any machine.
    const unsigned dialout = FakeSystem::OwnGroup();
};

TEST_F(GroupAccessMachine, AMemberOfTheGroupMayOpenIt) {
    Groups("ann");
    system.Self(ann, annGroup, {27, dialout});
    const GroupAccess::Facts facts = GroupAccess::Read("/dev/ttyACM0");
    EXPECT_TRUE(facts.processInGroup);
    EXPECT_EQ(facts.group, "dialout");
    EXPECT_EQ(facts.mode, 0660u);
    EXPECT_EQ(GroupAccess::Judge(facts), Standing::InGroup);
}

TEST_F(GroupAccessMachine, AMembershipThatThisLoginPredatesNeedsANewLogin) {
    Groups("bob,ann");
    // The group file lists ann but the process does not hold dialout, as in a session begun before
    // she was added.
    system.Self(ann, annGroup, {27});
    const GroupAccess::Facts facts = GroupAccess::Read("/dev/ttyACM0");
    EXPECT_FALSE(facts.processInGroup);
    EXPECT_TRUE(facts.listedInGroup);
    EXPECT_EQ(GroupAccess::Judge(facts), Standing::NewLoginNeeded);
}

TEST_F(GroupAccessMachine, TheUsersOwnGroupCountsAsListed) {
    Groups("");
    // Nobody is listed as a member here; dialout is ann's primary group in the passwd entry
    // instead. A check of the member list alone would miss her.
    system.File("/etc/passwd", "ann:x:" + std::to_string(ann) + ":" + std::to_string(dialout) +
                                   "::/home/ann:/bin/sh\n");
    system.Self(ann, annGroup, {});
    EXPECT_TRUE(GroupAccess::Read("/dev/ttyACM0").listedInGroup);
}

TEST_F(GroupAccessMachine, AUserOutsideTheGroupIsToldToJoinIt) {
    Groups("bob");
    system.Self(ann, annGroup, {27});
    const GroupAccess::Facts facts = GroupAccess::Read("/dev/ttyACM0");
    EXPECT_FALSE(facts.listedInGroup);
    EXPECT_EQ(GroupAccess::Judge(facts), Standing::NotInGroup);
    // The hint that a refused open gets.
    EXPECT_EQ(AccessHint("/dev/ttyACM0"), "join the group dialout that owns /dev/ttyACM0 "
                                          "(sudo usermod -a -G dialout $USER) and log in again");
}

TEST_F(GroupAccessMachine, ADeviceThatIsNotThereHasNoStanding) {
    Groups("ann");
    system.Self(ann, annGroup, {});
    // This node was not created on the fixture machine. The hint is empty too, since joining a
    // group would not bring the device back.
    EXPECT_EQ(GroupAccess::Judge(GroupAccess::Read("/dev/ttyACM9")), Standing::Missing);
    EXPECT_EQ(AccessHint("/dev/ttyACM9"), "");
}

} // namespace
