// Group lists played as slide shows in the headless viewer. Timers are fired
// by sending the timer message; the delay of a step is read off its timer.
#include <cstdlib>
#include <filesystem>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "groups/slide_show.h"
#include "platform/base/strings.h"
#include "platform/window/file_dialog.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "platform/window/menu.h"
#include "platform/window/message_box.h"
#include "resources/commands.h"
#include "shell/shell.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

class SlideShowTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        Settings.delayTime = 10;
        Settings.continuousLooping = 0;
        Settings.cpuSharingEnabled = 0;
        picture = MakeTestGif("picture.gif", 12, 8);
    }

    // A copy of the test picture at dir/name (dir made as needed).
    std::string Picture(const std::string& relative)
    {
        fs::path path = ScratchPath(relative);
        fs::create_directories(path.parent_path());
        fs::copy_file(picture, path, fs::copy_options::overwrite_existing);
        return path.string();
    }
    std::string Directory(const std::string& relative)
    {
        std::string path = ScratchPath(relative);
        fs::create_directories(path);
        return path;
    }
    std::string List(const std::string& text, const std::string& name = "L.VLS")
    {
        std::string path = ScratchPath(name);
        WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
        return path;
    }
    // As the Open command does with a chosen list.
    ErrorCode Open(const std::string& path)
    {
        StopShow();
        EXPECT_EQ(SetCurrentPath(path), kOk);
        return LoadByExtension();
    }
    void Tick()
    {
        SendMessageTo(Shell.mainWindow, WM_TIMER, kSlideTimerId, 0);
        Pump();
    }
    static uint32_t Period() { return TimerPeriod(Shell.mainWindow, kSlideTimerId); }
    static std::string NameField()
    {
        return SlideShow.listTitle.empty() ? CurrentImage.fileTitle
                                           : CurrentImage.fileTitle + " in " + SlideShow.listTitle;
    }
    static size_t InformationBeeps()
    {
        return static_cast<size_t>(std::count(Headless.beeps.begin(), Headless.beeps.end(), MB_ICONASTERISK));
    }

    std::string picture;
};

TEST_F(SlideShowTest, EntriesShowInOrderEachForItsDelayAndTheShowEndsWithTheList)
{
    Picture("sub/a.gif");
    Picture("b.gif");
    std::string list = List(ScratchPath("sub") + "\r\n5\r\na.gif\r\n  b.gif\t");
    ASSERT_EQ(Open(list), kOk);
    EXPECT_EQ(CurrentImage.path, ScratchPath("sub/a.gif"));
    EXPECT_EQ(NameField(), "a.gif in L.VLS");
    EXPECT_EQ(Period(), 5005u);
    EXPECT_TRUE(SlideShow.active);
    EXPECT_EQ(MenuItemState(Shell.menu, kCmdLooping), MF_CHECKED);
    EXPECT_TRUE(CurrentImage.deviceBitmap);

    // The delay entry governed only that picture; the next one, found beside
    // the list, has the "Delay Time" setting.
    Tick();
    EXPECT_EQ(CurrentImage.path, ScratchPath("b.gif"));
    EXPECT_EQ(Period(), 10005u);

    Tick();
    EXPECT_FALSE(SlideShow.active);
    EXPECT_EQ(Period(), 0u);
    EXPECT_EQ(NameField(), "b.gif");
    EXPECT_TRUE(MenuItemState(Shell.menu, kCmdLooping) & MF_GRAYED);
    EXPECT_FALSE(MenuItemState(Shell.menu, kCmdLooping) & MF_CHECKED);
    EXPECT_TRUE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(Headless.boxes.empty());
    // A step asked for after the end starts nothing.
    SendMessageTo(Shell.mainWindow, WM_SLIDESTEP, 0, 0);
    EXPECT_FALSE(SlideShow.active);
}

// A 24-bit bitmap plays among palette pictures: shown with its own colours,
// its size in the status bar, and followed by the next entry.
TEST_F(SlideShowTest, ATrueColourBitmapPlaysAmongPalettePictures)
{
    // 2 x 2, bottom row first, rows of 6 bytes padded to 8: blue, green, red.
    Bytes bmp;
    bmp.text("BM").u32le(54 + 16).u32le(0).u32le(54);
    bmp.u32le(40).u32le(2).u32le(2).u16le(1).u16le(24).u32le(0).u32le(16).u32le(0).u32le(0).u32le(0).u32le(0);
    bmp.add({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    WriteFileBytes(ScratchPath("true.bmp"), bmp.data);
    Picture("b.gif");
    ASSERT_EQ(Open(List("true.bmp\r\nb.gif\r\n")), kOk);
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, 24);
    EXPECT_EQ(CurrentImage.progressPercent, 100);
    EXPECT_EQ(CurrentImage.fileSize, 70u);
    EXPECT_EQ(SeenAt(View.originX, View.originY), RgbColour(9, 8, 7));
    EXPECT_EQ(SeenAt(View.originX + 1, View.originY + 1), RgbColour(6, 5, 4));
    Tick();
    EXPECT_EQ(CurrentImage.path, ScratchPath("b.gif"));
    EXPECT_EQ(SeenAt(View.originX, View.originY), TestGifColour(0, 0));
    EXPECT_TRUE(Headless.boxes.empty());
}

TEST_F(SlideShowTest, DelayAndBadEntries)
{
    Picture("a.gif");
    struct Case {
        const char* entry;
        uint32_t period;
        size_t beeps;
    };
    const Case cases[] = {
        {"0", 5, 0},        {"007", 7005, 0},   {"99", 99005, 0},        {"12.GIF", 12005, 0},
        {"nope/3", 3005, 0}, {"0000000000000000000042", 42005, 0},
        {"100", 10005, 1},  {"250", 10005, 1},  {"-5", 10005, 1},        {"99999999999999999999", 10005, 1},
        {".gif", 10005, 1}, {"nope/", 10005, 1}, {"x.y.z", 10005, 1},
    };
    for (const Case& c : cases) {
        Headless.beeps.clear();
        ASSERT_EQ(Open(List(std::string(c.entry) + "\r\na.gif\r\n")), kOk) << c.entry;
        EXPECT_EQ(CurrentImage.path, ScratchPath("a.gif")) << c.entry;
        EXPECT_EQ(Period(), c.period) << c.entry;
        EXPECT_EQ(InformationBeeps(), c.beeps) << c.entry;
        StopShow();
    }
}

TEST_F(SlideShowTest, BadEntriesCountUpToSixtyFour)
{
    Picture("a.gif");
    std::string bad;
    for (int i = 0; i < 63; ++i) bad += "bad" + std::to_string(i) + "\r\n";

    // 63 bad entries and then a picture: shown, and the count starts again.
    ASSERT_EQ(Open(List(bad + "a.gif\r\n" + bad + "a.gif\r\n")), kOk);
    EXPECT_EQ(InformationBeeps(), 63u);
    EXPECT_EQ(NameField(), "a.gif in L.VLS");
    EXPECT_EQ(SlideShow.badEntries, 0);
    Tick();
    EXPECT_EQ(InformationBeeps(), 126u);
    EXPECT_TRUE(SlideShow.active);

    // The 64th fails the step without a beep. Run by a tick, the failure is
    // told to no one and the name field shows the list's name again.
    ASSERT_EQ(Open(List("a.gif\r\n" + bad + "bad64\r\na.gif\r\n")), kOk);
    Headless.beeps.clear();
    Headless.boxes.clear();
    Tick();
    EXPECT_FALSE(SlideShow.active);
    EXPECT_EQ(InformationBeeps(), 63u);
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_EQ(NameField(), "L.VLS");

    // Started by the Open command, it is reported.
    EXPECT_EQ(Open(List(bad + "bad64\r\na.gif\r\n")), kNoValidImages);
    EXPECT_EQ(LastBox(), "No valid images found.\n\nFile - L.VLS\n\nFormat - VLS");
    EXPECT_FALSE(SlideShow.active);
}

TEST_F(SlideShowTest, ListsWithNothingToShowEndWith702)
{
    Directory("sub");
    WriteFileBytes(ScratchPath("notes.txt"), {'h', 'i', '\n'});
    const std::pair<std::string, size_t> lists[] = {
        {ScratchPath("sub") + " 5 nothing 12.GIF\r\n", 1},
        {"notes.txt\r\n" + ScratchPath("notes.txt") + "\r\n", 0},   // no reader takes it: skipped, not bad
        {"", 0},
    };
    for (const auto& [text, beeps] : lists) {
        Headless.beeps.clear();
        EXPECT_EQ(Open(List(text)), kNoValidImages) << text;
        EXPECT_EQ(InformationBeeps(), beeps) << text;
        EXPECT_EQ(LastBox(), "No valid images found.\n\nFile - L.VLS\n\nFormat - VLS") << text;
        EXPECT_FALSE(SlideShow.active);
        EXPECT_EQ(Period(), 0u);
        EXPECT_FALSE(FileIsOpen(SlideShow.listFile));
    }
}

TEST_F(SlideShowTest, LongEntriesAndLongPaths)
{
    Picture("a.gif");
    // An entry as long as a path may be names the picture whole.
    std::string longest = ScratchPathOfLength(4095, "n.gif");
    fs::copy_file(picture, longest, fs::copy_options::overwrite_existing);
    ASSERT_EQ(Open(List(longest + "\r\n")), kOk);
    EXPECT_EQ(CurrentImage.path, longest);
    EXPECT_EQ(InformationBeeps(), 0u);

    // 4096 bytes in a row are one bad entry; what follows is an entry of its own.
    ASSERT_EQ(Open(List(std::string(4096, 'x') + "7 a.gif")), kOk);
    EXPECT_EQ(InformationBeeps(), 1u);
    EXPECT_EQ(Period(), 7005u);

    // An endless run is bad entries until the 64th.
    EXPECT_EQ(Open(List(std::string(1 << 20, 'x'))), kNoValidImages);
}

TEST_F(SlideShowTest, BareNamesAreLookedUpInOrder)
{
    // Places: the current directory, the entry directory, the list's own
    // directory and a directory on PATH; the first that has the file wins.
    std::string cwd = Directory("cwd"), entry = Directory("entry"), beside = Directory("lists"),
                onPath = Directory("path");
    struct Restore {
        fs::path cwd = fs::current_path();
        std::string path = std::getenv("PATH");
        ~Restore()
        {
            fs::current_path(cwd);
            setenv("PATH", path.c_str(), 1);
        }
    } restore;
    fs::current_path(cwd);
    setenv("PATH", ("/nonexistent::" + onPath).c_str(), 1);
    struct Case {
        std::vector<std::string> holders;
        std::string expected;   // "" when nothing is found (a bad entry)
    };
    const Case cases[] = {
        {{cwd, entry, beside, onPath}, "p.gif"},
        {{entry, beside, onPath}, entry + "/p.gif"},
        {{beside, onPath}, beside + "/p.gif"},
        {{onPath}, onPath + "/p.gif"},
        {{}, ""},
    };
    std::string list = List(entry + "/\r\np.gif\r\na.gif\r\n", "lists/L.VLS");
    Picture("lists/a.gif");
    for (const Case& c : cases) {
        for (const std::string& place : {cwd, entry, beside, onPath}) fs::remove(place + "/p.gif");
        for (const std::string& holder : c.holders) fs::copy_file(picture, holder + "/p.gif");
        ASSERT_EQ(Open(list), kOk);
        EXPECT_EQ(CurrentImage.path, c.expected.empty() ? beside + "/a.gif" : c.expected);
        StopShow();
    }
    // A name with a directory part is taken only as written.
    Picture("lists/sub/q.gif");
    Headless.beeps.clear();
    ASSERT_EQ(Open(List("sub/q.gif a.gif", "lists/L.VLS")), kOk);
    EXPECT_EQ(CurrentImage.path, beside + "/a.gif");
    EXPECT_EQ(InformationBeeps(), 1u);
    // "/" alone is a directory entry like any other.
    ASSERT_EQ(Open(List("/ a.gif", "lists/L.VLS")), kOk);
    EXPECT_EQ(SlideShow.entryDir, "/");
}

TEST_F(SlideShowTest, LoopingStartsAgainWithTheEntryDirectoryOfThePass)
{
    Settings.continuousLooping = 1;
    Picture("a.gif");
    std::string entry = Directory("entry");
    Picture("entry/p.gif");
    ASSERT_EQ(Open(List("a.gif p.gif " + entry + " 3")), kOk);
    EXPECT_EQ(CurrentImage.path, ScratchPath("a.gif"));
    Tick();   // p.gif is unknown before the directory entry; the pass ends; a.gif again
    EXPECT_EQ(CurrentImage.path, ScratchPath("a.gif"));
    EXPECT_EQ(InformationBeeps(), 1u);
    EXPECT_EQ(Period(), 3005u);   // the delay read before the end carries over
    Tick();
    EXPECT_EQ(CurrentImage.path, entry + "/p.gif");
    EXPECT_TRUE(SlideShow.active);

    // The list emptied under the running show: it ends instead of spinning.
    fs::resize_file(ScratchPath("L.VLS"), 0);
    Tick();
    EXPECT_FALSE(SlideShow.active);
}

TEST_F(SlideShowTest, PauseAdvanceMinimiseAndStop)
{
    Picture("a.gif");
    Picture("b.gif");
    Picture("c.gif");
    Picture("d.gif");
    ASSERT_EQ(Open(List("a.gif b.gif c.gif d.gif")), kOk);

    PressKey(VK_PAUSE);
    EXPECT_TRUE(SlideShow.paused);
    Tick();
    EXPECT_EQ(CurrentImage.path, ScratchPath("a.gif"));
    PressKey(VK_PAUSE);
    Tick();
    EXPECT_EQ(CurrentImage.path, ScratchPath("b.gif"));

    // Minimising pauses; restoring leaves the show paused.
    ShowWindowAs(Shell.mainWindow, SW_SHOWMINIMIZED);
    Pump();
    EXPECT_TRUE(SlideShow.paused);
    ShowWindowAs(Shell.mainWindow, SW_SHOWNORMAL);
    Pump();
    EXPECT_TRUE(SlideShow.paused);
    Tick();
    EXPECT_EQ(CurrentImage.path, ScratchPath("b.gif"));

    // Tab unpauses and steps at once.
    PressKey(VK_TAB);
    EXPECT_FALSE(SlideShow.paused);
    EXPECT_EQ(CurrentImage.path, ScratchPath("c.gif"));
    EXPECT_EQ(Period(), 10005u);

    // The Looping command stops the show and leaves the picture.
    Command(kCmdLooping);
    EXPECT_FALSE(SlideShow.active);
    EXPECT_EQ(Period(), 0u);
    EXPECT_EQ(NameField(), "c.gif");
    EXPECT_TRUE(CurrentImage.deviceBitmap);
}

TEST_F(SlideShowTest, AListThatCannotBeOpenedLeavesTheShowIdle)
{
    EXPECT_EQ(Open(ScratchPath("gone.vls")), kOpenFailed);
    EXPECT_EQ(LastBox(), "Unable to open file.\n\nFile - gone.vls\n\nFormat - VLS");
    EXPECT_FALSE(SlideShow.active);
    EXPECT_TRUE(MenuItemState(Shell.menu, kCmdLooping) & MF_GRAYED);
}

TEST_F(SlideShowTest, AStepAskedForDuringALoadFollowsIt)
{
    Settings.cpuSharingEnabled = 1;
    MakeTestGif("big.gif", 64, 64);
    Picture("b.gif");
    // Escape during the load of the first entry stops the show quietly.
    PostMessageTo(Shell.mainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Open(List("big.gif b.gif")), kOk);
    EXPECT_FALSE(SlideShow.active);
    EXPECT_TRUE(Headless.boxes.empty());

    // A step message taken by the load's yield runs after the step, not in it.
    ASSERT_EQ(SetCurrentPath(List("big.gif b.gif")), kOk);
    PostMessageTo(Shell.mainWindow, WM_SLIDESTEP, 0, 0);
    ASSERT_EQ(LoadByExtension(), kOk);
    EXPECT_EQ(CurrentImage.path, ScratchPath("big.gif"));
    EXPECT_TRUE(CurrentImage.deviceBitmap);
    EXPECT_EQ(QueuedMessageCount(), 1u);
    Pump();
    EXPECT_EQ(CurrentImage.path, ScratchPath("b.gif"));
}

std::string listToDelete;

int32_t DeleterProc(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    if (message == WM_USER) fs::remove(listToDelete);
    return DefaultWindowProc(window, message, wParam, lParam);
}

TEST_F(SlideShowTest, AListDeletedWhileItIsParkedEndsTheLoopingShow)
{
    Settings.cpuSharingEnabled = 1;
    Settings.continuousLooping = 1;
    MakeTestGif("big.gif", 64, 64);
    listToDelete = List("big.gif");
    // Another window of the program deletes the list while the load yields.
    RegisterWindowClass({"Deleter", 0, DeleterProc, kCursorShapeArrow, false, nullptr});
    WindowId deleter = CreateWindowOf("Deleter", "", 0, 0, 0, 10, 10, kNoWindow, 0);
    PostMessageTo(deleter, WM_USER, 0, 0);
    ASSERT_EQ(Open(listToDelete), kOk);
    EXPECT_FALSE(fs::exists(listToDelete));
    EXPECT_TRUE(SlideShow.active);
    Tick();
    EXPECT_FALSE(SlideShow.active);
    EXPECT_EQ(NameField(), "L.VLS was moved or deleted");
    DestroyWindowOf(deleter);
}

// A step reads on through entries that show nothing, but hands the queue a
// turn after each: Escape ends it there, however long the run of such
// entries, and the picture after them never shows.
TEST_F(SlideShowTest, EscapeAnswersInTheMiddleOfEntriesThatShowNothing)
{
    std::string list = ScratchPath("L.VLS");
    struct Run {
        const char* what;
        std::string entry;
    } runs[] = {{"folders", Directory("folder")}, {"delays", "3"}, {"the list itself", list}, {"a device", "/dev/null"}};
    for (const Run& run : runs) {
        std::string text;
        for (int i = 0; i < 2000; ++i) text += run.entry + "\r\n";
        List(text + picture + "\r\n");
        PostMessageTo(Shell.mainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_EQ(Open(list), kOk) << run.what;
        EXPECT_NE(CurrentImage.path, ScratchPath("picture.gif")) << run.what;
        EXPECT_FALSE(SlideShow.active) << run.what;
        EXPECT_TRUE(Headless.boxes.empty()) << run.what;
    }
}

// A key that moves the show on while a step is on its way through entries
// that show nothing is answered by that step: the show moves one picture.
TEST_F(SlideShowTest, AKeyForTheNextPictureInTheMiddleOfAStepMovesOnePicture)
{
    std::string a = Picture("a.gif"), b = Picture("b.gif"), c = Picture("c.gif");
    std::string delays;
    for (int i = 0; i < 2000; ++i) delays += "3\r\n";
    std::string list = List(a + "\r\n" + delays + b + "\r\n" + c + "\r\n");
    for (uint16_t key : {uint16_t{VK_TAB}, uint16_t{VK_SPACE}, uint16_t{'N'}}) {
        ASSERT_EQ(Open(list), kOk) << key;
        ASSERT_EQ(CurrentImage.path, a) << key;
        PostMessageTo(Shell.mainWindow, WM_KEYDOWN, key, 0);
        Tick();
        EXPECT_EQ(CurrentImage.path, b) << key;
        EXPECT_TRUE(SlideShow.active) << key;
        EXPECT_NE(Period(), 0u) << key;
    }
}

// The same key while the step's picture loads cancels that picture, and the
// step goes on to the next one: never a blank window for the whole delay.
TEST_F(SlideShowTest, AKeyForTheNextPictureWhileOneLoadsShowsTheOneAfter)
{
    std::string a = Picture("a.gif"), b = Picture("b.gif"), c = Picture("c.gif");
    std::string list = List(a + "\r\n" + b + "\r\n" + c + "\r\n");
    for (uint16_t key : {uint16_t{VK_TAB}, uint16_t{VK_SPACE}, uint16_t{'N'}}) {
        Settings.cpuSharingEnabled = 0;
        ASSERT_EQ(Open(list), kOk) << key;
        ASSERT_EQ(CurrentImage.path, a) << key;
        Settings.cpuSharingEnabled = 1;   // b's load hands the key its turn
        PostMessageTo(Shell.mainWindow, WM_KEYDOWN, key, 0);
        Tick();
        EXPECT_EQ(CurrentImage.path, c) << key;
        EXPECT_TRUE(CurrentImage.deviceBitmap) << key;
        EXPECT_NE(Period(), 0u) << key;
    }
    // Clear while a picture loads still leaves the window empty until the next step.
    Settings.cpuSharingEnabled = 0;
    ASSERT_EQ(Open(list), kOk);
    Settings.cpuSharingEnabled = 1;
    PostMessageTo(Shell.mainWindow, WM_KEYDOWN, VK_F4, 0);
    Tick();
    EXPECT_EQ(CurrentImage.path, b);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(SlideShow.active);
    EXPECT_NE(Period(), 0u);
}

TEST_F(SlideShowTest, ClosingTheWindowInTheMiddleOfEntriesThatShowNothingEndsTheShowQuietly)
{
    std::string list = ScratchPath("L.VLS");
    std::string text;
    for (int i = 0; i < 2000; ++i) text += list + "\r\n";
    List(text + picture + "\r\n");
    PostMessageTo(Shell.mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(Open(list), kOk);
    EXPECT_FALSE(WindowExists(Shell.mainWindow));
    EXPECT_NE(CurrentImage.path, ScratchPath("picture.gif"));
    EXPECT_FALSE(SlideShow.active);
    EXPECT_TRUE(Headless.boxes.empty());
    Message message;
    EXPECT_FALSE(GetNextMessage(message));
}

TEST_F(SlideShowTest, AListDeletedBetweenStepsEndsTheShowWithTheReason)
{
    Settings.continuousLooping = 1;
    std::string list = List(picture + "\r\n" + picture + "\r\n");
    ASSERT_EQ(Open(list), kOk);
    fs::remove(list);
    Tick();
    EXPECT_FALSE(SlideShow.active);
    EXPECT_EQ(Period(), 0u);
    EXPECT_EQ(NameField(), "L.VLS was moved or deleted");
}

TEST_F(SlideShowTest, AByteOrderMarkIsNoPartOfTheFirstEntry)
{
    Settings.continuousLooping = 1;
    std::string a = Picture("a.gif"), b = Picture("b.gif");
    ASSERT_EQ(Open(List("\xEF\xBB\xBF" + a + "\r\n" + b + "\r\n")), kOk);
    EXPECT_EQ(CurrentImage.path, a);
    Tick();
    EXPECT_EQ(CurrentImage.path, b);
    Tick();   // the next pass starts past the mark too
    EXPECT_EQ(CurrentImage.path, a);
    EXPECT_EQ(InformationBeeps(), 0u);
}

TEST_F(SlideShowTest, BinaryFilesAreNoLists)
{
    // Random bytes, a name cut by a NUL: refused before any entry is read.
    std::vector<uint8_t> garbage(200000);
    uint32_t seed = 12345;
    for (uint8_t& byte : garbage) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<uint8_t>(seed >> 16);
    }
    std::string path = ScratchPath("G.VLS");
    WriteFileBytes(path, garbage);
    Picture("a.gif");
    Picture("b.gif");
    for (const std::string& list : {path, List(std::string("a.gif\0x b.gif", 13))}) {
        Headless.beeps.clear();
        EXPECT_EQ(Open(list), kBadImageHeader);
        EXPECT_EQ(LastBox(), "Invalid image header.\n\nFile - " + fs::path(list).filename().string() +
                                 "\n\nFormat - VLS");
        EXPECT_FALSE(SlideShow.active);
        EXPECT_EQ(InformationBeeps(), 0u);
    }
    // Devices are neither shown nor counted as bad; bytes from 128 up are text.
    ASSERT_EQ(Open(List("/dev/null /dev/zero a.gif \xE9t\xE9 b.gif")), kOk);
    EXPECT_EQ(CurrentImage.path, ScratchPath("a.gif"));
    Tick();
    EXPECT_EQ(CurrentImage.path, ScratchPath("b.gif"));
    EXPECT_EQ(InformationBeeps(), 1u);
}

// Drops, with the temporary lists made in a folder of this test's own.
class DropTest : public SlideShowTest {
protected:
    void SetUp() override
    {
        SlideShowTest::SetUp();
        tmp = Directory("tmp");
    }
    // TMPDIR names the folder only while the drop is handled: the scratch
    // folders of the tests live under it too.
    template <typename Action>
    void WithTemporaryFolder(Action action)
    {
        const char* old = std::getenv("TMPDIR");
        std::string saved = old != nullptr ? old : "";
        setenv("TMPDIR", tmp.c_str(), 1);
        action();
        if (saved.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", saved.c_str(), 1);
    }
    void Drop(const std::vector<std::string>& paths)
    {
        WithTemporaryFolder([&] {
            DropFiles(Shell.mainWindow, paths);
            Pump();
        });
    }
    std::vector<std::string> TempLists()
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(tmp))
            if (entry.path().filename().string().rfind("VLS", 0) == 0) found.push_back(entry.path().string());
        return found;
    }
    std::string tmp;
};

TEST_F(DropTest, SeveralFilesBecomeATemporaryListThatPlaysAndCanBeSaved)
{
    std::string a = Picture("a.gif"), b = Picture("b.gif");
    Drop({a, b});
    ASSERT_EQ(TempLists().size(), 1u);
    std::string list = TempLists()[0];
    EXPECT_EQ(SlideShow.dropListPath, list);
    EXPECT_EQ(fs::path(list).filename().string().rfind("VLS", 0), 0u) << list;
    std::string text = a + "\r\n" + b + "\r\n";
    EXPECT_EQ(ReadFileBytes(list), std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(SlideShow.active);
    EXPECT_EQ(CurrentImage.path, a);
    EXPECT_EQ(NameField(), "a.gif in " + fs::path(list).filename().string());
    Tick();
    EXPECT_EQ(CurrentImage.path, b);

    // Save As proposes DragDrop.VLS beside the list and copies it byte for byte.
    FileDialogHeadless.scripts.push_back(FileDialogScript{});
    Command(kCmdSave);
    EXPECT_FALSE(SlideShow.active);
    EXPECT_EQ(ReadFileBytes(tmp + "/DragDrop.VLS"), ReadFileBytes(list));
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_TRUE(fs::exists(list));

    // The next drop replaces the list; the end of the program deletes it.
    Drop({b, a});
    EXPECT_FALSE(fs::exists(list));
    std::string second = SlideShow.dropListPath;
    EXPECT_TRUE(fs::exists(second));
    StopViewerHeadless();
    EXPECT_FALSE(fs::exists(second));
}

TEST_F(DropTest, SeveralFilesOnTheCommandLinePlayAsADropOfThem)
{
    std::string a = Picture("a.gif"), b = Picture("b.gif");
    StopViewerHeadless();
    WithTemporaryFolder([&] {
        PrepareHeadless();
        ASSERT_TRUE(StartViewer({a, b}));
        Pump();
    });
    ASSERT_EQ(TempLists().size(), 1u);
    EXPECT_TRUE(SlideShow.active);
    EXPECT_EQ(CurrentImage.path, a);
    Tick();
    EXPECT_EQ(CurrentImage.path, b);
}

// Names with blanks play, given on the command line (relative to the folder
// the program started in) or dropped; the list holds them absolute, one whole
// line each, and a name holding a line end or another control byte is left
// out rather than split or spoiling the list.
TEST_F(DropTest, NamesWithBlanksPlayAndTheListHoldsAbsolutePaths)
{
    std::string a = Picture("with blanks/a b.gif"), b = Picture("with blanks/c  d .gif");
    Picture("with blanks/e\nf.gif");    // there, but its name cannot be one line
    Picture("with blanks/g\x1bh.gif");  // nor one of a text list
    std::string here = fs::current_path().string();
    fs::current_path(ScratchPath("with blanks"));
    StopViewerHeadless();
    WithTemporaryFolder([&] {
        PrepareHeadless();
        ASSERT_TRUE(StartViewer({"a b.gif", "e\nf.gif", "g\x1bh.gif", "c  d .gif"}));
        Pump();
    });
    fs::current_path(here);
    ASSERT_EQ(TempLists().size(), 1u);
    std::string text = a + "\r\n" + b + "\r\n";
    EXPECT_EQ(ReadFileBytes(TempLists()[0]), std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(Headless.boxes.empty()) << LastBox();
    EXPECT_EQ(CurrentImage.path, a);
    Tick();
    EXPECT_EQ(CurrentImage.path, b);
}

// A line of a list that names an existing file is that file; any other line
// is read word by word, as lists always were.
TEST_F(SlideShowTest, ALineThatNamesAFileIsThatFileBlanksAndAll)
{
    std::string spaced = Picture("a b.gif");
    Picture("a");
    Picture("b.gif");
    List(spaced + "\r\n" + ScratchPath("a") + " " + ScratchPath("b.gif") + "\n");
    ASSERT_EQ(Open(ScratchPath("L.VLS")), kOk);
    const std::string want[] = {spaced, ScratchPath("a"), ScratchPath("b.gif")};
    for (const std::string& path : want) {
        EXPECT_EQ(CurrentImage.path, path);
        Tick();
    }
    EXPECT_FALSE(SlideShow.active);
    EXPECT_TRUE(Headless.boxes.empty());
}

TEST_F(DropTest, SavingAGroupListWithoutADropIsRefused)
{
    ASSERT_EQ(SetCurrentPath(ScratchPath("x.vls")), kOk);
    EXPECT_EQ(SaveByType(kFormatGroup), kNothingToSave);
    EXPECT_EQ(LastBox(), "No image(s) to save.\n\nFile - x.vls\n\nFormat - VLS");
}

TEST_F(DropTest, OneFileOpensByItsContent)
{
    std::string a = Picture("a.gif");
    std::string renamed = ScratchPath("a.bmp");
    fs::copy_file(a, renamed, fs::copy_options::overwrite_existing);
    Drop({renamed});
    EXPECT_EQ(CurrentImage.formatId, kFormatGif);
    EXPECT_FALSE(SlideShow.active);
    EXPECT_TRUE(TempLists().empty());

    // A file no reader takes is played as a group list.
    Drop({List("a.gif", "notes")});
    EXPECT_TRUE(SlideShow.active);
    EXPECT_EQ(CurrentImage.path, ScratchPath("a.gif"));
    EXPECT_EQ(NameField(), "a.gif in notes");

    // A directory, a missing file or a device is not opened.
    const std::pair<std::string, std::string> refused[] = {
        {Directory("sub"), "sub"}, {Directory("sub") + "/", "sub"}, {ScratchPath("gone.gif"), "gone.gif"},
        {"/dev/zero", "zero"}};
    for (const auto& [path, title] : refused) {
        Drop({path});
        EXPECT_EQ(LastBox(), "Unable to open file.\n\nFile - " + title + "\n\nFormat - Unknown");
        EXPECT_FALSE(SlideShow.active);
    }
}

TEST_F(DropTest, BinaryFilesNoReaderTakesAreRefusedUnderTheFormatTheirNameClaims)
{
    const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const std::vector<uint8_t> mp3{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64};
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string format;
    };
    const Case cases[] = {{"photo.gif", png, "GIF"}, {"song.wav", mp3, "WAV"}, {"empty.wav", {}, "WAV"},
                          {"blob", png, "Unknown"},   {"empty", {}, "Unknown"}};
    for (const Case& c : cases) {
        WriteFileBytes(ScratchPath(c.name), c.bytes);
        Drop({ScratchPath(c.name)});
        EXPECT_EQ(LastBox(), "Invalid image header.\n\nFile - " + c.name + "\n\nFormat - " + c.format);
        EXPECT_FALSE(SlideShow.active);
    }
}

TEST_F(DropTest, AFailedDropDeletesItsListAndHundredsOfFilesPlay)
{
    // No temporary folder: the message names the one that was tried.
    tmp = ScratchPath("no such folder");
    Drop({Picture("a.gif"), Picture("b.gif")});
    EXPECT_EQ(LastBox(), "Unable to save Drap and Drop data.\n\nFile - " + tmp + "\n\nFormat - VLS");
    tmp = Directory("tmp");

    WriteFileBytes(ScratchPath("notes.txt"), {'h', 'i'});
    Drop({ScratchPath("notes.txt"), ScratchPath("gone.gif")});
    EXPECT_EQ(LastBox().rfind("No valid images found.\n\nFile - VLS", 0), 0u) << LastBox();
    EXPECT_TRUE(TempLists().empty());
    EXPECT_TRUE(SlideShow.dropListPath.empty());

    std::vector<std::string> many(300, Picture("a.gif"));
    many.back() = Picture("b.gif");
    ShowWindowAs(Shell.mainWindow, SW_SHOWMINIMIZED);
    Pump();
    Drop(many);
    EXPECT_FALSE(WindowMinimized(Shell.mainWindow));
    EXPECT_TRUE(SlideShow.active);
    EXPECT_EQ(ReadFileBytes(SlideShow.dropListPath).size(), 299 * (many[0].size() + 2) + many.back().size() + 2);
    // The command line hands its files over the same way.
    WithTemporaryFolder([&] { EXPECT_EQ(OpenDroppedPaths({many.back(), many.front()}), kOk); });
    EXPECT_EQ(CurrentImage.path, many.back());
    EXPECT_EQ(TempLists().size(), 1u);
}

} // namespace
