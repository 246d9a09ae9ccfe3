// The converter as its users run it: exit codes, what goes to standard
// output and to standard error, and the PPM it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "core/display.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "formats/gif.h"
#include "resources/version.h"
#include "tests/support/gif_stream.h"
#include "tests/support/jpeg_stream.h"
#include "tests/support/test_support.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the converter with the given arguments (already quoted for the shell).
Outcome Convert(const std::string& arguments, const std::string& environment = "")
{
    std::string out = ScratchPath("stdout.txt"), err = ScratchPath("stderr.txt");
    Outcome run;
    run.status = RunCommand("{ " + environment + " '" + ConverterPath() + "' " + arguments + " >'" + out + "' 2>'" +
                            err + "'; }");
    std::vector<uint8_t> o = ReadFileBytes(out), e = ReadFileBytes(err);
    run.out.assign(o.begin(), o.end());
    run.err.assign(e.begin(), e.end());
    return run;
}

// A 16-colour global table, a comment, then two images; the second brings a
// 2-colour local table, so the picture shows through that one.
std::vector<uint8_t> TwoImageGif()
{
    Bytes gif;
    gif.text("GIF89a").u16le(3).u16le(2).u8(0x83).u8(0).u8(0);     // 16-entry table
    for (unsigned i = 0; i < 16; ++i) gif.u8(i * 16).u8(i).u8(255 - i);
    gif.u8(0x21).u8(0xFE).u8(5).text("hello").u8(0);              // comment
    gif.u8(0x2C).u16le(0).u16le(0).u16le(1).u16le(1).u8(0)          // 1 x 1 image
        .u8(4).u8(2).u16le(0x4410).u8(0);                              // root 4: clear 16, 0, end 17 in 5 bits
    gif.u8(0x2C).u16le(0).u16le(0).u16le(3).u16le(2).u8(0x80)       // 3 x 2 image, 2-entry local table
        .u8(10).u8(20).u8(30).u8(200).u8(150).u8(100)
        .u8(2).u8(3).u8(0x44).u8(0x02).u8(0x56).u8(0);                 // root 2: 4 0 1 1 in 3 bits, 0 6 5 in 4
    return gif.u8(0x3B).data;
}

TEST(Converter, WritesThePictureAsPpmInItsDisplayColours)
{
    std::string in = ScratchPath("two.gif"), out = ScratchPath("two.ppm");
    WriteFileBytes(in, TwoImageGif());
    Outcome run = Convert("'" + in + "' '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    Bytes wanted;
    wanted.text("P6\n3 2\n255\n");
    ASSERT_EQ(LoadWith(ReadGif, in), 0);
    for (const Rgb& c : PictureColours()) wanted.u8(c.red).u8(c.green).u8(c.blue);
    EXPECT_EQ(ReadFileBytes(out), wanted.data);
    // The last image's local table: pixels 0 1 1 / 0 0 1.
    EXPECT_EQ(ReadFileBytes(out).size(), 11u + 3 * 6);
    EXPECT_EQ(ReadFileBytes(out)[11], 10);
    EXPECT_EQ(ReadFileBytes(out)[14], 200);
}

// Every depth goes out byte for byte as ImageMagick writes the same bitmap:
// a true-colour picture as its own colours (widths of whole and broken moves
// of five pixels), every row wider than the writer's piece of 4096 pixels.
TEST(Converter, EveryDepthGoesOutAsImageMagickWritesIt)
{
    if (!HaveTool("convert")) GTEST_SKIP() << "needs ImageMagick";
    const char* const kMakers[] = {
        "-seed 2 -size 200x200 plasma:fractal -resize 4100x17! -type TrueColor",
        "-seed 2 -size 200x200 plasma:fractal -resize 4099x17! -type TrueColor",
        "-size 8001x11 pattern:checkerboard -type bilevel",
        "-seed 1 -size 200x200 plasma:fractal -resize 8003x11! -colors 16 -type palette",
        "-seed 1 -size 200x200 plasma:fractal -resize 8001x11! -colors 200 -type palette",
    };
    std::string in = ScratchPath("depth.bmp"), out = ScratchPath("depth.ppm"), theirs = ScratchPath("theirs.ppm");
    for (const char* maker : kMakers) {
        ASSERT_EQ(RunCommand(std::string("convert ") + maker + " bmp3:'" + in + "' && convert '" + in +
                             "' -depth 8 '" + theirs + "'"),
                  0)
            << maker;
        Outcome run = Convert("'" + in + "' '" + out + "'");
        ASSERT_EQ(run.status, 0) << maker << ": " << run.err;
        EXPECT_TRUE(ReadFileBytes(out) == ReadFileBytes(theirs)) << maker;
    }
}

TEST(Converter, InfoPrintsEveryReportInFileOrder)
{
    std::string in = ScratchPath("two.gif");
    WriteFileBytes(in, TwoImageGif());
    Outcome run = Convert("--info '" + in + "'");
    ASSERT_EQ(run.status, 0) << run.err;

    // What the viewer's debug mode shows, box by box: caption, then text.
    ResetCore();
    Settings.debugEnabled = 1;
    CurrentImage.path = in;
    ASSERT_EQ(ReadGif(), 0);
    std::string wanted;
    for (const std::string& box : Recorded.boxes) {
        size_t bar = box.find('|');
        wanted += box.substr(0, bar) + "\n" + box.substr(bar + 1) + "\n";
    }
    ASSERT_EQ(Recorded.boxes.size(), 8u);   // header, screen, comment, 2 x (image, LZW), trailer
    EXPECT_EQ(run.out, wanted);
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "GIF - Header Block");
    EXPECT_NE(run.out.find("GIF - (0xFEH) Comment Data\nhello\n"), std::string::npos);
}

TEST(Converter, HelpTellsTheUsage)
{
    Outcome run = Convert("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("usage: velmorin-convert IN OUT", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--info"), std::string::npos);
}

TEST(Converter, VersionPrintsTheVersionText)
{
    Outcome run = Convert("--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("velmorin-convert ") + kVersionText + "\n");
    EXPECT_EQ(run.err, "");
}

TEST(Converter, AFileThatCannotBeReadGivesTheMessageAndExitCode1)
{
    std::string missing = ScratchPath("missing.gif");
    std::string damaged = ScratchPath("damaged.gif");
    WriteFileBytes(damaged, Bytes{}.text("GIF89a").u16le(1).data);    // cut in the screen descriptor
    std::string empty = ScratchPath("empty.gif");
    WriteFileBytes(empty, Bytes{}.text("GIF87a").u16le(1).u16le(1).u8(0).u8(0).u8(0).u8(0x3B).data);
    std::string huge = ScratchPath("huge.gif");
    WriteFileBytes(huge, Bytes{}.text("GIF87a").u16le(2000).u16le(1000).u8(0x87).u8(0).u8(0)
                             .repeat(0, 768).u8(0x2C).u16le(0).u16le(0).u16le(2000).u16le(1000).u8(0).data);
    std::string good = ScratchPath("good.gif");
    WriteFileBytes(good, TwoImageGif());
    std::string wave = ScratchPath("tone.wav");
    WriteFileBytes(wave, Bytes{}.text("RIFF").u32le(36).text("WAVEfmt ").u32le(16).u16le(1).u16le(1)
                             .u32le(8000).u32le(8000).u16le(1).u16le(8).text("data").u32le(0).data);
    std::string out = ScratchPath("out.ppm");
    struct Case {
        std::string arguments, environment, err;   // environment: what the shell line puts before the program
    };
    const Case cases[] = {
        {"'" + missing + "' '" + out + "'", "", "Unable to open file.\n\nFile - missing.gif\n\nFormat - GIF\n"},
        {"--info '" + missing + "'", "", "Unable to open file.\n\nFile - missing.gif\n\nFormat - GIF\n"},
        {"-- --bogus.gif '" + out + "'", "", "Unable to open file.\n\nFile - --bogus.gif\n\nFormat - GIF\n"},
        {"'" + damaged + "' '" + out + "'", "",
         "Invalid Logical Screen Descriptor.\n\nFile - damaged.gif\n\nFormat - GIF\n"},
        {"'" + huge + "' '" + out + "'", "VELMORIN_PICTURE_LIMIT_MB=1",
         "Unable to allocate memory for Bitmap.\nThe picture needs 2 MB; the limit is 1 MB "
         "(VELMORIN_PICTURE_LIMIT_MB).\n\nFile - huge.gif\n\nFormat - GIF\n"},
        {"'" + empty + "' '" + out + "'", "", empty + " holds no picture.\n"},
        // No reader failed on these: the format line says what the name claims, or nothing.
        {"'" + wave + "' '" + out + "'", "", "Invalid image header.\n\nFile - tone.wav\n\nFormat - WAV\n"},
        {"/dev/stdin '" + out + "'", "cat '" + good + "' |", "Unable to open file.\n\nFile - stdin\n\nFormat - Unknown\n"},
        {"'" + good + "' '" + ScratchPath("no/such/folder/out.ppm") + "'", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        Outcome run = Convert(c.arguments, c.environment);
        EXPECT_EQ(run.status, 1);
        if (!c.err.empty()) {
            EXPECT_EQ(run.err, c.err);
        }
        EXPECT_FALSE(ReadFileBytes(out).size() > 0) << "an output was left behind";
    }
}

TEST(Converter, ABadCommandLineNamesItsProblemAndExitsWith2)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "missing files IN and OUT"},
        {"a.gif", "missing output file OUT"},
        {"--info", "missing file IN"},
        {"a.gif b.ppm c", "one file too many: c"},
        {"--bogus a.gif", "unknown option --bogus"},
        {"a.gif b.txt", "OUT's extension \".txt\" names no type written here (.gif, .bmp, .pcx, .jpg, .jpeg or .ppm)"},
        {"a.gif b.gif --info", "one file too many: b.gif"},
        {"--help x", "one file too many: x"},
        {"--version --help", "--info, --help and --version go alone"},
        {"--info a.gif --subformat Bitmap", "--subformat goes only with IN and OUT"},
        {"a.gif b.gif --subformat", "--subformat needs a sub-format name"},
        {"a.gif b.gif --subformat 'GIF 90a'", "unknown sub-format \"GIF 90a\""},
        {"a.gif b.bmp --subformat 'GIF 89a'", "\"GIF 89a\" is no sub-format of BMP (Bitmap, Bitmap RLE)"},
        {"a.gif b.gif --subformat Group", "\"Group\" is no sub-format of GIF (GIF 87a, GIF 89a)"},
        {"a.gif b.ppm --subformat 'PCX 3.0'", "PPM has no sub-formats"},
        {"--to bmp a.gif b.gif", "missing -o DIR (--to without it writes only to OUT \"-\")"},
        {"--to bmp a.gif", "missing -o DIR (--to without it writes only to OUT \"-\")"},
        {"-o /tmp a.gif", "-o needs --to TYPE"},
        {"--to bmp -o /tmp", "missing input files"},
        {"--to bmp -o /tmp a.gif -", "\"-\" goes only in the form IN OUT"},
        {"--to bmp -o /dev/null a.gif", "-o /dev/null is no folder"},
        {"--to bmp -o /no/such/folder a.gif", "-o /no/such/folder is no folder"},
        {"--to vls -o /tmp a.gif", "unknown type \"vls\" for --to (gif, bmp, pcx, jpg, jpeg or ppm)"},
        {"--to bmp -o /tmp a.gif --subformat 'PCX 3.0'", "\"PCX 3.0\" is no sub-format of BMP (Bitmap, Bitmap RLE)"},
        {"a.gif -", "OUT \"-\" needs --to TYPE"},
        {"--info a.gif -o /tmp", "--to and -o go only with converting"},
        {"a.gif -o", "-o needs a folder"},
        {"a.gif --to", "--to needs a type"},
        {"a.gif b.jpg --quality", "--quality needs a number from 1 to 100"},
        {"a.gif b.jpg --quality 0", "--quality needs a number from 1 to 100, not \"0\""},
        {"a.gif b.jpg --quality 101", "--quality needs a number from 1 to 100, not \"101\""},
        {"a.gif b.jpg --quality 9x", "--quality needs a number from 1 to 100, not \"9x\""},
        {"a.gif b.jpg --quality -5", "--quality needs a number from 1 to 100, not \"-5\""},
        {"a.gif b.gif --quality 50", "--quality goes only with JPEG output"},
        {"--to ppm -o /tmp a.gif --quality 50", "--quality goes only with JPEG output"},
        {"--info a.gif --quality 50", "--quality goes only with converting"},
    };
    for (const auto& [arguments, problem] : cases) {
        SCOPED_TRACE(arguments);
        Outcome run = Convert(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(std::string("velmorin-convert: ") + problem + "\nusage: velmorin-convert", 0), 0u)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The batch form: names kept and extensions replaced, an existing output
// replaced, a bad file and a second file of the same name reported while the
// rest are converted, and exit code 1 at the end.
TEST(Converter, BatchConvertsEveryFileIntoTheFolder)
{
    std::string good = ScratchPath("in/two.gif"), dotted = ScratchPath("in/one.more.GIF");
    std::string bare = ScratchPath("in/bare"), bad = ScratchPath("in/bad.gif");
    std::string twin = ScratchPath("twin/two.pcx"), folder = ScratchPath("out");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(ScratchPath("in"));
    std::filesystem::create_directories(ScratchPath("twin"));
    std::filesystem::create_directories(folder);
    for (const std::string& path : {good, dotted, bare, twin}) WriteFileBytes(path, TwoImageGif());
    WriteFileBytes(bad, Bytes{}.text("GIF89a").u16le(1).data);
    WriteFileBytes(folder + "/bare.bmp", Bytes{}.text("old").data);
    ASSERT_EQ(Convert("'" + good + "' '" + ScratchPath("single.bmp") + "'").status, 0);

    Outcome run = Convert("--to BMP -o '" + folder + "/' '" + good + "' '" + bad + "' '" + dotted + "' '" + bare + "' '" +
                          twin + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Invalid Logical Screen Descriptor.\n\nFile - bad.gif\n\nFormat - GIF\n"
                       "velmorin-convert: " + bad + ": not converted\n"
                       "velmorin-convert: " + twin + ": not converted, " + folder + "/two.bmp is " + good + "'s\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bare.bmp", "one.more.bmp", "two.bmp"}));
    for (const std::string& name : names) EXPECT_EQ(ReadFileBytes(folder + "/" + name), ReadFileBytes(ScratchPath("single.bmp"))) << name;

    // Every file fine: exit 0, and the sub-format named is the one written.
    run = Convert("--to gif --subformat 'GIF 87a' -o '" + folder + "' '" + good + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> gif = ReadFileBytes(folder + "/two.gif");
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + std::min<size_t>(6, gif.size())), "GIF87a");
}

// No output of a batch replaces one of its inputs, whatever the order or the
// spelling of the paths: the input would be lost before or after it is read.
TEST(Converter, ABatchNeverReplacesOneOfItsInputs)
{
    std::string folder = ScratchPath("same");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string bmp = folder + "/a.bmp", gif = folder + "/a.gif";
    WriteFileBytes(gif, TwoImageGif());
    ASSERT_EQ(Convert("'" + gif + "' '" + bmp + "'").status, 0);
    std::vector<uint8_t> original = ReadFileBytes(gif);

    Outcome run = Convert("--to gif -o '" + folder + "/.' '" + bmp + "' '" + gif + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velmorin-convert: " + bmp + ": not converted, " + folder + "/./a.gif is one of the files to convert\n"
                       "velmorin-convert: " + gif + ": not converted, " + folder + "/./a.gif is one of the files to convert\n");
    EXPECT_EQ(ReadFileBytes(gif), original);
}

// A long batch shows how far it is on a terminal, and clears that line before
// a message; elsewhere stderr holds the messages alone.
TEST(Converter, ALongBatchShowsItsProgressOnATerminalOnly)
{
    if (!HaveTool("script")) GTEST_SKIP() << "needs script";
    std::string files, folder = ScratchPath("out");
    std::filesystem::create_directories(folder);
    for (int i = 1; i < 20; ++i) {
        std::string path = ScratchPath("p" + std::to_string(i) + ".gif");
        WriteFileBytes(path, TwoImageGif());
        files += " '" + path + "'";
    }
    std::string bad = ScratchPath("bad.gif");
    WriteFileBytes(bad, Bytes{}.text("GIF89a").u16le(1).data);
    std::string line = "'" + ConverterPath() + "' --to ppm -o '" + folder + "'" + files + " '" + bad + "'";

    std::string terminal;
    RunCommand("script -qec \"" + line + "\" /dev/null", &terminal);
    EXPECT_NE(terminal.find("\r\033[K19/20 p19.gif"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("20/20 bad.gif\r\033[KInvalid Logical Screen Descriptor."), std::string::npos) << terminal;

    Outcome run = Convert(line.substr(line.find(' ') + 1));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Invalid Logical Screen Descriptor.", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
}

// "-" reads standard input and writes standard output, the same bytes as
// files would give; a picture that fails there writes nothing.
TEST(Converter, StandardInputAndOutputStandForASingleFile)
{
    std::string in = ScratchPath("two.gif"), ppm = ScratchPath("two.ppm"), pcx = ScratchPath("two.pcx");
    WriteFileBytes(in, TwoImageGif());
    ASSERT_EQ(Convert("'" + in + "' '" + ppm + "'").status, 0);
    ASSERT_EQ(Convert("'" + in + "' '" + pcx + "'").status, 0);

    Outcome run = Convert("- - --to ppm <'" + in + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::vector<uint8_t>(run.out.begin(), run.out.end()) == ReadFileBytes(ppm));
    run = Convert("'" + in + "' - --to PCX");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::vector<uint8_t>(run.out.begin(), run.out.end()) == ReadFileBytes(pcx));
    std::string fromInput = ScratchPath("from-input.ppm");
    run = Convert("- '" + fromInput + "' <'" + in + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(fromInput), ReadFileBytes(ppm));

    // The temporary copies go, whatever the outcome.
    std::string tmp = ScratchPath("tmp");
    std::filesystem::create_directories(tmp);
    run = Convert("- - --to bmp", "printf junk | TMPDIR='" + tmp + "'");
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Invalid image header.\n\nFile - stdin\n\nFormat - Unknown\n");
    std::string err;
    EXPECT_EQ(RunCommand("{ '" + ConverterPath() + "' '" + in + "' - --to ppm >/dev/full; }", &err), 1);
    EXPECT_EQ(err, "velmorin-convert: cannot write to standard output: No space left on device\n");
}

// The picture t.ppm (97 x 61, so that the last blocks stand partly outside)
// as JPEGs of every kind the converter streams, in a fresh folder.
std::string JpegKindsFolder()
{
    std::string folder = ScratchPath("jpeg-kinds");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string output;
    EXPECT_EQ(RunCommand("cd '" + folder + "' && convert -size 97x61 -seed 7 plasma:fractal t.ppm && "
                         "cjpeg t.ppm >baseline.jpg && cjpeg -progressive t.ppm >progressive.jpg && "
                         "cjpeg -grayscale t.ppm >grey.jpg && convert t.ppm -colorspace CMYK cmyk.jpg",
                         &output),
              0)
        << output;
    // Turned a quarter clockwise for showing, as a phone held upright writes it.
    WriteFileBytes(folder + "/turned.jpg",
                   ReplaceJfifSegment(ReadFileBytes(folder + "/baseline.jpg"), ExifSegment(6, false)));
    return folder;
}

bool HaveJpegTools()
{
    return HaveTool("cjpeg") && HaveTool("djpeg") && HaveTool("convert") && HaveTool("ppmtoppm") &&
           HaveTool("pnmflip");
}

// A JPEG named as one goes to PPM row by row from the decoder. Each kind
// comes out byte for byte as djpeg writes it (a grey one widened and a turned
// one turned by netpbm) and as the whole-picture load writes it: the same
// file without its extension is read by probing, which loads it whole.
TEST(Converter, AJpegGoesToPpmAsDjpegAndTheWholePictureWriteIt)
{
    if (!HaveJpegTools()) GTEST_SKIP() << "needs cjpeg, djpeg, ImageMagick and netpbm";
    std::string folder = JpegKindsFolder();
    const std::pair<const char*, const char*> cases[] = {
        {"baseline", ""}, {"progressive", ""}, {"grey", ""}, {"cmyk", ""}, {"turned", " | pnmflip -cw"},
    };
    for (const auto& [name, turn] : cases) {
        SCOPED_TRACE(name);
        std::string jpeg = folder + "/" + name + ".jpg", streamed = folder + "/" + name + ".ppm";
        Outcome run = Convert("'" + jpeg + "' '" + streamed + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        std::string djpeg;
        ASSERT_EQ(RunCommand("{ djpeg -pnm '" + jpeg + "' | ppmtoppm" + turn + "; } 2>/dev/null", &djpeg), 0);
        EXPECT_TRUE(ReadFileBytes(streamed) == std::vector<uint8_t>(djpeg.begin(), djpeg.end()));
        std::string probed = folder + "/" + name, whole = folder + "/" + name + "-whole.ppm";
        std::filesystem::copy_file(jpeg, probed);
        ASSERT_EQ(Convert("'" + probed + "' '" + whole + "'").status, 0);
        EXPECT_TRUE(ReadFileBytes(streamed) == ReadFileBytes(whole));
    }
    Outcome run = Convert("'" + folder + "/baseline.jpg' - --to ppm");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::vector<uint8_t>(run.out.begin(), run.out.end()) == ReadFileBytes(folder + "/baseline.ppm"));
}

// A streamed JPEG that fails says what the whole-picture load says, and
// leaves the file it would have replaced as it was and nothing beside it.
TEST(Converter, AJpegThatFailsAsItStreamsLeavesTheOldOutput)
{
    if (!HaveJpegTools()) GTEST_SKIP() << "needs cjpeg, djpeg, ImageMagick and netpbm";
    std::string folder = JpegKindsFolder();
    auto cutTo = [&](const char* name, size_t keep) {
        std::vector<uint8_t> bytes = ReadFileBytes(folder + "/" + name + ".jpg");
        bytes.resize(std::min(keep, bytes.size() - 1));
        WriteFileBytes(folder + "/cut-" + name + ".jpg", bytes);
    };
    cutTo("baseline", ReadFileBytes(folder + "/baseline.jpg").size() / 2);
    cutTo("progressive", ReadFileBytes(folder + "/progressive.jpg").size() * 3 / 4);
    // A byte after a marker changed: the marker walk's refusal, and the library's.
    auto changed = [&](const char* name, uint8_t marker, size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = ReadFileBytes(folder + "/baseline.jpg");
        const uint8_t code[] = {0xFF, marker};
        auto segment = std::search(bytes.begin(), bytes.end(), std::begin(code), std::end(code));
        ASSERT_NE(segment, bytes.end());
        segment[at] = value;
        WriteFileBytes(folder + "/" + name + ".jpg", bytes);
    };
    changed("bad-table", 0xDB, 4, 0x20);   // a quantization table of precision 2
    changed("strange", 0xDA, 5, 9);           // the scan names a component the frame lacks
    ASSERT_EQ(RunCommand("cd '" + folder + "' && convert -size 1000x700 gradient:red-blue large.jpg"), 0);
    const std::tuple<const char*, const char*, std::string> cases[] = {
        {"cut-baseline", "", "Unexpected End of File."},
        {"cut-progressive", "", "Unexpected End of File."},
        {"bad-table", "", "Invalid Quantization table"},
        {"strange", "", "Invalid component ID 9 in SOS"},
        {"large", "VELMORIN_PICTURE_LIMIT_MB=1",
         "Unable to allocate memory for Bitmap.\n"
         "The picture needs 3 MB; the limit is 1 MB (VELMORIN_PICTURE_LIMIT_MB)."},
    };
    std::string out = folder + "/out.ppm";
    for (const auto& [name, environment, message] : cases) {
        SCOPED_TRACE(name);
        WriteFileBytes(out, Bytes{}.text("old").data);
        auto before = std::distance(std::filesystem::directory_iterator(folder), {});
        Outcome run = Convert("'" + folder + "/" + name + ".jpg' '" + out + "'", environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, message + "\n\nFile - " + name + ".jpg\n\nFormat - JPG\n");
        EXPECT_TRUE(ReadFileBytes(out) == Bytes{}.text("old").data);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), before);
    }
}

// Standard input is copied to a file only up to twice the picture limit and
// 1 MB: an endless stream stops there, and its copy goes.
TEST(Converter, StandardInputStopsPastWhatAnyPictureCouldTake)
{
    std::string tmp = ScratchPath("endless-tmp");
    std::filesystem::create_directories(tmp);
    const std::string most = std::to_string(13 << 20);   // at 1 MB pictures
    const std::pair<std::string, std::string> cases[] = {
        {"cat /dev/zero", "velmorin-convert: standard input is larger than 13 MB, more than any picture within the "
                          "limit of 1 MB can take (VELMORIN_PICTURE_LIMIT_MB)\n"},
        {"head -c " + most + " /dev/zero", "Invalid image header.\n\nFile - stdin\n\nFormat - Unknown\n"},
    };
    for (const auto& [feed, err] : cases) {
        SCOPED_TRACE(feed);
        Outcome run = Convert("- '" + ScratchPath("endless.ppm") + "'",
                              feed + " | TMPDIR='" + tmp + "' VELMORIN_PICTURE_LIMIT_MB=1");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, err);
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
    }
    // Four times its picture, a 4-bit RLE of runs of one still comes through.
    const int32_t width = 2000, height = 1000;
    Bytes rle4;
    const uint32_t runBytes = height * (2 * width + 2) + 2;
    rle4.text("BM").u32le(118 + runBytes).u32le(0).u32le(118).u32le(40).u32le(width).u32le(height).u16le(1).u16le(4)
        .u32le(2).u32le(runBytes).u32le(0).u32le(0).u32le(16).u32le(0);
    for (uint32_t i = 0; i < 16; ++i) rle4.u32le(i * 0x111111);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) rle4.u8(1).u8(static_cast<uint8_t>((x + y) % 16 << 4));
        rle4.u8(0).u8(0);
    }
    rle4.u8(0).u8(1);
    std::string runs = ScratchPath("runs.bmp");
    WriteFileBytes(runs, rle4.data);
    Outcome run = Convert("- '" + ScratchPath("runs.ppm") + "' <'" + runs + "'", "VELMORIN_PICTURE_LIMIT_MB=1");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_GT(rle4.data.size(), size_t{3} << 20);
}

// A sub-format that cannot hold the picture read is refused before anything
// is written, with the one of its type that can.
TEST(Converter, ASubFormatThatCannotHoldThePictureIsRefused)
{
    std::string eightBits = ScratchPath("eight.gif"), oneBit = ScratchPath("one.bmp");
    WriteFileBytes(eightBits, OneImageGif(2, 1, {0, 1}));
    // 2 x 1 pixels of 1 bit: the headers, two colours, one row padded to 4 bytes.
    WriteFileBytes(oneBit, Bytes{}.text("BM").u32le(66).u32le(0).u32le(62)
                               .u32le(40).u32le(2).u32le(1).u16le(1).u16le(1).u32le(0).u32le(4)
                               .u32le(0).u32le(0).u32le(0).u32le(0)
                               .u32le(0).u32le(0xFFFFFF).u32le(0x80).data);
    const std::tuple<std::string, std::string, const char*> cases[] = {
        {eightBits, "'PCX 2.8'", "PCX 2.8 holds at most 16 colours; use \"PCX 3.0\""},
        {oneBit, "'Bitmap RLE'", "Bitmap RLE needs 16 or 256 colours; use \"Bitmap\""},
    };
    std::string out = ScratchPath("refused.out");
    for (const auto& [in, subFormat, problem] : cases) {
        SCOPED_TRACE(problem);
        std::string type = subFormat[1] == 'P' ? "pcx" : "bmp";
        std::filesystem::remove(out + "." + type);
        Outcome run = Convert("'" + in + "' '" + out + "." + type + "' --subformat " + subFormat);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("velmorin-convert: ") + problem + "\n");
        EXPECT_FALSE(std::filesystem::exists(out + "." + type));
    }
}

TEST(Converter, WhatCannotBeWrittenToStandardOutputIsAnError)
{
    for (const char* arguments : {"--help", "--version"}) {
        std::string err;
        EXPECT_EQ(RunCommand("{ '" + ConverterPath() + "' " + arguments + " >/dev/full; }", &err), 1) << arguments;
        EXPECT_EQ(err, "velmorin-convert: cannot write to standard output: No space left on device\n");
    }
}

} // namespace
