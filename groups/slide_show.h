// Group lists played as a slide show, on the main window's timer, and the
// wave player.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/window/window.h"

constexpr uint16_t WM_SLIDESTEP = WM_USER + 1;     // 1025
constexpr uint16_t kSlideTimerId = 1234;

// The main window's part in a show: the window that gets the timer and the
// step messages, and its commands that stop the show (leaving full screen
// too), clear the picture, and do both after leaving crop mode. The viewer
// fills it when its main window is made; until then a show has no window and
// its commands only end the show or clear the picture.
struct ShowWindowRecord {
    WindowId window;
    void (*stopShow)();
    void (*clearView)();
    void (*escapeAll)();
};
extern ShowWindowRecord ShowWindow;

// Fills the group list's and the wave's rows of the format table; the
// viewer does it at start-up.
void RegisterGroupFormats();

// The group list's reader (the next step of the show) and writer (the
// temporary list of a drop), and the wave's player.
ErrorCode StepSlideShow();
ErrorCode SaveDropList();
ErrorCode PlayWaveFile();
// The sound service's code of the last wave that failed, and its message.
extern uint32_t lastSoundError;
void ReportSoundError(uint32_t soundError);

// The main window's timer tick and WM_SLIDESTEP: one step, unless the show
// is paused or over. A step asked for while one runs follows it.
void SlideStepRequested();
// The show's next step, soon: a key asking for the next picture. While a
// step runs, that step is the one asked for; a picture it was loading (which
// the key cancelled) is passed over.
void RequestSlideStep();
// Makes the show's next step show again the entry before the one it
// showed last; false (nothing changed) when there is none, or a step runs.
bool RewindSlideShow();
// Ends the show: state, timer, list file, menu and status bar.
void EndSlideShow();

// Files dropped on the main window.
void HandleDroppedFiles(uint16_t drop);
// What a drop of these files does: one file is opened by its content,
// several become the temporary group list, which plays at once. Reports its
// own failures; returns the code.
ErrorCode OpenDroppedPaths(const std::vector<std::string>& paths);
// Deletes the temporary list of a drop, if there is one.
void DeleteDropList();
