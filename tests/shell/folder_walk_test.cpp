// The folder walk on its own: the natural order, the order a step tries the
// names in, and which files of a folder take part.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/folder_walk.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(FolderWalkTest, NaturalOrderComparesNumbersByValueAndLettersWithoutCase)
{
    std::vector<std::string> names = {"img10.gif", "b.gif", "IMG2.gif", "img1.gif", "a.gif",  "img02.gif",
                                      "A.gif",     "img.gif", "img2b.gif", "x99999999999999999999.gif",
                                      "x100000000000000000000.gif", "img2a.gif"};
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<std::string> wanted = {"A.gif",     "a.gif",     "b.gif",     "img.gif",  "img1.gif",
                                       "img02.gif", "IMG2.gif",  "img2a.gif", "img2b.gif", "img10.gif",
                                       "x99999999999999999999.gif", "x100000000000000000000.gif"};
    EXPECT_EQ(names, wanted);
    // A strict order: no name comes before itself, and of a pair equal but
    // for case exactly one comes first.
    EXPECT_FALSE(NaturalLess("a.gif", "a.gif"));
    EXPECT_NE(NaturalLess("a.gif", "A.gif"), NaturalLess("A.gif", "a.gif"));
}

std::string Steps(const std::vector<WalkStep>& steps)
{
    std::string text;
    for (const WalkStep& s : steps) text += (text.empty() ? "" : " ") + s.name + (s.wrapped ? "*" : "");
    return text;
}

TEST(FolderWalkTest, AStepTriesTheNamesInTurnRoundPastTheEnd)
{
    // '*' marks a name reached past the end.
    const std::vector<std::string> folder = {"p10", "p2", "P3", "p1"};
    struct Case {
        std::vector<std::string> names;
        std::string current;
        WalkDirection direction;
        std::string tried;
    } cases[] = {
        {folder, "p2", WalkDirection::kNext, "P3 p10 p1*"},
        {folder, "p2", WalkDirection::kPrevious, "p1 p10* P3*"},
        {folder, "p10", WalkDirection::kNext, "p1* p2* P3*"},
        {folder, "p1", WalkDirection::kPrevious, "p10* P3* p2*"},
        // The current file deleted: the walk goes on from where it stood.
        {folder, "p5", WalkDirection::kNext, "p10 p1* p2* P3*"},
        {folder, "p5", WalkDirection::kPrevious, "P3 p2 p1 p10*"},
        {{"only"}, "only", WalkDirection::kNext, ""},
        {{"only"}, "only", WalkDirection::kPrevious, ""},
        {{}, "gone", WalkDirection::kNext, ""},
    };
    for (const Case& c : cases) {
        bool next = c.direction == WalkDirection::kNext;
        EXPECT_EQ(Steps(WalkOrder(c.names, c.current, c.direction)), c.tried)
            << (next ? "next" : "previous") << " from " << c.current;
    }
}

TEST(FolderWalkTest, OnlyTheFolderVisibleRegularFilesTakePart)
{
    std::string folder = ScratchPath("walk");
    fs::remove_all(folder);
    fs::create_directories(folder + "/sub.gif");
    for (const char* name : {"b.gif", "a.txt", ".hidden.gif"}) WriteFileBytes(folder + "/" + name, {1});
    fs::create_symlink(folder + "/b.gif", folder + "/link.gif");
    fs::create_symlink(folder + "/missing.gif", folder + "/dangling.gif");
    ASSERT_EQ(mkfifo((folder + "/pipe.gif").c_str(), 0600), 0);

    std::vector<std::string> files = FolderFiles(folder);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt", "b.gif", "link.gif"}));
    EXPECT_EQ(Steps(FolderStepsFrom(folder + "/b.gif", WalkDirection::kNext)),
              folder + "/link.gif " + folder + "/a.txt*");
    EXPECT_TRUE(FolderFiles(folder + "/no-such-folder").empty());

    // A bare name is in the current directory.
    std::string here = fs::current_path();
    ASSERT_EQ(chdir(folder.c_str()), 0);
    std::string steps = Steps(FolderStepsFrom("a.txt", WalkDirection::kPrevious));
    ASSERT_EQ(chdir(here.c_str()), 0);
    EXPECT_EQ(steps, "link.gif* b.gif*");
}

} // namespace
