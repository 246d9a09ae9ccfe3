// Readers and writers whose formats are not built yet: the readers claim no
// file, so probing moves on; the writers refuse.
#include "core/drivers.h"
#include "formats/debug_report.h"
#include "resources/strings.h"

uint16_t PlayWaveFile() { return kBadSoundFile; }
uint16_t StepSlideShow() { return kBadImageHeader; }
void ReportSoundError(uint16_t code) { ReportError(code, kFormatWave); }
uint16_t SaveDropList() { return kNotImplemented; }
