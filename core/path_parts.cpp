#include "core/path_parts.h"

#include <algorithm>

namespace {

constexpr size_t kMaxPartLength = 255;

std::string Part(const std::string& path, size_t from, size_t to)
{
    return path.substr(from, std::min(to - from, kMaxPartLength));
}

} // namespace

PathParts SplitPath(const std::string& path)
{
    PathParts parts;
    size_t dirStart = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    size_t lastSeparator = path.find_last_of("\\/");
    size_t nameStart = lastSeparator == std::string::npos || lastSeparator < dirStart ? dirStart : lastSeparator + 1;
    size_t dot = path.rfind('.');
    size_t extStart = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    parts.drive = Part(path, 0, dirStart);
    parts.directory = Part(path, dirStart, nameStart);
    parts.name = Part(path, nameStart, extStart);
    parts.extension = Part(path, extStart, path.size());
    return parts;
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
