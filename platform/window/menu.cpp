/*
 * A live menu is named by its window and lives in that window's record. FindItem returns the first
 * item in any popup with the command. Changes call Host.menuChanged only when the stored state
 * actually changes.
 */
#include "platform/window/menu.h"

#include "platform/window/host.h"
#include "platform/window/window_record.h"

namespace {

MenuItem* FindItem(MenuId menu, uint16_t command)
{
    WindowRecord* r = FindWindowRecord(menu);
    // Command 0 is refused, so separators are never found or changed.
    if (!r || !r->hasMenu || command == 0) return nullptr;
    for (MenuPopup& popup : r->menu)
        for (MenuItem& item : popup.items)
            if (item.command == command) return &item;
    return nullptr;
}

} // namespace

MenuId WindowMenu(WindowId window)
{
    WindowRecord* r = FindWindowRecord(window);
    return r && r->hasMenu ? window : 0;
}

bool CheckMenuCommand(MenuId menu, uint16_t command, bool checked)
{
    MenuItem* item = FindItem(menu, command);
    if (!item) return false;
    if (item->checked != checked) {
        item->checked = checked;
        Host.menuChanged(menu);
    }
    return true;
}

bool EnableMenuCommand(MenuId menu, uint16_t command, bool enabled)
{
    MenuItem* item = FindItem(menu, command);
    if (!item) return false;
    // If grayed equals enabled, the item is in the opposite state from the one asked for.
    if (item->grayed == enabled) {
        item->grayed = !enabled;
        Host.menuChanged(menu);
    }
    return true;
}

uint16_t MenuItemState(MenuId menu, uint16_t command)
{
    MenuItem* item = FindItem(menu, command);
    if (!item) return kNoSuchItem;
    // A grayed item reports both bits, 0x0003; if it is also checked, it reports 0x000B.
    return static_cast<uint16_t>((item->checked ? MF_CHECKED : 0) | (item->grayed ? MF_GRAYED | MF_DISABLED : 0));
}

const std::vector<MenuPopup>& MenuPopups(MenuId menu)
{
    // The static empty list keeps the returned reference valid when there is no menu.
    static const std::vector<MenuPopup> none;
    WindowRecord* r = FindWindowRecord(menu);
    return r && r->hasMenu ? r->menu : none;
}
