// A valid GIF file cut short at any byte must give an error code and leave
// no picture behind: never a crash, a hang, or half a picture.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/drivers.h"
#include "formats/gif.h"
#include "tests/support/giflib_oracle.h"
#include "tests/support/test_support.h"

namespace {

std::vector<Rgb> Colours(int count)
{
    std::vector<Rgb> colours;
    for (int i = 0; i < count; ++i)
        colours.push_back(Rgb{static_cast<uint8_t>(i * 40), static_cast<uint8_t>(255 - i * 9), 7});
    return colours;
}

GiflibImage Image(int width, int height, int colours)
{
    GiflibImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<uint8_t>((i * 7 / 5) % colours));
    return image;
}

std::vector<uint8_t> Text(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// Every kind of extension the reader walks, before an interlaced image.
std::vector<uint8_t> InterlacedWithExtensions()
{
    GiflibImage image = Image(11, 19, 16);
    image.interlaced = true;
    image.extensions = {
        {0xFF, {Text("NETSCAPE2.0"), {1, 0, 0}}},
        {0xFE, {Text("made for"), Text("the cut test")}},
        {0x01, {{0, 0, 0, 0, 88, 0, 8, 0, 8, 8, 1, 0}, Text("plain text")}},
        {0xF9, {{4, 0, 0, 3}}},
    };
    return EncodeWithGiflib(GiflibFile{11, 19, 0, Colours(16), {image}});
}

// A global table, then two images that bring their own.
std::vector<uint8_t> SeveralImages()
{
    GiflibImage first = Image(9, 6, 4);
    GiflibImage second = Image(14, 5, 2);
    second.localColours = Colours(2);
    GiflibImage third = Image(5, 12, 64);
    third.localColours = Colours(64);
    return EncodeWithGiflib(GiflibFile{14, 12, 1, Colours(4), {first, second, third}});
}

TEST(GifCut, EveryCutGivesAnErrorAndNoPicture)
{
    const std::pair<const char*, std::vector<uint8_t>> files[] = {
        {"interlaced with extensions", InterlacedWithExtensions()},
        {"several images", SeveralImages()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(LoadBytesWith(ReadGif, bytes, "whole.gif"), 0);
        for (size_t length = 0; length < bytes.size(); ++length) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
            ErrorCode code = LoadBytesWith(ReadGif, cut, "cut.gif");
            EXPECT_NE(code, 0) << "cut at " << length;
            EXPECT_FALSE(CurrentImage.deviceBitmap) << "cut at " << length;
            EXPECT_TRUE(CurrentImage.bits.empty()) << "cut at " << length;
        }
    }
}

} // namespace
