/*
 * Tests reading and writing the settings profile through ProfileSettings with kProfileRead and
 * kProfileWrite, against a main window placed at kDefaultPlace on a 1024 x 768 screen. A read
 * fills Settings from the profile, falling back to defaults key by key, and places the window. A
 * write compares Settings with SavedSettings and rewrites the section only when they differ and
 * only in the first copy of the program. The cases cover flag spelling, the screen check on the
 * saved window place, the ranges of the delay and JPEG quality, and profiles that cannot be read.
 * One case starts the whole headless viewer and checks the single notice about such a profile.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/state.h"
#include "platform/window/headless.h"
#include "resources/main_menu.h"
#include "platform/window/host.h"
#include "platform/base/profile.h"
#include "shell/settings_store.h"
#include "shell/shell.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace {

// 400 x 300 at (100, 50); every rectangle that fails the screen checks falls back to these values.
constexpr Rect kDefaultPlace{100, 50, 500, 350};

// Passes every message to the default procedure; the tests need only a window with a rectangle.
int32_t PlainWindow(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    return DefaultWindowProc(window, message, wParam, lParam);
}

// A main window at its default place on a 1024 x 768 screen, and a fresh
// profile folder for each test.
class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets an emptied config folder through XDG_CONFIG_HOME, so no profile from an
        // earlier test is read.
        std::filesystem::path folder = ScratchPath("config");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        ResetWindowSystem();
        SetScreenSize(1024, 768);
        RegisterWindowClass({"SettingsTestMain", 0, PlainWindow, kCursorShapeArrow, false, nullptr});
        Shell = ShellRecord{};
        Shell.mainWindow = CreateWindowOf("SettingsTestMain", "t", WS_OVERLAPPEDWINDOW, kDefaultPlace.left,
                                          kDefaultPlace.top, kDefaultPlace.right - kDefaultPlace.left,
                                          kDefaultPlace.bottom - kDefaultPlace.top, kNoWindow, 0);
        // Marked as the first copy, since only the first copy writes (see OnlyTheFirstCopyWrites).
        Shell.firstInstance = 1;
        // Both are zeroed, so every value after a read comes from the profile or its defaults.
        Settings = SettingsRecord{};
        SavedSettings = SettingsRecord{};
    }
    void TearDown() override { ResetWindowSystem(); }

    std::string ProfilePath() { return ProfileDirectory() + "/" + SettingsFileName(); }
    void WriteProfile(const std::string& keys)
    {
        std::filesystem::create_directories(ProfileDirectory());
        // The section header is added here, so callers pass only key lines.
        std::string text = "[" + SettingsSectionName() + "]\n" + keys;
        WriteFileBytes(ProfilePath(), std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::string ReadProfile()
    {
        // "(none)" tells a missing file apart from an empty one.
        if (!std::filesystem::exists(ProfilePath())) return "(none)";
        return ReadFileText(ProfilePath());
    }
    // windowRect holds left, top, right and bottom as four int16_t values, in that order.
    static void ExpectRect(const int16_t* got, const Rect& want)
    {
        EXPECT_EQ(got[0], want.left);
        EXPECT_EQ(got[1], want.top);
        EXPECT_EQ(got[2], want.right);
        EXPECT_EQ(got[3], want.bottom);
    }
};

TEST_F(SettingsStoreTest, TheFileIsNamedAfterTheExecutable)
{
    // Both names come from the test executable, shell_tests.
    EXPECT_EQ(SettingsFileName(), "shell_tests.ini");
    EXPECT_EQ(SettingsSectionName(), "shell_tests");
}

TEST_F(SettingsStoreTest, WithoutAFileEverySettingHasItsDefault)
{
    ProfileSettings(kProfileRead);
    EXPECT_EQ(Settings.saveSettings, 0);
    EXPECT_EQ(Settings.sizeAndLocation, 1);
    ExpectRect(Settings.windowRect, kDefaultPlace);
    EXPECT_EQ(Settings.invertCroppedArea, 1);
    EXPECT_EQ(Settings.backgroundCroppedArea, 0);
    EXPECT_EQ(Settings.debugEnabled, 0);
    EXPECT_EQ(Settings.cpuSharingEnabled, 1);
    EXPECT_EQ(Settings.frameImage, 1);
    EXPECT_EQ(Settings.centerHorizontally, 1);
    EXPECT_EQ(Settings.centerVertically, 1);
    EXPECT_EQ(Settings.statusBarVisible, 1);
    EXPECT_EQ(Settings.continuousLooping, 1);
    EXPECT_EQ(Settings.delayTime, 10);
    // A read also fills SavedSettings, which a write compares against.
    EXPECT_EQ(std::memcmp(&Settings, &SavedSettings, sizeof Settings), 0);

    ProfileSettings(kProfileWrite);
    EXPECT_EQ(ReadProfile(), "(none)") << "nothing changed, nothing written";
    // Only the window place differs, and with saveSettings 0 the write puts just "Save
    // Settings=NO".
    Settings.windowRect[0] = 120;   // the user moved the window
    ProfileSettings(kProfileWrite);
    EXPECT_EQ(ReadProfile(), "[shell_tests]\nSave Settings=NO\n");
}

TEST_F(SettingsStoreTest, AFlagLeavesItsDefaultOnlyForAPlainYesOrNo)
{
    WriteProfile("Debug Enabled=yEs\nInvert Cropped Area=maybe\nBackground Cropped Area=maybe\n"
                 "Frame Image=no\nStatus Bar Visible=NO\nSave Settings=\ngarbage\n\x01\xff\n");
    ProfileSettings(kProfileRead);
    // "yEs" counts, so the comparison ignores case. Each "maybe", the empty value and the lines
    // without a key leave their defaults: invert 1, background 0, save 0.
    EXPECT_EQ(Settings.debugEnabled, 1);
    EXPECT_EQ(Settings.invertCroppedArea, 1);
    EXPECT_EQ(Settings.backgroundCroppedArea, 0);
    EXPECT_EQ(Settings.frameImage, 0);
    EXPECT_EQ(Settings.statusBarVisible, 0);
    EXPECT_EQ(Settings.saveSettings, 0);
    EXPECT_EQ(Settings.cpuSharingEnabled, 1);
}

TEST_F(SettingsStoreTest, TheSavedPlaceIsKeptOnlyWhereItFitsTheScreen)
{
    struct Case {
        const char* keys;
        Rect want;
    };
    const Case cases[] = {
        {"Left=10\nTop=20\nRight=610\nBottom=420\n", {10, 20, 610, 420}},
        {"Left=1024\nTop=20\nRight=610\nBottom=420\n", {100, 20, 610, 420}},   // left off the screen
        {"Left=10\nTop=20\nRight=2000\nBottom=768\n", {10, 20, 500, 350}},     // right and bottom
        {"Left=300\nTop=20\nRight=200\nBottom=420\n", kDefaultPlace},          // inverted: all default
        {"Left=10\nTop=420\nRight=610\nBottom=420\n", kDefaultPlace},          // empty
        {"Size and Location=NO\nLeft=10\nTop=20\nRight=610\nBottom=420\n", kDefaultPlace},
        {"Left=-20\nTop=abc\n", {-20, 0, 500, 350}},
        // Out of reach, with negative coordinates too: the whole default place.
        {"Left=99999\nTop=20\nRight=610\nBottom=420\n", kDefaultPlace},        // wraps to -31073
        {"Left=-2000\nTop=20\nRight=-1000\nBottom=420\n", kDefaultPlace},
        {"Left=-500\nTop=20\nRight=30\nBottom=420\n", kDefaultPlace},          // 30 pixels of caption
        {"Left=10\nTop=-600\nRight=610\nBottom=-100\n", kDefaultPlace},
        {"Left=10\nTop=-300\nRight=610\nBottom=420\n", kDefaultPlace},         // caption above the screen
        // A little past an edge, as after snapping: kept.
        {"Left=-4\nTop=-4\nRight=600\nBottom=420\n", {-4, -4, 600, 420}},
        {"Left=-560\nTop=-14\nRight=40\nBottom=420\n", {-560, -14, 40, 420}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Each case starts with the window back at its default place.
        MoveWindowTo(Shell.mainWindow, kDefaultPlace.left, kDefaultPlace.top, 400, 300, false);
        WriteProfile(c.keys);
        ProfileSettings(kProfileRead);
        ExpectRect(Settings.windowRect, c.want);
        // The window itself is moved to the rectangle read; its top is not compared.
        Rect placed = WindowRect(Shell.mainWindow);
        EXPECT_EQ(placed.left, c.want.left);
        EXPECT_EQ(placed.right, c.want.right);
        EXPECT_EQ(placed.bottom, c.want.bottom);
    }
}

TEST_F(SettingsStoreTest, ADelayOutsideZeroTo99BecomesTen)
{
    // "abc" reads as 0, which is inside 0 to 99 and is kept; 100 and -1 fall outside and become
    // 10.
    const std::pair<const char*, uint16_t> cases[] = {{"100", 10}, {"0", 0}, {"99", 99}, {"-1", 10}, {"abc", 0}};
    for (auto [value, want] : cases) {
        WriteProfile(std::string("Delay Time=") + value + "\n");
        ProfileSettings(kProfileRead);
        EXPECT_EQ(Settings.delayTime, want) << value;
    }
}

TEST_F(SettingsStoreTest, SavingWritesEveryKeyInOrder)
{
    WriteProfile("save settings=yes\n");
    ProfileSettings(kProfileRead);
    ProfileSettings(kProfileWrite);
    // The lowercase key is read, and a write with nothing changed leaves the file byte for byte as
    // it was.
    EXPECT_EQ(ReadProfile(), "[shell_tests]\nsave settings=yes\n") << "nothing changed, nothing written";
    Settings.delayTime = 5;
    Settings.debugEnabled = 1;
    ProfileSettings(kProfileWrite);
    // After a change the section is rewritten with every key in canonical spelling and fixed
    // order. JPEG Quality at 90 and Fit Image when off are left out.
    EXPECT_EQ(ReadProfile(), "[shell_tests]\nSave Settings=YES\nSize and Location=YES\nLeft=100\nTop=50\n"
                             "Right=500\nBottom=350\nInvert Cropped Area=YES\nBackground Cropped Area=NO\n"
                             "Debug Enabled=YES\nCPU Sharing Enabled=YES\nFrame Image=YES\n"
                             "Horizontally Center Image=YES\nVertically Center Image=YES\n"
                             "Status Bar Visible=YES\nContinuous Looping=YES\nDelay Time=5\n");
}

TEST_F(SettingsStoreTest, AJpegQualityOutsideOneTo100Becomes90)
{
    const std::pair<const char*, uint16_t> cases[] = {
        {"1", 1}, {"100", 100}, {"75", 75}, {"0", 90}, {"101", 90}, {"-5", 90}, {"abc", 90}};
    for (auto [value, want] : cases) {
        WriteProfile(std::string("JPEG Quality=") + value + "\n");
        ProfileSettings(kProfileRead);
        EXPECT_EQ(Settings.jpegQuality, want) << value;
    }
    WriteProfile("Save Settings=YES\n");
    ProfileSettings(kProfileRead);
    Settings.jpegQuality = 75;
    ProfileSettings(kProfileWrite);
    EXPECT_NE(ReadProfile().find("JPEG Quality=75\n"), std::string::npos) << ReadProfile();
    Settings.jpegQuality = 90;
    ProfileSettings(kProfileWrite);
    // At 90 the key is removed from the file rather than written.
    EXPECT_EQ(ReadProfile().find("JPEG Quality"), std::string::npos) << ReadProfile();
}

TEST_F(SettingsStoreTest, WithoutSizeAndLocationTheCoordinatesAreRemoved)
{
    WriteProfile("Save Settings=YES\nSize and Location=NO\nLeft=10\nTop=20\nRight=610\nBottom=420\n");
    ProfileSettings(kProfileRead);
    ExpectRect(Settings.windowRect, kDefaultPlace);
    Settings.windowRect[0] = 130;
    ProfileSettings(kProfileWrite);
    std::string written = ReadProfile();
    EXPECT_EQ(written.find("Left"), std::string::npos) << written;
    EXPECT_EQ(written.find("Bottom"), std::string::npos) << written;
    // With the coordinates gone, "Invert Cropped Area" follows "Size and Location" directly.
    EXPECT_NE(written.find("Size and Location=NO\nInvert Cropped Area=YES"), std::string::npos) << written;
}

TEST_F(SettingsStoreTest, OnlyTheFirstCopyWrites)
{
    Shell.firstInstance = 0;
    WriteProfile("Save Settings=YES\n");
    ProfileSettings(kProfileRead);
    Settings.delayTime = 3;
    ProfileSettings(kProfileWrite);
    // The second copy's change is not written; the file keeps its single line.
    EXPECT_EQ(ReadProfile(), "[shell_tests]\nSave Settings=YES\n");
}

TEST_F(SettingsStoreTest, AnUnreadableFileGivesTheDefaultsAndIsNotFatal)
{
    // A directory where the file should be makes the read fail; the defaults are still loaded.
    std::filesystem::create_directories(ProfilePath());   // a folder in the file's place
    ProfileSettings(kProfileRead);
    EXPECT_EQ(Settings.delayTime, 10);
    EXPECT_EQ(Settings.statusBarVisible, 1);
    Settings.saveSettings = 1;
    ProfileSettings(kProfileWrite);
    // The write leaves the directory alone.
    EXPECT_TRUE(std::filesystem::is_directory(ProfilePath()));
}

// The user hears once, at start-up, why the settings file is left alone; a
// good file, or none, says nothing.
TEST(SettingsNoticeTest, AFileThatCannotBeReadWholeIsNamedOnceAtStartUp)
{
    struct Case {
        const char* name;
        void (*plant)(const std::string& path);
        // Text appended to the path in the one message box.
        const char* why;   // "" when nothing is said
    };
    const Case cases[] = {
        {"none", [](const std::string&) {}, ""},
        {"good", [](const std::string& path) { WriteFileBytes(path, {'[', 'x', ']', '\n'}); }, ""},
        {"folder", [](const std::string& path) { std::filesystem::create_directories(path); },
         " is not a regular file."},
        {"large", [](const std::string& path) {
             WriteFileBytes(path, {'[', 'x', ']', '\n'});
             // One byte over 64 MiB, just past the limit that the message names.
             std::filesystem::resize_file(path, (64u << 20) + 1);
         }, " is larger than 64 MB."},
        {"dangling link", [](const std::string& path) { std::filesystem::create_symlink(path + ".gone", path); },
         " cannot be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = ScratchPath("config");
        std::filesystem::remove_all(folder);
        std::string path = folder + "/velmorin/" + SettingsFileName();
        std::filesystem::create_directories(folder + "/velmorin");
        c.plant(path);
        // symlink_status looks at the link itself, so a dangling link is compared as a link.
        std::filesystem::file_status before = std::filesystem::symlink_status(path);

        ASSERT_TRUE(StartViewerHeadless());
        // With saving asked for, the close writes the settings, which is why the "none" case ends
        // with a regular file.
        Command(kCmdSaveSettings);   // the user asks for the settings to be kept
        PostMessageTo(Shell.mainWindow, WM_CLOSE, 0, 0);
        Pump();
        std::vector<ShownBox> boxes = Headless.boxes;
        StopViewerHeadless();

        if (c.why[0] == '\0') {
            // The streamed front() is evaluated only when the check fails, that is, when the list
            // is not empty.
            EXPECT_TRUE(boxes.empty()) << boxes.front().text;
            EXPECT_TRUE(std::filesystem::is_regular_file(path));
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Settings will not be read or saved: " + path + c.why);
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), before.type()) << "left as it was";
    }
}

} // namespace

// "Fit Image" is off unless the file says YES, and the file holds it only while it is on.
TEST_F(SettingsStoreTest, FitImageIsKeptOnlyWhileOn)
{
    // "yes" in any case turns Fit Image on.
    WriteProfile("Save Settings=YES\nFit Image=yes\n");
    ProfileSettings(kProfileRead);
    EXPECT_EQ(Settings.fitImage, 1);
    Settings.fitImage = 0;
    ProfileSettings(kProfileWrite);
    EXPECT_EQ(ReadProfile().find("Fit Image"), std::string::npos) << ReadProfile();
    Settings.fitImage = 1;
    ProfileSettings(kProfileWrite);
    std::string written = ReadProfile();
    // 28 is the length of the two 14-byte lines, so Fit Image is written last, right after Delay
    // Time.
    EXPECT_EQ(written.substr(written.size() - 28), "Delay Time=10\nFit Image=YES\n");
    WriteProfile("Fit Image=1\n");
    ProfileSettings(kProfileRead);
    // "1" is not YES, so a fresh read sets fitImage back to off, even though the previous read had
    // turned it on.
    EXPECT_EQ(Settings.fitImage, 0);
}
