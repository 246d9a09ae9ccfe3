/*
 * Fills the format table's group-list and wave rows with the slide-show step, drop-list saver and
 * wave player.
 */
#include "formats/format_table.h"
#include "groups/slide_show.h"

namespace {

void ReportWaveFailure(ErrorCode)
{
    ReportSoundError(lastSoundError);
}

} // namespace

void RegisterGroupFormats()
{
    FormatRow& list = *FormatById(kFormatGroup);
    list.read = StepSlideShow;
    list.write = SaveDropList;
    FormatRow& wave = *FormatById(kFormatWave);
    wave.read = PlayWaveFile;
    wave.report = ReportWaveFailure;
}
