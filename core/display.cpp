/*
 * Provides two display tables for running the picture core without a window. The silent table's
 * entries do nothing, report no pending message and give a fixed screen resolution. The recording
 * table appends one text line to Recorded for each call, in call order. Display starts as the
 * silent table, and installing the recorder first resets Recorded, so each install begins with an
 * empty log and no pending messages.
 */
#include "core/display.h"

namespace {

void NoField(StatusField) {}
void Nothing() {}
void NoRect(ClientBox, bool) {}
void NoErase(bool) {}
void NoCommand(uint16_t, bool) {}
void NoCursor(CursorKind) {}
bool NoMessage() { return false; }
void NoBox(const char*, const char*, MessageIcon) {}
// A 96-dot-per-inch screen.
int32_t ScreenPixelsPerMeter() { return 3779; }

void Note(std::string call) { Recorded.calls.push_back(std::move(call)); }

} // namespace

// Entries follow the order of the fields in DisplayOps, so each position must match the struct:
// both status-field entries take NoField, and both resolution entries share ScreenPixelsPerMeter.
const DisplayOps kSilentDisplay = {
    NoField, NoField, Nothing, Nothing, Nothing, NoRect, NoErase, Nothing, NoCommand,
    Nothing, NoCursor, NoMessage, Nothing, NoBox, ScreenPixelsPerMeter, ScreenPixelsPerMeter,
};

DisplayOps Display = kSilentDisplay;
DisplayRecord Recorded;

void InstallSilentDisplay()
{
    Display = kSilentDisplay;
}

void InstallRecordingDisplay()
{
    Recorded = DisplayRecord{};
    Display = DisplayOps{
        [](StatusField field) { Note("repaintStatusField " + std::to_string(field)); },
        [](StatusField field) { Note("invalidateStatusField " + std::to_string(field)); },
        [] { Note("layoutView"); },
        [] { Note("resetScrollBars"); },
        [] { Note("realizeDisplayPalette"); },
        [](ClientBox r, bool erase) {
            // Records the rectangle as left, top, right, bottom, with " erase" appended only when
            // erasing was asked.
            Note("invalidateRect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                 std::to_string(r.right) + " " + std::to_string(r.bottom) + (erase ? " erase" : ""));
        },
        [](bool erase) { Note(erase ? "invalidateWindow erase" : "invalidateWindow"); },
        [] { Note("updateWindow"); },
        [](uint16_t command, bool enabled) {
            Note((enabled ? "enable " : "gray ") + std::to_string(command));
        },
        [] { Note("leaveCropMode"); },
        [](CursorKind cursor) { Note(cursor == kCursorWait ? "cursor wait" : "cursor arrow"); },
        [] {
            // Answers true as many times as pendingMessages says and then false, so a test sets
            // how many passes a message loop makes.
            if (Recorded.pendingMessages <= 0) return false;
            --Recorded.pendingMessages;
            return true;
        },
        [] {
            Note("dispatch");
            // The hook is optional and runs only when set, after the dispatch is noted.
            if (Recorded.onDispatch) Recorded.onDispatch();
        },
        [](const char* text, const char* caption, MessageIcon icon) {
            // An exclamation icon is noted as a beep and any other icon as a box; either way the
            // caption and text are kept.
            Note(icon == kIconExclamation ? "beep" : "box");
            Recorded.boxes.push_back(std::string(caption) + "|" + text);
        },
        ScreenPixelsPerMeter,
        ScreenPixelsPerMeter,
    };
}
