// The converter's writing side: OUT's extension picks the writer, the
// sub-format is named or preselected as the Save As dialog would, and a
// writer's refusal is reported like a read failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "formats/bmp.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "formats/pcx.h"
#include "tests/support/bmp_support.h"
#include "tests/support/gif_stream.h"
#include "tests/support/test_support.h"

namespace {

// Writes a GIF picture of the given depth and sub-format into the scratch folder.
std::string SourceGif(const std::string& name, uint16_t bitCount, uint32_t colours, SubFormat subFormat)
{
    // MakePicture fills the shared current image with a 13 by 7 picture; EveryWriterKeepsThePixels
    // later checks that the width 13 survives each writer.
    MakePicture(13, 7, bitCount, TestColours(colours), PatternIndices(13, 7, colours, 3), subFormat);
    std::string path = ScratchPath(name);
    CurrentImage.path = path;
    // WriteGif takes no arguments, so it writes to the path and with the sub-format and depth set
    // on the two lines above.
    SaveChoice = SaveChoiceRecord{kFormatGif, subFormat, bitCount};
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot return from a function that returns
    // a value; a failed write is recorded and the path is still returned.
    EXPECT_EQ(WriteGif(), 0);
    return path;
}

// Runs the converter through the shell, so the quotes around sub-format names such as 'GIF 89a'
// keep each name as one argument. Returns the exit status, and the messages go into output when it
// is given.
int Convert(const std::string& arguments, std::string* output = nullptr)
{
    return RunCommand(ConverterPath() + " " + arguments, output);
}

uint32_t Word32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Reads a little-endian 32-bit word, so bytes 01 00 00 00 give 1. A file too short to hold the
    // word yields 0xFFFFFFFF, which matches none of the expected values.
    return bytes.size() < at + 4 ? 0xFFFFFFFF
                                 : uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                                       uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

TEST(ConvertWrite, SubFormatIsNamedOrPreselectedForThePicture)
{
    std::string gif87 = SourceGif("in87.gif", 8, 64, kSubGif87a);
    std::string gif89 = SourceGif("in89.gif", 8, 64, kSubGif89a);
    std::string out = ScratchPath("out.gif");
    struct Case {
        std::string arguments;
        std::string header;
    };
    // With no option, the output keeps the source's GIF version. A named sub-format wins over it,
    // and the name matches in any case ('gif 87a').
    const Case cases[] = {
        {gif87 + " " + out, "GIF87a"},
        {gif89 + " " + out, "GIF89a"},
        {gif87 + " " + out + " --subformat 'GIF 89a'", "GIF89a"},
        {gif89 + " " + out + " --subformat 'gif 87a'", "GIF87a"},
    };
    for (const Case& c : cases) {
        std::string messages;
        ASSERT_EQ(Convert(c.arguments, &messages), 0) << c.arguments << "\n" << messages;
        std::vector<uint8_t> file = ReadFileBytes(out);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), c.header) << c.arguments;
    }

    std::string bmp = ScratchPath("out.bmp");
    ASSERT_EQ(Convert(gif89 + " " + bmp), 0);
    // Offset 30 holds the BMP header's compression word: 0 is uncompressed, and 1 is RLE 8 for
    // this 8-bit source. A GIF source therefore gets plain Bitmap preselected.
    EXPECT_EQ(Word32(ReadFileBytes(bmp), 30), 0u) << "preselected: Bitmap";
    ASSERT_EQ(Convert(gif89 + " " + bmp + " --subformat 'Bitmap RLE'"), 0);
    EXPECT_EQ(Word32(ReadFileBytes(bmp), 30), 1u) << "RLE 8";
}

TEST(ConvertWrite, OptionsStandAnywhereAndEverySubFormatIsWrittenAsNamedOrRefused)
{
    std::string gif16 = SourceGif("in16.gif", 4, 16, kSubGif87a);
    std::string gif256 = SourceGif("in256.gif", 8, 256, kSubGif87a);
    std::string gif2 = SourceGif("in2.gif", 1, 2, kSubGif87a);
    std::string pcx = ScratchPath("out.pcx"), bmp = ScratchPath("out.bmp");
    struct Case {
        std::string arguments;
        int status;
        size_t at;          // where the written file shows its sub-format
        uint32_t value;     // the PCX version byte, the BMP compression word
    };
    // The first three cases place the option before, between and after the file names. The PCX
    // version byte is 5 for 3.0 and 2 for 2.8. An 8-bit picture is refused as PCX 2.8, and a 1-bit
    // picture as Bitmap RLE. A 4-bit picture as Bitmap RLE gets compression 2 (RLE 4).
    const Case cases[] = {
        {"--subformat 'PCX 3.0' " + gif16 + " " + pcx, 0, 1, 5},
        {gif16 + " --subformat 'PCX 3.0' " + pcx, 0, 1, 5},
        {gif16 + " " + pcx + " --subformat 'PCX 2.8'", 0, 1, 2},
        {gif2 + " " + pcx + " --subformat 'PCX 3.0'", 0, 1, 5},
        {gif256 + " " + pcx + " --subformat 'PCX 2.8'", 1, 0, 0},
        {gif2 + " " + bmp + " --subformat 'Bitmap RLE'", 1, 0, 0},
        {gif16 + " " + bmp + " --subformat 'Bitmap RLE'", 0, 30, 2},
    };
    for (const Case& c : cases) {
        // Both outputs are removed first, so the existence check after a refusal sees only what
        // this case wrote.
        std::remove(pcx.c_str());
        std::remove(bmp.c_str());
        std::string messages;
        ASSERT_EQ(Convert(c.arguments, &messages), c.status) << c.arguments << "\n" << messages;
        if (c.status != 0) {
            // rfind with position 0 succeeds only when the messages start with the program's
            // prefix.
            EXPECT_EQ(messages.rfind("velmorin-convert: ", 0), 0u) << messages;
            EXPECT_FALSE(std::filesystem::exists(pcx) || std::filesystem::exists(bmp)) << c.arguments;
            continue;
        }
        // The inputs are all .gif files, so ".pcx" in the arguments can only come from the output
        // name.
        std::vector<uint8_t> file = ReadFileBytes(c.arguments.find(".pcx") != std::string::npos ? pcx : bmp);
        // Offset 1 selects PCX's single version byte. A file too short gives 0xFF, which is none
        // of the expected versions.
        uint32_t got = c.at == 1 ? (file.size() > 1 ? file[1] : 0xFF) : Word32(file, c.at);
        EXPECT_EQ(got, c.value) << c.arguments;
    }
}

TEST(ConvertWrite, EveryWriterKeepsThePixels)
{
    struct Case {
        const char* name;
        ErrorCode (*reader)();
        const char* subFormat;
        uint16_t refusedAt;   // the depth it cannot be written at (tested above)
    };
    const Case cases[] = {
        {"out.gif", ReadGif, "", 0},              {"out.bmp", ReadBmp, "", 0},
        {"rle.bmp", ReadBmp, "Bitmap RLE", 1},    {"out.pcx", ReadPcx, "", 0},
        {"old.pcx", ReadPcx, "PCX 2.8", 8},
    };
    // 1, 4 and 8 bits with their full palettes of 2, 16 and 256 colours. A refusedAt of 0 never
    // equals one of these depths, so those writers run at all three.
    for (uint16_t bitCount : {uint16_t{1}, uint16_t{4}, uint16_t{8}}) {
        uint32_t colours = bitCount == 1 ? 2 : bitCount == 4 ? 16 : 256;
        std::string in = SourceGif("in.gif", bitCount, colours, kSubGif89a);
        // The reference indices come from reading the source back with ReadGif, so each writer is
        // compared reader against reader.
        ASSERT_EQ(LoadWith(ReadGif, in), 0);
        std::vector<uint8_t> indices = PictureIndices();
        for (const Case& c : cases) {
            if (c.refusedAt == bitCount) continue;
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(bitCount) + " bits");
            std::string out = ScratchPath(c.name);
            std::string option = *c.subFormat ? std::string(" --subformat '") + c.subFormat + "'" : "";
            std::string messages;
            ASSERT_EQ(Convert(in + " " + out + option, &messages), 0) << messages;
            // Each output is reloaded with the reader of its own type, not the GIF reader.
            ASSERT_EQ(LoadWith(c.reader, out), 0);
            EXPECT_EQ(CurrentImage.infoHeader.width, 13);
            EXPECT_EQ(PictureIndices(), indices);
        }
    }
}

// A GIF without any colour table shows the grey ramp; every writer saves
// those colours, not black.
TEST(ConvertWrite, EveryWriterKeepsTheColoursShown)
{
    std::vector<uint8_t> pixels;
    // 16 pixels for a 4 by 4 picture, with indices 0, 17, 34, up to 255.
    for (unsigned i = 0; i < 16; ++i) pixels.push_back(static_cast<uint8_t>(i * 17));
    std::string in = ScratchPath("no-table.gif");
    WriteFileBytes(in, OneImageGif(4, 4, pixels));
    std::string shown = ScratchPath("shown.ppm");
    // The PPM output serves as the record of the colours shown.
    ASSERT_EQ(Convert(in + " " + shown), 0);
    std::vector<uint8_t> want = ReadFileBytes(shown);
    // The PPM header "P6\n4 4\n255\n" is 11 bytes, followed by 16 pixels of 3 bytes, 48 in all.
    ASSERT_EQ(want.size(), 11u + 48);
    // The last pixel starts at 11 + 3 × 15 = 56.
    EXPECT_EQ(want[11 + 3 * 15], 255);    // the last pixel is white
    for (const char* name : {"out.bmp", "out.pcx", "out.gif"}) {
        SCOPED_TRACE(name);
        std::string out = ScratchPath(name);
        std::string again = ScratchPath("again.ppm");
        // Converting each output back to PPM must give the same bytes as converting the source
        // directly.
        ASSERT_EQ(Convert(in + " " + out), 0);
        ASSERT_EQ(Convert(out + " " + again), 0);
        EXPECT_EQ(ReadFileBytes(again), want);
    }
}

TEST(ConvertWrite, RefusalsAreReportedLikeReadFailures)
{
    // A file with a screen but no image loads, and leaves nothing to save.
    std::string empty = ScratchPath("empty.gif");
    // A GIF87a header with a 4 by 4 screen, then zero flags (no colour table), background and
    // aspect bytes. The trailer 0x3B follows at once, so no image is present.
    WriteFileBytes(empty, Bytes{}.text("GIF87a").u16le(4).u16le(4).u8(0).u8(0).u8(0).u8(0x3B).data);
    std::string messages;
    EXPECT_EQ(Convert(empty + " " + ScratchPath("none.gif"), &messages), 1);
    // The message names only the file's last component and the format type.
    EXPECT_EQ(messages, "No image(s) to save.\n\nFile - none.gif\n\nFormat - GIF\n");
    EXPECT_FALSE(std::filesystem::exists(ScratchPath("none.gif")));

    std::string gif = SourceGif("in.gif", 4, 16, kSubGif87a);
    // The folder "no/such" does not exist, so opening the output fails before anything is written.
    EXPECT_EQ(Convert(gif + " " + ScratchPath("no/such/out.pcx"), &messages), 1);
    EXPECT_EQ(messages, "Unable to open file.\n\nFile - out.pcx\n\nFormat - PCX\n");
}

// Saving into a folder this user cannot write: the save's own message, and
// the file there stays as it was. The superuser writes anywhere, so the test
// then runs the converter as nobody.
TEST(ConvertWrite, AFolderThatCannotBeWrittenKeepsItsFile)
{
    std::string gif = SourceGif("in.gif", 4, 16, kSubGif87a);
    std::string folder = ScratchPath("locked");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    std::string target = folder + "/out.pcx";
    WriteFileBytes(target, {'o', 'l', 'd'});
    // Every write bit is cleared on the folder, so no new entry can be made in it. The existing
    // out.pcx keeps its own mode.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // As root, the converter runs under uid and gid 65534 with no extra groups. That user does not
    // own the folder, so the read and exec bits are all it gets.
    std::string asUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    std::string messages;
    EXPECT_EQ(RunCommand(asUser + ConverterPath() + " " + gif + " " + target, &messages), 1);
    EXPECT_EQ(messages, "Unable to open file.\n\nFile - out.pcx\n\nFormat - PCX\n");
    // The old bytes and a single folder entry show that the file was neither replaced nor joined
    // by a temporary.
    EXPECT_EQ(ReadFileBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1u);
    // Write permission is given back so that remove_all at the start of a later run can clear the
    // folder.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

// OUT's extension in any case picks the writer, JPEG's longer one too, and
// so does --to, whose name the outputs take.
TEST(ConvertWrite, EveryExtensionInAnyCasePicksItsWriter)
{
    std::string gif = SourceGif("in.gif", 8, 64, kSubGif89a);
    struct Case {
        const char* extension;
        std::vector<uint8_t> start;
    };
    // The leading bytes of each type: "GIF", "BM", PCX's 0x0A, the JPEG start-of-image marker FF
    // D8, and binary PPM's "P6".
    const std::vector<uint8_t> kGif{'G', 'I', 'F'}, kBmp{'B', 'M'}, kPcx{0x0A}, kJpeg{0xFF, 0xD8}, kPpm{'P', '6'};
    const Case cases[] = {
        {"gif", kGif},   {"GIF", kGif},   {"bmp", kBmp},   {"Bmp", kBmp},   {"pcx", kPcx},
        {"PCX", kPcx},   {"jpg", kJpeg},  {"JPG", kJpeg},  {"jpeg", kJpeg}, {"JPEG", kJpeg},
        {"JpEg", kJpeg}, {"ppm", kPpm},   {"PPM", kPpm},
    };
    for (const Case& c : cases) {
        std::string out = ScratchPath(std::string("out.") + c.extension);
        std::string messages;
        ASSERT_EQ(Convert(gif + " " + out, &messages), 0) << c.extension << "\n" << messages;
        std::vector<uint8_t> file = ReadFileBytes(out);
        // Cutting the file to the signature's length lets only the leading bytes be compared. A
        // shorter file is padded with zeros, so it fails the comparison.
        file.resize(c.start.size());
        EXPECT_EQ(file, c.start) << c.extension;
    }
    std::string folder = ScratchPath("to-jpeg");
    std::filesystem::create_directories(folder);
    for (const char* type : {"jpeg", "JPG"}) {
        // With --to and -o, the output is named after the input's stem in the folder. Its
        // extension is the type name lowercased, so "jpeg" gives in.jpeg and "JPG" gives in.jpg.
        ASSERT_EQ(Convert("--to " + std::string(type) + " -o " + folder + " " + gif), 0) << type;
        std::string out = folder + "/in." + (type[0] == 'j' ? "jpeg" : "jpg");
        EXPECT_EQ(ReadFileBytes(out).size() > 2 ? ReadFileBytes(out)[0] : 0, 0xFF) << out;
    }
}

TEST(ConvertWrite, ANameThatDoesNotFitTheTypeIsABadCommandLine)
{
    std::string gif = SourceGif("in.gif", 4, 16, kSubGif87a);
    // Each tail is invalid: a sub-format of another type, an unknown sub-format, an option without
    // its value, an unknown extension, or an unknown option.
    const char* const tails[] = {
        "out.bmp --subformat 'GIF 89a'", "out.gif --subformat 'PCX 3.0'", "out.pcx --subformat Bitmap",
        "out.ppm --subformat 'GIF 87a'", "out.gif --subformat 'GIF 90a'", "out.gif --subformat Group",
        "out.gif --subformat",           "out.txt",                       "out.gif --format 'GIF 87a'",
    };
    for (const char* tail : tails) {
        std::string messages;
        // Status 2 marks a bad command line, apart from the status 1 of a refused or failed
        // conversion.
        EXPECT_EQ(Convert(gif + " " + ScratchPath("") + tail, &messages), 2) << tail;
        EXPECT_NE(messages.find("\nusage: velmorin-convert IN OUT [--subformat NAME]"), std::string::npos) << messages;
    }
}

} // namespace
