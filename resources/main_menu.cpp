#include "resources/main_menu.h"

const MenuTemplate VelmorinMainMenu = {{
    {"&Files", {
        {200, "File &Open...", false, false},
        {201, "File &Save...", false, false},
        {0, "", false, false},
        {102, "E&xit", false, false},
    }},
    {"&Options", {
        {109, "&Settings...", false, false},
        {0, "", false, false},
        {106, "&Full Screen\tf2", false, false},
        {107, "&Looping\tf3", false, false},
        {101, "&Clear\tf4", false, false},
        {112, "C&rop\tf5", false, false},
        {0, "", false, false},
        {110, "S&ave Settings", false, false},
    }},
    {"&Help", {
        {104, "&Index", false, false},
        {105, "Using &Help", false, false},
        {0, "", false, false},
        {103, "A&bout Velmorin...", false, false},
    }},
}};

const AcceleratorTable VelmorinAccelerator = {
    {VK_F2, 106},
    {VK_F3, 107},
    {VK_F4, 101},
    {VK_F5, 112},
};
