// A warp object's one-shot frame animation with a resting picture: the object's view animation
// plays once from its first frame, then the object rests on frame n through its shown-frame set.
#pragma once

#include <cstdint>

struct ObjAnim {
    std::int32_t id = 0;            // the object's id in #OBJETS#
    std::int32_t frame_count = 0;   // n: frames 0 .. n-1 open it, frame n is the rest after
    std::int32_t current_frame = 0; // the still frame to show: 0 after Init, n once ended
    std::uint8_t running = 0;       // from the first Step until a Step sees the end
};

// Looks the object up, keeps the count, removes frames 0 .. n-1 from the object's shown frames
// and sets the current frame to 0 (running is left as it was).
void ObjAnim_Init(ObjAnim* p_Anim, const char* p_Name, std::int32_t p_FrameCount);
// Adds the current frame to the object's shown frames unless it is there already.
void ObjAnim_ShowFrame(ObjAnim p_Anim);
// Starts the object's animation, or puts the object on its resting frame once the animation has
// ended. True when the current frame is the resting frame.
bool ObjAnim_Step(ObjAnim* p_Anim);
