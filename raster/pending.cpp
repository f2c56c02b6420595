// Rasteriser routines not built yet: each logs once that it is not built and draws nothing.
#include "raster/catalog.h"

#include "framework/debugstream.h"

#include <ostream>
#include <set>
#include <string>

void RasterPendingRoutine() {
    static std::set<std::string> logged;
    const std::string name = g_RasterName != nullptr ? g_RasterName : "raster routine";
    if (logged.insert(name).second) DebugOut << name << ": not built yet" << std::endl;
}
