// Wave files played as if they were pictures: the picture on screen stays,
// only the current format becomes the wave's.
#include <cstdio>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "formats/drivers.h"
#include "groups/slide_show.h"
#include "platform/sound.h"
#include "platform/strings.h"

uint32_t lastSoundError = 0;

ErrorCode PlayWaveFile()
{
    InvalidateStatusField(kStatusFileName);
    SoundDevice device;
    uint32_t error = OpenSound(device, CurrentImage.path);
    if (error == 0) {
        error = PlaySound(device);
        CloseSound(device);
    }
    if (error == 0) {
        CurrentImage.formatId = kFormatWave;
        CurrentImage.subFormat = kSubWave;
        CurrentImage.bitsPerPixel = 0;
        return kOk;
    }
    lastSoundError = error;
    return error == kSoundNotWave ? kBadSoundFile : kSoundFailed;
}

void ReportSoundError(uint32_t soundError)
{
    std::snprintf(messageText, kMessageTextSize, "%s\n\nFile - %s\n\nFormat - WAV", SoundErrorText(soundError).c_str(),
                  CurrentImage.fileTitle.c_str());
    Display.messageBox(messageText, TitleText, kIconExclamation);
    CurrentImage.fileTitle.clear();
    SlideShow.listTitle.clear();
    InvalidateStatusField(kStatusFileName);
}
