// The corner order every triangle set-up starts from, shared by the rasteriser and the panorama
// renderer so that their edges pair up the same way.
#pragma once

#include "raster/span_state.h"

#include <utility>

struct RasterCorners {
    const RasterVertex* top;
    const RasterVertex* middle;
    const RasterVertex* bottom;
};

// Orders the corners by row. Of two corners on the smallest row the left one is the top; of two
// on the largest the left one is the bottom (the middle is then the right one).
inline RasterCorners RasterSortCorners(const RasterVertex* p_A, const RasterVertex* p_B,
                                       const RasterVertex* p_C) {
    const RasterVertex* top = p_A;
    const RasterVertex* middle = p_B;
    const RasterVertex* bottom = p_C;
    if (middle->y < top->y) std::swap(top, middle);
    if (bottom->y < middle->y) std::swap(middle, bottom);
    if (middle->y < top->y) std::swap(top, middle);
    if (top->y == middle->y && middle->x < top->x) std::swap(top, middle);
    if (middle->y == bottom->y && middle->x < bottom->x) std::swap(middle, bottom);
    return {top, middle, bottom};
}
