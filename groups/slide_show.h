// Group lists played as a slide show, on the main window's timer.
// StepSlideShow, SaveDropList and the wave player are declared with the other
// readers and writers in core/drivers.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

constexpr uint16_t WM_SLIDESTEP = WM_USER + 1;     // 1025
constexpr uint16_t SLIDE_TIMER_ID = 1234;
constexpr uint16_t kCmdLooping = 107;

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

// The main window's timer tick and WM_SLIDESTEP: one step, unless the show
// is paused or over. A step asked for while one runs follows it.
void SlideStepRequested();
// Ends the show: state, timer, list file, menu and status bar.
void EndSlideShow();

// Files dropped on the main window.
void HandleDroppedFiles(uint16_t drop);
// What a drop of these files does: one file is opened by its content,
// several become the temporary group list, which plays at once. Reports its
// own failures; returns the code.
uint16_t OpenDroppedPaths(const std::vector<std::string>& paths);
