/*
 * Holds the global records and the picture limit, and converts coordinates between picture and
 * shown scales through 64-bit products.
 */
#include "core/state.h"

#include <cstdlib>

SettingsRecord Settings{};
SettingsRecord SavedSettings{};
ViewRecord View{};
SlideShowRecord SlideShow;
char TitleText[11] = "Velmorin  ";
uint64_t PictureByteLimit = kDefaultPictureByteLimit;
uint64_t RefusedPictureBytes = 0;

void ApplyPictureLimitFromEnvironment()
{
    const char* text = std::getenv("VELMORIN_PICTURE_LIMIT_MB");
    if (text == nullptr) return;
    char* end = nullptr;
    unsigned long long megabytes = std::strtoull(text, &end, 10);
    // Only a whole decimal number from 1 to just under 2^40 is taken, so the shift by 20 fits in
    // 64 bits; any other text leaves the limit as it was.
    if (end != text && *end == '\0' && megabytes > 0 && megabytes < (uint64_t{1} << 40))
        PictureByteLimit = megabytes << 20;
}

int32_t ShownToPicture(int32_t s, int32_t picture, int32_t shown)
{
    if (shown <= 0 || picture <= 0 || shown == picture) return s;
    int64_t scaled = int64_t{s} * picture;
    int64_t p = scaled / shown;
    // Division truncates toward zero, so negatives are floored. For s -1 with 3 shown as 2, -3/2
    // gives -1, which becomes -2.
    if (scaled % shown != 0 && scaled < 0) --p;
    return static_cast<int32_t>(p);
}

int32_t PictureToShown(int32_t p, int32_t picture, int32_t shown)
{
    if (shown <= 0 || picture <= 0 || shown == picture) return p;
    int64_t scaled = int64_t{p} * shown;
    int64_t s = scaled / picture;
    if (scaled % picture != 0 && scaled > 0) ++s;
    return static_cast<int32_t>(s);
}
