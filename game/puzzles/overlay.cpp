// The overlay screens' shared life cycle, frame drawing, banks and timers.
#include "game/puzzles/overlay.h"

#include "framework/clock.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/sprite/kelspr.h"
#include "game/ui/ui.h"
#include "game/warp/warp.h"

#include <cstdio>

namespace {
// The arrow of the interface bank.
constexpr std::int32_t ArrowSprite = 40;
} // namespace

void KelOverlayTimer::Restart() {
    accumulated = 0.0;
    start = CWin32Clock::Now();
}

double KelOverlayTimer::Elapsed() const {
    return CWin32Clock::Now() - start + accumulated;
}

// Time past 1/rate is dropped on restart. At rate 10, an elapsed 0.25 s returns true and starts
// again from zero, so 0.15 s is lost.
bool KelOverlayTimer::Tick(double p_Rate) {
    if (Elapsed() < 1.0 / p_Rate) return false;
    Restart();
    return true;
}

// Holds one empty handle per bank descriptor, so Bank(i) follows the order of the options' bank
// table.
KelOverlay::KelOverlay(const KelOverlayOptions& p_Options, std::span<const KelOverlayBank> p_Banks)
    : m_Options(p_Options), m_BankDescs(p_Banks), m_Banks(p_Banks.size()) {}

bool KelOverlay::Start(void (*p_Resets)()) {
    // The mode check runs before the open check. Both refusals return before anything changes.
    if (KelMain_GetLoop() == m_Options.mode) {
        KelError_Log("%s", m_Options.refusedInMode);
        return false;
    }
    if (m_Open != 0) {
        KelError_Log("%s", m_Options.refusedOpen);
        return false;
    }
    // The mode that was current is kept from KelMain_SetLoop's return so that Close can restore
    // it.
    m_PreviousMode = KelMain_SetLoop(m_Options.mode);
    if (p_Resets != nullptr) p_Resets();
    KelMouse_ResetPosition();
    // With ResetArrow the reset runs first, so the arrow set after it is the cursor that remains.
    if (m_Options.cursor == KelOverlayCursor::Reset || m_Options.cursor == KelOverlayCursor::ResetArrow)
        KelInterfaceJeu_ResetCurseur();
    if (m_Options.cursor == KelOverlayCursor::Arrow || m_Options.cursor == KelOverlayCursor::ResetArrow)
        KelInterfaceJeu_SetCurseur(KelInterfaceJeu_GetBankName(), ArrowSprite);
    m_Open = 1;
    opacity = 1.0f;
    return true;
}

bool KelOverlay::Close(void (*p_BeforeCursorReset)()) {
    // Close is refused only when the overlay is closed and a message is given. With refusedClosed
    // null, as for CraneBagdad, a second Close runs again and restores the saved mode once more.
    if (m_Open == 0 && m_Options.refusedClosed != nullptr) {
        KelError_Log("%s", m_Options.refusedClosed);
        return false;
    }
    if (m_Options.closeLog != nullptr) KelDebug_Log("%s", m_Options.closeLog);
    KelMain_SetLoop(m_Options.returnsToWarp ? KelMain_loop_WARP : m_PreviousMode);
    KelMouse_ResetWarpSpeed();
    if (p_BeforeCursorReset != nullptr) p_BeforeCursorReset();
    if (m_Options.resetsCursor) KelInterfaceJeu_ResetCurseur();
    m_Open = 0;
    // Both click flags are zeroed after the mode change, so the restored mode does not read the
    // click that closed the overlay.
    KelMouse_LeftClick = 0;
    KelMouse_RightClick = 0;
    if (m_Options.scenarioPass) CtrlScenarIN();
    return true;
}

void KelOverlay::Frame(void (*p_Draw)(std::int32_t, std::int32_t)) {
    const std::int32_t cx = KelDisplay_GetScreenWidth() / 2;
    const std::int32_t cy = KelDisplay_GetScreenHeight() / 2;
    // While closed, nothing is locked, drawn or flipped unless drawsWhenClosed is set.
    if (m_Open == 0 && !m_Options.drawsWhenClosed) return;
    KelDisplay_LockSurface();
    // The sprite surface is set before the panorama is drawn, so p_Draw's sprites land on the same
    // surface and the cursor drawn after them is on top.
    KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
    KelWarp_Draw(KelDisplay_GetWorkingSurface());
    if (p_Draw != nullptr) p_Draw(cx, cy);
    if (!m_Options.ownCursor) KelInterfaceJeu_AffCurseur();
    KelDisplay_UnlockSurface();
    KelDisplay_WindowFlip(0);
}

CString KelOverlay::BankFileName(const KelOverlayBank& p_Bank) const {
    if (p_Bank.naming == KelOverlayBankName::Fixed) return CString(p_Bank.file);
    // The file is a printf format taking one int: CarteTour%d.spr with a window width of 800 gives
    // CarteTour800.spr. A longer result is cut to 63 characters.
    const std::int32_t value = p_Bank.naming == KelOverlayBankName::WindowWidth ? KelDisplay_GetWindowWidth()
                                                                                : KelDisplay_GetScreenDepth();
    char name[64];
    std::snprintf(name, sizeof name, p_Bank.file, static_cast<int>(value));
    return CString(name);
}

void KelOverlay::ReloadSprBank() {
    for (std::size_t i = 0; i < m_BankDescs.size(); ++i) {
        CString& handle = m_Banks[i];
        const CString name = KelFile_GetSprPath(BankFileName(m_BankDescs[i]));
        // A bank of a fixed name follows a change of format in the sprite cache, read once there.
        handle = m_BankDescs[i].naming == KelOverlayBankName::Fixed ? KelSpr_OpenBank(name)
                                                                    : KelSpr_ReopenBank(handle, name);
        if (handle.Length() == 0) KelError_Log(m_BankDescs[i].failure, handle.c_str());
    }
}

void KelOverlay::CloseBanks() {
    for (CString& handle : m_Banks) {
        // Only non-empty handles are closed. Emptying them makes a second call do nothing and
        // makes Bank return empty.
        if (handle.Length() != 0) KelSpr_CloseBank(handle);
        handle = CString();
    }
}

const CString& KelOverlay::Bank(std::size_t p_Index) const {
    return m_Banks.at(p_Index);
}
