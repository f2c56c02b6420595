// The routine catalog: every way the rasteriser fills a polygon, as a record of routines, the
// render-state bits it serves, the processor classes and destination layouts it runs on, and a name.
#pragma once

#include "raster/span_state.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct RasterCatalogEntry {
    std::uint32_t kind; // classes and layouts it runs on: a request matches when all its bits are here
    std::uint32_t caps; // render-state bits served; RASTER_AFFINETWIN is not part of a match
    RasterRoutine setup;
    RasterRoutine edge; // null for the wireframe
    RasterRoutine span; // null for the wireframe; the tuned families' spans ride here as RasterRowSpan
    const char* name;
};

inline constexpr std::size_t RASTER_CATALOG_SIZE = 518;

// The ordered catalog: the portable family (0-133), the K6-3D family (134-272), the Pentium II/III
// family (273-412) and the MMX family (413-517).
extern const std::array<RasterCatalogEntry, RASTER_CATALOG_SIZE> g_RasterCatalog;

// Position of the first record whose class byte is the index; RASTER_CATALOG_SIZE for a class
// without records and for 0.
extern std::uint16_t g_RasterFirstByKind[256];
void RasterCatalog_BuildIndex();
