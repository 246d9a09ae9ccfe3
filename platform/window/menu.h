// Menus addressed by command number. A window built from a class with a menu
// template gets its own live copy; the toolkit shows it and posts WM_COMMAND
// when an enabled item is chosen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

struct MenuItem {
    uint16_t command;               // 0 for a separator
    std::string text;               // "&" marks the mnemonic, "\t" the key's name
    bool checked;
    bool grayed;                    // grayed items are disabled too
};

struct MenuPopup {
    std::string title;
    std::vector<MenuItem> items;
};

struct MenuTemplate {
    std::vector<MenuPopup> popups;
};

using MenuId = WindowId;            // a live menu is named by its window

// Item states as MenuItemState answers them.
constexpr uint16_t MF_GRAYED = 0x0001;
constexpr uint16_t MF_DISABLED = 0x0002;
constexpr uint16_t MF_CHECKED = 0x0008;
constexpr uint16_t kNoSuchItem = 0xFFFF;

MenuId WindowMenu(WindowId window);         // 0 when the window has none
bool CheckMenuCommand(MenuId menu, uint16_t command, bool checked);
// enabled false grays and disables the item; true enables it. False when absent.
bool EnableMenuCommand(MenuId menu, uint16_t command, bool enabled);
uint16_t MenuItemState(MenuId menu, uint16_t command);
const std::vector<MenuPopup>& MenuPopups(MenuId menu);
