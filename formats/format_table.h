// Every file format the program knows, one row each: what the commands, the
// file dialogs and the converter need to know about it.
#pragma once
#include <cstdint>
#include <string>

#include "core/image.h"

struct FormatRow {
    FormatId id;
    const char* name;               // in error messages: "Format - GIF"
    uint16_t extensionEntry;        // string entry of its extension ("GIF"), also the dialogs' type
    ErrorCode (*read)();            // nullptr: this program does not read it
    ErrorCode (*write)();           // nullptr: saving it is not implemented
    // Its failure message; nullptr for ReportError's.
    void (*report)(ErrorCode code);
    ErrorCode notThisFormat;        // the reader's code for a file that is not of this format
    SubFormat subFormats[2];        // the first is the one proposed when the picture has neither
};

// Indexed by FormatId - 1. The group list and wave rows get their reader,
// writer and report from the groups library (RegisterGroupFormats), so that
// the core and the converter link without it.
constexpr int kFormatCount = 6;
extern FormatRow Formats[kFormatCount];

// The row of a format id; nullptr for kFormatNone and unknown ids.
FormatRow* FormatById(uint16_t id);
// The row whose extension is this ("gif", "GIF"; without the dot); nullptr for none.
FormatRow* FormatByExtension(const char* extension);
// The row of the extension path ends in; nullptr for none.
FormatRow* FormatOfPath(const std::string& path);
// The row a sub-format belongs to; nullptr for kSubNone and unknown ones.
FormatRow* FormatOfSubFormat(uint16_t subFormat);
// The string entry of a sub-format's name ("GIF 87a"); 0 for unknown ones.
uint16_t SubFormatNameEntry(uint16_t subFormat);

// Content probing tries these in this order: the wave player first, since a
// sound must not be taken for a picture; then the formats whose headers have
// a signature (BMP, JPEG, GIF) before PCX, whose only mark is one byte.
constexpr FormatId kProbeOrder[] = {kFormatWave, kFormatBmp, kFormatJpeg, kFormatGif, kFormatPcx};
