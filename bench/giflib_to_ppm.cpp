// The converter's GIF to PPM job done with giflib, for comparing whole
// processes (callgrind instruction counts): first image, its colour map,
// binary PPM out.
#include <gif_lib.h>

#include <cstdio>
#include <vector>

// Converts the first image of a GIF to a binary PPM through giflib, to set whole-process
// instruction counts beside the converter's. DGifSlurp decodes every image into memory, but only
// SavedImages[0] is written, coloured by its own map or, lacking one, the screen's map. Each row
// of indices becomes RGB triples in one reused buffer. An index past the map wraps modulo
// ColorCount. Exit 2 means bad arguments; exit 1 means any open, decode or map failure.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: giflib_to_ppm IN.gif OUT.ppm\n", stderr);
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) return 1;
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (map == nullptr) return 1;
    int width = image.ImageDesc.Width;
    int height = image.ImageDesc.Height;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(3 * static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        const GifByteType* source = image.RasterBits + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const GifColorType& colour = map->Colors[source[x] % map->ColorCount];
            row[3 * x] = colour.Red;
            row[3 * x + 1] = colour.Green;
            row[3 * x + 2] = colour.Blue;
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    std::fclose(out);
    DGifCloseFile(gif, &error);
    return 0;
}
