// Menu functions not built yet (see pending.cpp). The issue that builds one moves its
// declaration to its own header.
#pragma once

#include "ui/interfacejeu.h" // the in-game interface, built; its callers may still come through here
#include "ui/menu.h"

// The sound, options and language pages, one frame each.
void P_Outil();
void P_Option();
void P_Langue();
