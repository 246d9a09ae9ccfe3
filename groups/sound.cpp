// Wave files played as if they were pictures: the picture on screen stays,
// only the current format becomes the wave's.
#include <cstdio>

#include "core/display.h"
#include "core/image.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/drivers.h"
#include "groups/slide_show.h"
#include "platform/base/strings.h"
#include "platform/sound/sound.h"

uint32_t lastSoundError = 0;

namespace {

// The caller waits for the end, but the window stays live meanwhile: between
// the parts of the sound the queue runs as in a load's yield, and Escape,
// Clear, Tab, Exit or closing the window stop the sound at once.
uint32_t PlayUntilTheEnd(SoundDevice& device, bool& stopped)
{
    stopped = false;
    for (;;) {
        bool done = false;
        if (uint32_t error = PlaySoundPart(device, done)) return error;
        if (done) return 0;
        YieldWhileWaiting();
        if (cancelLoad) {
            stopped = true;
            return 0;
        }
    }
}

} // namespace

ErrorCode PlayWaveFile()
{
    InvalidateStatusField(kStatusFileName);
    SoundDevice device;
    bool stopped = false;
    uint32_t error = OpenSound(device, CurrentImage.path);
    if (error == 0) {
        error = PlayUntilTheEnd(device, stopped);
        CloseSound(device);
    }
    // A sound the user stopped ends the load quietly and changes nothing.
    if (stopped) return kOk;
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
