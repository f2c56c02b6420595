// The intro movies of mode 1, chosen by the game language, then the menus.
#include "game/kernel/config.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_commands.h"
#include "game/kernel/main.h"
#include "game/movie/cinema.h"
#include "game/ui/menu.h"

namespace {

// Plays one movie inside this call; no world directory while it is opened. A movie that could
// not start changed no mode and opened nothing: its refusal's log line is all there is to it.
void PlayIntroMovie(const char* p_Name, std::int32_t p_Fps) {
    Interp_CurrentWorld = 0;
    if (!KelHnm_Start(p_Name, "Rien.txt", p_Fps, 0)) return;
    Interp_CurrentWorld = 1;
    while (KelHnm_Continue()) {
    }
    KelHnm_Stop();
}

} // namespace

bool Menu_PlayIntro() {
    Menu_CurrentPage = 0;
    KelKeyboard_SkipEscape = 0;
    // Compared as they stand: "USA" is not "usa".
    const CString language = KelConfig_Langue;
    if (language == "usa")
        PlayIntroMovie("intro_usa.hnm", 15);
    else if (!(language == "rus"))
        PlayIntroMovie("intro.hnm", 15);
    if (language == "ger") {
        PlayIntroMovie("intro_ger.hnm", 15);
    } else if (language == "ita") {
        PlayIntroMovie("intro_ita.hnm", 15);
    } else if (language == "cze") {
        PlayIntroMovie("intro_cze.hnm", 15);
    } else if (language == "gre") {
        PlayIntroMovie("intro_gre1.hnm", 15);
        PlayIntroMovie("intro_gre2.hnm", 15);
    } else if (language == "rus") {
        PlayIntroMovie("intro_rus1.hnm", 15);
        PlayIntroMovie("intro_rus2.hnm", 25);
        PlayIntroMovie("intro.hnm", 15);
    }
    KelMain_SetLoop(KelMain_loop_MENU);
    return true;
}
