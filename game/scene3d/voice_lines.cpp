// Voice lines and the shared subtitle.
#include "game/scene3d/voice_lines.h"
#include "game/scene3d/scene3d_testing.h"

#include "framework/clock.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/sound/sound.h"
#include "game/text/fonts.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"

#include <algorithm>
#include <cstring>
#include <mutex>

struct KelDial_VoiceSlot {
    CString text;
    CString voice;
    std::int32_t r = 255, g = 255, b = 255;
    std::uint8_t busy = 0;
    // A voice that could not be played leaves its text up until then; 0 for a heard voice.
    double readUntil = 0.0;
};

namespace {

struct Subtitles {
    CString text;
    std::int32_t r = 255, g = 255, b = 255;
    std::uint8_t special = 0;
    KelDial_VoiceSlot slots[3];
};
Subtitles& State() {
    static Subtitles state;
    return state;
}

void FreeSlot(KelDial_VoiceSlot& p_Slot) {
    p_Slot = KelDial_VoiceSlot{};
}

// The slot's line is still up: its voice plays, or the reading time of an unheard one runs.
bool Speaking(const KelDial_VoiceSlot& p_Slot) {
    return KelSound_IsSfxPlaying(p_Slot.voice) || CWin32Clock::Now() < p_Slot.readUntil;
}

// The shadow one pixel left and lower, then the text, left-aligned at the bottom.
void PrintWithShadow(CBitmap& p_Surface, const CString& p_Text, std::int32_t p_Bottom, std::int32_t p_Red,
                     std::int32_t p_Green, std::int32_t p_Blue) {
    KelFont_SetWorkingSurface(&p_Surface, 9, 11, 36, p_Bottom - 1, 0, 1);
    KelFont_Print("KelFont_Default", p_Text, 0, 0, 0);
    KelFont_SetWorkingSurface(&p_Surface, 10, 10, 35, p_Bottom, 0, 1);
    KelFont_Print("KelFont_Default", p_Text, p_Red, p_Green, p_Blue);
}

} // namespace

double KelDial_ReadingSeconds(const CString& p_Text) {
    // The texts are in a one-byte code page: a byte is a character.
    return std::max(2.0, 0.5 + static_cast<double>(std::strlen(p_Text.c_str())) / 15.0);
}

void KelDial_PlayVoice(std::int32_t p_Dialogue, std::int32_t p_Line, std::int32_t p_Red, std::int32_t p_Green,
                       std::int32_t p_Blue) {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    for (KelDial_VoiceSlot& slot : State().slots) {
        if (slot.busy) continue;
        slot.text = CDialogue::GetTextFromDial(p_Dialogue, p_Line);
        slot.voice = CDialogue::GetApcNameFromDial(p_Dialogue, p_Line);
        // A missing voice is logged once, by the load.
        if (KelSound_LoadSfx(slot.voice, 0, KelSound_KindVoice)) KelSound_PlaySfx(slot.voice);
        if (!KelSound_IsSfxPlaying(slot.voice))
            slot.readUntil = CWin32Clock::Now() + KelDial_ReadingSeconds(slot.text);
        slot.r = p_Red;
        slot.g = p_Green;
        slot.b = p_Blue;
        slot.busy = 1;
        return;
    }
}

void KelDial_StopVoice(const CString& p_Voice) {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    for (KelDial_VoiceSlot& slot : State().slots) {
        if (!slot.busy || slot.voice != p_Voice) continue;
        if (KelSound_IsSfxPlaying(slot.voice)) KelSound_StopSfx(slot.voice);
        FreeSlot(slot);
    }
}

void KelDial_StopAllVoices() {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    for (KelDial_VoiceSlot& slot : State().slots) {
        if (!slot.busy) continue;
        if (KelSound_IsSfxPlaying(slot.voice)) KelSound_StopSfx(slot.voice);
        FreeSlot(slot);
    }
}

void KelDial_FreeVoiceSlots() {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    for (KelDial_VoiceSlot& slot : State().slots)
        FreeSlot(slot);
}

void KelDial_SetSubtitle(const CString& p_Text, std::int32_t p_Red, std::int32_t p_Green, std::int32_t p_Blue,
                         bool p_Special) {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    Subtitles& state = State();
    state.text = p_Text;
    state.r = p_Red;
    state.g = p_Green;
    state.b = p_Blue;
    state.special = p_Special ? 1 : 0;
}

void KelDial_ClearSubtitle() {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    State().text = "";
    State().special = 0;
}

void KelDial_EmptySubtitleText() {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    State().text = "";
}

bool KelDial_SubtitleShown() {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    if (!KelConfig_SubTitleOn) return false;
    const Subtitles& state = State();
    if (!state.text.IsEmpty()) return true;
    // A voice line's text is drawn at presentation too: a frame that shows it must not be taken
    // for the bare view and patched, or the text stays on screen after its voice has ended.
    return std::any_of(std::begin(state.slots), std::end(state.slots),
                       [](const KelDial_VoiceSlot& p_Slot) { return p_Slot.busy && Speaking(p_Slot); });
}

void KelDial_DrawSubtitles(CBitmap& p_Surface) {
    std::lock_guard lock(KelDisplay_PresentationMutex());
    Subtitles& state = State();
    for (KelDial_VoiceSlot& slot : state.slots)
        if (slot.busy && !Speaking(slot)) FreeSlot(slot);
    if (!KelConfig_SubTitleOn) return;
    if (!state.text.IsEmpty()) {
        if (state.special) {
            KelFont_SetWorkingSurface(&p_Surface, 10, 10, 35, 25, 2, 1);
            KelFont_Print("KelFont_Special", state.text, state.r, state.g, state.b);
        } else {
            PrintWithShadow(p_Surface, state.text, 5, state.r, state.g, state.b);
        }
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const KelDial_VoiceSlot& slot = state.slots[i];
        if (slot.busy && Speaking(slot))
            PrintWithShadow(p_Surface, slot.text, 5 + 15 * i, slot.r, slot.g, slot.b);
    }
}

void KelDial_ResetVoiceLines() {
    State() = Subtitles{};
}
