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

// Each part is cut at 255 characters.
PathParts SplitPath(const std::string& path);
// Adds ':' after a bare drive letter, a separator after a directory that has
// none at its end, and '.' before an extension that lacks it.
std::string JoinPath(const PathParts& parts);
