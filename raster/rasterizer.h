// The rasteriser context: what the span state's draw protocol calls of it.
#pragma once

class CRasterizer {
public:
    // Draws the vertex buffer; polygons narrower than 33 pixels go through the affine twin of the
    // current selection.
    static void DrawPolygon();
};
