// Buffered files with a reopen record, so a load can close its input while
// other work runs and pick it up again at the same position. The buffer is
// allocated by the first open and kept until the File goes, so a File is
// cheap to hold on the stack.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/strings.h"

constexpr size_t kFileBufferSize = 16384;

struct File {
    int fd = -1;              // -1: closed (parked, or never opened)
    bool failed = false;      // an open or reopen failed: every access fails
    bool writing = false;
    bool parked = false;      // closed by FilePark, to come back by FileReopen
    std::string path;         // the reopen record: where the file lives...
    std::string tempPath;     // ...and, when writing, the temporary it grows in
    uint64_t savedPosition = 0;
    ErrorCode createFailure = kOk;   // why the last FileCreate failed
    // Read side: bytes [bufferPos, bufferEnd) of buffer are the file at
    // bufferOffset + bufferPos. Write side: bufferEnd bytes wait to be written.
    uint64_t bufferOffset = 0;
    size_t bufferPos = 0;
    size_t bufferEnd = 0;
    std::unique_ptr<uint8_t[]> buffer;   // kFileBufferSize bytes once opened
};

bool FileOpenRead(File& file, const std::string& path);
bool FileIsOpen(const File& file);
void FileClose(File& file);

// Parking: remember the position and close; reopen by the record.
void FilePark(File& file);
bool FileReopen(File& file);

// Reads up to count bytes; returns how many were read (short at the end or on failure).
size_t FileReadSlow(File& file, void* into, size_t count);
inline size_t FileRead(File& file, void* into, size_t count)
{
    if (count <= file.bufferEnd - file.bufferPos) {
        std::memcpy(into, file.buffer.get() + file.bufferPos, count);
        file.bufferPos += count;
        return count;
    }
    return FileReadSlow(file, into, count);
}
// One byte, or -1 at the end of the file or on failure.
inline int FileReadByte(File& file)
{
    if (file.bufferPos < file.bufferEnd) return file.buffer[file.bufferPos++];
    uint8_t byte;
    return FileReadSlow(file, &byte, 1) == 1 ? byte : -1;
}

// Checked reads: count bytes or a value, else the caller's code for a file
// that ends (or fails) first.
struct [[nodiscard]] ReadValue {
    uint32_t value;
    ErrorCode code;
};
[[nodiscard]] inline ErrorCode ReadBytes(File& file, void* into, size_t count, ErrorCode onShort)
{
    return count == 0 || FileRead(file, into, count) == count ? kOk : onShort;
}
[[nodiscard]] inline ReadValue ReadU8(File& file, ErrorCode onShort)
{
    int byte = FileReadByte(file);
    return byte < 0 ? ReadValue{0, onShort} : ReadValue{static_cast<uint32_t>(byte), kOk};
}

// Little-endian (and, for JPEG, big-endian) fields of bytes already read.
inline uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Le32(const uint8_t* p)
{
    return uint32_t{Le16(p)} | uint32_t{Le16(p + 2)} << 16;
}
inline uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline void PutLe16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t value)
{
    PutLe16(p, value & 0xFFFF);
    PutLe16(p + 2, value >> 16);
}
// Eight bytes in one move, for the decoders' wide copies.
inline uint64_t Le64(const uint8_t* p)
{
    uint64_t value;
    std::memcpy(&value, p, 8);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
}
inline void PutLe64(uint8_t* p, uint64_t value)
{
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    std::memcpy(p, &value, 8);
}

uint64_t FileTell(const File& file);
bool FileSeek(File& file, uint64_t position);
// Length of the file in bytes; the position is kept. 0 when it cannot be had.
uint64_t FileLength(File& file);
// True for a plain file; directories, devices and pipes are not.
bool IsRegularFile(const std::string& path);

// Writing goes to a temporary file beside path; FileCommit renames it over
// path only once everything is written, FileDiscard removes it. A failed
// save therefore never destroys the file it would have replaced. A symbolic
// link is followed only where the kernel's protected-links rule would follow
// it, and only a regular file (or a new name) is replaced. When it fails,
// file.createFailure says why: kOpenFailed, or kCannotReplace for a file a
// sticky folder keeps from this user.
bool FileCreate(File& file, const std::string& path);
bool FileWrite(File& file, const void* from, size_t count);
// Checked write: kOk, or the caller's code when the bytes could not be written.
[[nodiscard]] inline ErrorCode WriteBytes(File& file, const void* from, size_t count, ErrorCode onFail)
{
    return FileWrite(file, from, count) ? kOk : onFail;
}
// Hands what is buffered to the system, so that a full disk is met by the
// part of the file that filled it.
[[nodiscard]] bool FileFlush(File& file);
bool FileCommit(File& file);
void FileDiscard(File& file);

// Test hook: makes every write after the given number of bytes fail, as a
// full disk would. -1 turns it off.
void FileFailWritesAfter(int64_t bytes);
