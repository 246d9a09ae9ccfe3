/*
 * Drives giflib in both directions for the tests. DecodeWithGiflib reads a whole file by name and
 * turns the last image's raster indices into colours. EncodeWithGiflib writes a GIF89a into a byte
 * vector through an output callback: first the screen descriptor with the global table, then each
 * image through PutImage, which writes its extensions, its descriptor and its rows in file order.
 * Once a giflib call fails, nothing more is written and the result is empty.
 */
#include "tests/support/giflib_oracle.h"

#include <gif_lib.h>

namespace {

// Interlaced rows come in four passes: pass p starts at row kFirstRow[p] and steps by kRowStep[p].
constexpr int kFirstRow[4] = {0, 4, 2, 1};
constexpr int kRowStep[4] = {8, 8, 4, 2};

ColorMapObject* MakeMap(const std::vector<Rgb>& colours)
{
    if (colours.empty()) return nullptr;
    std::vector<GifColorType> entries;
    for (const Rgb& c : colours) entries.push_back(GifColorType{c.red, c.green, c.blue});
    return GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
}

// The output callback for EGifOpen. UserData is the vector given there, each chunk is appended to
// it, and returning length reports every byte as written.
int AppendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// The rows of an image in the order the file holds them.
std::vector<int> FileRowOrder(const GiflibImage& image)
{
    // For example, an interlaced image of height 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5,
    // 7, 9.
    std::vector<int> rows;
    if (!image.interlaced) {
        for (int y = 0; y < image.height; ++y) rows.push_back(y);
        return rows;
    }
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kFirstRow[pass]; y < image.height; y += kRowStep[pass]) rows.push_back(y);
    return rows;
}

bool PutImage(GifFileType* gif, const GiflibImage& image)
{
    // Each extension goes before its image descriptor: the leader with the label, then its blocks
    // in order, then the trailer.
    for (const GiflibExtension& extension : image.extensions) {
        if (EGifPutExtensionLeader(gif, extension.label) != GIF_OK) return false;
        for (const std::vector<uint8_t>& block : extension.blocks)
            if (EGifPutExtensionBlock(gif, static_cast<int>(block.size()), block.data()) != GIF_OK)
                return false;
        if (EGifPutExtensionTrailer(gif) != GIF_OK) return false;
    }
    ColorMapObject* map = MakeMap(image.localColours);
    bool ok = EGifPutImageDesc(gif, 0, 0, image.width, image.height, image.interlaced, map) == GIF_OK;
    GifFreeMapObject(map);
    std::vector<GifPixelType> row(static_cast<size_t>(image.width));
    // pixels is read top row first, width bytes per row, and sent in file order. An interlaced
    // image therefore reaches giflib pass by pass. A failure stops the loop.
    for (int y : FileRowOrder(image)) {
        if (!ok) break;
        const uint8_t* from = image.pixels.data() + static_cast<size_t>(y) * row.size();
        row.assign(from, from + row.size());
        ok = EGifPutLine(gif, row.data(), image.width) == GIF_OK;
    }
    return ok;
}

} // namespace

GiflibPicture DecodeWithGiflib(const std::string& path)
{
    GiflibPicture picture;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        picture.error = GifErrorString(error);
        return picture;
    }
    // A read failure and a file with no image both end here with the handle closed, and the error
    // text says which case it was.
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount == 0) {
        picture.error = gif->ImageCount == 0 ? "no image" : GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return picture;
    }
    // Only the last image counts, and at its own size rather than the screen's.
    const SavedImage& image = gif->SavedImages[gif->ImageCount - 1];
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    picture.width = image.ImageDesc.Width;
    picture.height = image.ImageDesc.Height;
    size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    for (size_t i = 0; i < count; ++i) {
        int index = image.RasterBits[i];
        // An index past the table, or no table at all, reads as black. The picture therefore
        // always holds width x height colours.
        if (map == nullptr || index >= map->ColorCount) {
            picture.colours.push_back(Rgb{0, 0, 0});
            continue;
        }
        const GifColorType& c = map->Colors[index];
        picture.colours.push_back(Rgb{c.Red, c.Green, c.Blue});
    }
    DGifCloseFile(gif, &error);
    return picture;
}

std::vector<uint8_t> EncodeWithGiflib(const GiflibFile& file)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendBytes, &error);
    if (gif == nullptr) return {};
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = MakeMap(file.globalColours);
    // With no global table, 8 bits of colour resolution are declared.
    int colourBits = map ? map->BitsPerPixel : 8;
    bool ok = EGifPutScreenDesc(gif, file.width, file.height, colourBits, file.background, map) == GIF_OK;
    GifFreeMapObject(map);
    for (const GiflibImage& image : file.images)
        if (ok) ok = PutImage(gif, image);
    // The file is closed even after a failure, and either kind of failure empties the result.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) return {};
    return out;
}
