// Stepping through the files of a picture's folder in the order a file
// manager shows them, round past either end. Plain file-system work: it
// knows nothing of pictures or windows.
#pragma once
#include <string>
#include <vector>

// Natural order: runs of digits compare by their value ("img2" before
// "img10"), everything else without regard to case. Names that are equal
// so ("a.gif", "A.GIF") still come in one fixed order.
bool NaturalLess(const std::string& a, const std::string& b);

enum class WalkDirection { kNext, kPrevious };

struct WalkStep {
    std::string name;
    bool wrapped;       // reached past the last name (going back: the first)
};

// The names a step from current tries, in turn: from the one after it (or
// before it) to the end, then round from the other end, current left out.
// current need not be among the names: it may have been deleted since.
std::vector<WalkStep> WalkOrder(std::vector<std::string> names, const std::string& current, WalkDirection direction);

// The folder's regular files (links to them included), hidden ones ("."
// first) left out, in no order; none when the folder cannot be read.
std::vector<std::string> FolderFiles(const std::string& folder);

// The steps from the file at path through its folder, as paths.
std::vector<WalkStep> FolderStepsFrom(const std::string& path, WalkDirection direction);
