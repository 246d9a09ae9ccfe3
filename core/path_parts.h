// Splitting a path into drive, directory, file name and extension, and
// joining such parts again, the way every command that proposes or rewrites a
// name does it.
#pragma once
#include <string>

struct PathParts {
    std::string drive;       // "C:" when the second character is ':'
    std::string directory;   // up to and including the last '\' or '/'
    std::string name;
    std::string extension;   // from the last '.' after the directory, dot included
};

// The name and the extension are each cut at 255 characters, the system's
// longest file name; the directory is kept whole, however long.
PathParts SplitPath(const std::string& path);
// The name and extension of path, as a file title; for a path that ends in a
// separator (a folder), the last folder's name.
std::string FileTitleOf(const std::string& path);
// Adds ':' after a bare drive letter, a separator after a directory that has
// none at its end, and '.' before an extension that lacks it.
std::string JoinPath(const PathParts& parts);
