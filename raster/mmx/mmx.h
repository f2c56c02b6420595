// The tuned 15/16-bit spans that the MMX and Pentium II/III records share, in their SSE2 form.
#pragma once

#include "raster/span_state.h"

#include <cstdint>

// The span of a textured 15/16-bit record of those families, by its caps (RASTER_AFFINETWIN
// ignored); null for a mode that is not built.
RasterRowSpan RasterMmxSpanFor(std::uint32_t p_Caps);
