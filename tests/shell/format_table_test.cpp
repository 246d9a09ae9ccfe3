// A format added as one row of the format table, and nothing else: the file
// dialogs list it, probing and its extension find its reader, Save As and the
// converter find its writer and its sub-formats.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>

#include "app/convert.h"
#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/format_table.h"
#include "platform/window/headless.h"
#include "platform/window/host.h"
#include "platform/window/window.h"
#include "shell/file_dialogs.h"
#include "shell/shell.h"
#include "tests/support/test_support.h"

namespace {

constexpr auto kFormatTest = static_cast<FormatId>(kFormatWave + 1);
constexpr auto kSubTestPlain = static_cast<SubFormat>(kSubWave + 1);
constexpr auto kSubTestPacked = static_cast<SubFormat>(kSubWave + 2);

// "TSTPIC", width, height, then one grey level per pixel, top row first; the
// writer adds the sub-format it was asked for as a last byte.
const std::vector<uint8_t> kMagic = {'T', 'S', 'T', 'P', 'I', 'C'};

// Reads the file whole and checks the header before any pixel. Fewer than 8 bytes or different
// first six bytes gives kBadImageHeader, and too few pixel bytes gives kUnexpectedEof. Width and
// height are one byte each, so at most 255. Bytes after the pixels are ignored, such as the
// sub-format byte the writer appends, which lets the converter read back its own 15-byte output.
ErrorCode ReadTest()
{
    std::vector<uint8_t> data = ReadFileBytes(CurrentImage.path);
    if (data.size() < 8 || !std::equal(kMagic.begin(), kMagic.end(), data.begin())) return kBadImageHeader;
    int32_t width = data[6], height = data[7];
    if (data.size() < 8 + size_t(width * height)) return kUnexpectedEof;
    std::vector<uint8_t> greys;
    // 768 bytes, with entry i being (i, i, i): each palette index is its own grey level, so the
    // indices the load leaves equal the file's bytes.
    for (int level = 0; level < 256; ++level) greys.insert(greys.end(), 3, static_cast<uint8_t>(level));
    ErrorCode code = BuildPalette(kGlobalSlot, greys.data(), 256, 0);
    if (code == kOk) code = BuildBitmapInfo(width, height, 8, 256);
    if (code != kOk) return code;
    ImageRecord& image = CurrentImage;
    // The bitmap holds its rows bottom-up, rowBytes + rowPad bytes each, so file row y goes to
    // bitmap row height - 1 - y. In the 3 x 2 picture, 10 20 30 lands in bitmap row 1 and 40 50 60
    // in row 0.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(image.bits.data() + size_t(height - 1 - y) * (image.rowBytes + image.rowPad),
                    data.data() + 8 + size_t(y * width), size_t(width));
    Display.layoutView();
    image.formatId = kFormatTest;
    image.subFormat = kSubTestPlain;
    image.bitsPerPixel = 8;
    FinishLoad(kSizeOfInputFile);
    return kOk;
}

// Mirrors ReadTest: the header, then width bytes from each bitmap row read bottom-up so the top
// row comes first, padding left out, then the chosen sub-format. The 3 x 2 picture gives 6 + 2 + 6
// + 1 = 15 bytes.
ErrorCode WriteTest()
{
    const ImageRecord& image = CurrentImage;
    int32_t width = image.infoHeader.width, height = image.infoHeader.height;
    std::vector<uint8_t> data = kMagic;
    data.push_back(static_cast<uint8_t>(width));
    data.push_back(static_cast<uint8_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = image.bits.data() + size_t(height - 1 - y) * (image.rowBytes + image.rowPad);
        data.insert(data.end(), row, row + width);
    }
    // Both the Save As dialog and the converter's --subformat end up in SaveChoice.subFormat, so
    // this last byte shows which sub-format reached the writer.
    data.push_back(static_cast<uint8_t>(SaveChoice.subFormat));
    WriteFileBytes(image.path, data);
    return kOk;
}

// The whole registration: the id, names, the open dialog's label, the reader and writer, and the
// two sub-formats. Save As lists their names, and the converter matches them without regard to
// case, as "test packed" shows.
constexpr FormatRow kTestRow = {kFormatTest, "TST", "TST", "Tester (*.TST)", ReadTest, WriteTest, nullptr, nullptr,
                                kBadImageHeader, 6, {{kSubTestPlain, "Test Plain"}, {kSubTestPacked, "Test Packed"}}};

// A 3 x 2 picture of grey levels 10 .. 60 in the test format.
std::vector<uint8_t> TestPicture()
{
    std::vector<uint8_t> data = kMagic;
    data.insert(data.end(), {3, 2, 10, 20, 30, 40, 50, 60});
    return data;
}

// Each test starts from a fresh core and headless window system with one main window, then adds
// the test row; TearDown removes it so it does not outlive the test.
class AddedFormatTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetCore();
        ResetWindowSystem();
        StartHeadless();
        FileDialogHeadless = FileDialogHeadlessRecord{};
        RegisterWindowClass({"FormatTestMain", 0, DefaultWindowProc, kCursorShapeArrow, false, nullptr});
        Shell = ShellRecord{};
        Shell.mainWindow = CreateWindowOf("FormatTestMain", "t", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, kNoWindow, 0);
        Shell.saveHook = FILESAVEHOOK;
        Shell.lowerCaseNames = 1;
        AddTestFormat(kTestRow);
    }
    void TearDown() override
    {
        RemoveTestFormats();
        ResetWindowSystem();
        Headless = HeadlessRecord{};
    }
};

TEST_F(AddedFormatTest, TheFileDialogsListIt)
{
    DialogBlock block{};
    // The filter is a run of NUL-ended strings, label then pattern, closed by an empty string,
    // which the loop splits. 14 parts are 7 pairs, and the added row's pair comes last.
    ASSERT_EQ(LoadFilterList(kOpenDialog, block), 1);
    std::vector<std::string> parts;
    for (const char* p = block.filter; *p != '\0'; p += std::strlen(p) + 1) parts.emplace_back(p);
    ASSERT_EQ(parts.size(), 14u);
    EXPECT_EQ(parts[12], "Tester (*.TST)");
    EXPECT_EQ(parts[13], "*.TST");

    // Save As: its sub-formats close the list; picking one picks the type,
    // the extension, and on OK its writer.
    MakePicture(3, 2, 8, {{0, 0, 0}, {9, 9, 9}}, {0, 1, 0, 1, 0, 1}, kSubGif89a);
    CurrentImage.formatId = kFormatGif;
    CurrentImage.path = ScratchPath("pict.gif");
    CurrentImage.fileTitle = "pict.gif";
    FileDialogScript script;
    // Counting from 0, index 10 of the 11 names checked below is "Test Packed".
    script.choices = {{kSubFormatList, 10}};
    FileDialogHeadless.scripts.push_back(script);
    EXPECT_EQ(SaveCommand(), kOk);
    // The dialog was seen twice: as it opened, and after the scripted choice.
    ASSERT_EQ(FileDialogHeadless.seen.size(), 2u);
    const DialogItem* subFormats = FindDialogItem(FileDialogHeadless.seen[0], kSubFormatList);
    ASSERT_NE(subFormats, nullptr);
    EXPECT_EQ(subFormats->listItems, (std::vector<std::string>{"GIF 87a", "GIF 89a", "Bitmap", "Bitmap RLE", "Group",
                                                               "PCX 2.8", "PCX 3.0", "JPEG 1.01", "WAV 3.1",
                                                               "Test Plain", "Test Packed"}));
    const FileDialogState& picked = FileDialogHeadless.seen[1];
    // Choosing the sub-format moved the type list to the test row's type and changed the extension
    // in the name.
    EXPECT_EQ(FindDialogItem(picked, kFileTypeList)->selection, 6);
    EXPECT_EQ(FindDialogItem(picked, kFileNameField)->text, "pict.tst");
    EXPECT_EQ(SaveChoice.format, kFormatTest);
    EXPECT_EQ(SaveChoice.subFormat, kSubTestPacked);
    std::vector<uint8_t> saved = ReadFileBytes(ScratchPath("pict.tst"));
    // 15 = 6 magic + 2 size + 6 pixels + 1 sub-format byte.
    ASSERT_EQ(saved.size(), 15u);
    EXPECT_EQ(saved.back(), kSubTestPacked);
    EXPECT_TRUE(Recorded.boxes.empty()) << Recorded.boxes[0];
}

TEST_F(AddedFormatTest, ItsExtensionAndProbingFindItsReader)
{
    // grey.tst is found through its extension; grey.bin has to be found by probing.
    for (const char* name : {"grey.tst", "grey.bin"}) {
        std::string path = ScratchPath(name);
        WriteFileBytes(path, TestPicture());
        // Clearing the core before each file keeps the second load from starting on the first
        // one's image.
        ResetCore();
        ASSERT_EQ(SetCurrentPath(path), kOk);
        EXPECT_EQ(LoadByExtension(), kOk) << name;
        EXPECT_EQ(CurrentImage.formatId, kFormatTest) << name;
        EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60})) << name;
    }
    EXPECT_TRUE(Recorded.boxes.empty());
}

// Runs the converter in this process, where the test row is in the table.
int Convert(std::vector<std::string> args)
{
    // argv[0] names the program, and the char pointers point into args, which lives past the call.
    // Display is copied before and put back after, so whatever RunConverter changes there does not
    // reach the rest of the test.
    args.insert(args.begin(), "velmorin-convert");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    DisplayOps saved = Display;
    int status = RunConverter(static_cast<int>(argv.size()), argv.data());
    Display = saved;
    return status;
}

TEST_F(AddedFormatTest, TheConverterReadsAndWritesIt)
{
    std::string in = ScratchPath("in.tst"), out = ScratchPath("out.tst"), ppm = ScratchPath("out.ppm");
    WriteFileBytes(in, TestPicture());
    EXPECT_EQ(Convert({in, out, "--subformat", "test packed"}), 0);
    std::vector<uint8_t> expected = TestPicture();
    expected.push_back(kSubTestPacked);
    EXPECT_EQ(ReadFileBytes(out), expected);
    // GIF 87a is no sub-format of the test row, and the converter answers with status 2.
    EXPECT_EQ(Convert({in, ScratchPath("bad.tst"), "--subformat", "GIF 87a"}), 2);
    // The batch form takes the type's name from the table too.
    std::string folder = ScratchPath("batch");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(Convert({"--to", "TST", "-o", folder, out, "--subformat", "test packed"}), 0);
    EXPECT_EQ(ReadFileBytes(folder + "/out.tst"), expected);

    // Converting back runs through the reader: out.tst still carries its trailing byte, which the
    // reader ignores. 18 bytes is the least a 3 x 2 PPM's pixels take, and the last three are the
    // bottom-right grey 60 as RGB.
    EXPECT_EQ(Convert({out, ppm}), 0);
    std::vector<uint8_t> pixels = ReadFileBytes(ppm);
    ASSERT_GE(pixels.size(), 18u);
    std::vector<uint8_t> last(pixels.end() - 3, pixels.end());
    EXPECT_EQ(last, (std::vector<uint8_t>{60, 60, 60}));
}

} // namespace
