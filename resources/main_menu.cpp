/*
 * Builds the main window's menu bar as three popups of command items, with empty zero-numbered
 * entries as separators, and the key table that sends four of those commands. The text after a tab
 * in an item shows its key.
 */
#include "resources/main_menu.h"

const MenuTemplate VelmorinMainMenu = {{
    {"&Files", {
        {kCmdOpen, "File &Open...", false, false},
        {kCmdSave, "File &Save...", false, false},
        {0, "", false, false},
        {kCmdNext, "&Next\tSpace", false, false},
        {kCmdPrevious, "&Previous\tBackSpace", false, false},
        {0, "", false, false},
        {kCmdExit, "E&xit", false, false},
    }},
    {"&Options", {
        {kCmdSettings, "&Settings...", false, false},
        {0, "", false, false},
        {kCmdFullScreen, "&Full Screen\tf2", false, false},
        {kCmdLooping, "&Looping\tf3", false, false},
        {kCmdClear, "&Clear\tf4", false, false},
        {kCmdCrop, "C&rop\tf5", false, false},
        {kCmdFit, "Fit to &Window\tz", false, false},
        {0, "", false, false},
        {kCmdSaveSettings, "S&ave Settings", false, false},
    }},
    {"&Help", {
        {kCmdHelpIndex, "&Index", false, false},
        {kCmdHelpUsing, "Using &Help", false, false},
        {0, "", false, false},
        {kCmdAbout, "A&bout Velmorin...", false, false},
    }},
}};

// Only F2 to F5 are bound here. The Space, BackSpace and z shown in the item texts have no entry
// in this table.
const AcceleratorTable VelmorinAccelerator = {
    {VK_F2, kCmdFullScreen},
    {VK_F3, kCmdLooping},
    {VK_F4, kCmdClear},
    {VK_F5, kCmdCrop},
};
