// A band of rows, from top to bottom - 1 (none when top is not above bottom): what changed in a
// frame since it was last shown, grown as more rows change.
#pragma once

#include <algorithm>

namespace platform {

// Grows the band p_Top..p_Bottom to hold the rows p_AddTop to p_AddBottom - 1 as well.
inline void UniteRowBand(int& p_Top, int& p_Bottom, int p_AddTop, int p_AddBottom) {
    if (p_AddTop >= p_AddBottom) return;
    if (p_Top >= p_Bottom) {
        p_Top = p_AddTop;
        p_Bottom = p_AddBottom;
        return;
    }
    p_Top = std::min(p_Top, p_AddTop);
    p_Bottom = std::max(p_Bottom, p_AddBottom);
}

} // namespace platform
