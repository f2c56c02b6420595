// The menus' and the in-game interface's functions, for the modules that reached them here
// while they were being built.
#pragma once

#include "ui/interfacejeu.h" // the in-game interface, built; its callers may still come through here
#include "ui/menu.h"
