// The buffered file layer: reads that cross the buffer, parking, and saves
// that replace a file only once they have fully succeeded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/file.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Bytes that tell their own offset apart from every neighbour's.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 % 251);
    return data;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& data, size_t from, size_t count)
{
    return std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(from),
                                data.begin() + static_cast<std::ptrdiff_t>(from + count));
}

std::vector<uint8_t> Read(File& file, size_t count)
{
    std::vector<uint8_t> out(count);
    out.resize(FileRead(file, out.data(), count));
    return out;
}

// A path in an emptied scratch folder, so that the folder lists only what the test made.
std::string FreshPath(const std::string& name)
{
    fs::remove_all(fs::path(ScratchPath(name)).parent_path());
    return ScratchPath(name);
}

std::vector<std::string> FolderEntries(const std::string& somePath)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(somePath).parent_path()))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(File, ReadsAcrossTheBufferAndStraightIntoLargeTargets)
{
    const size_t size = 3 * kFileBufferSize + 123;
    std::vector<uint8_t> data = Pattern(size);
    std::string path = ScratchPath("pattern.bin");
    WriteFileBytes(path, data);

    File file;
    ASSERT_TRUE(FileOpenRead(file, path));
    EXPECT_EQ(FileLength(file), size);
    EXPECT_EQ(Read(file, 10), Slice(data, 0, 10));
    EXPECT_EQ(Read(file, kFileBufferSize - 15), Slice(data, 10, kFileBufferSize - 15));
    // 5 bytes are left in the buffer; this read takes them and refills.
    EXPECT_EQ(Read(file, 20), Slice(data, kFileBufferSize - 5, 20));
    EXPECT_EQ(FileTell(file), kFileBufferSize + 15);
    // What the buffer holds first, then a direct read of the rest.
    size_t big = 2 * kFileBufferSize;
    EXPECT_EQ(Read(file, big), Slice(data, kFileBufferSize + 15, big));
    size_t at = 3 * kFileBufferSize + 15;
    EXPECT_EQ(FileTell(file), at);
    for (; at < size; ++at) ASSERT_EQ(FileReadByte(file), data[at]) << "at " << at;
    EXPECT_EQ(FileReadByte(file), -1);
    EXPECT_EQ(FileReadByte(file), -1);
    EXPECT_EQ(Read(file, 4).size(), 0u);
    FileClose(file);
    EXPECT_FALSE(FileIsOpen(file));
}

TEST(File, ShortReadAtTheEndAndSeeks)
{
    std::vector<uint8_t> data = Pattern(kFileBufferSize + 100);
    std::string path = ScratchPath("seek.bin");
    WriteFileBytes(path, data);

    File file;
    ASSERT_TRUE(FileOpenRead(file, path));
    ASSERT_TRUE(FileSeek(file, data.size() - 30));
    EXPECT_EQ(Read(file, 50), Slice(data, data.size() - 30, 30));
    // Back into what the buffer holds, and back out of it.
    ASSERT_TRUE(FileSeek(file, data.size() - 60));
    EXPECT_EQ(FileTell(file), data.size() - 60);
    EXPECT_EQ(Read(file, 3), Slice(data, data.size() - 60, 3));
    ASSERT_TRUE(FileSeek(file, 7));
    EXPECT_EQ(FileTell(file), 7u);
    EXPECT_EQ(FileReadByte(file), data[7]);
    // The length leaves the position alone.
    EXPECT_EQ(FileLength(file), data.size());
    EXPECT_EQ(FileReadByte(file), data[8]);
    FileClose(file);

    EXPECT_FALSE(FileOpenRead(file, ScratchPath("missing.bin")));
    EXPECT_EQ(FileReadByte(file), -1);
}

// Opening a pipe for reading waits for a writer: none comes, so a reader
// that waited would be ended by the alarm instead of hanging the run.
TEST(File, OnlyRegularFilesAreOpenedAndNothingWaits)
{
    std::string pipe = FreshPath("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::string folder = ScratchPath("folder");
    fs::create_directory(folder);
    alarm(20);
    File file;
    for (const std::string& path : {pipe, folder, std::string("/dev/zero")})
        EXPECT_FALSE(FileOpenRead(file, path)) << path;

    // A file that became a pipe while parked does not come back either.
    std::string path = ScratchPath("regular.bin");
    WriteFileBytes(path, Pattern(100));
    ASSERT_TRUE(FileOpenRead(file, path));
    FilePark(file);
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(FileReopen(file));
    alarm(0);
    EXPECT_EQ(FileReadByte(file), -1);
    FileClose(file);
}

TEST(File, ParkedFileComesBackAtItsPosition)
{
    std::vector<uint8_t> data = Pattern(2 * kFileBufferSize);
    std::string path = ScratchPath("park.bin");
    WriteFileBytes(path, data);

    File file;
    ASSERT_TRUE(FileOpenRead(file, path));
    EXPECT_EQ(Read(file, 1000), Slice(data, 0, 1000));
    FilePark(file);
    EXPECT_FALSE(FileIsOpen(file));
    EXPECT_EQ(FileReadByte(file), -1);   // a parked file reads nothing
    ASSERT_TRUE(FileReopen(file));
    EXPECT_EQ(FileTell(file), 1000u);
    EXPECT_EQ(Read(file, kFileBufferSize), Slice(data, 1000, kFileBufferSize));

    // A file that went away while parked stays failed.
    FilePark(file);
    std::remove(path.c_str());
    EXPECT_FALSE(FileReopen(file));
    EXPECT_EQ(Read(file, 10).size(), 0u);
    EXPECT_EQ(FileReadByte(file), -1);
    FileClose(file);
}

TEST(File, SaveReplacesTheOldFileOnlyOnCommit)
{
    std::string path = FreshPath("picture.gif");
    WriteFileBytes(path, {'o', 'l', 'd'});
    std::vector<uint8_t> fresh = Pattern(kFileBufferSize + 5);

    File file;
    ASSERT_TRUE(FileCreate(file, path));
    ASSERT_TRUE(FileWrite(file, fresh.data(), fresh.size()));
    EXPECT_EQ(FileLength(file), fresh.size());
    EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    ASSERT_TRUE(FileCommit(file));
    EXPECT_EQ(ReadFileBytes(path), fresh);
    EXPECT_EQ(FolderEntries(path), std::vector<std::string>{"picture.gif"});
}

TEST(File, FailedOrAbandonedSaveLeavesTheOldFileAndNoTemporary)
{
    std::string path = FreshPath("keep.gif");
    const std::vector<uint8_t> old{'o', 'l', 'd'};
    std::vector<uint8_t> fresh = Pattern(3 * kFileBufferSize);
    File file;

    // Discarded on purpose, and simply closed without a commit.
    for (bool discard : {true, false}) {
        WriteFileBytes(path, old);
        ASSERT_TRUE(FileCreate(file, path));
        ASSERT_TRUE(FileWrite(file, fresh.data(), 100));
        if (discard) FileDiscard(file);
        else FileClose(file);
        EXPECT_EQ(ReadFileBytes(path), old);
        EXPECT_EQ(FolderEntries(path), std::vector<std::string>{"keep.gif"});
    }

    // The disk fills while a large write flushes: the write fails at once.
    ASSERT_TRUE(FileCreate(file, path));
    FileFailWritesAfter(1000);
    EXPECT_FALSE(FileWrite(file, fresh.data(), fresh.size()));
    FileFailWritesAfter(-1);
    EXPECT_FALSE(FileWrite(file, fresh.data(), 10));
    FileDiscard(file);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FolderEntries(path), std::vector<std::string>{"keep.gif"});

    // The disk fills on the last flush: the commit fails and removes its temporary.
    ASSERT_TRUE(FileCreate(file, path));
    FileFailWritesAfter(10);
    EXPECT_TRUE(FileWrite(file, fresh.data(), 100));
    EXPECT_FALSE(FileCommit(file));
    FileFailWritesAfter(-1);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FolderEntries(path), std::vector<std::string>{"keep.gif"});

    EXPECT_FALSE(FileCreate(file, ScratchPath("no-such-folder/x.gif")));
}

// Saves the bytes over path through the file layer.
bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    File file;
    return FileCreate(file, path) && FileWrite(file, bytes.data(), bytes.size()) && FileCommit(file);
}

TEST(File, SaveKeepsTheModeOwnerAndGroupOfTheFileItReplaces)
{
    std::string path = FreshPath("private.gif");
    for (mode_t mode : {0600, 0640, 0755, 0444}) {
        WriteFileBytes(path, {'o', 'l', 'd'});
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        bool mayWrite = ::access(path.c_str(), W_OK) == 0;
        EXPECT_EQ(Save(path, {'n', 'e', 'w'}), mayWrite) << std::oct << mode;
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << std::oct << mode;
        const std::vector<uint8_t> want = mayWrite ? std::vector<uint8_t>{'n', 'e', 'w'} : std::vector<uint8_t>{'o', 'l', 'd'};
        EXPECT_EQ(ReadFileBytes(path), want);
        EXPECT_EQ(FolderEntries(path), std::vector<std::string>{"private.gif"});
    }
    // Only the superuser can give a file away; then the owner stays too.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        ASSERT_TRUE(Save(path, {'n', 'e', 'w'}));
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
}

// A save through a symbolic link replaces the file it leads to, with the
// temporary beside that file, and leaves the link a link.
TEST(File, SaveThroughASymbolicLinkReplacesItsTarget)
{
    std::string link = FreshPath("link.gif");
    fs::create_directory(ScratchPath("real"));
    std::string target = ScratchPath("real/picture.gif");
    WriteFileBytes(target, {'o', 'l', 'd'});
    fs::create_symlink("real/picture.gif", link);
    ASSERT_TRUE(Save(link, {'n', 'e', 'w'}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/picture.gif");
    EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(FolderEntries(target), std::vector<std::string>{"picture.gif"});

    // A link that leads nowhere yet: the save creates the file it names.
    std::string dangling = ScratchPath("dangling.gif");
    fs::create_symlink(ScratchPath("real/new.gif"), dangling);
    ASSERT_TRUE(Save(dangling, {'n'}));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadFileBytes(ScratchPath("real/new.gif")), std::vector<uint8_t>{'n'});
}

// Acting as other users needs the superuser: links and files are given to
// these ids, and a child process takes one of them for itself.
constexpr uid_t kOtherUser = 65534;
constexpr uid_t kThirdUser = 65533;

// A fresh sticky folder that everyone may write to, like /tmp.
std::string StickyFolder(const std::string& name)
{
    std::string folder = FreshPath(name);
    fs::create_directory(folder);
    ::chmod(fs::path(folder).parent_path().c_str(), 0755);
    ::chmod(folder.c_str(), 01777);
    return folder;
}

// A save through a link, in a folder of this kind and with a link of this
// owner, follows it only where the kernel's protected-links rule would.
TEST(File, SaveFollowsALinkOnlyWhereTheKernelWould)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to give links to another user";
    struct Case {
        const char* what;
        bool sticky;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"another user's link in a sticky shared folder", true, kOtherUser, false},
        {"my own link in a sticky shared folder", true, 0, true},
        {"another user's link in a plain folder", false, kOtherUser, true},
    };
    for (const Case& c : cases) {
        std::string folder = c.sticky ? StickyFolder("shared") : FreshPath("plain");
        fs::create_directories(folder);
        std::string secret = ScratchPath("secret.txt");
        WriteFileBytes(secret, {'s'});
        std::string link = folder + "/out.gif";
        fs::create_symlink(secret, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        File file;
        bool created = FileCreate(file, link);
        EXPECT_EQ(created, c.followed) << c.what;
        if (created) ASSERT_TRUE(FileWrite(file, "n", 1) && FileCommit(file)) << c.what;
        else EXPECT_EQ(file.createFailure, kOpenFailed) << c.what;
        EXPECT_EQ(ReadFileBytes(secret), std::vector<uint8_t>{static_cast<uint8_t>(c.followed ? 'n' : 's')}) << c.what;
        EXPECT_TRUE(fs::is_symlink(link)) << c.what;
        fs::remove(link);
        fs::remove(secret);
    }
}

// Only a regular file is replaced, directly or through a link: a pipe, a
// folder or a device gets "Unable to open file." and stays what it was.
TEST(File, SaveRefusesWhatIsNotARegularFile)
{
    std::string folder = FreshPath("kinds");
    fs::create_directories(folder);
    std::string fifo = folder + "/pipe", sub = folder + "/folder", device = folder + "/null";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(sub);
    std::vector<std::string> targets{fifo, sub};
    // Making a device node needs a privilege that a container may withhold.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) targets.push_back(device);
    for (const std::string& target : targets) {
        std::string link = target + ".link";
        fs::create_symlink(target, link);
        for (const std::string& path : {target, link}) {
            File file;
            EXPECT_FALSE(FileCreate(file, path)) << path;
            EXPECT_EQ(file.createFailure, kOpenFailed) << path;
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(target))) << path;
        }
        EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(FolderEntries(fifo).size(), 2 * targets.size()) << "a temporary was left behind";
}

// Another user's file in a sticky folder cannot be renamed over: the save
// says so before writing, and the file stays.
TEST(File, ASaveThatAStickyFolderWouldRefuseSaysTheFileCannotBeReplaced)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to act as two other users";
    std::string folder = StickyFolder("sticky");
    std::string theirs = folder + "/theirs.gif";
    WriteFileBytes(theirs, {'o'});
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kThirdUser) != 0 || ::setuid(kThirdUser) != 0) ::_exit(2);
        File file;
        bool created = FileCreate(file, theirs);
        ::_exit(!created && file.createFailure == kCannotReplace ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFileBytes(theirs), std::vector<uint8_t>{'o'});
    EXPECT_EQ(FolderEntries(theirs), std::vector<std::string>{"theirs.gif"});
}

} // namespace
