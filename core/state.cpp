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
    if (end != text && *end == '\0' && megabytes > 0 && megabytes < (uint64_t{1} << 40))
        PictureByteLimit = megabytes << 20;
}
