// The numbers of the main menu's commands and of the keys that send them.
#pragma once
#include <cstdint>

enum Command : uint16_t {
    kCmdClear = 101,
    kCmdExit = 102,
    kCmdAbout = 103,
    kCmdHelpIndex = 104,
    kCmdHelpUsing = 105,
    kCmdFullScreen = 106,
    kCmdLooping = 107,
    kCmdSettings = 109,
    kCmdSaveSettings = 110,
    kCmdCrop = 112,
    kCmdNext = 113,
    kCmdPrevious = 114,
    kCmdFit = 115,
    kCmdOpen = 200,
    kCmdSave = 201,
};

