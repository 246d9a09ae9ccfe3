// Every file format the program knows, one row each, and the one place a
// format lives: the drivers, probing, the reports, both file dialogs' lists
// and the converter read it. A new format is a row here and its reader or
// writer, nothing else.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/image.h"
#include "formats/debug_report.h"

struct SubFormatEntry {
    SubFormat id;
    const char* name;               // the Save As list's and --subformat's: "GIF 87a"
    // The converter writes it only from a picture of these bits per pixel;
    // from another it names limit ("holds at most 16 colours") and the
    // format's other sub-format.
    uint8_t fewestBits = 1;
    uint8_t mostBits = 24;
    const char* limit = nullptr;
};

struct FormatRow {
    FormatId id;                    // also its place in the dialogs' type list, from 1
    const char* name;               // in error messages: "Format - GIF"
    const char* extension;          // without the dot, as the dialogs write it: "GIF"
    const char* filterLabel;        // its entry in the dialogs' type list
    ErrorCode (*read)();            // nullptr: this program does not read it
    ErrorCode (*write)();           // nullptr: saving it is not implemented
    // Its failure message; nullptr for ReportError's.
    void (*report)(ErrorCode code);
    // Its block reports: false for a kind it does not have; nullptr for none.
    bool (*debugReport)(DebugKind kind, std::string& caption, std::string& text);
    ErrorCode notThisFormat;        // the reader's code for a file that is not of this format
    uint8_t probeRank;              // content probing tries rows by rank, 1 first; 0 never
    // The first is the one proposed when the picture has neither; a format
    // with one sub-format names it twice. The Save As dialog lists every
    // format's sub-formats in the order of their ids.
    SubFormatEntry subFormats[2];
    // Another extension of files in this format ("JPEG"), taken as the one
    // above wherever a name's extension is looked up; the dialogs write the one above.
    const char* otherExtension = nullptr;
};

// In id order, from 1 (checked at compile time). The group list and wave
// rows get their reader, writer and report from the groups library
// (RegisterGroupFormats), so that the core and the converter link without it.
extern std::vector<FormatRow> Formats;

// The row of a format id; nullptr for kFormatNone and unknown ids.
FormatRow* FormatById(FormatId id);
// The row whose extension or other extension is this ("gif", "JPEG"; without
// the dot, in any case); nullptr for none.
FormatRow* FormatByExtension(const char* extension);
// The row of the extension path ends in; nullptr for none.
FormatRow* FormatOfPath(const std::string& path);
// The row a sub-format belongs to; nullptr for kSubNone and unknown ones.
FormatRow* FormatOfSubFormat(SubFormat subFormat);
// A sub-format's name ("GIF 87a"); nullptr for unknown ones.
const char* SubFormatName(SubFormat subFormat);
// Every format's sub-formats once each, in the Save As dialog's order.
std::vector<SubFormat> SubFormatsInListOrder();
// The rows content probing tries, in its order.
std::vector<const FormatRow*> ProbeOrder();

// Tests only: a format of their own, whose id is the next one, and back to
// the program's own rows.
void AddTestFormat(const FormatRow& row);
void RemoveTestFormats();
