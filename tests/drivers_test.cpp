// The drivers: which reader a file goes to, the error box, the path check
// and the Save As couplings.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/display.h"
#include "core/path_parts.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/format_table.h"
#include "platform/base/strings.h"
#include "tests/support/gif_stream.h"
#include "tests/support/test_support.h"

namespace {

std::vector<uint8_t> SmallGif()
{
    return OneImageGif(2, 2, {1, 2, 3, 4});
}

const std::vector<uint8_t> kText{'h', 'e', 'l', 'l', 'o', '\n'};

// Writes data under name and makes it the current file, as the Open command does.
void Choose(const std::vector<uint8_t>& data, const std::string& name)
{
    std::filesystem::path path = ScratchPath(name);
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path.string(), data);
    ResetCore();
    ASSERT_EQ(SetCurrentPath(path.string()), kOk);
    ASSERT_EQ(CurrentImage.fileTitle, path.filename().string());
}

// The format line of the one box shown.
std::string ReportedFormat()
{
    if (Recorded.boxes.size() != 1) return "boxes: " + std::to_string(Recorded.boxes.size());
    const std::string& box = Recorded.boxes[0];
    size_t at = box.rfind("\n\nFormat - ");
    return at == std::string::npos ? box : box.substr(at + 11);
}

TEST(Drivers, ReportErrorShowsCodeFileAndFormatThenForgetsTheName)
{
    ResetCore();
    CurrentImage.fileTitle = "CAT.GIF";
    SlideShow.listTitle = "SHOW.VLS";
    ReportError(kOpenFailed, kFormatGif);
    EXPECT_EQ(Recorded.boxes,
              std::vector<std::string>{"Velmorin  |Unable to open file.\n\nFile - CAT.GIF\n\nFormat - GIF"});
    EXPECT_EQ(Recorded.calls, (std::vector<std::string>{"beep", "invalidateStatusField 2"}));
    EXPECT_EQ(CurrentImage.fileTitle, "");
    EXPECT_EQ(SlideShow.listTitle, "");

    // A code without a text: the fixed message alone.
    ResetCore();
    CurrentImage.fileTitle = "CAT.GIF";
    ReportError(static_cast<ErrorCode>(19), kFormatGif);
    EXPECT_EQ(Recorded.boxes, std::vector<std::string>{"Velmorin  |LoadString failed!"});
}

TEST(Drivers, FormatNames)
{
    const char* const names[] = {"Unknown", "GIF", "BMP", "PCX", "JPG", "VLS", "WAV", "Unknown"};
    for (uint16_t format = 0; format < 8; ++format) EXPECT_STREQ(FormatName(FormatId{format}), names[format]) << format;
    EXPECT_STREQ(FormatName(FormatId{0xFFFF}), "Unknown");

    // Saving a type without a writer refuses, naming its format.
    ResetCore();
    CurrentImage.fileTitle = "CAT.WAV";
    EXPECT_EQ(SaveByType(kFormatWave), kNotImplemented);
    EXPECT_EQ(Recorded.boxes, std::vector<std::string>{"Velmorin  |NOT IMPLEMENTED YET !!!!\n\nFile - CAT.WAV\n\nFormat - WAV"});
}

TEST(Drivers, ExtensionPicksTheReaderAndAnyOtherNameIsProbed)
{
    // A picture loads under any of these names. A text is refused by the GIF
    // reader when the extension names it, whatever its case; under other
    // names every reader is tried, the group list reader last.
    const std::pair<const char*, const char*> cases[] = {
        {"cat.gif", "GIF"}, {"CAT.GIF", "GIF"}, {"CAT.GIF2", "VLS"}, {"CAT", "VLS"},
    };
    for (const auto& [name, refusedAs] : cases) {
        Choose(SmallGif(), name);
        EXPECT_EQ(LoadByExtension(), kOk) << name;
        EXPECT_EQ(CurrentImage.formatId, kFormatGif) << name;
        Choose(kText, name);
        EXPECT_NE(LoadByExtension(), kOk) << name;
        EXPECT_EQ(ReportedFormat(), refusedAs) << name;
    }
    // A wave file's failure is the sound player's to report.
    for (const char* name : {"cat.wav", "CAT.WAV"}) {
        Choose(kText, name);
        EXPECT_EQ(LoadByExtension(), kBadSoundFile) << name;
        EXPECT_EQ(Recorded.boxes.size(), 1u) << name;
    }
}

TEST(Drivers, EveryExtensionInAnyCaseNamesItsFormat)
{
    const std::pair<const char*, FormatId> cases[] = {
        {"a.gif", kFormatGif},   {"A.GIF", kFormatGif},   {"a.Bmp", kFormatBmp},    {"a.pcx", kFormatPcx},
        {"a.jpg", kFormatJpeg},  {"A.JPG", kFormatJpeg},  {"a.jpeg", kFormatJpeg},  {"A.JPEG", kFormatJpeg},
        {"a.JpEg", kFormatJpeg}, {"a.vls", kFormatGroup}, {"A.WAV", kFormatWave},   {"a.jpe", kFormatNone},
        {"a.jpegs", kFormatNone}, {"a.png", kFormatNone}, {"jpeg", kFormatNone},    {"a.", kFormatNone},
    };
    for (const auto& [name, format] : cases) {
        const FormatRow* row = FormatOfPath(std::string("/pics/") + name);
        EXPECT_EQ(row != nullptr ? row->id : kFormatNone, format) << name;
    }
    // A file named as a JPEG is the JPEG reader's to refuse.
    Choose(kText, "cat.jpeg");
    EXPECT_NE(LoadByExtension(), kOk);
    EXPECT_EQ(ReportedFormat(), "JPG");
}

TEST(Drivers, GifNamedBmpFailsByNameButLoadsByContent)
{
    Choose(SmallGif(), "CAT.BMP");
    EXPECT_EQ(LoadByExtension(), kBadImageHeader);
    EXPECT_EQ(ReportedFormat(), "BMP");
    EXPECT_EQ(CurrentImage.fileTitle, "");
    EXPECT_FALSE(CurrentImage.deviceBitmap);

    Choose(SmallGif(), "CAT.BMP");
    EXPECT_EQ(OpenByProbing(), kOk);
    EXPECT_EQ(CurrentImage.formatId, kFormatGif);
    EXPECT_TRUE(Recorded.boxes.empty());

    // A GIF that fails is reported as one: probing stops at the reader that claimed it.
    std::vector<uint8_t> cut = SmallGif();
    cut.pop_back();   // no trailer
    Choose(cut, "CAT.BMP");
    EXPECT_EQ(OpenByProbing(), kUnexpectedEof);
    EXPECT_EQ(ReportedFormat(), "GIF");

    // The slide show's loader is as willing, and says nothing when nothing fits.
    Choose(SmallGif(), "CAT.BMP");
    EXPECT_EQ(LoadQuietly(), kOk);
    EXPECT_EQ(CurrentImage.formatId, kFormatGif);
    Choose(kText, "CAT.TXT");
    EXPECT_EQ(LoadQuietly(), kBadImageHeader);
    EXPECT_TRUE(Recorded.boxes.empty());
}

TEST(Drivers, PathsUpToTheSystemLimitAreTaken)
{
    ResetCore();
    std::string longest = ScratchPathOfLength(4095, "A.GIF");
    WriteFileBytes(longest, SmallGif());
    EXPECT_EQ(SetCurrentPath(longest), kOk);
    EXPECT_EQ(CurrentImage.path, longest);
    EXPECT_EQ(CurrentImage.fileTitle, "A.GIF");
    EXPECT_EQ(JoinPath(SplitPath(longest)), longest);
    EXPECT_EQ(LoadByExtension(), kOk);

    EXPECT_EQ(SetCurrentPath(longest + "F"), kPathTooLong);
    EXPECT_EQ(SetCurrentPath(std::string(5000, 'x')), kPathTooLong);
    EXPECT_EQ(CurrentImage.path, longest);
}

TEST(Drivers, SubFormatFollowsTheChosenType)
{
    struct Case {
        FormatId type;
        SubFormat opened, proposed;
    };
    const Case cases[] = {
        {kFormatGif, kSubGif89a, kSubGif89a}, {kFormatGif, kSubGif87a, kSubGif87a},
        {kFormatGif, kSubBitmap, kSubGif87a},
        {kFormatBmp, kSubBitmapRle, kSubBitmapRle}, {kFormatBmp, kSubBitmap, kSubBitmap},
        {kFormatBmp, kSubGif89a, kSubBitmap},
        {kFormatPcx, kSubPcx28, kSubPcx28}, {kFormatPcx, kSubPcx30, kSubPcx30},
        {kFormatPcx, kSubGif87a, kSubPcx30},
        {kFormatJpeg, kSubGif89a, kSubJpeg}, {kFormatGroup, kSubBitmap, kSubGroup},
        {kFormatWave, kSubNone, kSubWave},
        {kFormatNone, kSubBitmapRle, kSubBitmapRle}, {FormatId{9}, kSubPcx28, kSubBitmap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubFormatForType(c.type, c.opened), c.proposed) << "type " << c.type << ", opened with " << c.opened;
}

} // namespace
