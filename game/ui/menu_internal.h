// What the menu state machine and its page handlers share between their two files.
#pragma once

#include "game/ui/interface.h"

// The element of that name, or null after one log line per page and name: a page whose files
// lack an element the handlers need skips that step instead of failing.
CElementInterface* Menu_Required(CInterface& p_Page, const char* p_PageName, const char* p_Element);
