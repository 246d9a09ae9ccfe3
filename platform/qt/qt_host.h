// Starting the toolkit under the window system. No Qt types here, so the
// program's main() needs no Qt header.
#pragma once

#include <string>

// Why there is no screen to show windows on, in one line; "" when there is
// one (an X display that answers, Wayland, or a Qt platform named in
// QT_QPA_PLATFORM, such as "offscreen" for tests). Asked before the toolkit
// starts, which would abort on a display it cannot open.
std::string DisplayProblem();
// Creates the application object once and installs the Qt host (platform/window/host.h).
void StartQtHost();
// SIGTERM, SIGINT and SIGHUP close the windows as Exit does, through the
// message queue (after StartQtHost).
void WatchEndSignals();
