// The life cycle the overlay screens share: entering their main-loop mode over the panorama,
// the common frame drawing, leaving back to the mode they came from, their sprite banks and
// timers. Each overlay keeps one KelOverlay and states its differences as the options below.
#pragma once

#include "framework/cstring.h"

#include <cstdint>
#include <span>
#include <vector>

// A restartable timer on the game clock; zero until first restarted.
struct KelOverlayTimer {
    double start = 0.0;
    double accumulated = 0.0;

    void Restart();
    // Now - start + accumulated, in seconds.
    double Elapsed() const;
    // True, and the timer restarted, once 1/rate seconds have elapsed: at most one step a frame.
    bool Tick(double p_Rate);
};

// What Start does with the cursor once the game cursor is back at the screen centre.
enum class KelOverlayCursor : std::uint8_t {
    None,       // neither reset nor set
    Arrow,      // the arrow set
    Reset,      // the cursor reset, none set
    ResetArrow, // the cursor reset, then the arrow set
};

// How a bank's file name is made: fixed, or a "%d" format given the window width (640, 800,
// 1024) or the pixel depth.
enum class KelOverlayBankName : std::uint8_t { Fixed, WindowWidth, PixelDepth };

struct KelOverlayBank {
    const char* file;
    KelOverlayBankName naming;
    const char* failure; // logged with the handle's text when the bank does not open
};

struct KelOverlayOptions {
    std::int32_t mode;
    const char* refusedInMode; // Start while the mode is already current
    const char* refusedOpen;   // Start while open
    const char* refusedClosed; // Close while closed; null: Close is never refused
    KelOverlayCursor cursor;
    const char* closeLog;         // logged by Close (KelDebug_Log), or null
    bool returnsToWarp = false;   // Close always returns to the warp mode, whatever it came from
    bool scenarioPass = true;     // Close ends with the CtrlScenarIN pass
    bool drawsWhenClosed = false; // the frame draws whether or not the open flag is set
    bool ownCursor = false;       // the overlay draws its own cursor
    bool resetsCursor = true;     // Close resets the cursor
};

class KelOverlay {
public:
    KelOverlay(const KelOverlayOptions& p_Options, std::span<const KelOverlayBank> p_Banks);

    // Enters the overlay's mode: refused (logged, nothing changed) when the mode is current or
    // the overlay is open. p_Resets, when given, runs the overlay's own resets once the mode is
    // entered and before the mouse and cursor. False when refused.
    bool Start(void (*p_Resets)() = nullptr);
    // Back to the mode Start left (or the warp mode), turning speed, cursor and both click flags
    // cleared, then the scenario pass. p_BeforeCursorReset, when given, runs after the mode and
    // turning resets. False when refused (already closed).
    bool Close(void (*p_BeforeCursorReset)() = nullptr);
    // The common frame: the screen centre; while open (or always, by option) the panorama, the
    // overlay's sprites drawn by p_Draw around the centre, the cursor, and the presentation.
    void Frame(void (*p_Draw)(std::int32_t p_CentreX, std::int32_t p_CentreY));

    // Each bank named after the width or the depth closed and opened again by its file name of
    // now (KelSpr_ReopenBank); each bank of a fixed name opened when it is not (KelSpr_OpenBank).
    // A failure leaves its handle empty.
    void ReloadSprBank();
    // Every bank closed; the handles emptied.
    void CloseBanks();
    // The handle of bank i, in the order given; empty when not loaded.
    const CString& Bank(std::size_t p_Index) const;

    bool IsOpen() const { return m_Open != 0; }
    std::int32_t PreviousMode() const { return m_PreviousMode; }
    // Passed to every sprite draw; 1.0 from Start on.
    float opacity = 1.0f;

private:
    CString BankFileName(const KelOverlayBank& p_Bank) const;

    KelOverlayOptions m_Options;
    std::span<const KelOverlayBank> m_BankDescs;
    std::vector<CString> m_Banks;
    std::uint8_t m_Open = 0;
    std::int32_t m_PreviousMode = 0;
};

// The overlays' options and banks.
namespace KelOverlays {

constexpr KelOverlayOptions Carte{9,
                                  "KelCarte_Start(): deja en KelMain_loop_CARTE!!",
                                  "KelCarte_Open() : carte déjà ouverte.",
                                  "KelCarte_Close() : Carte déjà fermée.",
                                  KelOverlayCursor::Arrow,
                                  nullptr};
constexpr KelOverlayBank CarteBanks[] = {
    {"Carte.spr", KelOverlayBankName::Fixed, "KelCarte_ReloadSprBank() : pb ouverture spr de la carte (%s)."},
    {"Interface.spr", KelOverlayBankName::Fixed, "KelCarte_ReloadSprBank() : pb ouverture spr global (%s)."},
};

constexpr KelOverlayOptions CarteTour{10,
                                      "KelCarteTour_Start(): deja en KelMain_loop_CARTETOUR!!",
                                      "KelCarteTour_Open() : carte déjà ouverte.",
                                      "KelCarteTour_Close() : CarteTour déjà fermée.",
                                      KelOverlayCursor::Reset,
                                      nullptr};
constexpr KelOverlayBank CarteTourBanks[] = {
    {"CarteTour%d.spr", KelOverlayBankName::WindowWidth,
     "KelCarteTour_ReloadSprBank() : pb ouverture spr de la carte (%s)."},
    {"PionsTour.spr", KelOverlayBankName::Fixed,
     "KelCarteTour_ReloadSprBank() : pb ouverture spr des pions (%s)."},
};

constexpr KelOverlayOptions GBoy{12,
                                 "KelGBoy_Start(): deja en KelMain_loop_GBOY!!",
                                 "KelGBoy_Open() : déjà ouvert.",
                                 "KelGBoy_Close() : déjà fermé.",
                                 KelOverlayCursor::Arrow,
                                 nullptr};
constexpr KelOverlayBank GBoyBanks[] = {
    {"GBoy.spr", KelOverlayBankName::Fixed, "KelGBoy_ReloadSprBank() : pb ouverture spr global (%s)."},
    {"Boitier.spr", KelOverlayBankName::Fixed, "KelGBoy_ReloadSprBank() : pb ouverture spr global (%s)."},
    {"Interface.spr", KelOverlayBankName::Fixed, "KelGBoy_ReloadSprBank() : pb ouverture spr global (%s)."},
};

constexpr KelOverlayOptions Scarabee{13,
                                     "KelCarte_Start(): deja en KelMain_loop_SCARABEE!!",
                                     "KelCarte_Open() : carte déjà ouverte.",
                                     "KelScarabee_Close() : Scarabée déjà fermée.",
                                     KelOverlayCursor::None,
                                     nullptr};
constexpr KelOverlayBank ScarabeeBanks[] = {
    {"Scarabee.spr", KelOverlayBankName::Fixed,
     "KelScarabee_MainInit() : pb ouverture spr de la carte (%s)."},
};

constexpr KelOverlayOptions Ecrin{14,
                                  "KelEcrin_Start(): deja en KelMain_loop_ECRIN!!",
                                  "KelEcrin_Open() : déjà ouvert.",
                                  "KelEcrin_Stop() : déjà fermé.",
                                  KelOverlayCursor::ResetArrow,
                                  "Ecrin stop",
                                  false,
                                  true,
                                  true,
                                  true};
constexpr KelOverlayBank EcrinBanks[] = {
    {"Interface.spr", KelOverlayBankName::Fixed, "KelEcrin_ReloadSprBank() : pb ouverture spr global (%s)."},
    {"Ecrin%d.spr", KelOverlayBankName::PixelDepth,
     "KelEcrin_ReloadSprBank() : pb ouverture spr global (%s)."},
};

constexpr KelOverlayOptions CraneBagdad{15,
                                        "KelCraneBagdad_Start(): deja en KelMain_loop_CRANEBAGDAD!!",
                                        "KelCraneBagdad_Open() : déjà ouvert.",
                                        nullptr,
                                        KelOverlayCursor::Reset,
                                        "Crane Bagdad stop",
                                        true,
                                        false,
                                        true};
constexpr KelOverlayBank CraneBagdadBanks[] = {
    {"GrandCrane.spr", KelOverlayBankName::Fixed,
     "KelCraneBagdad_ReloadSprBank() : pb ouverture spr global (%s)."},
};

constexpr KelOverlayOptions Telecommande{18,
                                         "PuzzleTelecommande_Start(): deja en KelMain_loop_TELECOMMANDE",
                                         "PuzzleTelecommande_Open() : carte déjà ouverte.",
                                         "PuzzleTelecommande_Close() : Telecommande deja fermée.",
                                         KelOverlayCursor::ResetArrow,
                                         nullptr};
constexpr KelOverlayBank TelecommandeBanks[] = {
    {"Interface.spr", KelOverlayBankName::Fixed,
     "PuzzleTelecommande_ReloadSprBank() : pb ouverture spr interface (%s)."},
    {"Telecommande.spr", KelOverlayBankName::Fixed,
     "PuzzleTelecommande_ReloadSprBank() : pb ouverture spr global (%s)."},
};

} // namespace KelOverlays
