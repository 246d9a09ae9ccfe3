#include "platform/base/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int64_t writeBudget = -1;   // bytes that may still be written; -1: no limit

bool ReadAll(int fd, uint8_t* into, size_t count, size_t& got)
{
    got = 0;
    while (got < count) {
        ssize_t n = ::read(fd, into + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* from, size_t count)
{
    if (writeBudget >= 0) {
        if (static_cast<int64_t>(count) > writeBudget) {
            writeBudget = 0;
            errno = ENOSPC;
            return false;
        }
        writeBudget -= static_cast<int64_t>(count);
    }
    while (count > 0) {
        ssize_t n = ::write(fd, from, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Made by the first open; false when there is no memory for it.
bool HaveBuffer(File& file)
{
    if (!file.buffer) file.buffer.reset(new (std::nothrow) uint8_t[kFileBufferSize]);
    return file.buffer != nullptr;
}

void ResetBuffer(File& file, uint64_t offset)
{
    file.bufferOffset = offset;
    file.bufferPos = 0;
    file.bufferEnd = 0;
}

bool FlushWrites(File& file)
{
    if (file.bufferEnd == 0) return true;
    bool ok = WriteAll(file.fd, file.buffer.get(), file.bufferEnd);
    file.bufferOffset += file.bufferEnd;
    file.bufferEnd = 0;
    if (!ok) file.failed = true;
    return ok;
}

// Only regular files are read: opening a pipe waits for a writer, and a
// device may never end. Opened without waiting, looked at, then read as usual.
int OpenRegularFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool FileOpenRead(File& file, const std::string& path)
{
    FileClose(file);
    file.path = path;
    file.writing = false;
    file.savedPosition = 0;
    file.fd = HaveBuffer(file) ? OpenRegularFile(path) : -1;
    file.failed = file.fd < 0;
    ResetBuffer(file, 0);
    return !file.failed;
}

bool FileIsOpen(const File& file)
{
    return file.fd >= 0;
}

void FileClose(File& file)
{
    // A file written but never committed leaves nothing behind.
    if (file.writing) {
        FileDiscard(file);
        return;
    }
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    file.parked = false;
    ResetBuffer(file, 0);
}

void FilePark(File& file)
{
    if (file.fd < 0) return;
    file.savedPosition = FileTell(file);
    FileClose(file);
    file.parked = true;
}

bool FileReopen(File& file)
{
    if (!file.parked) return file.fd >= 0;
    file.parked = false;
    file.fd = OpenRegularFile(file.path);
    file.failed = file.fd < 0;
    if (file.failed) return false;
    return FileSeek(file, file.savedPosition);
}

size_t FileReadSlow(File& file, void* into, size_t count)
{
    if (file.fd < 0 || file.failed || file.writing) return 0;
    uint8_t* out = static_cast<uint8_t*>(into);
    size_t done = 0;
    while (done < count) {
        size_t ready = file.bufferEnd - file.bufferPos;
        if (ready > 0) {
            size_t take = std::min(ready, count - done);
            std::memcpy(out + done, file.buffer.get() + file.bufferPos, take);
            file.bufferPos += take;
            done += take;
            continue;
        }
        uint64_t next = file.bufferOffset + file.bufferEnd;
        size_t got = 0;
        if (count - done >= kFileBufferSize) {
            // A large read goes straight to the caller.
            bool ok = ReadAll(file.fd, out + done, count - done, got);
            ResetBuffer(file, next + got);
            done += got;
            if (!ok) file.failed = true;
            break;
        }
        bool ok = ReadAll(file.fd, file.buffer.get(), kFileBufferSize, got);
        ResetBuffer(file, next);
        file.bufferEnd = got;
        if (!ok) file.failed = true;
        if (got == 0) break;
    }
    return done;
}

uint64_t FileTell(const File& file)
{
    return file.bufferOffset + (file.writing ? file.bufferEnd : file.bufferPos);
}

bool FileSeek(File& file, uint64_t position)
{
    if (file.fd < 0 || file.failed) return false;
    if (file.writing) {
        if (!FlushWrites(file)) return false;
    } else if (position >= file.bufferOffset && position <= file.bufferOffset + file.bufferEnd) {
        file.bufferPos = static_cast<size_t>(position - file.bufferOffset);
        return true;
    }
    if (::lseek(file.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        file.failed = true;
        return false;
    }
    ResetBuffer(file, position);
    return true;
}

bool FileFlush(File& file)
{
    return file.fd >= 0 && !file.failed && FlushWrites(file);
}

uint64_t FileLength(File& file)
{
    if (file.fd < 0) return 0;
    if (file.writing && !FlushWrites(file)) return 0;
    struct stat info;
    if (::fstat(file.fd, &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool IsRegularFile(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A sticky folder that everyone may write to, like /tmp.
bool SharedStickyFolder(const struct stat& folder)
{
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

// The kernel's own rule for protected links: in a shared sticky folder a
// link is followed only when it is this user's or the folder owner's, so a
// link another user planted there cannot aim a save at someone's file.
bool MayFollowLink(const std::string& link, const struct stat& linkStatus)
{
    struct stat folder;
    if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
    return !SharedStickyFolder(folder) || linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folder.st_uid;
}

// The file a save replaces: path itself, or the file its symbolic links lead
// to, so that a link stays a link. A link that leads nowhere names the file
// to create; a loop of links ends after as many as the system itself
// follows. Only a regular file (or none yet) is replaced: a device, a pipe, a
// socket or a folder is refused and stays as it was.
bool FindSaveTarget(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (::lstat(target.c_str(), &status) != 0) return errno == ENOENT;
        if (!S_ISLNK(status.st_mode)) return S_ISREG(status.st_mode);
        if (!MayFollowLink(target, status)) return false;
        char link[4096];
        ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
        if (n <= 0) return false;
        std::string next(link, static_cast<size_t>(n));
        if (next[0] != '/') next = FolderOf(target) + '/' + next;
        target = next;
    }
    return false;
}

// In a sticky folder only the file's owner, the folder's owner or the
// superuser may rename over a file: the save would be refused at its very end.
bool StickyFolderKeeps(const std::string& target)
{
    struct stat file, folder;
    if (::lstat(target.c_str(), &file) != 0 || ::stat(FolderOf(target).c_str(), &folder) != 0) return false;
    uid_t me = ::geteuid();
    return (folder.st_mode & S_ISVTX) && me != 0 && me != file.st_uid && me != folder.st_uid;
}

// The new file takes the old one's permission bits, and its owner and group
// where this user may give them; a new name gets what a plain create gives.
void TakeNatureOf(int fd, const std::string& target)
{
    struct stat old;
    if (::lstat(target.c_str(), &old) != 0) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        return;
    }
    // Either may be refused to an ordinary user; the group alone often is not.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    // After the owner: a change of owner clears the set-id bits.
    ::fchmod(fd, old.st_mode & 07777);
}

} // namespace

bool FileCreate(File& file, const std::string& path)
{
    FileClose(file);
    file.writing = true;
    file.createFailure = kOpenFailed;
    // A file this user may not write is not replaced behind its back.
    file.failed = !HaveBuffer(file) || !FindSaveTarget(path, file.path) ||
                  (::access(file.path.c_str(), F_OK) == 0 && ::access(file.path.c_str(), W_OK) != 0);
    if (!file.failed && StickyFolderKeeps(file.path)) {
        file.failed = true;
        file.createFailure = kCannotReplace;
    }
    // Beside the real target, so that the rename stays within one file system.
    file.tempPath = file.path + ".XXXXXX";
    if (!file.failed) file.fd = ::mkostemp(file.tempPath.data(), O_CLOEXEC);
    file.failed = file.fd < 0;
    if (file.failed) {
        file.tempPath.clear();
        file.writing = false;
        return false;
    }
    file.createFailure = kOk;
    TakeNatureOf(file.fd, file.path);
    ResetBuffer(file, 0);
    return true;
}

bool FileWrite(File& file, const void* from, size_t count)
{
    if (file.fd < 0 || file.failed || !file.writing) return false;
    const uint8_t* in = static_cast<const uint8_t*>(from);
    while (count > 0) {
        size_t room = kFileBufferSize - file.bufferEnd;
        size_t take = std::min(room, count);
        std::memcpy(file.buffer.get() + file.bufferEnd, in, take);
        file.bufferEnd += take;
        in += take;
        count -= take;
        if (file.bufferEnd == kFileBufferSize && !FlushWrites(file)) return false;
    }
    return true;
}

bool FileCommit(File& file)
{
    if (file.fd < 0 || !file.writing) return false;
    bool ok = !file.failed && FlushWrites(file) && ::fsync(file.fd) == 0;
    ok = (::close(file.fd) == 0) && ok;
    file.fd = -1;
    ok = ok && ::rename(file.tempPath.c_str(), file.path.c_str()) == 0;
    if (!ok) ::unlink(file.tempPath.c_str());
    file.tempPath.clear();
    file.writing = false;
    ResetBuffer(file, 0);
    return ok;
}

void FileDiscard(File& file)
{
    if (!file.writing) {
        FileClose(file);
        return;
    }
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (!file.tempPath.empty()) ::unlink(file.tempPath.c_str());
    file.tempPath.clear();
    file.writing = false;
    ResetBuffer(file, 0);
}

void FileFailWritesAfter(int64_t bytes)
{
    writeBudget = bytes;
}
