// The demo's world files: "demo.wam" (four views of one place, all the ways of moving between
// them, a link into the second file, scenario zones, animated owners and ambient sounds) and
// "demo2.wam" (two views, a link back).
#pragma once

#include "tools/writers/wam_writer.h"

#include <string>
#include <vector>

namespace tools {

// A panorama that a demo view names: its file name, with the extension that picks its kind
// (hnm, jp6 or tga).
struct DemoPanorama {
    std::string wam;  // the world file that holds the view
    int vue = 0;      // the view's number
    std::string name; // the file name in the warp directory
};

// The panoramas of every view of the demo's world files, in file order.
std::vector<DemoPanorama> DemoPanoramas();

WamWriter DemoWam();
WamWriter DemoWam2();

// The ambient-sound position file of demo.wam (1) or demo2.wam (2): "Coorddemo.txt" and
// "Coorddemo2.txt" in the scenario directory.
std::string DemoCoordText(int p_File);

// A convex zone of four corners around the direction of heading h and pitch p (radians), of
// half-width p_Half (radians), listed so that its inside is on the positive side of each edge.
std::vector<WamVec3> DemoSquareZone(float p_Heading, float p_Pitch, float p_Half);

} // namespace tools
