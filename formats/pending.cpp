// Readers and writers whose formats are not built yet: the readers claim no
// file, so probing moves on; the writers refuse.
#include "core/drivers.h"
#include "formats/debug_report.h"
#include "resources/strings.h"

uint16_t ReadBmp() { return kBadImageHeader; }
uint16_t ReadPcx() { return kBadImageHeader; }
uint16_t ReadJpeg() { return kBadImageHeader; }
uint16_t PlayWaveFile() { return kBadSoundFile; }
uint16_t StepSlideShow() { return kBadImageHeader; }
void ReportSoundError(uint16_t code) { ReportError(code, kFormatWave); }
uint16_t WriteGif() { return kNotImplemented; }
uint16_t WriteBmp() { return kNotImplemented; }
uint16_t WritePcx() { return kNotImplemented; }
uint16_t SaveDropList() { return kNotImplemented; }
bool BmpReport(uint16_t, std::string&, std::string&) { return false; }
bool PcxReport(uint16_t, std::string&, std::string&) { return false; }
bool JpegReport(uint16_t, std::string&, std::string&) { return false; }
