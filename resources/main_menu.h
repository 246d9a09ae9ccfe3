// The main window's menu "VelmorinMainMenu" and its keys "VelmorinAccelerator".
#pragma once
#include "platform/menu.h"
#include "platform/window.h"
#include "resources/commands.h"

extern const MenuTemplate VelmorinMainMenu;
extern const AcceleratorTable VelmorinAccelerator;
