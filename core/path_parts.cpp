/*
 * Splits a path at its drive colon, its last separator and its last dot after that separator, and
 * joins such parts back; FileTitleOf trims trailing separators and then reuses the split.
 */
#include "core/path_parts.h"

#include <algorithm>

namespace {

// The system's longest file name; a directory is kept whole.
constexpr size_t kMaxNameLength = 255;

std::string Part(const std::string& path, size_t from, size_t to)
{
    return path.substr(from, std::min(to - from, kMaxNameLength));
}

} // namespace

PathParts SplitPath(const std::string& path)
{
    PathParts parts;
    size_t dirStart = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    size_t lastSeparator = path.find_last_of("\\/");
    // For "C:/pics/a.bmp": dirStart 2, last separator 7, nameStart 8, dot 9, giving "C:",
    // "/pics/", "a" and ".bmp".
    size_t nameStart = lastSeparator == std::string::npos || lastSeparator < dirStart ? dirStart : lastSeparator + 1;
    size_t dot = path.rfind('.');
    // A dot that lies only in the directory, as in "x.d/f", leaves the extension empty.
    size_t extStart = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    parts.drive = Part(path, 0, dirStart);
    parts.directory = path.substr(dirStart, nameStart - dirStart);
    parts.name = Part(path, nameStart, extStart);
    parts.extension = Part(path, extStart, path.size());
    return parts;
}

std::string FileTitleOf(const std::string& path)
{
    size_t end = path.find_last_not_of("\\/");
    if (end == std::string::npos) return path;
    // "a/b/" is cut to "a/b", so the title is "b". A path made only of separators, or an empty
    // one, comes back unchanged.
    PathParts parts = SplitPath(path.substr(0, end + 1));
    return parts.name + parts.extension;
}

std::string JoinPath(const PathParts& parts)
{
    std::string path = parts.drive;
    if (!path.empty() && path.back() != ':') path += ':';
    path += parts.directory;
    if (!parts.directory.empty() && parts.directory.back() != '\\' && parts.directory.back() != '/') path += '/';
    path += parts.name;
    if (!parts.extension.empty() && parts.extension.front() != '.') path += '.';
    path += parts.extension;
    return path;
}
