// Space and BackSpace (n and p, Next and Previous) in the headless viewer:
// the folder's pictures in natural order, round past either end with a beep,
// failing files named on the status bar, and inside a show its entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "groups/slide_show.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "platform/window/menu.h"
#include "platform/window/message_box.h"
#include "shell/shell.h"
#include "tests/shell/support/sound_server.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Every text the windows drew, on top of the toolkit's own drawing.
std::vector<std::string> drawnTexts;
void (*toolkitDrawText)(Surface&, const std::vector<Rect>&, int32_t, int32_t, const FontSpec&, Colour,
                        const std::string&) = nullptr;

void RecordText(Surface& surface, const std::vector<Rect>& clip, int32_t x, int32_t y, const FontSpec& font,
                Colour colour, const std::string& text)
{
    drawnTexts.push_back(text);
    toolkitDrawText(surface, clip, x, y, font, colour, text);
}

class FolderBrowseTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        Settings.cpuSharingEnabled = 0;
        Settings.continuousLooping = 0;
        Settings.delayTime = 10;
        folder = ScratchPath("browse");
        fs::remove_all(folder);
        fs::create_directories(folder);
        picture = MakeTestGif("browse.gif", 12, 8);
        toolkitDrawText = Host.drawText;
        Host.drawText = RecordText;
        drawnTexts.clear();
    }

    // A copy of the test picture in the folder.
    std::string Put(const std::string& name)
    {
        fs::copy_file(picture, In(name), fs::copy_options::overwrite_existing);
        return In(name);
    }
    // A GIF whose header is sound and whose picture data is cut short.
    std::string PutDamaged(const std::string& name)
    {
        std::vector<uint8_t> bytes = ReadFileBytes(picture);
        bytes.resize(bytes.size() / 2);
        WriteFileBytes(In(name), bytes);
        return In(name);
    }
    std::string In(const std::string& name) const { return folder + "/" + name; }
    void Open(const std::string& path)
    {
        ASSERT_EQ(SetCurrentPath(path), kOk);
        ASSERT_EQ(OpenByProbing(), kOk);
        Pump();
    }
    // The picture on screen, by its file's name; "" when there is none.
    static std::string Shown()
    {
        return CurrentImage.deviceBitmap && CurrentImage.complete ? CurrentImage.fileTitle : "";
    }
    static size_t Beeps() { return Headless.beeps.size(); }
    static bool Drawn(const std::string& text)
    {
        return std::find(drawnTexts.begin(), drawnTexts.end(), text) != drawnTexts.end();
    }

    std::string folder, picture;
};

TEST_F(FolderBrowseTest, TheKeysStepInNaturalOrderPastFilesNoReaderTakesAndWrapWithABeep)
{
    for (const char* name : {"img1.gif", "IMG2.gif", "img10.gif"}) Put(name);
    WriteFileBytes(In("img3.txt"), {'h', 'i', '\n'});
    WriteFileBytes(In("img4.wav"), ToneWave(0.1));
    fs::create_directories(In("img5.gif"));
    Open(In("img1.gif"));

    struct Step {
        uint16_t key;
        const char* shown;
        size_t beeps;
    } steps[] = {
        {VK_SPACE, "IMG2.gif", 0}, {'N', "img10.gif", 0}, {VK_SPACE, "img1.gif", 1},
        {VK_BACK, "img10.gif", 2}, {'P', "IMG2.gif", 2},  {VK_BACK, "img1.gif", 2},
    };
    for (const Step& s : steps) {
        PressKey(s.key);
        EXPECT_EQ(Shown(), s.shown) << "key " << s.key;
        EXPECT_EQ(Beeps(), s.beeps) << "after " << s.shown;
        EXPECT_EQ(FolderStepNote(), "") << s.shown;
    }
    // The menu's items do the same.
    Command(kCmdNext);
    EXPECT_EQ(Shown(), "IMG2.gif");
    Command(kCmdPrevious);
    EXPECT_EQ(Shown(), "img1.gif");
    EXPECT_TRUE(Headless.boxes.empty());
}

TEST_F(FolderBrowseTest, AFailingFileIsSkippedWithItsNameOnTheStatusBarAndNoBox)
{
    Put("a.gif");
    PutDamaged("b1.gif");
    PutDamaged("b2.gif");
    Put("c.gif");
    Open(In("a.gif"));
    PressKey(VK_SPACE);
    EXPECT_EQ(Shown(), "c.gif");
    EXPECT_TRUE(Drawn("c.gif (skipped b1.gif and 1 more)"));
    EXPECT_TRUE(Headless.boxes.empty());

    // The note belongs to that picture only: it goes with the next step, and
    // with Clear, even when the same file is shown again.
    PressKey(VK_BACK);
    EXPECT_EQ(Shown(), "a.gif");
    EXPECT_TRUE(Drawn("a.gif (skipped b2.gif and 1 more)"));
    PressKey(VK_F4);
    Open(In("a.gif"));
    EXPECT_EQ(FolderStepNote(), "");
    PressKey(VK_BACK);
    EXPECT_EQ(Shown(), "c.gif");
    PressKey(VK_SPACE);
    EXPECT_EQ(Shown(), "a.gif");
    EXPECT_EQ(FolderStepNote(), "");
    EXPECT_TRUE(Headless.boxes.empty());
}

TEST_F(FolderBrowseTest, WhereNothingElseLoadsThePictureStaysAndTheStatusBarSaysSoOnce)
{
    // Alone in its folder; then beside a damaged picture and a text file.
    for (bool others : {false, true}) {
        if (others) {
            PutDamaged("b.gif");
            WriteFileBytes(In("c.txt"), {'x'});
        }
        Open(Put("a.gif"));
        Headless.beeps.clear();
        drawnTexts.clear();
        PressKey(VK_SPACE);
        EXPECT_EQ(Shown(), "a.gif") << others;
        EXPECT_EQ(CurrentImage.path, In("a.gif"));
        EXPECT_EQ(Beeps(), 1u) << others;
        EXPECT_TRUE(Drawn("a.gif (nothing else in the folder loads)")) << others;
        EXPECT_TRUE(Headless.boxes.empty()) << others;
    }
}

TEST_F(FolderBrowseTest, AFileDeletedWhileBrowsingIsSteppedFromWhereItStood)
{
    for (const char* name : {"a.gif", "b.gif", "c.gif"}) Put(name);
    Open(In("b.gif"));
    fs::remove(In("b.gif"));
    PressKey(VK_SPACE);
    EXPECT_EQ(Shown(), "c.gif");
    Open(In("a.gif"));
    fs::remove(In("a.gif"));
    PressKey(VK_BACK);
    EXPECT_EQ(Shown(), "c.gif");
    EXPECT_EQ(Beeps(), 1u);
}

TEST_F(FolderBrowseTest, WithoutAPictureOrDuringALoadTheKeysDoNothing)
{
    Put("a.gif");
    Put("b.gif");
    Open(In("a.gif"));
    PressKey(VK_F4);
    PressKey(VK_SPACE);
    PressKey(VK_BACK);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(Headless.beeps.empty());

    // Space arriving while a yielding load hands out its turns starts no load
    // inside that one: the load ends with its own picture.
    Settings.cpuSharingEnabled = 1;
    PostMessageTo(Shell.mainWindow, WM_KEYDOWN, VK_SPACE, 0);
    Open(In("a.gif"));
    EXPECT_EQ(Shown(), "a.gif");
}

TEST_F(FolderBrowseTest, FullScreenStaysWhileTheKeysStep)
{
    Put("a.gif");
    Put("b.gif");
    Open(In("a.gif"));
    PressKey(VK_F2);
    ASSERT_TRUE(View.fullScreen);
    PressKey(VK_SPACE);
    EXPECT_EQ(Shown(), "b.gif");
    PressKey('P');
    EXPECT_EQ(Shown(), "a.gif");
    EXPECT_TRUE(View.fullScreen);
}

TEST_F(FolderBrowseTest, InsideAShowTheKeysGoToTheNextEntryOrBackOne)
{
    for (const char* name : {"a.gif", "b.gif", "c.gif"}) Put(name);
    WriteFileBytes(In("n.txt"), {'x'});
    // b.gif has a delay entry of its own, which going back reads again.
    std::string text = "a.gif\r\n3\r\nb.gif\r\nn.txt\r\nc.gif\r\n";
    WriteFileBytes(In("L.VLS"), std::vector<uint8_t>(text.begin(), text.end()));
    Open(In("L.VLS"));
    ASSERT_TRUE(SlideShow.active);
    auto period = [] { return TimerPeriod(Shell.mainWindow, kSlideTimerId); };
    struct Step {
        uint16_t key;
        const char* shown;
        uint32_t period;
    } steps[] = {
        {VK_SPACE, "b.gif", 3005}, {'N', "c.gif", 10005}, {VK_BACK, "b.gif", 3005},
        {'P', "a.gif", 10005},     {VK_SPACE, "b.gif", 3005},
    };
    for (const Step& s : steps) {
        PressKey(s.key);
        EXPECT_EQ(Shown(), s.shown) << "key " << s.key;
        EXPECT_EQ(period(), s.period) << s.shown;
        EXPECT_TRUE(SlideShow.active) << s.shown;
    }
    // Before the first entry shown there is nothing to go back to.
    ASSERT_EQ(Beeps(), 0u);
    PressKey(VK_BACK);
    PressKey(VK_BACK);
    EXPECT_EQ(Shown(), "a.gif");
    EXPECT_EQ(Beeps(), 1u);
    // A paused show goes on, as with Tab.
    PressKey(VK_PAUSE);
    PressKey(VK_SPACE);
    EXPECT_EQ(Shown(), "b.gif");
    EXPECT_FALSE(SlideShow.paused);
    EXPECT_TRUE(Headless.boxes.empty());
}

TEST_F(FolderBrowseTest, GoingBackInAShowReadsANameWithBlanksWhole)
{
    for (const char* name : {"a b.gif", "c.gif", "d.gif"}) Put(name);
    // c.gif ends its step in the middle of a line; going back must still
    // read the line before it as one name.
    std::string text = In("a b.gif") + "\n" + In("c.gif") + " " + In("d.gif") + "\n";
    WriteFileBytes(In("L.VLS"), std::vector<uint8_t>(text.begin(), text.end()));
    Open(In("L.VLS"));
    ASSERT_EQ(Shown(), "a b.gif");
    PressKey(VK_SPACE);
    ASSERT_EQ(Shown(), "c.gif");
    PressKey(VK_BACK);
    EXPECT_EQ(Shown(), "a b.gif");
    EXPECT_EQ(SlideShow.badEntries, 0u);
}

} // namespace
