/*
 * Tests the shell's Open and Save As dialogs on a headless window system, where each run of the
 * dialog plays one queued FileDialogScript and leaves what it showed in FileDialogHeadless.seen.
 * The fixture gives the dialogs a main window whose procedure logs every message, installs the
 * open and save hooks, and sets up a GIF 89a picture. Each test then drives OpenCommand or
 * SaveCommand and checks the list selections, the name field, the dialog's placement, SaveChoice
 * and the boxes raised. A few tests call the filter, title, extension, sub-format name and error
 * helpers directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "platform/base/strings.h"
#include "platform/qt/file_dialog_qt.h"
#include "platform/qt/qt_host.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "platform/window/message_box.h"
#include "shell/file_dialogs.h"
#include "shell/shell.h"
#include "tests/support/gif_stream.h"
#include "tests/support/test_support.h"

namespace {

// Every message the main window's procedure receives, in arrival order; HelpTellsTheMainWindow
// clears it and counts the registered help message in it.
std::vector<uint16_t> mainWindowMessages;

int32_t MainWindow(WindowId window, uint16_t message, uint16_t wParam, int32_t lParam)
{
    // Logged first, then handed to the default procedure so the window still behaves as an
    // ordinary window.
    mainWindowMessages.push_back(message);
    return DefaultWindowProc(window, message, wParam, lParam);
}

// A headless main window with the hooks in place, and a GIF 89a picture
// named pict.gif.
class FileDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Core and window state are reset before the headless system starts, so no window, box or
        // picture from an earlier test survives.
        ResetCore();
        ResetWindowSystem();
        StartHeadless();
        // The centring expectations depend on this size;
        // SaveAsOpensWithThePicturesTypeAndSubFormatCentred changes it part way through.
        SetScreenSize(800, 600);
        // Empties the script queue and the record of shown dialogs.
        FileDialogHeadless = FileDialogHeadlessRecord{};
        RegisterWindowClass({"DialogTestMain", 0, MainWindow, kCursorShapeArrow, false, nullptr});
        Shell = ShellRecord{};
        Shell.mainWindow = CreateWindowOf("DialogTestMain", "t", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, kNoWindow, 0);
        Shell.openHook = FILEOPENHOOK;
        Shell.saveHook = FILESAVEHOOK;
        // With lower-case names the rewritten extension is lower case, as in pict.bmp;
        // TheExtensionFollowsTheFileManagersCase sets 0 and gets .PCX.
        Shell.lowerCaseNames = 1;
        // No drop list, so Save As suggests the picture's own name rather than DragDrop.VLS.
        SlideShow.dropListPath.clear();
        lastOpenType = lastSaveType = kFormatGif;
        CurrentImage.formatId = kFormatGif;
        CurrentImage.subFormat = kSubGif89a;
        CurrentImage.bitsPerPixel = 8;
        CurrentImage.path = "/pics/pict.gif";
        CurrentImage.fileTitle = "pict.gif";
    }
    // The Headless record is replaced so boxes and beeps do not carry into the next test.
    void TearDown() override { ResetWindowSystem(); Headless = HeadlessRecord{}; }

    // Runs Save As with the script (cancelled at the end unless it says OK).
    // The tests read what the dialog showed and what reached the writer.
    void SaveWith(std::vector<std::pair<uint16_t, int32_t>> choices, bool ok = false)
    {
        // Each choice is a pair of a list's item id and the index to select in it, applied in
        // order.
        FileDialogScript script;
        script.choices = std::move(choices);
        script.ok = ok;
        FileDialogHeadless.scripts.push_back(script);
        (void)SaveCommand();
    }
    static int32_t Selection(const FileDialogState& seen, uint16_t list)
    {
        const DialogItem* item = FindDialogItem(seen, list);
        // A missing list yields -99, which no expected selection equals, so the comparison fails
        // instead of dereferencing null.
        return item != nullptr ? item->selection : -99;
    }
    static std::string Name(const FileDialogState& seen)
    {
        // Dereferences without a check: every dialog these tests inspect has a name field.
        return FindDialogItem(seen, kFileNameField)->text;
    }
};

TEST_F(FileDialogsTest, TheFilterListIsSplitOnItsLastCharacter)
{
    DialogBlock block{};
    ASSERT_EQ(LoadFilterList(kOpenDialog, block), 1);
    std::vector<std::string> parts;
    // The filter is a run of NUL-terminated strings ended by an empty one, so each step skips a
    // string and its terminator.
    for (const char* p = block.filter; *p != '\0'; p += std::strlen(p) + 1) parts.emplace_back(p);
    // Twelve strings are six description and pattern pairs; JPEG's pattern holds both of its
    // extensions.
    ASSERT_EQ(parts.size(), 12u);
    EXPECT_EQ(parts[0], "CompuServe (*.GIF)");
    EXPECT_EQ(parts[1], "*.GIF");
    EXPECT_EQ(parts[6], "JPEG (*.JPG)");
    EXPECT_EQ(parts[7], "*.JPG;*.JPEG");
    EXPECT_EQ(parts[8], "Velmorin (*.VLS)");
    EXPECT_EQ(parts[11], "*.WAV");

    PrepareFileDialog(kSaveDialog, block);
    EXPECT_STREQ(block.title, "Velmorin   - Save As");
    EXPECT_EQ(block.record.flags, 0x8836u);
    PrepareFileDialog(kOpenDialog, block);
    EXPECT_STREQ(block.title, "Velmorin   - Open");
    EXPECT_EQ(block.record.flags, 0x1834u);
    // No starting folder is given to the Open dialog.
    EXPECT_EQ(block.record.initialDir, nullptr);
}

TEST_F(FileDialogsTest, SaveAsOpensWithThePicturesTypeAndSubFormatCentred)
{
    SaveWith({});
    ASSERT_EQ(FileDialogHeadless.seen.size(), 1u);
    const FileDialogState& seen = FileDialogHeadless.seen[0];
    EXPECT_EQ(Selection(seen, kFileTypeList), 0);
    EXPECT_EQ(Selection(seen, kSubFormatList), 1);   // "GIF 89a"
    const DialogItem* list = FindDialogItem(seen, kSubFormatList);
    ASSERT_EQ(list->listItems.size(), 9u);
    EXPECT_EQ(list->listItems[0], "GIF 87a");
    EXPECT_EQ(list->listItems[8], "WAV 3.1");
    const DialogItem* label = FindDialogItem(seen, kSubFormatLabel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "&SubFormat:");
    EXPECT_EQ(label->rect.left, FindDialogItem(seen, kHelpButton)->rect.left);
    EXPECT_EQ(Name(seen), "pict.gif");
    // 500 pixels wide: ((800 - 500) / 2 + 4) with the low three bits cleared.
    EXPECT_EQ(seen.rect.left, 152);
    EXPECT_EQ(FindDialogItem(seen, kFileTypeList)->dropDownHeight, 150);
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_TRUE(Recorded.boxes.empty());

    // A smaller screen moves the dialog to a different left edge, checked below.
    SetScreenSize(640, 480);
    FileDialogHeadless.seen.clear();
    SaveWith({});
    EXPECT_EQ(FileDialogHeadless.seen[0].rect.left, 72);
}

// The hook centres the chooser by the size the toolkit gives it, as the user sees it.
TEST_F(FileDialogsTest, TheChooserIsCentredByItsOwnSize)
{
    SetScreenSize(1152, 912);
    // Host is copied and restored straight after the run, so the size override cannot reach other
    // tests even when an assertion fails.
    HostOps saved = Host;
    // The save chooser is reported as 624 by 450; the open one would be 412 high.
    Host.fileDialogSize = [](bool save) { return Rect{0, 0, 624, save ? 450 : 412}; };
    SaveWith({});
    Host = saved;
    ASSERT_EQ(FileDialogHeadless.seen.size(), 1u);
    const Rect& placed = FileDialogHeadless.seen[0].rect;
    EXPECT_EQ(placed.left, 264);    // ((1152 - 624) / 2 + 4) with the low three bits cleared
    // 231 is (912 - 450) / 2, the height the override gives the save chooser.
    EXPECT_EQ(placed.top, 231);
    EXPECT_EQ(placed.right - placed.left, 624);
}

// Under a type the chooser lists that type's files only, in either case,
// and JPEG's under either of its extensions.
TEST_F(FileDialogsTest, TheChooserListsOnlyTheChosenType)
{
    std::string folder = ScratchPath("listed");
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.gif", "B.GIF", "c.pcx", "d.Gif", "e.bmp", "f.txt", "g.jpg", "h.JPEG", "i.Jpeg", "j.jpe"})
        WriteFileBytes(folder + "/" + name, {0});
    const std::vector<std::string> types = {"CompuServe (*.GIF)", "MicroSoft (*.BMP)", "ZSoft (*.PCX)", "JPEG (*.JPG)"};
    const std::vector<std::string> patterns = {"*.GIF", "*.BMP", "*.PCX", "*.JPG;*.JPEG"};
    HostOps saved = Host;
    // Starting the toolkit host replaces the Host operations; they are put back at once so the
    // rest of the test and TearDown keep the headless ones.
    StartQtHost();
    Host = saved;
    // Any case of the extension matches, and the names come back with B.GIF before a.gif; j.jpe is
    // left out, as neither JPEG pattern matches it.
    EXPECT_EQ(ChooserListing(folder, types, patterns, 0), (std::vector<std::string>{"B.GIF", "a.gif", "d.Gif"}));
    EXPECT_EQ(ChooserListing(folder, types, patterns, 2), (std::vector<std::string>{"c.pcx"}));
    EXPECT_EQ(ChooserListing(folder, types, patterns, 3), (std::vector<std::string>{"g.jpg", "h.JPEG", "i.Jpeg"}));
}

TEST_F(FileDialogsTest, ChangingTheTypePicksASubFormatAndRewritesTheExtension)
{
    // Three states are seen: the dialog as opened, then after each of the two type choices.
    SaveWith({{kFileTypeList, 1}, {kFileTypeList, 0}});
    const auto& seen = FileDialogHeadless.seen;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(Selection(seen[1], kSubFormatList), 2);   // "Bitmap"
    EXPECT_EQ(Name(seen[1]), "pict.bmp");
    // Back to GIF: the sub-format the dialog opened with, not 87a.
    EXPECT_EQ(Selection(seen[2], kSubFormatList), 1);
    EXPECT_EQ(Name(seen[2]), "pict.gif");
    // The run is cancelled, so the picture's own sub-format remains in SaveChoice.
    EXPECT_EQ(SaveChoice.subFormat, kSubGif89a) << "the lists change SaveChoice only on OK";
}

TEST_F(FileDialogsTest, ChangingTheSubFormatPicksItsType)
{
    // The last choice, 99, lies outside the sub-format list and must leave the earlier state as it
    // was.
    SaveWith({{kSubFormatList, 5}, {kFileTypeList, 2}, {kSubFormatList, 99}});
    const auto& seen = FileDialogHeadless.seen;
    EXPECT_EQ(Selection(seen[1], kFileTypeList), 2);    // "PCX 2.8" is a PCX
    EXPECT_EQ(Name(seen[1]), "pict.pcx");
    // Choosing the PCX type picks index 6, not the 2.8 entry that was chosen just before.
    EXPECT_EQ(Selection(seen[2], kSubFormatList), 6);   // "PCX 3.0": the dialog opened with GIF
    // A choice outside the list selects nothing: nothing moves.
    EXPECT_EQ(Selection(seen[3], kFileTypeList), 2);
    EXPECT_EQ(Name(seen[3]), "pict.pcx");
}

TEST_F(FileDialogsTest, TheExtensionFollowsTheFileManagersCase)
{
    // With no title the name field ends up holding only the new extension.
    CurrentImage.fileTitle.clear();
    SaveWith({{kFileTypeList, 1}});
    EXPECT_EQ(Name(FileDialogHeadless.seen[1]), ".bmp");
    Shell.lowerCaseNames = 0;
    // A title holding a path: only the extension is replaced, the folders and name are kept as
    // typed.
    CurrentImage.fileTitle = "C:\\PICS\\pict.gif";
    FileDialogHeadless.seen.clear();
    SaveWith({{kFileTypeList, 2}});
    EXPECT_EQ(Name(FileDialogHeadless.seen[1]), "C:\\PICS\\pict.PCX");
}

TEST_F(FileDialogsTest, BitmapSelectsBitmapNotBitmapRle)
{
    CurrentImage.formatId = kFormatBmp;
    for (SubFormat subFormat : {kSubBitmap, kSubBitmapRle}) {
        CurrentImage.subFormat = subFormat;
        FileDialogHeadless.seen.clear();
        SaveWith({});
        // The expected index is the sub-format's value less one, so Bitmap and Bitmap RLE each
        // keep their own entry.
        EXPECT_EQ(Selection(FileDialogHeadless.seen[0], kSubFormatList), subFormat - 1);
    }
}

TEST_F(FileDialogsTest, OkHandsTheChoiceToTheWriter)
{
    // The picture is placed in the scratch folder so the rewritten path can be compared there.
    CurrentImage.path = ScratchPath("pict.gif");
    // Two sub-format choices then OK: the second, JPEG, decides the type, the extension and what
    // the writer gets.
    SaveWith({{kSubFormatList, 3}, {kSubFormatList, 7}}, true);   // "Bitmap RLE", then "JPEG 1.01"
    EXPECT_EQ(SaveChoice.format, kFormatJpeg);
    EXPECT_EQ(SaveChoice.subFormat, kSubJpeg);
    EXPECT_EQ(lastSaveType, kFormatJpeg);
    EXPECT_EQ(CurrentImage.path, ScratchPath("pict.jpg"));
    // One box only, raised by the JPEG writer, since the fixture loads no picture data.
    ASSERT_EQ(Recorded.boxes.size(), 1u);
    // No picture: the JPEG writer itself says so.
    EXPECT_EQ(Recorded.boxes[0], "Velmorin  |No image(s) to save.\n\nFile - pict.jpg\n\nFormat - JPG");
}

TEST_F(FileDialogsTest, ADropListIsSavedAsDragDropBesideIt)
{
    // The suggested name replaces the drop list's file name within its folder.
    SlideShow.dropListPath = "/tmp/drops/VLS123.tmp";
    SaveWith({}, true);
    const FileDialogState& seen = FileDialogHeadless.seen[0];
    EXPECT_EQ(Name(seen), "DragDrop.VLS");
    EXPECT_EQ(Selection(seen, kFileTypeList), 4);
    EXPECT_EQ(Selection(seen, kSubFormatList), 4);      // "Group"
    EXPECT_EQ(CurrentImage.path, "/tmp/drops/DragDrop.VLS");
    EXPECT_EQ(lastSaveType, kFormatGroup);
}

TEST_F(FileDialogsTest, OpenPreselectsThePicturesTypeElseTheLastOne)
{
    // A BMP picture preselects its own type, index 1; with no picture the last Open type, PCX,
    // gives index 2.
    const std::pair<FormatId, int32_t> cases[] = {{kFormatBmp, 1}, {kFormatNone, 2}};
    lastOpenType = kFormatPcx;
    for (auto [format, want] : cases) {
        CurrentImage.formatId = format;
        FileDialogHeadless.seen.clear();
        EXPECT_EQ(OpenCommand(), 0);   // cancelled: no message, nothing done
        EXPECT_EQ(Selection(FileDialogHeadless.seen[0], kFileTypeList), want);
    }
    EXPECT_TRUE(Headless.boxes.empty());
    EXPECT_TRUE(Recorded.boxes.empty());
    EXPECT_EQ(CurrentImage.path, "/pics/pict.gif");
}

TEST_F(FileDialogsTest, OpenLoadsTheChosenFileByItsExtension)
{
    std::string path = ScratchPath("cat.gif");
    // The file ends in .gif but holds text, so loading fails on its header even though the PCX
    // type was chosen in the list.
    WriteFileBytes(path, Bytes().text("not a picture").data);
    FileDialogScript script;
    script.typedName = path;
    script.choices = {{kFileTypeList, 2}};
    FileDialogHeadless.scripts.push_back(script);
    CurrentImage.formatId = kFormatNone;
    EXPECT_EQ(OpenCommand(), kBadImageHeader);
    // The chosen list type is still remembered as the last Open type.
    EXPECT_EQ(lastOpenType, kFormatPcx);
    EXPECT_EQ(CurrentImage.path, path);
    ASSERT_EQ(Recorded.boxes.size(), 1u);
    EXPECT_EQ(Recorded.boxes[0], "Velmorin  |Invalid image header.\n\nFile - cat.gif\n\nFormat - GIF");
}

TEST_F(FileDialogsTest, APathLongerThanTheSystemAllowsIsRefused)
{
    FileDialogScript script;
    // The scripts are played in queue order: the first Open gets the 4095-character path, the
    // second the 4096 one.
    script.typedName = ScratchPathOfLength(4095, "a.gif");   // fits
    WriteFileBytes(script.typedName, OneImageGif(2, 2, {1, 2, 3, 4}));
    FileDialogHeadless.scripts.push_back(script);
    script.typedName = ScratchPathOfLength(4096, "a.gif");
    FileDialogHeadless.scripts.push_back(script);
    EXPECT_EQ(OpenCommand(), kOk);
    EXPECT_TRUE(Recorded.boxes.empty());
    Recorded.boxes.clear();
    EXPECT_EQ(OpenCommand(), kPathTooLong);
    ASSERT_EQ(Recorded.boxes.size(), 1u);
    EXPECT_EQ(Recorded.boxes[0].rfind("Velmorin  |File path exceeds OpenFile structure size.", 0), 0u);
    // The refused path is reported with an unknown format, since no reader was picked.
    EXPECT_NE(Recorded.boxes[0].find("Format - Unknown"), std::string::npos);
}

TEST_F(FileDialogsTest, HelpTellsTheMainWindow)
{
    FileDialogScript script;
    script.pressHelp = true;
    script.ok = false;
    // Two identical scripts, one for each command below.
    FileDialogHeadless.scripts = {script, script};
    mainWindowMessages.clear();
    // Both are cancelled; only what Help told the main window counts.
    (void)OpenCommand();
    (void)SaveCommand();
    // The help message's id is looked up by its registered name, so the count does not depend on a
    // fixed number.
    uint16_t help = RegisterMessageName("commdlg_help");
    EXPECT_EQ(std::count(mainWindowMessages.begin(), mainWindowMessages.end(), help), 2);
}

TEST_F(FileDialogsTest, DialogFailuresHaveTheirTexts)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, nullptr},   // the user cancelled
        {0xFFFF, "Creation of CD failed on call to DialogBox()"},
        {2, "Failure initializing CD.  Possibly\n\r do to insufficient memory."},
        {12, "NEW : registration error"},
        {0x3003, "Buffer passed to CD too small to accomodate string"},
        {0x4001, "NEW : zero length error"},
        {13, nullptr},
        {0x10001, nullptr},   // a high word: not ours
    };
    // Only codes with a text raise a box, each as an exclamation box with a matching beep; the
    // others must raise none.
    for (auto [code, text] : cases) {
        Headless.boxes.clear();
        Headless.beeps.clear();
        ReportDialogError(code);
        if (text == nullptr) {
            EXPECT_TRUE(Headless.boxes.empty()) << code;
            continue;
        }
        ASSERT_EQ(Headless.boxes.size(), 1u) << code;
        EXPECT_EQ(Headless.boxes[0].text, text);
        EXPECT_EQ(Headless.boxes[0].caption, "Velmorin  ");
        EXPECT_EQ(Headless.boxes[0].flags, MB_ICONEXCLAMATION);
        EXPECT_EQ(Headless.beeps, std::vector<uint16_t>{MB_ICONEXCLAMATION});
    }
    // An error in a scripted run goes through the same reporting, and OpenCommand returns 0.
    FileDialogScript failing;
    failing.error = 9;
    FileDialogHeadless.scripts.push_back(failing);
    Headless.boxes.clear();
    EXPECT_EQ(OpenCommand(), 0);
    ASSERT_EQ(Headless.boxes.size(), 1u);
    EXPECT_EQ(Headless.boxes[0].text, "Failure allocating memory for internal CD structure");
}

TEST_F(FileDialogsTest, NamesAndExtensionsOutsideTheTablesGiveTheFixedMessage)
{
    EXPECT_EQ(LoadFormatExtension(kFormatJpeg), 1);
    EXPECT_STREQ(messageText, "JPG");
    EXPECT_EQ(LoadSubFormatName(kSubBitmapRle), 1);
    EXPECT_STREQ(messageText, "Bitmap RLE");
    // Both lookups outside their tables fail, and each failure raises the fixed message once,
    // hence two recorded boxes.
    EXPECT_EQ(LoadFormatExtension(FormatId{7}), 0);
    EXPECT_EQ(LoadSubFormatName(kSubNone), 0);
    EXPECT_EQ(Recorded.boxes, (std::vector<std::string>{"Velmorin  |LoadString failed!", "Velmorin  |LoadString failed!"}));
}

} // namespace
