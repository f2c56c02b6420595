// The units that lay pictures by clicks, driven in the real game on the demo's views: a click
// reaches a unit as the dispatcher hands it, the clicked zone's record of the current view with
// the object in hand; what a unit shows is its objects' frame tables in the view.
#pragma once

#include "game/kernel/variables.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "tests/support/puzzle_unit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace picture_units {

using Strings = std::vector<std::string>;
using Frames = std::vector<std::int32_t>;

class PictureUnitTest : public testing_support::PuzzleUnitTest {
protected:
    void Hold(const char* p_Objet) { Var("OBJETENMAIN") = Objet(p_Objet); }

    // The frames an object's frame table shows in the view (none when the view lacks it).
    static Frames Shown(const std::string& p_Objet) {
        const std::int32_t id = Objet(p_Objet.c_str());
        for (std::int32_t i = 0; i < KelSpw_Tab.count; ++i) {
            const KelSpw_Entry& e = KelSpw_Tab.entries[i];
            if (e.owner_kind != 2 || e.owner_id != id) continue;
            Frames frames;
            for (std::int32_t slot : e.frame_tab) {
                if (slot == KelSpw_FrameFree) break;
                if (slot != KelSpw_FrameSkipped) frames.push_back(slot);
            }
            return frames;
        }
        return {};
    }

    // The record of the current view's zone of that name.
    static wam_zclic Zone(const std::string& p_Name) {
        for (const wam_zclic* z = current_vue != nullptr ? current_vue->zclics : nullptr; z != nullptr;
             z = z->next)
            if (p_Name == z->nom) return *z;
        ADD_FAILURE() << "view " << Var("VUE") << " has no zone " << p_Name;
        return {};
    }
    // A record the view does not hold.
    static wam_zclic MadeZone(const char* p_Name, std::int32_t p_Kind, std::int32_t p_Id = 1) {
        wam_zclic zone;
        zone.type_zone = p_Kind;
        zone.id = p_Id;
        std::snprintf(zone.nom, sizeof zone.nom, "%s", p_Name);
        return zone;
    }
    // How many of the commands run since the last ClearRecords are this one.
    std::size_t Count(const std::string& p_Command) const {
        std::size_t n = 0;
        for (const std::string& command : Commands())
            n += command == p_Command ? 1 : 0;
        return n;
    }
    std::size_t Controls() const { return CountLog("# CtrlScenarIN #"); }
};

} // namespace picture_units
