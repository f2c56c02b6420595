// What the game kernel calls of the menus and of the in-game interface.
#pragma once

#include "ui/interfacejeu.h"
#include "ui/menu.h"
