// JPEG decoding against djpeg (the same library with its default settings) on
// files made by cjpeg, ImageMagick and Pillow; the Exif orientation; what is
// refused, and how; hostile files.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "formats/jpeg.h"
#include "formats/jpeg_orientation.h"
#include "tests/support/jpeg_stream.h"
#include "tests/support/test_support.h"

namespace {

// Runs command in a fresh scratch folder holding t.ppm (97 x 61, odd in both
// directions, so the last blocks are partly outside); it makes name.
std::string MadeByTool(const std::string& command, const std::string& name)
{
    std::string path = ScratchPath(name);
    std::string folder = path.substr(0, path.rfind('/'));
    std::string output;
    EXPECT_EQ(RunCommand("cd '" + folder + "' && rm -f '" + name + "' && convert -size 97x61 -seed 7 plasma:fractal " +
                             "t.ppm && { " + command + "; }",
                         &output),
              0)
        << output;
    return path;
}

// djpeg's decode of path as a PPM (a grey file's PGM widened by netpbm),
// after the given ImageMagick operation, if any.
std::vector<Rgb> DjpegDecodes(const std::string& path, int32_t& width, int32_t& height,
                              const std::string& operation = "")
{
    std::string output;
    std::string command = "djpeg -pnm '" + path + "' | ppmtoppm";
    if (!operation.empty()) command += " | convert ppm:- " + operation + " ppm:-";
    EXPECT_EQ(RunCommand("{ " + command + "; } 2>/dev/null", &output), 0);
    return ParsePpm(output, width, height);
}

void ExpectPictureIsDjpegs(const std::string& path, const std::string& operation = "")
{
    int32_t width = 0, height = 0;
    std::vector<Rgb> theirs = DjpegDecodes(path, width, height, operation);
    ASSERT_EQ(width, CurrentImage.infoHeader.width);
    ASSERT_EQ(height, CurrentImage.infoHeader.height);
    EXPECT_EQ(ColourDifferences(PictureColours(), theirs, size_t(width)), "");
}

bool HaveTools()
{
    return HaveTool("djpeg") && HaveTool("cjpeg") && HaveTool("convert") && HaveTool("ppmtoppm");
}

struct MadeCase {
    const char* name;
    std::string command;    // makes out.jpg from t.ppm
    uint16_t bitCount;
};

TEST(JpegDecode, PixelsAreDjpegs)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    const std::string pillow = "/usr/bin/python3 -c \"from PIL import Image; Image.open('t.ppm')";
    const MadeCase cases[] = {
        {"baseline 4:2:0", "cjpeg t.ppm > out.jpg", 24},
        {"baseline 4:4:4 at quality 100", "cjpeg -sample 1x1 -quality 100 t.ppm > out.jpg", 24},
        {"baseline 4:2:2", "cjpeg -sample 2x1 t.ppm > out.jpg", 24},
        {"progressive", "cjpeg -progressive t.ppm > out.jpg", 24},
        {"arithmetic", "cjpeg -arithmetic t.ppm > out.jpg", 24},
        {"arithmetic progressive", "cjpeg -arithmetic -progressive t.ppm > out.jpg", 24},
        {"restart every MCU", "cjpeg -restart 1b t.ppm > out.jpg", 24},
        {"greyscale", "cjpeg -grayscale t.ppm > out.jpg", 8},
        {"RGB, components named R, G, B", "cjpeg -rgb t.ppm > out.jpg", 24},
        {"ImageMagick", "convert t.ppm out.jpg", 24},
        {"ImageMagick YCCK", "convert t.ppm -colorspace CMYK out.jpg", 24},
        {"Pillow Adobe CMYK, components named C, M, Y, K", pillow + ".convert('CMYK').save('out.jpg')\"", 24},
        {"Pillow progressive", pillow + ".save('out.jpg', progressive=True)\"", 24},
    };
    for (const MadeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = MadeByTool(c.command, "out.jpg");
        ASSERT_EQ(LoadWith(ReadJpeg, path), kOk);
        EXPECT_EQ(CurrentImage.formatId, kFormatJpeg);
        EXPECT_EQ(CurrentImage.subFormat, kSubJpeg);
        EXPECT_EQ(CurrentImage.infoHeader.bitCount, c.bitCount);
        EXPECT_EQ(CurrentImage.progressPercent, 100);
        ExpectPictureIsDjpegs(path);
    }
}

// The picture cjpeg makes of t.ppm, with its JFIF segment replaced by the
// given first segments, as a phone writes its photos.
std::vector<uint8_t> WithFirstSegments(const std::vector<uint8_t>& segments)
{
    return ReplaceJfifSegment(ReadFileBytes(MadeByTool("cjpeg t.ppm > plain.jpg", "plain.jpg")), segments);
}

// What ImageMagick does to the upright picture for each orientation's turn.
const char* const kTurns[9] = {"", "", "-flop", "-rotate 180", "-flip", "-transpose", "-rotate 90", "-transverse",
                               "-rotate 270"};

TEST(JpegDecode, ExifOrientationStandsThePictureUpright)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    std::string plain = ScratchPath("plain.jpg");
    for (unsigned orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (bigEndian ? " MM" : " II"));
            std::vector<uint8_t> file = WithFirstSegments(ExifSegment(orientation, bigEndian));
            ASSERT_EQ(LoadBytesWith(ReadJpeg, file, "turned.jpg"), kOk);
            ExpectPictureIsDjpegs(plain, kTurns[orientation]);
        }
    }
}

// A turned picture still shows row by row: each source row repaints the
// column it became.
TEST(JpegDecode, ATurnedPictureRepaintsColumns)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    std::vector<uint8_t> file = WithFirstSegments(ExifSegment(6, false));
    ASSERT_EQ(LoadBytesWith(ReadJpeg, file, "turned.jpg"), kOk);
    EXPECT_EQ(CurrentImage.infoHeader.width, 61);
    EXPECT_EQ(CurrentImage.infoHeader.height, 97);
    // Rotated clockwise: the first source row is the rightmost column.
    auto first = std::find_if(Recorded.calls.begin(), Recorded.calls.end(),
                              [](const std::string& call) { return call.rfind("invalidateRect", 0) == 0; });
    ASSERT_NE(first, Recorded.calls.end());
    EXPECT_EQ(*first, "invalidateRect 60 0 61 97");
}

struct ExifCase {
    const char* name;
    std::vector<uint8_t> data;
    uint16_t orientation;
};

std::vector<uint8_t> ExifData(const std::vector<uint8_t>& tiff)
{
    return Bytes{}.text("Exif").u8(0).u8(0).add(tiff).data;
}

TEST(JpegDecode, OrientationTagIsReadDefensively)
{
    const Bytes header = Bytes{}.text("II").u16le(42).u32le(8);
    auto entry = [](unsigned tag, unsigned type, unsigned value) {
        return Bytes{}.u16le(tag).u16le(type).u32le(1).u16le(value).u16le(0).data;
    };
    const ExifCase cases[] = {
        {"value 8", ExifData(Bytes{header}.u16le(1).add(entry(0x0112, 3, 8)).data), 8},
        {"value 9 is no orientation", ExifData(Bytes{header}.u16le(1).add(entry(0x0112, 3, 9)).data), 1},
        {"value 0 is no orientation", ExifData(Bytes{header}.u16le(1).add(entry(0x0112, 3, 0)).data), 1},
        {"not a short", ExifData(Bytes{header}.u16le(1).add(entry(0x0112, 4, 6)).data), 1},
        {"no orientation tag", ExifData(Bytes{header}.u16le(1).add(entry(0x0110, 3, 6)).data), 1},
        {"entry count past the end", ExifData(Bytes{header}.u16le(2).add(entry(0x0110, 3, 6)).data), 1},
        {"entry cut short", ExifData(Bytes{header}.u16le(1).u16le(0x0112).u16le(3).u32le(1).data), 1},
        {"directory past the end", ExifData(Bytes{}.text("II").u16le(42).u32le(0xFFFFFFF0).data), 1},
        {"directory at the last byte", ExifData(Bytes{}.text("II").u16le(42).u32le(8).u8(1).data), 1},
        {"unknown byte order", ExifData(Bytes{}.text("IM").u16le(42).u32le(8).u16le(1).add(entry(0x0112, 3, 6)).data), 1},
        {"not Exif", Bytes{}.text("Exif").u8(1).u8(0).add(Bytes{header}.u16le(1).add(entry(0x0112, 3, 6)).data).data, 1},
        {"identifier alone", Bytes{}.text("Exif").u8(0).u8(0).data, 1},
        {"empty", {}, 1},
    };
    for (const ExifCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExifOrientation(c.data.data(), c.data.size()), c.orientation);
    }
}

// Files that do not begin with JFIF: Exif or Adobe first, a comment, or
// another's APP0 (Motion-JPEG frames); and JFIF followed by its extension's
// thumbnail segment.
TEST(JpegDecode, AnyFirstSegmentIsAJpeg)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    std::string plain = ScratchPath("plain.jpg");
    const std::vector<uint8_t> firsts[] = {
        ExifSegment(1, true),
        JpegSegment(0xEE, Bytes{}.text("Adobe").u16be(100).u16be(0).u16be(0).u8(1)),
        JpegSegment(0xFE, Bytes{}.text("made by hand")),
        JpegSegment(0xE0, Bytes{}.text("AVI1").u8(0).u8(1).repeat(0, 8)),
        Bytes{}.add(JpegSegment(0xE0, Bytes{}.text("JFIF").u8(0).add(JfifFields().data)))
            .add(JpegSegment(0xE0, Bytes{}.text("JFXX").u8(0).u8(0x13).u8(2).u8(1).repeat(0x80, 6)))
            .data,
    };
    for (const std::vector<uint8_t>& first : firsts) {
        std::vector<uint8_t> file = WithFirstSegments(first);
        SCOPED_TRACE(testing::Message() << int{file[3]} << " " << file[6]);
        std::string path = ScratchPath("photo.dat");
        WriteFileBytes(path, file);
        ResetCore();
        ASSERT_EQ(SetCurrentPath(path), kOk);
        ASSERT_EQ(OpenByProbing(), kOk);
        EXPECT_EQ(CurrentImage.formatId, kFormatJpeg);
        ExpectPictureIsDjpegs(plain);
    }
}

// A cjpeg file with one byte changed.
std::vector<uint8_t> Patched(const std::string& cjpegOptions, uint8_t marker, size_t offset, uint8_t value)
{
    std::vector<uint8_t> file = ReadFileBytes(MadeByTool("cjpeg " + cjpegOptions + " t.ppm > p.jpg", "p.jpg"));
    for (size_t i = 2; i + 4 < file.size(); i += 2 + (file[i + 2] << 8 | file[i + 3])) {
        if (file[i + 1] == marker) {
            file[i + offset] = value;
            break;
        }
    }
    return file;
}

struct RefusalCase {
    const char* name;
    std::vector<uint8_t> file;
    ErrorCode code;
    const char* text;       // the message box's first line
};

TEST(JpegDecode, WhatTheLibraryRefusesIsShownInItsWords)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    const RefusalCase cases[] = {
        {"lossless", Patched("", 0xC0, 1, 0xC3), kNotImplemented, "NOT IMPLEMENTED YET !!!!"},
        {"hierarchical", Patched("", 0xC0, 1, 0xC5), kNotImplemented, "NOT IMPLEMENTED YET !!!!"},
        {"differential progressive", Patched("", 0xC0, 1, 0xC6), kNotImplemented, "NOT IMPLEMENTED YET !!!!"},
        {"12-bit samples", Patched("", 0xC0, 4, 12), kNotImplemented, "NOT IMPLEMENTED YET !!!!"},
        {"undefined quantization table", Patched("", 0xC0, 12, 3), kJpegDamaged,
         "Quantization table 0x03 was not defined"},
        {"scan naming no component", Patched("", 0xDA, 5, 9), kJpegDamaged, "Invalid component ID 9 in SOS"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = ScratchPath("refused.jpg");
        WriteFileBytes(path, c.file);
        ResetCore();
        ASSERT_EQ(SetCurrentPath(path), kOk);
        EXPECT_EQ(LoadByExtension(), c.code);
        EXPECT_FALSE(CurrentImage.deviceBitmap);
        EXPECT_TRUE(CurrentImage.bits.empty());
        ASSERT_EQ(Recorded.boxes.size(), 1u);
        EXPECT_EQ(Recorded.boxes[0],
                  std::string(TitleText) + "|" + c.text + "\n\nFile - refused.jpg\n\nFormat - JPG");
    }
}

// The compressed data of the file cjpeg makes with options, and where it begins.
std::vector<uint8_t> CjpegFile(const std::string& options, size_t& dataStart)
{
    std::vector<uint8_t> file = ReadFileBytes(MadeByTool("cjpeg " + options + " t.ppm > c.jpg", "c.jpg"));
    dataStart = 0;
    for (size_t i = 0; i + 3 < file.size() && dataStart == 0; ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) dataStart = i + 2 + (file[i + 2] << 8 | file[i + 3]);
    return file;
}

// Cut anywhere in its compressed data, a file ends with 12 and leaves no picture.
TEST(JpegDecode, CutFilesEndEarly)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    for (const char* options : {"", "-restart 1b", "-progressive", "-arithmetic"}) {
        SCOPED_TRACE(options);
        size_t dataStart = 0;
        std::vector<uint8_t> file = CjpegFile(options, dataStart);
        ASSERT_NE(dataStart, 0u);
        for (size_t cut = file.size() - 3; cut > dataStart; cut -= std::max<size_t>(1, (file.size() - dataStart) / 13)) {
            SCOPED_TRACE(cut);
            ASSERT_EQ(LoadBytesWith(ReadJpeg, {file.begin(), file.begin() + std::ptrdiff_t(cut)}, "cut.jpg"),
                      kUnexpectedEof);
            EXPECT_FALSE(CurrentImage.deviceBitmap);
            EXPECT_EQ(CurrentCursor(), kCursorArrow);
        }
    }
}

// A file whole but for its end of image shows as djpeg shows it, where that
// can be told from a cut: in one sequential Huffman scan. A progressive or
// arithmetic one without it might as well be cut between scans, and is refused.
TEST(JpegDecode, AFileLackingOnlyItsEndOfImageShows)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    struct Case {
        const char* options;
        ErrorCode code;
    };
    for (Case c : {Case{"", kOk}, Case{"-restart 1b", kOk}, Case{"-grayscale", kOk},
                   Case{"-progressive", kUnexpectedEof}, Case{"-arithmetic", kUnexpectedEof}}) {
        SCOPED_TRACE(c.options);
        size_t dataStart = 0;
        std::vector<uint8_t> file = CjpegFile(c.options, dataStart);
        std::string whole = ScratchPath("c.jpg");
        file.resize(file.size() - 2);
        ASSERT_EQ(LoadBytesWith(ReadJpeg, file, "open.jpg"), c.code);
        EXPECT_EQ(CurrentCursor(), kCursorArrow);
        if (c.code == kOk) ExpectPictureIsDjpegs(whole);
    }
}

// One row at a time: progress, a yield, the row repainted; a Clear during a
// yield ends the load quietly with nothing left.
TEST(JpegDecode, YieldsAfterEachRowAndClearCancels)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    std::string path = MadeByTool("cjpeg t.ppm > rows.jpg", "rows.jpg");
    ResetCore();
    Settings.cpuSharingEnabled = 1;
    Recorded.pendingMessages = 1000;
    CurrentImage.path = path;
    ASSERT_EQ(ReadJpeg(), kOk);
    size_t rows = 0, dispatches = 0;
    for (const std::string& call : Recorded.calls) {
        if (call.rfind("invalidateRect 0 ", 0) == 0 && call.find(" 97 ") != std::string::npos) ++rows;
        if (call == "dispatch") ++dispatches;
    }
    EXPECT_GE(rows, 61u);
    EXPECT_EQ(dispatches, 61u);

    ResetCore();
    Settings.cpuSharingEnabled = 1;
    Recorded.pendingMessages = 1;
    Recorded.onDispatch = [] {
        cancelLoad = 1;
        ClearImage();
    };
    CurrentImage.path = path;
    EXPECT_EQ(ReadJpeg(), kOk);
    EXPECT_FALSE(CurrentImage.deviceBitmap);
    EXPECT_TRUE(CurrentImage.bits.empty());
    EXPECT_EQ(CurrentImage.formatId, kFormatNone);
    EXPECT_TRUE(Recorded.boxes.empty());
}

// Shrunk to fit, a shown row is repainted once, when the last of its picture
// rows is done: 61 rows shown as 20, then the load's end repaints the first
// and the last.
TEST(JpegDecode, AShrunkPictureRepaintsEachShownRowOnce)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    std::string path = MadeByTool("cjpeg t.ppm > rows.jpg", "rows.jpg");
    ResetCore();
    Display.layoutView = [] {
        View.shownWidth = 32;
        View.shownHeight = 20;
    };
    CurrentImage.path = path;
    ASSERT_EQ(ReadJpeg(), kOk);
    std::vector<std::string> repaints, wanted;
    for (const std::string& call : Recorded.calls)
        if (call.rfind("invalidateRect", 0) == 0) repaints.push_back(call);
    for (int s = 0; s < 20; ++s) wanted.push_back("invalidateRect 0 " + std::to_string(s) + " 32 " + std::to_string(s + 1));
    wanted.push_back("invalidateRect 0 0 32 1");
    wanted.push_back("invalidateRect 0 19 32 20");
    EXPECT_EQ(repaints, wanted);
    ResetCore();
}

// A progressive file with its last scan repeated: up to 200 scans decode, more
// are refused as a bad scan before they cost a pass each.
std::vector<uint8_t> WithScansRepeated(const std::vector<uint8_t>& file, size_t times)
{
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) lastScan = i;
    std::vector<uint8_t> scan(file.begin() + std::ptrdiff_t(lastScan), file.end() - 2);
    std::vector<uint8_t> out(file.begin(), file.end() - 2);
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

size_t ScanCount(const std::vector<uint8_t>& file)
{
    size_t count = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i) count += file[i] == 0xFF && file[i + 1] == 0xDA;
    return count;
}

// A small grey cjpeg file whose frame claims side x side pixels.
std::vector<uint8_t> ClaimingSize(unsigned side)
{
    std::vector<uint8_t> file = ReadFileBytes(MadeByTool("cjpeg -grayscale t.ppm > c.jpg", "c.jpg"));
    for (size_t i = 2; i + 8 < file.size(); i += 2 + (file[i + 2] << 8 | file[i + 3])) {
        if (file[i + 1] != 0xC0) continue;
        for (size_t field : {i + 5, i + 7}) {
            file[field] = uint8_t(side >> 8);
            file[field + 1] = uint8_t(side & 0xFF);
        }
        break;
    }
    return file;
}

TEST(JpegDecode, HostileFilesAreRefusedCheaply)
{
    if (!HaveTools()) GTEST_SKIP() << "djpeg, cjpeg, ImageMagick or netpbm is missing";
    std::vector<uint8_t> progressive =
        ReadFileBytes(MadeByTool("cjpeg -progressive -grayscale t.ppm > s.jpg", "s.jpg"));
    size_t scans = ScanCount(progressive);
    EXPECT_EQ(LoadBytesWith(ReadJpeg, WithScansRepeated(progressive, 200 - scans), "scans.jpg"), kOk);
    EXPECT_EQ(LoadBytesWith(ReadJpeg, WithScansRepeated(progressive, 201 - scans), "scans.jpg"), kJpegBadScan);
    // Refused in the middle of decoding, under the hourglass: the arrow comes back.
    EXPECT_EQ(CurrentCursor(), kCursorArrow);

    // A flat 1024 x 1024 grey picture: its own 6 scans decode; 60 empty ones
    // more would pass over its 16384 blocks far more often than its few
    // kilobytes can honestly ask for.
    std::vector<uint8_t> flat = ReadFileBytes(
        MadeByTool("convert -size 1024x1024 xc:gray50 pgm:- | cjpeg -progressive -grayscale > f.jpg", "f.jpg"));
    EXPECT_EQ(LoadBytesWith(ReadJpeg, flat, "flat.jpg"), kOk);
    EXPECT_EQ(LoadBytesWith(ReadJpeg, WithScansRepeated(flat, 60), "flat.jpg"), kJpegBadScan);
    EXPECT_EQ(CurrentCursor(), kCursorArrow);

    // 60000 x 60000 in a few hundred bytes: refused for its size before
    // anything is allocated. (Over 65500 the library refuses it itself.)
    EXPECT_EQ(LoadBytesWith(ReadJpeg, ClaimingSize(60000), "huge.jpg"), kBitmapMemory);
    EXPECT_GT(RefusedPictureBytes, PictureByteLimit);
    EXPECT_EQ(LoadBytesWith(ReadJpeg, ClaimingSize(65535), "huge.jpg"), kJpegDamaged);
    EXPECT_STREQ(JpegLibraryMessage, "Maximum supported image dimension is 65500 pixels");

    // 4000 x 4000 within the cap, but a sequential scan of 250000 blocks
    // cannot fit in the bytes left: refused as cut short, before allocating.
    EXPECT_EQ(LoadBytesWith(ReadJpeg, ClaimingSize(4000), "claims.jpg"), kUnexpectedEof);
}

} // namespace
