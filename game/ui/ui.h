// What the game kernel calls of the menus and of the in-game interface.
#pragma once

#include "game/ui/interfacejeu.h"
#include "game/ui/menu.h"
