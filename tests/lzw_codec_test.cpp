// The LZW codecs alone. The decoder on raw code streams handed over in
// pieces of 1, 2, 3 and 41 bytes: whatever the pieces, the same pixels and
// the same end. The encoder on pixels: the codes a decoder expects, in
// sink pieces of 255 bytes, and back to the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/lzw_decoder.h"
#include "formats/lzw_encoder.h"
#include "platform/base/strings.h"
#include "tests/support/gif_stream.h"

namespace {

// Lines of this width, so that strings run across line ends.
constexpr uint32_t kLineWidth = 5;

struct Feed {
    std::vector<uint8_t> bytes;
    size_t piece;
    size_t at = 0;
};

ErrorCode NextPiece(void* context, const uint8_t** piece, uint32_t* size)
{
    Feed& feed = *static_cast<Feed*>(context);
    if (feed.at == feed.bytes.size()) return kUnexpectedEof;
    size_t taken = std::min(feed.piece, feed.bytes.size() - feed.at);
    *piece = feed.bytes.data() + feed.at;
    feed.at += taken;
    *size = static_cast<uint32_t>(taken);
    return kOk;
}

struct Output {
    uint32_t width = kLineWidth;
    std::vector<uint8_t> line = std::vector<uint8_t>(width + kLzwLineSlack);
    std::vector<uint8_t> pixels;
    int linesDoneCalls = 0;
};

void TakeLine(void* context)
{
    Output& out = *static_cast<Output*>(context);
    out.pixels.insert(out.pixels.end(), out.line.begin(), out.line.begin() + out.width);
}

ErrorCode CountLinesDone(void* context)
{
    ++static_cast<Output*>(context)->linesDoneCalls;
    return kOk;
}

struct Decoded {
    ErrorCode code;
    std::vector<uint8_t> pixels;    // whole lines, then the unfinished one
};

Decoded DecodeBytes(const std::vector<uint8_t>& bytes, uint8_t root, size_t piece, uint32_t width = kLineWidth)
{
    Feed feed{bytes, piece};
    Output out;
    out.width = width;
    out.line.resize(width + kLzwLineSlack);
    auto decoder = std::make_unique<LzwDecoder>();
    decoder->source = LzwSource{NextPiece, &feed};
    decoder->sink = LzwLineSink{out.line.data(), width, TakeLine, CountLinesDone, &out};
    decoder->root = root;
    ErrorCode code = LzwDecode(*decoder);
    out.pixels.insert(out.pixels.end(), out.line.begin(), out.line.begin() + decoder->column);
    return {code, out.pixels};
}

Decoded Decode(const LzwStream& stream, size_t piece)
{
    return DecodeBytes(stream.packed(), stream.root, piece);
}

std::vector<uint8_t> Cycle(size_t count, unsigned modulo)
{
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>(i * 7 % modulo);
    return pixels;
}

// Root 8 leaves kLzwCodes - 258 codes to define: one more code than that fills the table.
constexpr size_t kCodesToFill = 1 + kLzwCodes - 258;

struct Case {
    const char* name;
    std::function<LzwStream()> stream;
    ErrorCode code;
    std::vector<uint8_t> pixels;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"literals", [] { return LzwStream(2).clear().code(1).code(2).code(3).code(0).end(); }, kOk, {1, 2, 3, 0}},
        // 6 is 1 2 and 7 is 2 1; after the clear 3 is a plain first code and
        // 6 is the code being defined again: 3 3.
        {"first code after a clear",
         [] { return LzwStream(2).clear().code(1).code(2).code(6).clear().code(3).code(6).end(); }, kOk,
         {1, 2, 1, 2, 3, 3, 3}},
        {"clear codes in a row", [] { return LzwStream(2).clear().clear().clear().code(2).end(); }, kOk, {2}},
        // KwKwK: the code being defined is the previous string and its first pixel.
        {"KwKwK", [] { return LzwStream(2).clear().code(1).code(6).code(7).end(); }, kOk, {1, 1, 1, 1, 1, 1}},
        {"a full table then a clear",
         [] { return LzwStream(8).clear().literals(Cycle(3 * kCodesToFill, 256)).end(); }, kOk,
         Cycle(3 * kCodesToFill, 256)},
        {"a full table and no clear",
         [] {
             LzwStream s(8);
             s.clear();
             for (uint8_t pixel : Cycle(kCodesToFill, 256)) s.code(pixel);
             return s.code(1).end();
         },
         kGifMissingClearCode, Cycle(kCodesToFill, 256)},
        {"the end code first", [] { return LzwStream(4).clear().end(); }, kGifPrematureEndCode, {}},
        {"a stream that stops early", [] { return LzwStream(3).clear().code(5).code(6).code(1); }, kUnexpectedEof, {5, 6, 1}},
    };
    return cases;
}

TEST(LzwDecoder, DecodesTheSameWhateverThePieces)
{
    for (const Case& c : Cases())
        for (size_t piece : {1, 2, 3, 41}) {
            Decoded got = Decode(c.stream(), piece);
            EXPECT_EQ(got.code, c.code) << c.name << ", pieces of " << piece;
            EXPECT_EQ(got.pixels, c.pixels) << c.name << ", pieces of " << piece;
        }
}

TEST(LzwDecoder, ASinkThatStopsEndsTheDecodingAfterItsLine)
{
    Feed feed{LzwStream(2).clear().literals(Cycle(12, 4)).end().packed(), 3};
    Output out;
    auto decoder = std::make_unique<LzwDecoder>();
    decoder->source = LzwSource{NextPiece, &feed};
    decoder->sink = LzwLineSink{out.line.data(), kLineWidth, TakeLine,
                                [](void*) -> ErrorCode { return kCancelled; }, &out};
    decoder->root = 2;
    EXPECT_EQ(LzwDecode(*decoder), kCancelled);
    EXPECT_EQ(out.pixels, Cycle(5, 4));
}

// The encoder's input: pixels in rows of kLineWidth, and what its sink got.
struct Encoded {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> bytes = {};
    std::vector<size_t> pieces = {};
    int lastPieces = 0;
    bool refuse = false;
};

const uint8_t* PixelRow(void* context, uint32_t row)
{
    return static_cast<Encoded*>(context)->pixels.data() + size_t{row} * kLineWidth;
}

bool TakeBytes(void* context, const uint8_t* bytes, size_t count, bool last)
{
    Encoded& e = *static_cast<Encoded*>(context);
    e.bytes.insert(e.bytes.end(), bytes, bytes + count);
    e.pieces.push_back(count);
    e.lastPieces += last;
    return !e.refuse;
}

ErrorCode Encode(Encoded& e, uint8_t root, uint8_t mask = 0xFF)
{
    auto encoder = std::make_unique<LzwEncoder>();
    encoder->source = LzwPixelSource{kLineWidth, static_cast<uint32_t>(e.pixels.size() / kLineWidth), PixelRow, &e};
    encoder->sink = LzwByteSink{TakeBytes, &e};
    encoder->root = root;
    encoder->pixelMask = mask;
    return LzwEncode(*encoder);
}

TEST(LzwEncoder, WritesTheCodesADecoderExpects)
{
    // 1 1 1 1 1 goes out as 1, then 6 (1 1) twice: defining code 7 fills
    // the 3-bit width, so the end code comes one bit wider.
    Encoded e{{1, 1, 1, 1, 1}};
    EXPECT_EQ(Encode(e, 2), kOk);
    EXPECT_EQ(e.bytes, LzwStream(2).clear().code(1).code(6).code(6).end().packed());
    EXPECT_EQ(e.lastPieces, 1);
}

TEST(LzwEncoder, RoundTripsThroughTheDecoderInSinkPieces)
{
    struct Picture {
        const char* name;
        uint8_t root;
        std::vector<uint8_t> pixels;
    };
    const Picture pictures[] = {
        {"one row", 2, {0, 1, 2, 3, 0}},
        {"noise that fills the table", 8, Cycle(40000, 251)},
        {"a long run", 2, std::vector<uint8_t>(50000, 3)},
        {"few colours", 4, Cycle(20000, 13)},
    };
    for (const Picture& p : pictures) {
        Encoded e{p.pixels};
        ASSERT_EQ(Encode(e, p.root), kOk) << p.name;
        for (size_t i = 0; i + 1 < e.pieces.size(); ++i) EXPECT_EQ(e.pieces[i], kLzwSinkPiece) << p.name;
        EXPECT_EQ(e.lastPieces, 1) << p.name;
        for (size_t piece : {1, 2, 3, 41}) {
            Decoded got = DecodeBytes(e.bytes, p.root, piece);
            EXPECT_EQ(got.code, kOk) << p.name << ", pieces of " << piece;
            EXPECT_TRUE(got.pixels == p.pixels) << p.name << ", pieces of " << piece;
        }
    }
}

TEST(LzwEncoder, RoundTripsEveryRootOnWideLines)
{
    // Lines wider than most strings: nearly every code is written in place,
    // strings of more than eight pixels among them (the long run), and the
    // table fills and is cleared; a few strings still run across line ends.
    constexpr uint32_t kWide = 997;
    for (uint8_t root = 2; root <= 8; ++root) {
        unsigned colours = 1u << root;
        std::vector<uint8_t> pixels(30000, static_cast<uint8_t>(colours - 1));
        for (size_t i = 0; i < 60000; ++i) pixels.push_back(static_cast<uint8_t>((i / 3 + i * i % 7) % colours));
        pixels.resize(pixels.size() / kWide * kWide);
        Encoded e{pixels};
        ASSERT_EQ(Encode(e, root), kOk) << "root " << int(root);
        Decoded got = DecodeBytes(e.bytes, root, kLzwSinkPiece, kWide);
        EXPECT_EQ(got.code, kOk) << "root " << int(root);
        EXPECT_TRUE(got.pixels == pixels) << "root " << int(root);
    }
}

TEST(LzwEncoder, MasksPixelsAndStopsWhenTheSinkRefuses)
{
    Encoded masked{{0xF1, 0xF2, 0xF3, 0xF0, 0xF1}};
    ASSERT_EQ(Encode(masked, 2, 0x03), kOk);
    EXPECT_EQ(DecodeBytes(masked.bytes, 2, 41).pixels, (std::vector<uint8_t>{1, 2, 3, 0, 1}));

    Encoded refused{Cycle(5000, 256), {}, {}, 0, true};
    EXPECT_EQ(Encode(refused, 8), kWriteBitmapData);
    EXPECT_EQ(refused.pieces.size(), 1u);
}

} // namespace
