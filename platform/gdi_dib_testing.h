// What tests change and read of the DIB sections: refused creations and the sections alive.
#pragma once

#include "platform/gdi_dib.h"

namespace platform {

// The next p_Times DIB sections are refused as if memory had run out.
void FailDibSections(int p_Times);
// DIB sections alive.
int LiveDibSections();

} // namespace platform
