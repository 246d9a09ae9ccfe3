// Readers whose formats are not built yet claim no file, so probing moves on.
#include "core/drivers.h"
#include "resources/strings.h"

uint16_t ReadBmp() { return kBadImageHeader; }
uint16_t ReadPcx() { return kBadImageHeader; }
uint16_t ReadJpeg() { return kBadImageHeader; }
uint16_t PlayWaveFile() { return kBadSoundFile; }
uint16_t StepSlideShow() { return kBadImageHeader; }
void ReportSoundError(uint16_t code) { ReportError(code, kFormatWave); }
