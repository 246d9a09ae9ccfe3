/*
 * Checks that SplitPath breaks a path into drive, directory, name and extension, and that JoinPath
 * puts those parts back into the same string. The cases cover a drive with and without a
 * directory, a dot inside a directory name, and a name with several dots, where only the last dot
 * starts the extension.
 */
#include <gtest/gtest.h>

#include "core/path_parts.h"

namespace {

TEST(PathParts, SplitAndJoin)
{
    struct Case {
        const char* path;
        PathParts want;
    };
    const Case cases[] = {
        {"C:\\PICS\\CAT.GIF", {"C:", "\\PICS\\", "CAT", ".GIF"}},
        {"/home/u/pict.gif", {"", "/home/u/", "pict", ".gif"}},
        {"pict", {"", "", "pict", ""}},
        {"dir.d/name", {"", "dir.d/", "name", ""}},
        {"a.b.c", {"", "", "a.b", ".c"}},
        {"", {"", "", "", ""}},
        {"C:x.bmp", {"C:", "", "x", ".bmp"}},
    };
    for (const Case& c : cases) {
        PathParts got = SplitPath(c.path);
        EXPECT_EQ(got.drive, c.want.drive) << c.path;
        EXPECT_EQ(got.directory, c.want.directory) << c.path;
        EXPECT_EQ(got.name, c.want.name) << c.path;
        EXPECT_EQ(got.extension, c.want.extension) << c.path;
        // Each case must round-trip, so splitting drops no character, not even the separators kept
        // at the directory's ends.
        EXPECT_EQ(JoinPath(got), c.path);
    }
    // Parts built by hand come out with ':' after the drive, '/' after a directory that lacks one,
    // and '.' before the extension.
    EXPECT_EQ(JoinPath({"C", "dir", "name", "ext"}), "C:dir/name.ext");
    EXPECT_EQ(JoinPath({"", "", "", "bmp"}), ".bmp");
    // A 300-character name is cut to 255 characters in the split.
    EXPECT_EQ(SplitPath(std::string(300, 'n') + ".gif").name.size(), 255u);
}

} // namespace
