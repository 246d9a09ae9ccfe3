#include "platform/base/profile.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "platform/base/file.h"

namespace {

// Generous for a settings file. A larger one is not rewritten: it is read
// as empty, and writes leave it as it is.
constexpr uint64_t kMaxProfileBytes = 64 << 20;

std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string PathOf(const std::string& file)
{
    return ProfileDirectory() + "/" + file;
}

// The whole file, or why it cannot be read to its end (not readable, not a
// regular file, past the cap, a failed read). A file that is not there yet
// reads as empty.
ProfileCondition ReadWhole(const std::string& path, std::string& text)
{
    text.clear();
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? kProfileWhole : kProfileUnreadable;
    bool found = ::stat(path.c_str(), &status) == 0;
    if (found && !S_ISREG(status.st_mode)) return kProfileNotAFile;
    if (found && static_cast<uint64_t>(status.st_size) > kMaxProfileBytes) return kProfileTooLarge;
    File in;
    ProfileCondition condition = FileOpenRead(in, path) ? kProfileWhole : kProfileUnreadable;
    char block[4096];
    while (condition == kProfileWhole) {
        size_t got = FileRead(in, block, sizeof block);
        if (got == 0) break;
        text.append(block, got);
        if (text.size() > kMaxProfileBytes) condition = kProfileTooLarge;   // it grew since
    }
    if (condition == kProfileWhole && in.failed) condition = kProfileUnreadable;
    FileClose(in);
    if (condition != kProfileWhole) text.clear();
    return condition;
}

// The file as lines, without their line ends; false (and no lines) when it
// could not be read whole, so that nothing is written back from a part of it.
bool ReadLines(const std::string& file, std::vector<std::string>& lines)
{
    lines.clear();
    std::string text;
    if (ReadWhole(PathOf(file), text) != kProfileWhole) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// "[name]" lines, with the name trimmed.
std::optional<std::string> SectionName(const std::string& line)
{
    std::string trimmed = Trim(line);
    if (trimmed.size() < 2 || trimmed.front() != '[') return std::nullopt;
    size_t close = trimmed.find(']');
    if (close == std::string::npos) return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

// "key=value" lines outside comments, with the key trimmed.
std::optional<std::string> KeyName(const std::string& line)
{
    std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    size_t equals = trimmed.find('=');
    if (equals == std::string::npos) return std::nullopt;
    return Trim(trimmed.substr(0, equals));
}

struct KeyPlace {
    size_t sectionLine = SIZE_MAX;   // the header, SIZE_MAX when there is none
    size_t sectionEnd = 0;           // one past the section's last key line
    size_t keyLine = SIZE_MAX;
};

KeyPlace FindKey(const std::vector<std::string>& lines, const std::string& section, const std::string& key)
{
    KeyPlace place;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionName(lines[i])) {
            if (place.sectionLine != SIZE_MAX) break;   // the first section of that name counts
            inside = SameName(*name, section);
            if (inside) place.sectionLine = i, place.sectionEnd = i + 1;
            continue;
        }
        if (!inside) continue;
        auto name = KeyName(lines[i]);
        if (!name) continue;
        place.sectionEnd = i + 1;
        if (place.keyLine == SIZE_MAX && SameName(*name, key)) place.keyLine = i;
    }
    return place;
}

std::optional<std::string> FindValue(const std::string& file, const std::string& section, const std::string& key)
{
    std::vector<std::string> lines;
    ReadLines(file, lines);
    KeyPlace place = FindKey(lines, section, key);
    if (place.keyLine == SIZE_MAX) return std::nullopt;
    const std::string& line = lines[place.keyLine];
    return Trim(line.substr(line.find('=') + 1));
}

bool MakeDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

bool WriteLines(const std::string& file, const std::vector<std::string>& lines)
{
    if (!MakeDirectories(ProfileDirectory())) return false;
    File out;
    if (!FileCreate(out, PathOf(file))) return false;
    for (const std::string& line : lines) {
        if (!FileWrite(out, line.data(), line.size()) || !FileWrite(out, "\n", 1)) {
            FileDiscard(out);
            return false;
        }
    }
    return FileCommit(out);
}

} // namespace

std::string ProfileDirectory()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') return std::string(config) + "/velmorin";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config/velmorin";
}

ProfileCondition CheckProfile(const std::string& file)
{
    std::string text;
    return ReadWhole(PathOf(file), text);
}

std::string ReadProfileString(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& defaultValue, size_t capacity)
{
    std::string value = FindValue(file, section, key).value_or(defaultValue);
    if (capacity == 0) return {};
    if (value.size() > capacity - 1) value.resize(capacity - 1);
    return value;
}

int16_t ReadProfileInt(const std::string& file, const std::string& section, const std::string& key,
                       int16_t defaultValue)
{
    std::optional<std::string> value = FindValue(file, section, key);
    if (!value) return defaultValue;
    const char* p = value->c_str();
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Like the old 16-bit read, only the low 16 bits of the number survive;
    // keeping the sum in 16 bits as it grows cannot overflow.
    uint16_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) number = static_cast<uint16_t>(number * 10u + static_cast<unsigned>(*p - '0'));
    if (negative) number = static_cast<uint16_t>(0u - number);
    return static_cast<int16_t>(number);
}

bool WriteProfileString(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value)
{
    std::vector<std::string> lines;
    if (!ReadLines(file, lines)) return false;
    KeyPlace place = FindKey(lines, section, key);
    std::string line = key + "=" + value;
    if (place.keyLine != SIZE_MAX) {
        lines[place.keyLine] = line;
    } else if (place.sectionLine != SIZE_MAX) {
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(place.sectionEnd), line);
    } else {
        lines.push_back("[" + section + "]");
        lines.push_back(line);
    }
    return WriteLines(file, lines);
}

bool DeleteProfileKey(const std::string& file, const std::string& section, const std::string& key)
{
    std::vector<std::string> lines;
    if (!ReadLines(file, lines)) return false;
    KeyPlace place = FindKey(lines, section, key);
    if (place.keyLine == SIZE_MAX) return true;
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(place.keyLine));
    return WriteLines(file, lines);
}
