// Rasteriser functions not built yet: each logs once that it is not built and does nothing.
#include "raster/rasterizer.h"

#include "framework/debugstream.h"

#include <ostream>

void CRasterizer::DrawPolygon() {
    static bool logged = false;
    if (!logged) {
        logged = true;
        DebugOut << "CRasterizer::DrawPolygon: not built yet" << std::endl;
    }
}
