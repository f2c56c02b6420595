// One pass of the warp view (main-loop mode 3), its scenario waits, the after-click pass, the
// view change with its transition movie, entering and reloading a view, and the centre cursor.
#include "framework/app.h"
#include "framework/ddwindow.h"
#include "framework/draw2d.h"
#include "framework/keytables.h"
#include "game/kernel/chapter.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/variables.h"
#include "game/movie/cinema.h"
#include "game/puzzles/couvercle.h"
#include "game/puzzles/puzzle.h"
#include "game/scene3d/dial.h"
#include "game/sprite/kelspr.h"
#include "game/text/fonts.h"
#include "game/ui/ui.h"
#include "game/warp/bruitages.h"
#include "game/warp/camera.h"
#include "game/warp/faces.h"
#include "game/warp/nav.h"
#include "game/warp/spf.h"
#include "game/warp/spw.h"
#include "game/warp/warp.h"
#include "game/warp/warp_testing.h"
#include "game/warp/warpview.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::uint32_t KeyEscape = 1;
constexpr std::uint32_t CursorWhite = 0xFFFFFFFF;
constexpr std::uint32_t CursorView = 0xFF0000FF;
constexpr std::uint32_t CursorLink = 0xFFFF0000;
constexpr std::uint32_t CursorScenario = 0xFFFF00FF;
constexpr std::uint32_t CursorAnimation = 0xFF00FF00;

struct ViewState {
    CString vueName; // the view last entered
    std::int32_t lastVueId = 0;
};
ViewState View;

KelSpw_Entry* SpwEntry(std::int32_t p_Index) {
    return p_Index >= 0 && p_Index < KelSpw_MaxEntries ? &KelSpw_Tab.entries[p_Index] : nullptr;
}

// A text field of a world record, which need not end with a zero.
template <std::size_t N> CString Field(const char (&p_Text)[N]) {
    return CString(std::string(p_Text, strnlen(p_Text, N)).c_str());
}

// Ends a wait that is over: the frame drawn so far is shown, the script goes on.
void EndWait(bool p_Drawn, const char* p_What) {
    if (p_Drawn) KelDisplay_WindowFlip(0);
    KelDebug_Log("Waiting For %s terminé - Interprétation du reste du scénario", p_What);
    Interp_CloseInterrupt(true);
}

// The scenario's waits in order; true when one ended, which ends the pass.
bool EndWaits(bool p_Drawn) {
    KelWarp_Waits& wait = KelWarp_WaitState;
    if (wait.recalage != 0 && KelNav_Recalage == 0) {
        wait.recalage = 0;
        EndWait(p_Drawn, "Recalage");
        return true;
    }
    if (wait.owner != -1) {
        const std::int32_t index = GetSPWid(wait.owner, wait.anim);
        const KelSpw_Entry* entry = SpwEntry(index);
        // No such animation in this view would hold the script for good: the wait ends.
        if (entry == nullptr)
            KelError_Log("KelWarp_continue(): WAITFORFINANIM %d,%d : pas d'animation, attente terminée",
                         wait.owner, wait.anim);
        if (entry == nullptr || entry->finished != 0) {
            wait.owner = -1;
            wait.anim = -1;
            EndWait(p_Drawn, "Anim Perso");
            return true;
        }
    }
    if (wait.flag != -1 && wait.flag >= 0 && wait.flag < Interp_FlagCount && Interp_Flags[wait.flag] != 0) {
        wait.flag = -1;
        EndWait(p_Drawn, "Flag");
        return true;
    }
    return false;
}

// Turns that orient the camera on entering a view, whatever the rotation lock.
void TurnUnlocked(float p_Heading, float p_Pitch) {
    const std::uint8_t lock = KelWarp_RotationLock;
    KelWarp_RotationLock = 0;
    KelWarp_TurnX(p_Heading);
    KelWarp_TurnY(p_Pitch);
    KelWarp_RotationLock = lock;
}

// The view's animations, each stored with its owner and its position among the owner's
// animations in this view.
void LoadAnims(std::int32_t p_VueId) {
    KelSpw_FreeAll();
    for (wam_perso* perso = wam_game.persos; perso != nullptr; perso = perso->next) {
        std::int32_t position = 0;
        for (wam_animation* animation = perso->animations; animation != nullptr;
             animation = animation->next) {
            if (animation->num_vue_c != p_VueId) continue;
            CString name;
            wam_build_spw_name(name, perso, animation);
            const std::int32_t index = KelSpw_load(KelFile_GetSpwPath(name), perso, animation);
            if (index >= 0 && index < KelSpw_MaxEntries) {
                KelSpw_PosTab[index][0] = perso->id;
                KelSpw_PosTab[index][1] = position;
            }
            ++position;
        }
    }
}

// The change found pending at the end of a pass.
void ChangeVue() {
    if (KelWam_PendingWam != nullptr) {
        const CString name(KelWam_PendingWam);
        KelWam_Load(name);
        KelNav_Place = wam_game.lieux;
        KelNav_NextVue = wam_cherche_vue_id(KelNav_Place, KelWam_PendingVueId);
        if (KelNav_NextVue == nullptr) {
            KelError_FatalText(8, "%s : vue %d introuvable", KelWam_GetWamPath().c_str(),
                               KelWam_PendingVueId);
            return;
        }
        KelWam_PendingWam = nullptr;
        Interp_Var("NextWarpInvalide") = 0;
    }
    if (KelNav_NextVue != nullptr) {
        wam_vue* previous = current_vue;
        const std::int32_t depart = previous != nullptr ? previous->id : KelWam_DepartVueId;
        KelWam_SetCurrentVue(KelNav_NextVue);
        Interp_Var("ARRIVEEVUE") = current_vue->id;
        KelWarp_EnterVue(current_vue);
        if (previous != nullptr) KelSpr_InitSpf(previous, current_vue);
        bool movieStarted = false;
        if (KelMouse_DoubleClick == 0) {
            if (const wam_destination* destination = wam_cherche_destination(depart, current_vue->id)) {
                KelDebug_Log("Next vue : Dest existante");
                const CString movie = Field(destination->nom_hnm);
                const CString path = KelFile_GetHnmTrajPath(movie);
                KelDebug_Log("   --> HnmTraj : %s", path.c_str());
                // A destination without a movie name names the directory itself.
                if (movie.Length() > 0 && KelFile_Exists(path))
                    movieStarted = KelHnm_Start(path, "", 15, 1);
                else if (movie.Length() > 0)
                    KelError_Log("ChangeVue() : film de transition %s ; la vue change sans lui.",
                                 KelFile_LoadProblem(path).c_str());
            }
        }
        // The transition's sprite banks are drawn over its movie, which closes them at its end;
        // without a movie nothing draws them.
        if (!movieStarted) KelSpf_Clear();
        KelNav_NextVue = nullptr;
    } else {
        KelWarp_NoNextVue();
    }
    KelNav_ChangeNow = 0;
    KelMouse_CenterCursor();
}

// What may have drawn into the working surface: the display's locks, presentations and
// re-openings, the texts printed, the sprites drawn and the mode changes, counted.
struct Writers {
    std::uint64_t surface = 0;
    std::int64_t prints = 0;
    std::int64_t sprites = 0;
    std::uint64_t modes = 0;
    bool operator==(const Writers&) const = default;
};

Writers CurrentWriters() {
    return {KelDisplay_GetSurfaceEvents(), KelFont_GetPrintCount(), KelSpr_GetDrawCount(),
            KelMain_GetLoopChanges()};
}

// The last pass's picture, for the next pass that changes only the cursor: kept when the working
// surface showed the kept panorama but within area (what the pass drew over it: the cursor), and
// what had drawn when it was presented.
struct CursorPass {
    bool kept = false;
    CPixelRect area;
    Writers after;
};
CursorPass Cursor;
bool CursorOnlyPasses = true; // tests compare with whole passes

// The frames the last passes presented that showed the kept panorama, as it was after that many
// resamples, but within area. The working surface may hold any of them: in a window the one shown,
// in full screen the one a flip or two older that the chain hands back. A pass patches the frame
// the working surface holds, and presents what changed since the frame shown.
struct KeptFrame {
    std::uint64_t frame = 0; // as the display names it; 0: none
    std::int64_t resamples = 0;
    CPixelRect area;
};
std::array<KeptFrame, 4> KeptFrames;
std::size_t NextKeptFrame = 0;

const KeptFrame* FindKeptFrame(std::uint64_t p_Frame) {
    if (p_Frame == 0) return nullptr;
    for (const KeptFrame& kept : KeptFrames)
        if (kept.frame == p_Frame) return &kept;
    return nullptr;
}

// Nothing is shown over the panorama but the cursors: no inventory bar, choice of subject,
// dialogue, text drawn at presentation, nor a stretched working surface.
bool CursorOnlyState() {
    return KelDisplay_GetWorkingSurface() == &CDirectDrawWindow::BackSurface &&
           !KelInterfaceJeu_IsInventaireOpen() && !KelInterfaceJeu_IsChooseSujetOpen() &&
           KelInterfaceJeu_GetFade() <= 0.0f && KelDial_Active == 0 && !KelDisplay_FlipDrawsOverlays();
}

CPixelRect Union(const CPixelRect& p_A, const CPixelRect& p_B) {
    if (p_A.left > p_A.right || p_A.top > p_A.bottom) return p_B;
    if (p_B.left > p_B.right || p_B.top > p_B.bottom) return p_A;
    return CPixelRect(std::min(p_A.left, p_B.left), std::min(p_A.top, p_B.top),
                      std::max(p_A.right, p_B.right), std::max(p_A.bottom, p_B.bottom));
}

} // namespace

KelWarp_Waits KelWarp_WaitState;

bool KelWarp_continue() {
    KelMouse_RotateWarpView();
    bool drawn = false;
    const CursorPass last = Cursor;
    Cursor.kept = false;
    bool restored = false;
    CPixelRect shownArea(0, 0, -1, -1);
    Writers beforeCursor;
    if (Interp_Var("NextWarpInvalide") != 2 && KelMain_FlagQuit == 0) {
        // The last pass's frame is on the screen, nothing drew since, and the working surface
        // holds a frame of the same kept panorama.
        const KeptFrame* shown = FindKeptFrame(KelDisplay_GetShownFrame());
        const KeptFrame* held = FindKeptFrame(KelDisplay_GetWorkingSurfaceFrame());
        const std::int64_t resamples = KelWarp_GetResampleCount();
        const bool mayRestore = CursorOnlyPasses && last.kept && last.after == CurrentWriters() &&
                                shown != nullptr && held != nullptr && shown->resamples == resamples &&
                                held->resamples == resamples && CursorOnlyState();
        const CPixelRect heldArea = held != nullptr ? held->area : CPixelRect(0, 0, -1, -1);
        if (shown != nullptr) shownArea = shown->area;
        KelDisplay_LockSurface();
        const KelWarp_Drawn picture =
            KelWarp_Draw(KelDisplay_GetWorkingSurface(), mayRestore ? &heldArea : nullptr);
        restored = picture == KelWarp_Drawn::Restored;
        Cursor.kept = picture != KelWarp_Drawn::Unkept;
        beforeCursor = CurrentWriters();
        KelSpr_ResetDrawnArea();
        KelWarp_UpdateCursor();
        KelDisplay_UnlockSurface();
        KelInterfaceJeu_Continue();
        drawn = true;
    }
    if (EndWaits(drawn)) return true;
    if (KelNav_Recalage == 0) {
        KelWarp_SpwClicObjet();
        KelWarp_SpwClicPerso();
        KelNav_GereClic();
        Interp_GereFrame();
        Puzzle_Continue();
        KelWarp_EndClic();
        const std::int32_t mode = KelMain_GetLoop();
        if (mode == KelMain_loop_DIAL || mode == KelMain_loop_HNM) drawn = false;
        KelBruitages_Play();
    }
    if (drawn) {
        // Whatever was drawn over the picture since it was restored or copied: sprites, whose
        // places are known, and the centre cross; anything else makes the whole frame count.
        bool sprites = false;
        const bool known = KelSpr_GetDrawnArea(Cursor.area, sprites) && CursorOnlyState() &&
                           KelDisplay_GetSurfaceEvents() == beforeCursor.surface &&
                           KelFont_GetPrintCount() == beforeCursor.prints;
        if (!sprites) Cursor.area = CPixelRect(0, 0, -1, -1);
        if (const CBitmap* surface = KelDisplay_GetWorkingSurface();
            surface != nullptr && KelConfig_Cursor != 0 && KelMain_TestMode == 0) {
            const std::int32_t cx = static_cast<std::int32_t>(surface->m_Width) / 2;
            const std::int32_t cy = static_cast<std::int32_t>(surface->m_Height) / 2;
            Cursor.area = Union(Cursor.area, CPixelRect(cx - 2, cy - 2, cx + 2, cy + 2));
        }
        Cursor.kept = Cursor.kept && known;
        const std::uint64_t shownBefore = KelDisplay_GetShownFrame();
        // Restored, the frame differs from the last one shown only where either drew over the
        // panorama.
        if (restored && known)
            KelDisplay_WindowFlipArea(Union(shownArea, Cursor.area));
        else
            KelDisplay_WindowFlip(0);
        Cursor.after = CurrentWriters();
        if (const std::uint64_t shown = KelDisplay_GetShownFrame(); Cursor.kept && shown != shownBefore) {
            KeptFrames[NextKeptFrame] = {shown, KelWarp_GetResampleCount(), Cursor.area};
            NextKeptFrame = (NextKeptFrame + 1) % KeptFrames.size();
        }
    }
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
    if (KelNav_ChangeNow != 0 && KelMain_FlagQuit == 0) ChangeVue();
    Interp_Var("CLICZONE") = 0;
    if (KelMain_FlagQuit != 0) {
        KelDebug_Log("KelWarp_continue(): KelMain_FlagQuit==true : Quit");
        AppExit(0);
    }
    return true;
}

void KelWarp_EndClic() {
    if (KelMouse_LeftClick == 0 || KelInterfaceJeu_IsInventaireOpen() || KelInterfaceJeu_IsChooseSujetOpen())
        return;
    if (const KelSpw_Entry* entry = SpwEntry(KelWarp_SpwClic); entry != nullptr && entry->click_action == 2)
        Interp_Var("CLICPERSO") = entry->owner_id;
    CtrlScenarIN();
    Interp_TestTimers();
    Interp_Var("CLICPERSO") = 0;
    Interp_Var("CLICOBJET") = 0;
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
    Interp_Var("SUJET") = -2;
}

void KelWarp_NoNextVue() {
    CtrlScenarIN();
}

void KelWarp_EnterVue(wam_vue* p_Vue) {
    if (KelMain_TestMode != 0 && DXKeyState[DXKeyCodes[KeyEscape] & 0xFF] != 0) KelKeyboard_Escape();
    if (p_Vue == nullptr) return;
    const CString name = Field(p_Vue->nom);
    KelDebug_Log("%s", "");
    KelDebug_Log("------- Warp %s ------- chapter %d --", name.c_str(), Interp_Chapter);
    View.vueName = name;
    if (Interp_Var("NextWarpInvalide") == 1) {
        Interp_Var("NextWarpInvalide") = 2;
        return;
    }
    KelWarp_LoadFaces(KelWarp_GetFaces(), KelFile_GetWarpPath(name));
    KelWarp_FacesChanged();
    KelNav_ZoneList = p_Vue->zclics;

    float heading = 0.0f;
    float pitch = 0.0f;
    KelWarp_GetAngles(heading, pitch);
    TurnUnlocked(heading, pitch);
    KelMouse_SpeedX = 0.0f;
    KelMouse_SpeedY = 0.0f;
    TurnUnlocked(-KelWarp_TargetAngles[0], -KelWarp_TargetAngles[1]);

    LoadAnims(p_Vue->id);
    View.lastVueId = p_Vue->id;
    if (Interp_WorldReturn* world = Interp_GetWorldReturn(Interp_CurrentWorld)) world->vue = p_Vue->id;
    KelBruitages_InitWarp();
    KelSpw_LinkAnims();
    KelNav_Recalage = 0;
    Puzzle_InitVue();
    CouvercleAnkh_InitVue();
    KelMouse_RestartTurnClock();
}

void KelWarp_ReloadVue(float p_Heading, float p_Pitch) {
    KelWarp_LoadFaces(KelWarp_GetFaces(), KelFile_GetWarpPath(View.vueName));
    KelWarp_FacesChanged();
    KelWarp_SetTargetAngles(p_Heading, p_Pitch);
    LoadAnims(View.lastVueId);
    Puzzle_InitVue();
    CouvercleAnkh_InitVue();
}

void KelWarp_UpdateCursor() {
    const bool choosing = KelInterfaceJeu_IsChooseSujetOpen();
    if (!choosing) KelInterfaceJeu_AffObjetEnMain();
    if (KelMain_TestMode != 0) return;

    const std::int32_t kind = KelNav_GetCentreZoneKind();
    std::uint32_t colour = CursorWhite;
    if (kind == 1)
        colour = CursorView;
    else if (kind == 2)
        colour = CursorLink;
    else if (kind >= 3 && kind <= 999)
        colour = CursorScenario;
    if (KelSpw_InZone != 0) colour = CursorAnimation;

    if (KelConfig_Cursor != 0) {
        if (CBitmap* surface = KelDisplay_GetWorkingSurface()) {
            const std::int32_t cx = static_cast<std::int32_t>(surface->m_Width) / 2;
            const std::int32_t cy = static_cast<std::int32_t>(surface->m_Height) / 2;
            DrawLine(*surface, CPixelPoint{cx, cy + 2}, CPixelPoint{cx, cy - 2}, colour);
            DrawLine(*surface, CPixelPoint{cx + 2, cy}, CPixelPoint{cx - 2, cy}, colour);
        }
    }

    if (KelInterfaceJeu_IsInventaireOpen() || choosing || KelDial_Active != 0) return;
    if (const KelSpw_Entry* entry = SpwEntry(KelSpw_HitIndex))
        KelInterfaceJeu_AffCurseurCentre(entry->click_action, KelSpw_InZone);
    else if (KelNav_CentreZone != nullptr)
        KelInterfaceJeu_AffCurseurCentre(kind, 0);
}

CString KelWarp_GetVueName() {
    return View.vueName;
}

std::int32_t KelWarp_GetLastVueId() {
    return View.lastVueId;
}

void KelWarp_ResetView() {
    View = ViewState{};
}

void KelWarp_SetCursorOnlyPasses(bool p_On) {
    CursorOnlyPasses = p_On;
    Cursor = CursorPass{};
    KeptFrames = {};
}

void KelWarp_ResetWaits() {
    KelWarp_WaitState = KelWarp_Waits{};
}
