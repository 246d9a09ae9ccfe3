// Group lists and sound are not built yet: the wave player claims no file and
// the group-list reader none either, so probing ends with "not my format";
// saving a drop list is refused.
#include "core/drivers.h"
#include "resources/strings.h"

uint16_t PlayWaveFile() { return kBadSoundFile; }
uint16_t StepSlideShow() { return kBadImageHeader; }
void ReportSoundError(uint16_t code) { ReportError(code, kFormatWave); }
uint16_t SaveDropList() { return kNotImplemented; }
