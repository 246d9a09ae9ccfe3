// The main window's menu "VelmorinMainMenu" and its keys "VelmorinAccelerator".
#pragma once
#include "platform/window/menu.h"
#include "platform/window/window.h"
#include "resources/commands.h"

extern const MenuTemplate VelmorinMainMenu;
extern const AcceleratorTable VelmorinAccelerator;
