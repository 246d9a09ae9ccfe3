/*
 * Builds the order in which a step tries a folder's files: names are sorted by a natural,
 * case-blind comparison, then split around the current name so the step runs on to one end and
 * wraps round from the other. CompareNatural does the digit-aware comparison, NaturalLess breaks
 * its ties, WalkOrder splits the sorted list, and FolderStepsFrom feeds it FolderFiles' listing
 * and turns the names back into paths.
 */
#include "shell/folder_walk.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

unsigned char Folded(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII capitals fold; any other byte, including those above 127, compares as its
    // unsigned value.
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// The end of the run of digits at start, and where its significant digits
// begin (leading zeros skipped).
size_t DigitsEnd(const std::string& s, size_t start, size_t& significant)
{
    size_t end = start;
    while (end < s.size() && IsDigit(s[end])) ++end;
    significant = start;
    while (significant + 1 < end && s[significant] == '0') ++significant;
    return end;
}

// Below, at or above 0 as a comes before, beside or after b in natural order.
// Numbers are compared digit by digit, so a run of any length is safe.
int CompareNatural(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t si, sj;
            size_t ei = DigitsEnd(a, i, si), ej = DigitsEnd(b, j, sj);
            // The longer significant run is the larger number: "img2" against "img10" gives
            // lengths 1 and 2, so -1.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            if (int c = a.compare(si, ei - si, b, sj, ej - sj)) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (Folded(a[i]) != Folded(b[j])) return Folded(a[i]) < Folded(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name is a prefix of the other, the shorter comes first.
    if (i < a.size()) return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

bool NaturalLess(const std::string& a, const std::string& b)
{
    if (int c = CompareNatural(a, b)) return c < 0;
    // Equal but for leading zeros or case: the zeros decide first, then the case.
    auto folded = [](char x, char y) { return Folded(x) < Folded(y); };
    // A folded compare of the whole strings makes leading zeros decide: "a01" against "a1" meets
    // '0' before '1', so "a01" comes first.
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded)) return false;
    // A byte compare puts capitals first: "A.GIF" before "a.gif".
    return a < b;
}

std::vector<WalkStep> WalkOrder(std::vector<std::string> names, const std::string& current, WalkDirection direction)
{
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<WalkStep> steps;
    if (direction == WalkDirection::kNext) {
        // For sorted a, b, c with current b, kNext gives c, then a marked wrapped; kPrevious gives
        // a, then c wrapped.
        auto after = std::upper_bound(names.begin(), names.end(), current, NaturalLess);
        for (auto it = after; it != names.end(); ++it) steps.push_back({*it, false});
        for (auto it = names.begin(); it != after; ++it)
            if (*it != current) steps.push_back({*it, true});
    } else {
        auto from = std::lower_bound(names.begin(), names.end(), current, NaturalLess);
        // The element is read after the decrement, so this runs from just before current back to
        // the first name.
        for (auto it = from; it != names.begin();) steps.push_back({*--it, false});
        for (auto it = names.end(); it != from;) {
            --it;
            if (*it != current) steps.push_back({*it, true});
        }
    }
    return steps;
}

std::vector<std::string> FolderFiles(const std::string& folder)
{
    std::vector<std::string> names;
    std::string prefix = folder.empty() ? "./" : folder;
    // prefix is never empty here, so back() is valid.
    if (prefix.back() != '/') prefix += '/';
    DIR* dir = opendir(prefix.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        struct stat status;
        // stat follows links, so a link counts when its target is a regular file.
        if (stat((prefix + name).c_str(), &status) == 0 && S_ISREG(status.st_mode)) names.push_back(name);
    }
    closedir(dir);
    return names;
}

std::vector<WalkStep> FolderStepsFrom(const std::string& path, WalkDirection direction)
{
    size_t slash = path.rfind('/');
    // folder keeps its slash so the step names can be prefixed with it directly; with no slash the
    // names stay bare and the listing reads "./".
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = path.substr(folder.size());
    std::vector<WalkStep> steps = WalkOrder(FolderFiles(folder), name, direction);
    for (WalkStep& step : steps) step.name = folder + step.name;
    return steps;
}
