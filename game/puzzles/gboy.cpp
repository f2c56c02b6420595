// The handheld console: an indicator runs through its strip at 15 frames a second; a press on the
// button inside the scoring window fixes the throw (the earlier, the smaller), the result
// animation lights that many columns, the throw blinks three times and the console closes.
#include "game/puzzles/gboy.h"
#include "game/puzzles/puzzles_testing.h"

#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/input.h"
#include "game/sound/sound.h"
#include "game/sprite/kelspr.h"
#include "game/puzzles/overlay.h"
#include "game/puzzles/unit_support.h"
#include "game/puzzles/units.h"

std::int32_t KelGBoy_Resultat = 0;
std::int32_t KelGBoy_SavedMusicVolume = 0;

namespace {

using namespace puzzle_support;

// One tick is 1/15 s. The indicator, the result animation and the lit columns each move one step
// per tick.
constexpr float TickSeconds = 0.06666667f;
constexpr double BlinkSeconds = 0.3;
// blinks goes up every 0.3 s after the result animation ends. The throw shows at counts 0, 2 and 4
// and is hidden at odd counts. Continue returns false at count 6, about 1.8 s after the end.
constexpr std::int32_t Blinks = 5; // the console closes once the count exceeds it
// The indicator climbs one step a tick from 42 to WindowHigh (99 ticks, about 6.6 s), then starts
// again from 43 as long as no result is chosen; presses count only between WindowLow and
// WindowHigh.
constexpr std::int32_t FirstIndicator = 42;
constexpr std::int32_t CycleStart = 43;
constexpr std::int32_t WindowLow = 113;
constexpr std::int32_t WindowHigh = 141;
constexpr std::int32_t Results = 6;
// Result k lights k + 1 columns, so the throw is 1 to 6. StripOffsets[k] moves the indicator to
// another strip of sprites, and the result animation runs from AnimationStart[k] to
// AnimationEnd[k].
constexpr std::int32_t Thresholds[Results] = {116, 123, 126, 128, 129, 133};
constexpr std::int32_t StripOffsets[Results] = {26, 46, 62, 76, 89, 98};
constexpr std::int32_t AnimationStart[Results] = {241, 261, 285, 313, 345, 381};
constexpr std::int32_t AnimationEnd[Results] = {260, 284, 312, 344, 380, 420};
// Row r: the result-animation frames at which columns 0 .. r light up.
constexpr std::int32_t ColumnFrames[Results][Results] = {
    {255, -1, -1, -1, -1, -1},    {278, 273, -1, -1, -1, -1},    {305, 300, 295, -1, -1, -1},
    {335, 330, 325, 320, -1, -1}, {370, 364, 359, 353, 349, -1}, {417, 411, 406, 399, 394, 387},
};
constexpr std::int32_t ScreenBackground = 240;
// A radius of 15 pixels around the button's centre, the edge itself excluded.
constexpr std::int32_t ButtonRadiusSquared = 225;

// Sprite banks in reload order.
enum Bank : std::size_t { GBoyBank, BoitierBank, InterfaceBank };

struct Console {
    KelOverlay overlay{KelOverlays::GBoy, KelOverlays::GBoyBanks};
    std::int32_t indicator = FirstIndicator;
    std::int32_t result = -1;         // chosen by the press
    std::int32_t animatedResult = -1; // the copy the animation uses
    bool animationStarted = false;
    std::int32_t stripOffset = 0; // the strip the indicator is drawn from
    std::int32_t animationFrame = -1;
    std::int32_t columns[Results] = {};
    bool pressed = false;
    bool finished = false;
    std::int32_t blinks = 0;
    KelOverlayTimer tickTimer;
    float accumulator = 0.0f;
    float lastReading = 0.0f;
    KelOverlayTimer endTimer;
};
Console G;

// Column k rests on sprite 7k (column 5 on sprite 35). A lit column plays the six frames after
// that sprite once, then goes back to rest.
constexpr std::int32_t RestingColumn(std::int32_t p_Column) {
    return 7 * p_Column;
}

void ColumnsAtRest() {
    for (std::int32_t k = 0; k < Results; ++k)
        G.columns[k] = RestingColumn(k);
}

void ResetGame() {
    G.tickTimer.Restart();
    G.accumulator = 0.0f;
    G.lastReading = 0.0f;
    G.indicator = FirstIndicator;
    G.result = G.animatedResult = -1;
    G.animationStarted = false;
    G.animationFrame = -1;
    ColumnsAtRest();
    KelGBoy_Resultat = 0;
    G.pressed = G.finished = false;
    G.blinks = 0;
}

// The console lies at the bottom right of the full working surface.
struct Layout {
    std::int32_t casingX, casingY, screenX, screenY, buttonX, buttonY;
};
Layout CurrentLayout() {
    const std::int32_t w = KelDisplay_GetScreenWidth();
    const std::int32_t h = KelDisplay_GetScreenHeight();
    // For example, on 800 × 600 the casing is at (400, 300), the screen at (550, 390) and the
    // button's centre at (703, 568).
    return {w - 400, h - 300, w - 250, h - 210, w - 97, h - 32};
}

bool OnButton() {
    const Layout at = CurrentLayout();
    const std::int32_t dx = KelMouse_X - at.buttonX;
    const std::int32_t dy = KelMouse_Y - at.buttonY;
    return dx * dx + dy * dy < ButtonRadiusSquared;
}

void Press() {
    // A click is used up only when it gets here while the console is not finished; G.pressed only
    // chooses how the button is drawn.
    if (KelMouse_LeftClick == 0 || G.finished) {
        G.pressed = false;
        return;
    }
    KelMouse_LeftClick = 0;
    G.pressed = OnButton();
    // Nothing happens for a press off the button, outside the window, or after a result has been
    // chosen.
    if (!G.pressed || G.indicator < WindowLow || G.indicator > WindowHigh || G.result != -1) return;
    // The smallest k with the indicator below its threshold.
    for (std::int32_t k = Results - 1; k >= 0; --k)
        if (G.indicator < Thresholds[k]) {
            // The loop runs downwards, so the last assignment is the smallest k. For example,
            // indicator 124 passes 133, 129, 128 and 126 and ends at k = 2, a throw of three. From
            // 133 up no threshold is passed, so no result is set and another press is still
            // allowed.
            G.result = G.animatedResult = k;
            G.animationStarted = false;
        }
}

void Tick() {
    // Once a result is chosen, the indicator stops at WindowHigh instead of starting again.
    if (G.indicator < WindowHigh) {
        G.indicator += 1;
    } else if (G.animatedResult == -1) {
        G.indicator = CycleStart;
        G.result = -1;
    }
    if (G.animationFrame != -1) {
        G.animationFrame += 1;
        for (std::int32_t k = 0; k < Results; ++k)
            if (ColumnFrames[G.animatedResult][k] == G.animationFrame) {
                G.columns[k] = RestingColumn(k) + 1;
                KelGBoy_Resultat += 1;
            }
        if (G.animationFrame == AnimationEnd[G.animatedResult]) {
            G.endTimer.Restart();
            G.finished = true;
            G.blinks = 0;
            G.animationFrame = -1;
        }
    }
    for (std::int32_t k = 0; k < Results; ++k) {
        if (G.columns[k] == RestingColumn(k)) continue;
        G.columns[k] += 1;
        if (G.columns[k] > RestingColumn(k) + 6) G.columns[k] = RestingColumn(k);
    }
}

// No cap: a long frame, or a pause, runs every tick it missed.
void RunTicks() {
    const float elapsed = static_cast<float>(G.tickTimer.Elapsed());
    // The first reading only sets the starting point.
    if (G.lastReading == 0.0f) G.lastReading = elapsed;
    G.accumulator += elapsed - G.lastReading;
    G.lastReading = elapsed;
    // For example, 0.25 s since the last reading runs three ticks and keeps about 0.05 s for
    // later. While the overlay is not open, time still builds up and is run as ticks once it
    // opens.
    while (G.overlay.IsOpen() && G.accumulator > TickSeconds) {
        G.accumulator -= TickSeconds;
        Tick();
    }
}

std::int32_t StripOffset() {
    // The result shows only once the indicator reaches the chosen result's threshold. For example,
    // a press at 124 (result 2) switches the indicator to strip offset 62 at 126, and the
    // animation starts from frame 285 at that point, once only.
    if (G.result == -1 || G.indicator < Thresholds[G.result]) return 0;
    if (!G.animationStarted) {
        G.animationFrame = AnimationStart[G.animatedResult];
        G.animationStarted = true;
    }
    return StripOffsets[G.result];
}

void Draw(std::int32_t, std::int32_t) {
    const Layout at = CurrentLayout();
    const CString& gboy = G.overlay.Bank(GBoyBank);
    const CString& boitier = G.overlay.Bank(BoitierBank);
    const float opacity = G.overlay.opacity;
    KelSpr_Aff(boitier, 0, at.casingX, at.casingY, opacity);
    // Casing sprites 3 to 8 show the throw, hidden on odd blink counts; sprite 1 or 2 draws the
    // button down or up.
    if (KelGBoy_Resultat > 0 && G.blinks % 2 == 0)
        KelSpr_Aff(boitier, KelGBoy_Resultat + 2, at.casingX, at.casingY, opacity);
    KelSpr_Aff(boitier, G.pressed ? 1 : 2, at.casingX, at.casingY, opacity);
    KelSpr_Aff(gboy, ScreenBackground, at.screenX, at.screenY, opacity);
    for (std::int32_t k = 0; k < Results; ++k)
        KelSpr_Aff(gboy, G.columns[k], at.screenX, at.screenY, opacity);
    if (G.animationFrame != -1) KelSpr_Aff(gboy, G.animationFrame, at.screenX, at.screenY, opacity);
    KelSpr_Aff(gboy, G.indicator + G.stripOffset, at.screenX, at.screenY, opacity);
}

} // namespace

void KelGBoy_MainInit() {
    KelGBoy_ReloadSprBank();
    G.result = -1;
    ColumnsAtRest();
    if (G.overlay.Bank(GBoyBank).Length() == 0 || G.overlay.Bank(BoitierBank).Length() == 0)
        KelError_Log("KelGBoy_MainInit() : pb ouverture spr global (%s).", G.overlay.Bank(GBoyBank).c_str());
}

void KelGBoy_MainClose() {
    G.overlay.CloseBanks();
}

void KelGBoy_ReloadSprBank() {
    G.overlay.ReloadSprBank();
}

void KelGBoy_Start() {
    G.overlay.Start(&ResetGame);
}

bool KelGBoy_Continue() {
    Press();
    RunTicks();
    if (G.overlay.IsOpen()) {
        // After the animation the throw blinks. When the count passes Blinks, finished is cleared
        // and the frame returns false.
        if (G.finished && G.endTimer.Elapsed() >= BlinkSeconds) {
            G.endTimer.Restart();
            G.blinks += 1;
            if (G.blinks > Blinks) {
                G.finished = false;
                return false;
            }
        }
        // This is worked out before drawing and may start the result animation; that animation's
        // first tick comes in a later frame, because this frame's ticks have already run.
        G.stripOffset = StripOffset();
        G.overlay.Frame(&Draw);
    }
    // Right clicks are thrown away every frame, whether or not the overlay is open.
    KelMouse_RightClick = 0;
    return true;
}

void KelGBoy_Close() {
    // The music volume and music come back only if the overlay really closed.
    if (!G.overlay.Close()) return;
    KelSound_SetMusicVolume(KelGBoy_SavedMusicVolume);
    Run("(StopMusik=1)");
    Run("(StartMusik=6)");
}

void KelGBoy_ResetState() {
    G = Console{};
    KelGBoy_Resultat = 0;
    KelGBoy_SavedMusicVolume = 0;
}
