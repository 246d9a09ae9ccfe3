// Starting the toolkit under the window system. No Qt types here, so the
// program's main() needs no Qt header.
#pragma once

// True when there is a screen to show windows on (an X or Wayland display, or
// a Qt platform named in QT_QPA_PLATFORM, such as "offscreen" for tests).
bool DisplayAvailable();
// Creates the application object once and installs the Qt host (platform/host.h).
void StartQtHost();
