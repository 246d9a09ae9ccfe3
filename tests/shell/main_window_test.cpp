// The start-up, the caption, the menu and its commands, and the mouse and
// key bindings of the main window.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/base/strings.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "platform/window/message_box.h"
#include "resources/commands.h"
#include "shell/shell.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace {

uint16_t State(uint16_t command)
{
    return MenuItemState(Shell.menu, command);
}

std::string MenuText()
{
    std::string text;
    for (const MenuPopup& popup : MenuPopups(Shell.menu)) {
        text += popup.title + ":";
        for (const MenuItem& item : popup.items) text += " " + (item.command ? item.text : std::string("-"));
        text += "\n";
    }
    return text;
}

// Another running copy of the program, as the registry of copies sees it. It
// ends with status 7 when asked to come to the top.
struct OtherCopy {
    pid_t pid;
    OtherCopy()
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid = fork();
        if (pid == 0) {
            JoinInstances();
            std::signal(SIGUSR1, [](int) { _exit(7); });
            (void)!write(ready[1], "r", 1);
            for (int i = 0; i < 100; ++i) usleep(100000);
            _exit(0);
        }
        char byte;
        (void)!read(ready[0], &byte, 1);
        close(ready[0]);
        close(ready[1]);
    }
    // True when the copy was asked to come to the top.
    bool Raised()
    {
        int status = 0;
        for (int i = 0; i < 20 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
        if (kill(pid, SIGKILL) == 0) waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 7;
    }
};

class MainWindowTest : public ViewerTest {
protected:
    void LoadPicture(int32_t width = 64, int32_t height = 48)
    {
        ASSERT_EQ(SetCurrentPath(MakeTestGif("p.gif", width, height)), 0);
        ASSERT_EQ(OpenByProbing(), 0);
        Pump();
    }
};

TEST_F(MainWindowTest, StartsWithTheTitleTheMenuAndEverythingEmpty)
{
    EXPECT_EQ(WindowCaption(Shell.mainWindow), "Velmorin  ");
    EXPECT_TRUE(WindowVisible(Shell.mainWindow));
    EXPECT_EQ(MenuText(),
              "&Files: File &Open... File &Save... - &Next\tSpace &Previous\tBackSpace - E&xit\n"
              "&Options: &Settings... - &Full Screen\tf2 &Looping\tf3 &Clear\tf4 C&rop\tf5 Fit to &Window\tz - S&ave Settings\n"
              "&Help: &Index Using &Help - A&bout Velmorin...\n");
    EXPECT_TRUE(State(kCmdSave) & MF_GRAYED);
    EXPECT_TRUE(State(kCmdLooping) & MF_GRAYED);
    EXPECT_FALSE(State(kCmdOpen) & MF_GRAYED);
    EXPECT_FALSE(State(kCmdSaveSettings) & MF_GRAYED);
    EXPECT_EQ((State(kCmdSaveSettings) & MF_CHECKED) != 0, Settings.saveSettings != 0);
    EXPECT_EQ(WindowChild(Shell.mainWindow, 500), Shell.vScrollBar);
    EXPECT_EQ(WindowChild(Shell.mainWindow, 501), Shell.hScrollBar);
    EXPECT_EQ(WindowChild(Shell.mainWindow, 502), Shell.statusBar);
    EXPECT_TRUE(AcceptsDroppedFiles(Shell.mainWindow));
    EXPECT_TRUE(Headless.boxes.empty());
}

TEST_F(MainWindowTest, LoadingEnablesSaveAndClearEmptiesTheWindow)
{
    LoadPicture();
    EXPECT_FALSE(State(kCmdSave) & MF_GRAYED);
    PressKey(VK_F4);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(State(kCmdSave) & MF_GRAYED);
    EXPECT_TRUE(CurrentImage.fileTitle.empty());
    EXPECT_EQ(SeenAt(View.originX + 1, View.originY + 1), RgbColour(0, 0, 0));
}

TEST_F(MainWindowTest, MinimisedWindowShowsTheFileTitle)
{
    LoadPicture();
    ShowWindowAs(Shell.mainWindow, SW_SHOWMINIMIZED);
    EXPECT_EQ(WindowCaption(Shell.mainWindow), "p.gif");
    ShowWindowAs(Shell.mainWindow, SW_SHOWNORMAL);
    EXPECT_EQ(WindowCaption(Shell.mainWindow), "Velmorin  ");
}

TEST_F(MainWindowTest, MouseBindings)
{
    Settings.centerHorizontally = Settings.centerVertically = 1;
    LoadPicture();
    // On the picture a left click starts a crop selection (later): the picture stays.
    Click(WM_LBUTTONDOWN, MK_LBUTTON, View.originX + 2, View.originY + 2);
    EXPECT_TRUE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(PointInImage(static_cast<int16_t>(View.originX), static_cast<int16_t>(View.originY)));
    EXPECT_FALSE(PointInImage(static_cast<int16_t>(View.originX - 1), static_cast<int16_t>(View.originY)));
    // Off the picture it clears, even without a slide show.
    Click(WM_LBUTTONDOWN, MK_LBUTTON, 1, 1);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    LoadPicture();
    Click(WM_LBUTTONDBLCLK, MK_LBUTTON, View.originX + 2, View.originY + 2);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    LoadPicture();
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
}

TEST_F(MainWindowTest, SaveSettingsFlipsWithItsCheckMark)
{
    uint16_t before = Settings.saveSettings;
    Command(kCmdSaveSettings);
    EXPECT_NE(Settings.saveSettings, before);
    EXPECT_EQ((State(kCmdSaveSettings) & MF_CHECKED) != 0, Settings.saveSettings != 0);
}

TEST_F(MainWindowTest, GrayedAcceleratorIsSwallowed)
{
    LoadPicture(1500, 1000);
    PressKey(VK_F2);
    ASSERT_EQ(View.fullScreen, 1);
    // F3 belongs to the grayed "Looping": it neither loops nor counts as "any other key".
    PressKey(VK_F3);
    EXPECT_EQ(View.fullScreen, 1);
}

TEST_F(MainWindowTest, SmallestWindowStillHoldsBothBarsWithAThumb)
{
    MoveWindowTo(Shell.mainWindow, 0, 0, 1, 1, true);
    Rect r = WindowRect(Shell.mainWindow);
    EXPECT_EQ(r.right - r.left, 17 + 2 * (17 + 4) + 17);
    EXPECT_EQ(r.bottom - r.top, 2 * (17 + 4) + 17 + 20 + 17 + 20);
}

TEST_F(MainWindowTest, ExitClosesTheWindowAndEndsTheLoop)
{
    Command(kCmdExit);
    EXPECT_FALSE(WindowExists(Shell.mainWindow));
    Message message;
    EXPECT_FALSE(GetNextMessage(message));
    EXPECT_EQ(QuitCode(), 0);
}

TEST(StartupTest, FailedFileShowsTheDriversMessageAndAnEmptyWindow)
{
    PrepareHeadless();
    std::string good = MakeTestGif("good.gif", 64, 48);
    std::vector<uint8_t> bytes = ReadFileBytes(good);
    // Header, screen, 256-entry table, image descriptor, root size: no data.
    bytes.resize(13 + 768 + 10 + 1);
    std::string bad = ScratchPath("bad.gif");
    WriteFileBytes(bad, bytes);
    ASSERT_TRUE(StartViewerHeadless(bad));
    ASSERT_EQ(Headless.boxes.size(), 1u);
    EXPECT_EQ(Headless.boxes[0].text, std::string(LoadString(kUnexpectedEof)) + "\n\nFile - bad.gif\n\nFormat - GIF");
    EXPECT_EQ(Headless.boxes[0].caption, "Velmorin  ");
    EXPECT_EQ(Headless.boxes[0].flags, MB_OK | MB_ICONEXCLAMATION);
    ASSERT_EQ(Headless.beeps.size(), 1u);
    EXPECT_EQ(Headless.beeps[0], MB_ICONEXCLAMATION);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(MenuItemState(Shell.menu, kCmdSave) & MF_GRAYED);
    EXPECT_EQ(SeenAt(100, 100), RgbColour(0, 0, 0));
    StopViewerHeadless();
}

TEST(StartupTest, APathLongerThanTheSystemAllowsGetsCode23)
{
    PrepareHeadless();
    std::string path = ScratchPathOfLength(4096, "a.gif");
    ASSERT_TRUE(StartViewerHeadless(path));
    ASSERT_EQ(Headless.boxes.size(), 1u);
    EXPECT_EQ(Headless.boxes[0].text.rfind(LoadString(kPathTooLong), 0), 0u) << Headless.boxes[0].text;
    EXPECT_NE(Headless.boxes[0].text.find("Format - Unknown"), std::string::npos);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    StopViewerHeadless();
}

// Neither is opened: reading a pipe would wait for a writer that never
// comes (the alarm ends a run that waits).
TEST(StartupTest, ADirectoryOrAPipeGivenAtStartIsRefused)
{
    std::string folder = ScratchPath("folder"), pipe = ScratchPath("pipe.gif");
    std::filesystem::create_directory(folder);
    std::remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& [path, title] :
         {std::pair{folder, "folder"}, std::pair{folder + "/", "folder"}, std::pair{pipe, "pipe.gif"}}) {
        PrepareHeadless();
        alarm(20);
        ASSERT_TRUE(StartViewerHeadless(path));
        alarm(0);
        ASSERT_EQ(Headless.boxes.size(), 1u) << path;
        EXPECT_EQ(Headless.boxes[0].text, std::string("Unable to open file.\n\nFile - ") + title + "\n\nFormat - Unknown");
        EXPECT_FALSE(CurrentImage.deviceBitmap);
        StopViewerHeadless();
    }
}

TEST(StartupTest, FileArgumentIsOpenedByItsContent)
{
    PrepareHeadless();
    std::string gif = MakeTestGif("picture.gif", 64, 48);
    std::string renamed = ScratchPath("picture.dat");
    std::rename(gif.c_str(), renamed.c_str());
    ASSERT_TRUE(StartViewerHeadless(renamed));
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_TRUE(CurrentImage.deviceBitmap);
    EXPECT_EQ(SeenAt(View.originX + 3, View.originY + 2), TestGifColour(3, 2));
    StopViewerHeadless();
}

TEST(StartupTest, SecondCopyAnsweredYesCountsItselfAndCannotSaveSettings)
{
    PrepareHeadless();
    OtherCopy first;
    ASSERT_TRUE(StartViewerHeadless());
    ASSERT_EQ(Headless.boxes.size(), 1u);
    EXPECT_EQ(Headless.boxes[0].text, "Application is already running !\n\nDo you want to start another copy ?");
    EXPECT_EQ(Headless.boxes[0].caption, "Velmorin  ");
    EXPECT_EQ(Headless.boxes[0].flags, 0x2044);
    ASSERT_EQ(Headless.beeps.size(), 1u);
    EXPECT_EQ(Headless.beeps[0], MB_ICONASTERISK);
    EXPECT_EQ(WindowCaption(Shell.mainWindow), "Velmorin 2");
    EXPECT_TRUE(MenuItemState(Shell.menu, kCmdSaveSettings) & MF_GRAYED);
    EXPECT_EQ(Shell.firstInstance, 0);
    // Its message boxes carry the same caption.
    ReportError(kOpenFailed, kFormatGif);
    EXPECT_EQ(Headless.boxes.back().caption, "Velmorin 2");
    StopViewerHeadless();
    EXPECT_FALSE(first.Raised());
}

// The request wakes whoever watches the pipe, instead of waiting to be polled,
// and counts once however many signals came.
TEST(StartupTest, ARequestToComeToTheTopWakesTheQueueOnce)
{
    PrepareHeadless();
    ASSERT_TRUE(StartViewerHeadless());
    int fd = RaiseRequests();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(TakeRaiseRequest());
    kill(getpid(), SIGUSR1);
    kill(getpid(), SIGUSR1);
    pollfd ready{fd, POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 5000), 1);
    EXPECT_TRUE(TakeRaiseRequest());
    EXPECT_FALSE(TakeRaiseRequest());
    StopViewerHeadless();
}

TEST(StartupTest, SecondCopyAnsweredNoRaisesTheFirstAndEnds)
{
    PrepareHeadless();
    OtherCopy first;
    Headless.answers.push_back(IDNO);
    EXPECT_FALSE(StartViewer({}));
    EXPECT_EQ(FindWindowOfClass("Velmorin"), kNoWindow);
    EXPECT_TRUE(first.Raised());
    StopViewerHeadless();
}

TEST(StartupTest, FifthCopyIsRefusedEvenAfterYes)
{
    PrepareHeadless();
    OtherCopy copies[4];
    EXPECT_FALSE(StartViewer({}));
    EXPECT_EQ(Headless.boxes.size(), 1u);
    EXPECT_EQ(FindWindowOfClass("Velmorin"), kNoWindow);
    int raised = 0;
    for (OtherCopy& copy : copies) raised += copy.Raised();
    EXPECT_EQ(raised, 1);
    StopViewerHeadless();
}

// A record left by a copy that crashed, whose process id another process has
// taken since (here a process of the same program and user, started later),
// and a record naming a process of another program: neither counts, neither
// is signalled, and both are removed.
TEST(StartupTest, StaleRecordsOfLiveProcessesAreNeitherCountedNorSignalled)
{
    PrepareHeadless();
    OtherCopy stranger;
    std::string dir = getenv("VELMORIN_INSTANCE_DIR");
    std::ofstream(dir + "/" + std::to_string(stranger.pid)) << "1\n";     // started at another time
    std::ifstream initStat("/proc/1/stat");
    std::string initLine;
    std::getline(initStat, initLine);
    std::istringstream fields(initLine.substr(initLine.rfind(')') + 2));
    std::string initStart;
    for (int i = 3; i <= 22; ++i) fields >> initStart;
    std::ofstream(dir + "/1") << initStart << "\n";                       // the right start, not this program
    EXPECT_FALSE(RaiseOtherInstance());
    ASSERT_TRUE(StartViewerHeadless());
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_EQ(Shell.firstInstance, 1);
    EXPECT_EQ(WindowCaption(Shell.mainWindow), "Velmorin  ");
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + std::to_string(stranger.pid)));
    EXPECT_FALSE(std::filesystem::exists(dir + "/1"));
    StopViewerHeadless();
    EXPECT_FALSE(stranger.Raised());
}

// Records live only in a directory of this user that nobody else may enter:
// when the usual one is open to others, every copy keeps its record in one
// under the user's cache folder instead, and the copies still see each other.
TEST(StartupTest, AnOpenRecordDirectoryIsNotTrustedAndTheCopiesMeetUnderTheHomeFolder)
{
    PrepareHeadless();
    std::string cache = ScratchPath("cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    std::string dir = getenv("VELMORIN_INSTANCE_DIR");
    std::filesystem::permissions(dir, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    OtherCopy first;
    Headless.answers.push_back(IDNO);
    EXPECT_FALSE(StartViewer({}));
    ASSERT_EQ(Headless.boxes.size(), 1u);
    EXPECT_EQ(Headless.boxes[0].text, "Application is already running !\n\nDo you want to start another copy ?");
    EXPECT_TRUE(first.Raised());
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string fallback = cache + "/velmorin/running-" + host;
    struct stat info;
    ASSERT_EQ(::stat(fallback.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    unsetenv("XDG_CACHE_HOME");
    StopViewerHeadless();
}

// The user may raise the picture limit for a picture that honestly needs more.
TEST(StartupTest, PictureLimitComesFromTheEnvironment)
{
    PrepareHeadless();
    std::string big = MakeTestGif("big.gif", 2000, 1000);     // 2 MB at 8 bits
    setenv("VELMORIN_PICTURE_LIMIT_MB", "1", 1);
    ASSERT_TRUE(StartViewerHeadless(big));
    ASSERT_EQ(Headless.boxes.size(), 1u);
    EXPECT_EQ(Headless.boxes[0].text, std::string(LoadString(kBitmapMemory)) +
                                          "\nThe picture needs 2 MB; the limit is 1 MB (VELMORIN_PICTURE_LIMIT_MB)."
                                          "\n\nFile - big.gif\n\nFormat - GIF");
    StopViewerHeadless();
    setenv("VELMORIN_PICTURE_LIMIT_MB", "3", 1);
    ASSERT_TRUE(StartViewerHeadless(big));
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_TRUE(CurrentImage.complete);
    StopViewerHeadless();
    unsetenv("VELMORIN_PICTURE_LIMIT_MB");
}

TEST(StartupTest, VersionCheck)
{
    EXPECT_TRUE(WindowsVersionAtLeast(3, 1));
    EXPECT_TRUE(WindowsVersionAtLeast(3, 10));
    EXPECT_FALSE(WindowsVersionAtLeast(3, 11));
    EXPECT_FALSE(WindowsVersionAtLeast(4, 0));
}

} // namespace
