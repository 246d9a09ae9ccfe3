// The About box and help: what the box shows and how it ends, the logo by
// the screen's width, and which manual page each help request opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sys/utsname.h>

#include "core/display.h"
#include "platform/base/process.h"
#include "platform/window/dialog.h"
#include "platform/window/headless.h"
#include "platform/window/help.h"
#include "platform/window/host.h"
#include "resources/commands.h"
#include "resources/logos.h"
#include "shell/dialogs.h"
#include "shell/shell.h"
#include "tests/shell/support/viewer_fixture.h"
#include "tests/support/test_support.h"

namespace {

class AboutHelpTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // Cleared before each test so the onShow hook and the list of shown captions start empty;
        // HelpRecord is cleared too, so its requests and opened pages hold only this test's calls.
        DialogHeadless = DialogHeadlessRecord{};
        HelpRecord = HelpRecordType{};
    }
    void TearDown() override
    {
        // The dialog record is reset again before the base teardown, so an onShow callback
        // installed by one test does not stay set after it.
        DialogHeadless = DialogHeadlessRecord{};
        ViewerTest::TearDown();
    }
    // Collects the text of every static control of the dialog, in control order, skipping buttons
    // and other kinds; the About test compares it line for line.
    static std::vector<std::string> Texts(WindowId dialog)
    {
        std::vector<std::string> texts;
        for (const ControlState& c : FindDialog(dialog)->controls)
            if (c.source.kind == ControlKind::kStatic) texts.push_back(c.text);
        return texts;
    }
};

TEST_F(AboutHelpTest, TheBoxNamesTheProgramAndBothVersions)
{
    // The checks run inside onShow, while the box is showing. The Escape press at the end ends it,
    // which lets Command(kCmdAbout) finish.
    DialogHeadless.onShow = [](WindowId dialog) {
        // Three static lines in this order: program name, program version, then whatever
        // SystemVersionLine produces.
        EXPECT_EQ(Texts(dialog), (std::vector<std::string>{"Velmorin", "Version 1.17.I", SystemVersionLine()}));
        WindowId logo = ControlOf(dialog, kLogoButton);
        EXPECT_FALSE(ControlEnabled(logo));
        // The logo button takes neither the keyboard nor a click.
        UserPressesKey(dialog, VK_TAB);
        // After Tab no control holds the focus: the disabled logo button is never given it, so the
        // result is kNoWindow.
        EXPECT_EQ(FocusedControl(dialog), kNoWindow);
        UserClicks(dialog, kLogoButton);
        // Clicking the disabled logo leaves the box open; only the Escape press that follows ends
        // it.
        EXPECT_FALSE(FindDialog(dialog)->ended);
        UserPressesKey(dialog, VK_ESCAPE);
        EXPECT_TRUE(FindDialog(dialog)->ended);
    };
    Command(kCmdAbout);
    // shown collects the caption of each dialog shown, so exactly one box appeared during the
    // command.
    EXPECT_EQ(DialogHeadless.shown, std::vector<std::string>{"Velmorin - About"});
}

// The system as the user knows it, not the old platform the program stands in for.
TEST_F(AboutHelpTest, TheVersionLineNamesTheRunningSystemAndToolkit)
{
    struct utsname names;
    ASSERT_EQ(uname(&names), 0);
    std::string line = SystemVersionLine();
    std::smatch parts;
    // The line must read "Linux X.Y, Qt 6.Z"; group 1 captures X.Y and group 2 captures X.
    ASSERT_TRUE(std::regex_match(line, parts, std::regex("Linux (([0-9]+)\\.[0-9]+), Qt 6\\.[0-9]+"))) << line;
    std::string release = names.release;
    // rfind with position 0 is a prefix test: the kernel release reported by uname must start with
    // X.Y. For release "6.8.0-45" and line "Linux 6.8, Qt 6.7" it returns 0.
    EXPECT_EQ(release.rfind(parts[1].str(), 0), 0u) << line << " for " << release;
    // The release's first non-digit must sit just after X. In "6.8.0-45" that is index 1, the
    // length of "6", so the line cannot show only part of a longer major number.
    EXPECT_EQ(release.find_first_not_of("0123456789"), parts[2].length()) << "the major number whole";
}

TEST_F(AboutHelpTest, EnterEscapeAndCloseEndTheBox)
{
    // Each way of ending the box is a captureless lambda, so it converts to a plain function
    // pointer and all three fit in one array.
    void (*ends[])(WindowId) = {
        [](WindowId d) { UserPressesKey(d, VK_RETURN); },
        [](WindowId d) { UserPressesKey(d, VK_ESCAPE); },
        [](WindowId d) { UserClosesDialog(d); },
    };
    for (auto end : ends) {
        bool ended = false;
        // onShow is replaced on each pass and captures ended by reference, so the result is still
        // readable after Command returns.
        DialogHeadless.onShow = [&](WindowId dialog) {
            end(dialog);
            ended = FindDialog(dialog)->ended;
        };
        Command(kCmdAbout);
        EXPECT_TRUE(ended);
    }
}

// The logo's own pixels, as 0xFFRRGGBB.
std::vector<uint32_t> LogoPixels(const LogoPicture& logo)
{
    // logo.pixels packs two 4-bit palette indices per byte, and each row is padded to whole bytes.
    // With width 5, each row takes (5+1)/2 = 3 bytes, and x = 3 reads the low nibble of that row's
    // byte 1.
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < logo.height; ++y) {
        for (int32_t x = 0; x < logo.width; ++x) {
            uint8_t pair = logo.pixels[static_cast<size_t>(y * ((logo.width + 1) / 2) + x / 2)];
            // Even x takes the high nibble and odd x the low one; the chosen entry is read as red,
            // green, blue.
            const uint8_t* rgb = logo.palette[x % 2 ? pair & 0x0F : pair >> 4];
            pixels.push_back(0xFF000000u | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]);
        }
    }
    return pixels;
}

TEST_F(AboutHelpTest, TheLogoFollowsTheScreensWidthAndFillsTheButton)
{
    struct Case {
        int32_t screenWidth;
        const LogoPicture& logo;
    };
    // Widths 1023 and 1024 bracket the switch from the small logo to the large one. The height
    // stays at 768, so only the width decides.
    const Case cases[] = {{800, kLogos[0]}, {1023, kLogos[0]}, {1024, kLogos[1]}, {1600, kLogos[1]}};
    for (const Case& c : cases) {
        SetScreenSize(c.screenWidth, 768);
        // The surface is exactly the logo's size, so PaintLogo's output must equal the decoded
        // pixels one for one.
        Surface surface{c.logo.width, c.logo.height,
                        std::vector<uint32_t>(static_cast<size_t>(c.logo.width * c.logo.height))};
        PaintLogo(surface, c.logo.width, c.logo.height);
        EXPECT_EQ(surface.pixels, LogoPixels(c.logo)) << c.screenWidth;
    }
    EXPECT_EQ(std::string(kLogos[0].name) + " " + std::to_string(kLogos[0].width) + "x" +
                  std::to_string(kLogos[0].height), "morvekLogo640 100x26");
    EXPECT_EQ(std::string(kLogos[1].name) + " " + std::to_string(kLogos[1].width) + "x" +
                  std::to_string(kLogos[1].height), "morvekLogo1024 160x41");
    // In the box, the logo is stretched over the whole button: its corners are the logo's.
    DialogHeadless.onShow = [](WindowId dialog) {
        // The last case left the screen 1600 wide, so the button holds the large logo. Stretching
        // changes the pixels in between, so only the width and the two corner pixels are compared.
        const ControlState* button = FindControl(ControlOf(dialog, kLogoButton));
        const Surface& s = button->surface;
        EXPECT_EQ(s.width, button->rect.right - button->rect.left);
        std::vector<uint32_t> logo = LogoPixels(kLogos[1]);
        EXPECT_EQ(s.pixels.front(), logo.front());
        EXPECT_EQ(s.pixels.back(), logo.back());
    };
    Command(kCmdAbout);
}

TEST_F(AboutHelpTest, EveryHelpRequestNamesItsFile)
{
    // Each expected request is a number, a space and a file name, recorded in the order the
    // requests were made.
    std::string helpFile = ExecutablePath() + ".HLP";     // the test program's name has no extension
    PressKey(VK_F1);
    SetKeyDown(VK_SHIFT, true);
    PressKey(VK_F1);
    SetKeyDown(VK_SHIFT, false);
    Command(kCmdHelpIndex);
    Command(kCmdHelpUsing);
    // The shell's registered help message is posted straight to the main window, and Pump then
    // delivers it.
    PostMessageTo(Shell.mainWindow, Shell.helpMessage, 0, 0);
    Pump();
    // The list is compared only after the main window is destroyed, so it covers the window's
    // whole run.
    DestroyWindowOf(Shell.mainWindow);
    EXPECT_EQ(HelpRecord.requests, (std::vector<std::string>{"3 " + helpFile, "4 ", "3 " + helpFile, "4 ",
                                                              "3 win31wh.hlp", "2 " + helpFile, "2 win31wh.hlp"}));
}

// The box names the manual's pages looked for, never the old help file.
TEST_F(AboutHelpTest, AMissingManualIsToldByTheViewerNamingTheManual)
{
    // A scratch path that is never created here, so none of the candidate manuals can exist.
    std::string nowhere = ScratchPath("nowhere");
    RunHelp(Shell.mainWindow, nowhere + "/VELMORIN.HLP", HELP_INDEX);
    ASSERT_EQ(Headless.boxes.size(), 1u);
    const std::string& text = Headless.boxes[0].text;
    EXPECT_EQ(Headless.boxes[0].caption, "Help");
    // The message must begin with both candidates, in search order: the .HLP name with .html, then
    // manual.html in the same directory. Comparing from position 0 tests only the prefix.
    EXPECT_EQ(text.rfind("Cannot find the manual.\n\nLooked for:\n" + nowhere + "/VELMORIN.html\n" + nowhere +
                             "/manual.html\n", 0), 0u) << text;
    EXPECT_EQ(text.find(".HLP"), std::string::npos) << text;
    // When the manual is missing, nothing is opened.
    EXPECT_TRUE(HelpRecord.opened.empty());
}

TEST_F(AboutHelpTest, TheManualIsFoundBesideTheProgramOrInstalled)
{
    namespace fs = std::filesystem;
    std::string root = ScratchPath("tree");
    // Removed first so that files left by an earlier run cannot change which candidate is found.
    fs::remove_all(root);
    fs::create_directories(root + "/bin");
    fs::create_directories(root + "/share/doc/velmorin");
    std::string helpFile = root + "/bin/velmorin.HLP";
    std::string installed = root + "/share/doc/velmorin/manual.html";
    // Each step adds a candidate that ranks above the previous ones, then opens the index again.
    // Only the files' presence decides the result, so one byte each is enough.
    WriteFileBytes(root + "/share/doc/velmorin/manual.html", {'<'});
    RunHelp(0, helpFile, HELP_INDEX);
    WriteFileBytes(root + "/bin/manual.html", {'<'});
    RunHelp(0, helpFile, HELP_INDEX);
    WriteFileBytes(root + "/bin/velmorin.html", {'<'});
    RunHelp(0, helpFile, HELP_INDEX);
    // HELP_QUIT opens no page, so the list holds only the three index requests.
    RunHelp(0, helpFile, HELP_QUIT);
    // The search order is velmorin.html beside the program, then manual.html beside it, then the
    // installed share/doc copy. Each page opens at "#index".
    EXPECT_EQ(HelpRecord.opened, (std::vector<std::string>{installed + "#index", root + "/bin/manual.html#index",
                                                            root + "/bin/velmorin.html#index"}));
    EXPECT_TRUE(Headless.boxes.empty());
}

TEST_F(AboutHelpTest, TheBuiltProgramsManualOpensAtEachSection)
{
    std::string built = std::string(VELMORIN_VIEWER);
    // The directory keeps its trailing slash, so "manual.html" can be appended to it directly.
    std::string directory = built.substr(0, built.find_last_of('/') + 1);
    // ManualFor returns the path of the manual found for a help file, or an empty string when none
    // exists.
    std::string manual = ManualFor(built + ".HLP");
    ASSERT_FALSE(manual.empty()) << "the build copies docs/manual.html beside the program";
    EXPECT_EQ(manual, directory + "manual.html");
    std::string page = ReadFileText(manual);
    // Every section name must appear as an id attribute in the page, so the fragment each help
    // request adds lands on an anchor.
    for (const char* section : {"index", "using-help", "file-dialogs", "crop", "settings", "keys"})
        EXPECT_NE(page.find(std::string("id=\"") + section + "\""), std::string::npos) << section;
}

} // namespace
