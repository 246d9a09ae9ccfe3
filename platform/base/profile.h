// Profile files: INI files of one or more "[section]" headers followed by
// "key=value" lines. Sections and keys match without regard to case; a
// missing file, section or key gives the caller's default. The files live in
// $XDG_CONFIG_HOME/velmorin/ (~/.config/velmorin/ without it) and are named
// without a directory, as "velmorin.ini".
#pragma once
#include <cstdint>
#include <string>

std::string ProfileDirectory();

// Whether a profile file can be read whole; one that cannot reads as empty
// and is never written. A file that is not there can.
enum class ProfileCondition : uint8_t {
    kProfileWhole,
    kProfileUnreadable,   // no read permission, a dangling link, a failed read
    kProfileNotAFile,     // a folder, a pipe, a device
    kProfileTooLarge,     // over 64 MiB
};
using enum ProfileCondition;
ProfileCondition CheckProfile(const std::string& file);

// The value of key, cut to capacity - 1 characters, or defaultValue when the
// file, the section or the key is missing.
std::string ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& defaultValue, size_t capacity);
// The value's leading decimal number (blanks, an optional sign, digits) taken
// to 16 bits, signed; 0 when the value does not start with one; defaultValue
// when the key is missing.
int16_t ReadProfileInt(const std::string& file, const std::string& section, const std::string& key,
                       int16_t defaultValue);
// Sets key to value, adding the section and the key when they are missing.
// The file is rewritten whole, beside itself first, and renamed over the old
// one only once written. False when it cannot be written, and when a file is
// there that could not be read whole (unreadable, not a regular file, over
// 64 MiB): that one is left as it is.
bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value);
bool DeleteProfileKey(const std::string& file, const std::string& section, const std::string& key);
