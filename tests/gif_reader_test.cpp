#include <gtest/gtest.h>

#include "core/drivers.h"
#include "tests/support/test_support.h"

namespace {

// A 2 x 2 picture with a 2-colour table: clear, 0, 1, 1 in 3 bits, then 0, end in 4.
std::vector<uint8_t> TinyGif()
{
    return Bytes{}
        .text("GIF89a").u16le(2).u16le(2).u8(0x80).u8(0).u8(0)   // screen, 2-entry table
        .u8(0).u8(0).u8(0).u8(255).u8(255).u8(255)               // black, white
        .u8(0x2C).u16le(0).u16le(0).u16le(2).u16le(2).u8(0)      // image descriptor
        .u8(2).u8(3).u8(0x44).u8(0x02).u8(0x05).u8(0)            // root 2; codes 4 0 1 1, then 4 bits: 0 5
        .u8(0x3B)
        .data;
}

TEST(GifReader, ReadsATinyPicture)
{
    ASSERT_EQ(LoadBytesWith(ReadGif, TinyGif(), "tiny.gif"), 0);
    EXPECT_EQ(CurrentImage.infoHeader.width, 2);
    EXPECT_EQ(CurrentImage.infoHeader.bitCount, 1);
    EXPECT_EQ(PictureIndices(), (std::vector<uint8_t>{0, 1, 1, 0}));
    EXPECT_EQ(CurrentImage.subFormat, kSubGif89a);
    EXPECT_EQ(CurrentImage.complete, 1);
}

} // namespace
