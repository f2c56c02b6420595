// One-shot object animations over the view-animation table.
#include "game/puzzles/objanim.h"

#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/warp/spw.h"

namespace {

void HideOpeningFrames(const ObjAnim& p_Anim) {
    for (std::int32_t frame = 0; frame < p_Anim.frame_count; ++frame)
        if (KelSpw_IsInFrameTab(p_Anim.id, frame) != 0) SubSpwToFrameTab(p_Anim.id, frame);
}

} // namespace

void ObjAnim_Init(ObjAnim* p_Anim, const char* p_Name, std::int32_t p_FrameCount) {
    p_Anim->id = DefName_GetIdName(DefName_SectionObjets, p_Name);
    p_Anim->frame_count = p_FrameCount;
    HideOpeningFrames(*p_Anim);
    p_Anim->current_frame = 0;
}

void ObjAnim_ShowFrame(ObjAnim p_Anim) {
    if (KelSpw_IsInFrameTab(p_Anim.id, p_Anim.current_frame) == 0)
        AddSpwToFrameTab(p_Anim.id, p_Anim.current_frame);
}

bool ObjAnim_Step(ObjAnim* p_Anim) {
    HideOpeningFrames(*p_Anim);
    const std::int32_t count = KelSpw_Tab.count < KelSpw_MaxEntries ? KelSpw_Tab.count : KelSpw_MaxEntries;
    for (std::int32_t i = 0; i < count; ++i) {
        KelSpw_Entry& entry = KelSpw_Tab.entries[i];
        // Owner ids are numbered per name-table section: a character may share the object's id.
        if (entry.owner_kind != KelAnim_Objet || entry.owner_id != p_Anim->id) continue;
        // The switch that makes the entry's frames follow its clock; at rest the entry shows the
        // frames of its frame table.
        if (entry.timed != 1) {
            entry.timed = 1;
            entry.current_frame = 0;
            entry.clock.Restart();
            entry.baseline = entry.clock.Elapsed();
            p_Anim->running = 1;
        } else if (entry.finished != 0) {
            entry.timed = 0;
            p_Anim->current_frame = p_Anim->frame_count;
            p_Anim->running = 0;
            ObjAnim_ShowFrame(*p_Anim);
        }
    }
    return p_Anim->current_frame == p_Anim->frame_count;
}
