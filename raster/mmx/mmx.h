// The tuned spans of the MMX and Pentium II/III records, in their SSE2 form.
#pragma once

#include "raster/span_state.h"

#include <cstdint>

// The span of a textured 15/16-bit record of those families, by its caps (RASTER_AFFINETWIN
// ignored); null for a mode that is not built.
RasterRowSpan RasterMmxSpanFor(std::uint32_t p_Caps);

// The span of a Pentium II/III record of a 24- or 32-bit destination (by the kind's destination
// bit) with 32-bit texels; null for any other.
RasterRowSpan RasterPiiDeepSpanFor(std::uint32_t p_Kind, std::uint32_t p_Caps);
