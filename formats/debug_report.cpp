/*
 * Builds and shows a reader's debug report. BuildDebugReport asks each format row's debugReport
 * hook, in table order, until one claims the kind; if none does, it uses a general error text
 * instead. DebugReport does nothing while debugging is off or a slide show runs, and parks the
 * open files around the message box.
 */
#include "formats/debug_report.h"

#include <cstdarg>
#include <cstdio>

#include "core/display.h"
#include "core/state.h"
#include "core/yield.h"
#include "formats/format_table.h"

namespace {

constexpr size_t kTextLimit = 511;     // the report's text buffer holds 512 bytes

} // namespace

const char* EnabledWord(unsigned value, unsigned bit)
{
    return (value & bit) ? "ENABLED" : "DISABLED";
}

void AppendFormatted(std::string& text, const char* format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    // A line longer than 255 characters is cut short but still terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
}

void BuildDebugReport(DebugKind kind, std::string& caption, std::string& text)
{
    caption.clear();
    text.clear();
    bool known = false;
    for (const FormatRow& row : Formats) {
        known = row.debugReport != nullptr && row.debugReport(kind, caption, text);
        if (known) break;
    }
    if (!known) {
        caption = "General Error";
        text = "Unknown Debug Message Attempted.";
    }
    // 511 characters leave room for the terminator in the 512-byte buffer.
    if (text.size() > kTextLimit) text.resize(kTextLimit);
}

void DebugReport(DebugKind kind)
{
    if (!Settings.debugEnabled || SlideShow.active) return;
    ParkFiles(kParkFiles);
    std::string caption, text;
    BuildDebugReport(kind, caption, text);
    Display.messageBox(text.c_str(), caption.c_str(), kIconNone);
    ParkFiles(kReopenFiles);
}
