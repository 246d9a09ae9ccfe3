// The viewing options and the main window's place, kept between runs in the
// profile file named after the executable.
#pragma once
#include <cstdint>
#include <string>

enum ProfileMode : uint16_t {
    kProfileWrite = 0,  // write what changed since the read (first copy of the program only)
    kProfileRead = 1,   // read the profile into Settings and SavedSettings and place the main window
};
void ProfileSettings(ProfileMode mode);
// In the first copy, says in a box that the settings file is there but cannot
// be read whole, so that the defaults are used and nothing is saved to it.
// Start-up asks once, with the window shown.
void TellIfSettingsCannotBeSaved();

// The executable's name with the extension ".ini", and its name alone as the section.
std::string SettingsFileName();
std::string SettingsSectionName();
