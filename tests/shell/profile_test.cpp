#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/profile.h"
#include "tests/support/test_support.h"

namespace {

// Each test keeps its profiles in its own scratch folder.
class ProfileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::path folder = ScratchPath("config");
        std::filesystem::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::filesystem::create_directories(ProfileDirectory());
    }
    void WriteProfile(const std::string& text)
    {
        WriteFileBytes(ProfileDirectory() + "/t.ini", std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::string ReadProfile()
    {
        return ReadFileText(ProfileDirectory() + "/t.ini");
    }
};

TEST_F(ProfileTest, LivesUnderTheConfigHome)
{
    EXPECT_EQ(ProfileDirectory(), std::string(std::getenv("XDG_CONFIG_HOME")) + "/velmorin");
}

TEST_F(ProfileTest, SectionsAndKeysMatchWithoutRegardToCase)
{
    WriteProfile("[Other]\nDelay Time=5\n[VelMorin]\r\n  delay TIME = 42 \r\nFlag=yes\n");
    EXPECT_EQ(ReadProfileString("t.ini", "velmorin", "Delay Time", "x", 40), "42");
    EXPECT_EQ(ReadProfileString("t.ini", "VELMORIN", "FLAG", "NO", 40), "yes");
    EXPECT_EQ(ReadProfileString("t.ini", "velmorin", "Missing", "NO", 40), "NO");
    EXPECT_EQ(ReadProfileString("t.ini", "nosuch", "Flag", "NO", 40), "NO");
    EXPECT_EQ(ReadProfileString("absent.ini", "velmorin", "Flag", "YES", 40), "YES");
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer)
{
    WriteProfile("[s]\nk=" + std::string(100, 'a') + "\n");
    EXPECT_EQ(ReadProfileString("t.ini", "s", "k", "", 40), std::string(39, 'a'));
}

TEST_F(ProfileTest, IntegersAreTheLeadingDigitsWithTheirSign)
{
    struct Case {
        const char* value;
        int16_t want;
    };
    const Case cases[] = {
        {"12", 12}, {"-5", -5}, {"+7", 7}, {"42abc", 42}, {"abc", 0}, {"", 0}, {"- 3", 0},
        {"70000", 4464},   // only the low 16 bits survive, as in the old read
        {"99999999999999999999", static_cast<int16_t>(0xFFFF)},
    };
    for (const Case& c : cases) {
        WriteProfile(std::string("[s]\nk=") + c.value + "\n");
        EXPECT_EQ(ReadProfileInt("t.ini", "s", "k", 77), c.want) << "value \"" << c.value << "\"";
    }
    EXPECT_EQ(ReadProfileInt("t.ini", "s", "absent", 77), 77);
}

TEST_F(ProfileTest, DamagedFilesGiveTheDefaults)
{
    std::string garbage = "\x01\x02[[[\n=\n==x\n[s\nk\n\xff\xfe" + std::string("\0\0", 2) + "\n;k=1\n";
    WriteProfile(garbage);
    EXPECT_EQ(ReadProfileString("t.ini", "s", "k", "dflt", 40), "dflt");
    EXPECT_EQ(ReadProfileInt("t.ini", "s", "k", 9), 9);
    // A folder where the file should be: nothing to read, nothing written.
    std::filesystem::remove(ProfileDirectory() + "/t.ini");
    std::filesystem::create_directory(ProfileDirectory() + "/t.ini");
    EXPECT_EQ(ReadProfileString("t.ini", "s", "k", "dflt", 40), "dflt");
    EXPECT_FALSE(WriteProfileString("t.ini", "s", "k", "v"));
}

TEST_F(ProfileTest, WritingReplacesAddsAndDeletesKeysAndKeepsTheRest)
{
    WriteProfile("; mine\n[A]\nx=1\n[Sec]\nKey=old\ngarbage line\nother=2\n\n[B]\ny=3\n");
    ASSERT_TRUE(WriteProfileString("t.ini", "sec", "KEY", "new"));
    ASSERT_TRUE(WriteProfileString("t.ini", "SEC", "Added", "4"));
    ASSERT_TRUE(WriteProfileString("t.ini", "Fresh", "z", "5"));
    ASSERT_TRUE(DeleteProfileKey("t.ini", "sec", "OTHER"));
    EXPECT_EQ(ReadProfile(), "; mine\n[A]\nx=1\n[Sec]\nKEY=new\ngarbage line\nAdded=4\n\n[B]\ny=3\n[Fresh]\nz=5\n");
    EXPECT_TRUE(DeleteProfileKey("t.ini", "sec", "absent"));
}

TEST_F(ProfileTest, TheFirstWriteMakesTheFolderAndLeavesNoTemporary)
{
    std::filesystem::remove_all(ProfileDirectory());
    ASSERT_TRUE(WriteProfileString("t.ini", "velmorin", "Save Settings", "NO"));
    EXPECT_EQ(ReadProfile(), "[velmorin]\nSave Settings=NO\n");
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ProfileDirectory())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

// Runs body in a child process as this user, when the test may take one (as
// the superuser); false from the child, or a failed switch, fails the test.
void AsUser(uid_t user, bool (*body)())
{
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The file is never written back from a part of it: a large one keeps every
// line, and one that cannot be read whole is left as it is.
TEST_F(ProfileTest, AFileThatCannotBeReadWholeIsNeverWrittenBack)
{
    std::string path = ProfileDirectory() + "/t.ini";
    // Two megabytes of another program's sections, then ours.
    std::string others;
    for (int i = 0; others.size() < (2u << 20); ++i) others += "[other" + std::to_string(i) + "]\nkey=value\n";
    WriteProfile(others + "[velmorin]\nk=1\n");
    EXPECT_EQ(CheckProfile("t.ini"), kProfileWhole);
    ASSERT_TRUE(WriteProfileString("t.ini", "velmorin", "k", "2"));
    EXPECT_EQ(ReadProfile(), others + "[velmorin]\nk=2\n");

    // Past the cap (a sparse file): read as empty, never written.
    WriteProfile("[velmorin]\nk=1\n");
    std::filesystem::resize_file(path, (64u << 20) + 1);
    EXPECT_EQ(CheckProfile("t.ini"), kProfileTooLarge);
    EXPECT_EQ(ReadProfileString("t.ini", "velmorin", "k", "dflt", 40), "dflt");
    EXPECT_FALSE(WriteProfileString("t.ini", "velmorin", "k", "2"));
    EXPECT_FALSE(DeleteProfileKey("t.ini", "velmorin", "k"));
    EXPECT_EQ(std::filesystem::file_size(path), (64u << 20) + 1);

    // A pipe is not read, and stays a pipe.
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(CheckProfile("t.ini"), kProfileNotAFile);
    EXPECT_FALSE(WriteProfileString("t.ini", "velmorin", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_fifo(path));

    // Writable but not readable: only another user than the superuser meets it.
    std::filesystem::remove(path);
    WriteProfile("[velmorin]\nk=1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(CheckProfile("t.ini"), kProfileUnreadable);
        EXPECT_FALSE(WriteProfileString("t.ini", "velmorin", "k", "2"));
    } else {
        constexpr uid_t kOtherUser = 65534;
        ASSERT_EQ(::chown(ProfileDirectory().c_str(), kOtherUser, kOtherUser), 0);
        ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
        AsUser(kOtherUser, [] {
            return CheckProfile("t.ini") == kProfileUnreadable && !WriteProfileString("t.ini", "velmorin", "k", "2");
        });
    }
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(ReadProfile(), "[velmorin]\nk=1\n");
}

} // namespace
