// The LZW decoder alone, on raw code streams handed over in pieces of 1, 2,
// 3 and 41 bytes: whatever the pieces, the same pixels and the same end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/lzw_decoder.h"
#include "resources/strings.h"
#include "tests/support/gif_stream.h"

namespace {

// Lines of this width, so that strings run across line ends.
constexpr uint32_t kLineWidth = 5;

struct Feed {
    std::vector<uint8_t> bytes;
    size_t piece;
    size_t at = 0;
};

uint16_t NextPiece(void* context, const uint8_t** piece)
{
    Feed& feed = *static_cast<Feed*>(context);
    if (feed.at == feed.bytes.size()) return kLzwError | kUnexpectedEof;
    size_t size = std::min(feed.piece, feed.bytes.size() - feed.at);
    *piece = feed.bytes.data() + feed.at;
    feed.at += size;
    return static_cast<uint16_t>(size);
}

struct Output {
    std::vector<uint8_t> line = std::vector<uint8_t>(kLineWidth + kLzwLineSlack);
    std::vector<uint8_t> pixels;
    int linesDoneCalls = 0;
};

void TakeLine(void* context)
{
    Output& out = *static_cast<Output*>(context);
    out.pixels.insert(out.pixels.end(), out.line.begin(), out.line.begin() + kLineWidth);
}

uint16_t CountLinesDone(void* context)
{
    ++static_cast<Output*>(context)->linesDoneCalls;
    return kOk;
}

struct Decoded {
    uint16_t code;
    std::vector<uint8_t> pixels;    // whole lines, then the unfinished one
};

Decoded Decode(const LzwStream& stream, size_t piece)
{
    Feed feed{stream.packed(), piece};
    Output out;
    auto decoder = std::make_unique<LzwDecoder>();
    decoder->source = LzwSource{NextPiece, &feed};
    decoder->sink = LzwLineSink{out.line.data(), kLineWidth, TakeLine, CountLinesDone, &out};
    decoder->root = stream.root;
    uint16_t code = LzwDecode(*decoder);
    out.pixels.insert(out.pixels.end(), out.line.begin(), out.line.begin() + decoder->column);
    return {code, out.pixels};
}

std::vector<uint8_t> Cycle(size_t count, unsigned modulo)
{
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<uint8_t>(i * 7 % modulo);
    return pixels;
}

// Root 8 leaves 4096 - 258 codes to define: one more code than that fills the table.
constexpr size_t kCodesToFill = 1 + 4096 - 258;

struct Case {
    const char* name;
    std::function<LzwStream()> stream;
    uint16_t code;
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
                                [](void*) -> uint16_t { return kCancelled; }, &out};
    decoder->root = 2;
    EXPECT_EQ(LzwDecode(*decoder), kCancelled);
    EXPECT_EQ(out.pixels, std::vector<uint8_t>(Cycle(5, 4)));
}

} // namespace
