// The viewing options and the main window's place, kept between runs in the
// profile file named after the executable.
#pragma once
#include <cstdint>
#include <string>

// 1: read the profile into Settings and SavedSettings and place the main
// window; 0: write what changed since (first copy of the program only).
void ProfileSettings(uint16_t mode);

// The executable's name with the extension ".ini", and its name alone as the section.
std::string SettingsFileName();
std::string SettingsSectionName();
