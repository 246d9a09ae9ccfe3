// What every format test needs: byte streams built field by field, files in
// a scratch folder, a fresh picture core, and the picture read back.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/image.h"

// Codes compare with the numbers the tests list them by, and print as those.
constexpr bool operator==(ErrorCode code, int number)
{
    return static_cast<int>(code) == number;
}
inline std::ostream& operator<<(std::ostream& out, ErrorCode code)
{
    return out << static_cast<int>(code);
}

struct Bytes {
    std::vector<uint8_t> data;
    Bytes& u8(unsigned value);
    Bytes& u16le(unsigned value);
    Bytes& u32le(uint32_t value);
    Bytes& u16be(unsigned value);
    Bytes& text(const std::string& value);      // the characters, no terminator
    Bytes& add(const std::vector<uint8_t>& more);
    Bytes& repeat(unsigned value, size_t count);
    size_t size() const { return data.size(); }
};

// A path in this test's own scratch folder (made on first use).
std::string ScratchPath(const std::string& name);
// A scratch path of exactly length bytes that ends in "/name", through
// folders of at most 200 characters each, which are made.
std::string ScratchPathOfLength(size_t length, const std::string& name);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& data);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);

// Empties the core and installs the recording display.
void ResetCore();
// Resets the core and reads path with the given reader (ReadGif, ...).
ErrorCode LoadWith(ErrorCode (*reader)(), const std::string& path);
ErrorCode LoadBytesWith(ErrorCode (*reader)(), const std::vector<uint8_t>& data, const std::string& name = "t.bin");

// The picture, top row first: one palette index per pixel, or its display
// colour (a true-colour picture's own).
std::vector<uint8_t> PictureIndices();
std::vector<Rgb> PictureColours();
// Where two pictures of this width differ: "" when nowhere, else how many
// pixels and the first of them, with both colours.
std::string ColourDifferences(const std::vector<Rgb>& ours, const std::vector<Rgb>& theirs, size_t width);
// Resets the core and leaves a finished picture in it, as a reader would: the
// colours as its global palette, one index per pixel (top row first) in its bits.
void MakePicture(int32_t width, int32_t height, uint16_t bitCount, const std::vector<Rgb>& colours,
                 const std::vector<uint8_t>& indices, SubFormat subFormat);

// The same for a true-colour picture: pixels top row first.
void MakeTrueColourPicture(int32_t width, int32_t height, const std::vector<Rgb>& pixels, SubFormat subFormat);
// width x height colours with every byte value in play: gradients, steps and noise.
std::vector<Rgb> TrueColourPattern(int32_t width, int32_t height);

// A binary PPM's pixels, top row first, and its size; empty when text holds none.
std::vector<Rgb> ParsePpm(const std::string& text, int32_t& width, int32_t& height);
bool HaveFile(const std::string& path);

// Runs a shell command; returns its exit status, with stdout (and stderr) in output.
int RunCommand(const std::string& command, std::string* output = nullptr);
// True when an independent tool is on the PATH.
bool HaveTool(const std::string& name);
// The converter and the source tree, as built.
std::string ConverterPath();
std::string SourcePath(const std::string& relative);
