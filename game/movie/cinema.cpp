// The cinematics mode: starting a movie on the threaded player or on the frame-by-frame stream,
// its steps and its end, and the movie's subtitles (a chain of timed dialogue lines and one
// fading single subtitle).
#include "game/movie/cinema.h"
#include "game/movie/cinema_testing.h"

#include "framework/clock.h"
#include "framework/directdraw.h"
#include "game/kernel/config.h"
#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/input.h"
#include "game/kernel/interp_frame.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/movie/hnm_stream.h"
#include "game/scene3d/dial.h"
#include "game/scene3d/dialogue_tables.h"
#include "game/scene3d/voice_lines.h"
#include "game/sound/sound.h"
#include "game/warp/spf.h"
#include "media/movie/hnm_codec.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/window.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

CHnmStream KelHnm_Stream;
std::uint8_t KelHnm_Starting = 0;
std::uint8_t KelHnm_PlayerRunning = 0;
std::uint8_t KelHnm_UseStream = 0;

namespace {

// One subtitle of the chain: a dialogue line's text shown from its start frame to its end frame.
struct UnderTitle {
    std::unique_ptr<UnderTitle> next;
    CString text;
    std::int32_t red = 255, green = 255, blue = 255;
    std::int32_t start = 0, end = 0;
    std::uint8_t finished = 0, shown = 0;
};

struct SingleSubtitle {
    CString text;
    std::int32_t start = 0, end = 0;
    std::uint8_t present = 0;
    float level = 0.0f;
};

// A chain begins with a head record that is never shown.
std::unique_ptr<UnderTitle> NewChain() {
    auto head = std::make_unique<UnderTitle>();
    head->text = "DUMMY";
    return head;
}

struct CinemaState {
    std::int32_t previousMode = 0;
    // The movie playing, for the log.
    CString path;
    double fps = 0.0;
    double frameClock = 0.0, playClock = 0.0;
    float frameTime = 0.0f, decodeTime = 0.0f;
    // The running movie's subtitles, and those the next start loads: a start that is refused
    // must leave a playing movie's subtitles as they are.
    std::unique_ptr<UnderTitle> chain, loadingChain;
    SingleSubtitle single, loadingSingle;
    // From a start that succeeded to its stop: only a started movie has a screen to close.
    bool started = false;
};
CinemaState Cinema;

constexpr std::uint32_t VirtualKeySpace = 32, VirtualKeyEscape = 27;

bool IsNew(const std::string& p_Token) {
    return p_Token.compare(0, 4, "#NEW") == 0;
}

// Reads the text file's lines, as the chain and the single subtitle files are read: leading
// separators and empty lines vanish, "//" lines are comments. Each line comes with its number.
template <class Each> void ForEachLine(const CString& p_Path, Each p_Each) {
    CString text;
    if (!KelFile_LoadTextFile(p_Path, text, platform::FileKind::TextTable)) return;
    for (auto& [number, numbered] : KelFile_NumberedLines(text)) {
        CString line = numbered.ReadLine();
        if (line.IsEmpty() || line.Mid(0, 2) == "//") continue;
        p_Each(line, number);
    }
}

// What follows the first p_Count tokens of the line, separators skipped.
std::string RestAfterTokens(const CString& p_Line, int p_Count) {
    const std::string line = p_Line.c_str();
    std::size_t at = 0;
    for (int token = 0; token <= p_Count; ++token) {
        while (at < line.size() && CString::IsSeparator(line[at]))
            ++at;
        if (token == p_Count) break;
        while (at < line.size() && !CString::IsSeparator(line[at]))
            ++at;
    }
    return line.substr(at);
}

void ShowSingle(const SingleSubtitle& p_Single) {
    const float level = p_Single.level;
    KelDial_SetSubtitle(p_Single.text, static_cast<std::int32_t>(level * 255),
                        static_cast<std::int32_t>(level * 230), static_cast<std::int32_t>(level * 200), true);
}

void UpdateSingle(SingleSubtitle& p_Single, std::int32_t p_Frame) {
    if (!p_Single.present) return;
    if (p_Frame > p_Single.end) {
        if (p_Single.level <= 0.0f) return;
        p_Single.level -= 0.02f;
        if (p_Single.level > 0.0f) {
            ShowSingle(p_Single);
        } else {
            p_Single.level = 0.0f;
            KelDial_ClearSubtitle();
        }
    } else if (p_Frame > p_Single.start && p_Single.level < 1.0f) {
        p_Single.level += 0.05f;
        if (p_Single.level >= 1.0f) {
            p_Single.level = 1.0f;
            KelDial_SetSubtitle(p_Single.text, 255, 230, 200, true);
        } else {
            ShowSingle(p_Single);
        }
    }
}

void UpdateChain(UnderTitle* p_Head, std::int32_t p_Frame) {
    if (!p_Head) return;
    for (UnderTitle* record = p_Head->next.get(); record; record = record->next.get()) {
        if (record->finished) continue;
        if (record->shown && p_Frame >= record->end) {
            record->finished = 1;
            KelDial_ClearSubtitle();
        } else if (!record->shown && p_Frame >= record->start) {
            record->shown = 1;
            KelDial_SetSubtitle(record->text, record->red, record->green, record->blue, false);
        }
    }
}

// Takes the subtitles loaded for the movie being started.
void AdoptSubtitles() {
    Cinema.chain = std::move(Cinema.loadingChain);
    Cinema.single = Cinema.loadingSingle;
    Cinema.loadingSingle = SingleSubtitle{};
}

void DropLoadedSubtitles() {
    Cinema.loadingChain.reset();
    Cinema.loadingSingle = SingleSubtitle{};
}

// A movie's screen is 4:3: its width by three quarters of it.
std::int32_t StretchHeight(std::int32_t p_Width) {
    return static_cast<std::int32_t>(p_Width * 0.75);
}

void OpenStretchSurface(std::int32_t p_Width) {
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    KelDisplay_OpenStretchSurface(p_Width, StretchHeight(p_Width), format);
    KelDisplay_ClearWorkingSurface();
}

// The host file the players read for a movie of the data tree.
std::string HostPath(const CString& p_Path) {
    return platform::ResolvePath(KelFile_FindPath(p_Path, 1).c_str());
}

// Whether a movie's header fits what its screen and its file can hold: a picture size the decoder
// serves, no taller than the 4:3 screen its width opens (the frame-by-frame stream would refuse a
// taller one as a fatal error), and no more frames than the file holds even as bare 4-byte frame
// heads. A movie that does not is skipped with a log line, before a screen of its size is opened.
bool MovieFits(const CString& p_Path, std::int32_t p_Width, std::int32_t p_Height, std::int32_t p_Frames) {
    std::error_code error;
    const std::uintmax_t fileBytes = std::filesystem::file_size(HostPath(p_Path), error);
    const bool fits =
        !error && fileBytes <= static_cast<std::uintmax_t>(INT64_MAX) &&
        KelHnm_HeaderBacked(p_Width, p_Height, p_Frames, static_cast<std::int64_t>(fileBytes)) &&
        p_Height <= StretchHeight(p_Width);
    if (!fits)
        KelError_Log("KelHnm_start(%s): cinématique illisible (%d x %d, %d images)", p_Path.c_str(), p_Width,
                     p_Height, p_Frames);
    return fits;
}

// The player's thread draws each picture into the working surface of the moment, under the
// presentation lock: Alt+Enter re-opens the window and makes the stretch surface again under that
// lock, and the surface Play was given would be a released one after it.
void DrawIntoWorkingSurface(const VeskMovie::SurfaceDraw& p_Draw) {
    std::lock_guard guard(KelDisplay_PresentationMutex());
    auto* surface = dynamic_cast<CDirectDrawSurface*>(KelDisplay_GetDrawSurface());
    p_Draw(surface ? surface->m_Surface : nullptr);
}

bool StartPlayer(const CString& p_Path) {
    VeskMovie& player = KelHnm_Stream.Player();
    KelDebug_Log("KelHnm_start : tentative d'ouverture avec VeskMovie");
    // The player opens a host path; the file service finds the game path's place. It refuses a
    // header whose picture size or frame count its file cannot back, before allocating for it:
    // the movie is skipped, and the game goes on in the mode it was in.
    const std::int32_t opened = player.Open(HostPath(p_Path).c_str(), 32);
    if (opened != 0) {
        KelDebug_Log("KelHnm_start - Cinématique non ouverte. Code d'erreur : %d", opened);
        KelError_Log("KelHnm_start(%s): cinématique illisible (code %d)", p_Path.c_str(), opened);
        KelMain_SetLoop(Cinema.previousMode);
        return false;
    }
    if (!MovieFits(p_Path, player.Width(), player.Height(), player.FrameCount())) {
        player.Stop();
        KelMain_SetLoop(Cinema.previousMode);
        return false;
    }
    KelDebug_Log("KelHnm_start : Ouverture d'une StrechSurface");
    OpenStretchSurface(player.Width());
    player.SetPosition(0, (KelDisplay_GetScreenHeight() - player.Height()) / 2);
    player.SetFrameCallback(&KelHnm_FrameCallback, 0);
    player.SetSurfaceAccess(&DrawIntoWorkingSurface);
    KelSound_StopMusic(0);
    KelDebug_Log("KelHnm_start : Tentative de lecture avec VeskMovie");
    auto* surface = dynamic_cast<CDirectDrawSurface*>(KelDisplay_GetDrawSurface());
    const std::int32_t played = player.Play(surface ? surface->m_Surface : nullptr, VESKMOVIE_SURFACE,
                                            KelDisplay_GetWindowHandle(), 16);
    player.SetVolume(KelSound_GlobalVolume);
    if (played != 0) {
        KelDebug_Log("KelHnm_start - Read failed. Code d'erreur : %d", played);
        player.StopIfPlaying();
        KelMain_SetLoop(Cinema.previousMode);
        KelDisplay_CloseStretchSurface();
        KelDebug_Log("KelHnm_start : CloseStretchSurface Exécuté");
        return false;
    }
    player.SetRate(static_cast<float>(Cinema.fps));
    KelHnm_PlayerRunning = 1;
    return true;
}

// The threaded movie: the main thread only pumps window messages and shows the subtitles of the
// frames the player presents, until the player has stopped.
bool ContinuePlayer() {
    if (!Cinema.chain) {
        KelError_Quit("KelHnm_Continue : UTChain = NULL");
        return false;
    }
    KelDebug_Log("Lecture Ciné");
    VeskMovie& player = KelHnm_Stream.Player();
    std::int32_t lastFrame = 0;
    while (player.Playing() || player.Stopping()) {
        const std::int32_t frame = player.PresentIndex();
        if (frame > lastFrame) KelHnm_UpdateSubtitles(frame);
        platform::Msg message;
        if (platform::PeekMessage(message, true)) {
            if (message.message == platform::WM_QUIT) {
                // The window was closed (its close turns into this message) or the program was
                // asked to end: the game ends here, as the frame loop would end it.
                player.StopIfPlaying();
                KelDebug_Log("Cinématique interrompue : fin du programme");
                KelMain_Quit();
            }
            if (message.message == platform::WM_KEYDOWN &&
                (message.wParam == VirtualKeySpace || message.wParam == VirtualKeyEscape)) {
                // Never under the presentation lock: the stop waits for the presenting thread,
                // which takes that lock to flip.
                player.StopIfPlaying();
                KelDebug_Log("Cinématique interrompue par l'utilisateur");
                KelSound_StopAllSfx();
                if (message.wParam == VirtualKeyEscape) KelKeyboard_SkipEscape = 1;
            }
            platform::TranslateMessage(message);
            platform::DispatchMessage(message);
        }
        platform::SleepMilliseconds(5);
        lastFrame = frame;
    }
    // A cut or damaged movie ends early or shows a broken picture: the log says which, and where.
    if (player.StoppedAtFrame() >= 0)
        KelError_Log(
            "KelHnm_Continue(%s): cinématique coupée ou abîmée, arrêtée à l'image %d sur %d (code %d)",
            Cinema.path.c_str(), player.StoppedAtFrame() + 1, player.FrameCount(), player.StopCode());
    if (player.RefusedPictureFrame() >= 0)
        KelError_Log("KelHnm_Continue(%s): image %d sur %d abîmée", Cinema.path.c_str(),
                     player.RefusedPictureFrame() + 1, player.FrameCount());
    KelDebug_Log("Fin de la cinématique");
    KelDial_ClearSubtitle();
    return false;
}

bool ContinueStream() {
    const double now = CWin32Clock::Now();
    if (now - Cinema.frameClock < 1.0 / Cinema.fps) return true;
    Cinema.frameClock = now;
    const double frameStart = now;
    KelDisplay_LockSurface();
    const double decodeStart = CWin32Clock::Now();
    KelHnm_Stream >> *KelDisplay_GetWorkingSurface();
    Cinema.decodeTime = static_cast<float>(CWin32Clock::Now() - decodeStart);
    if (KelHnm_UseStream == 1) KelSpf_Aff(KelHnm_Stream.GetCurrentFrame());
    KelDisplay_UnlockSurface();
    KelDisplay_WindowFlip(0);
    Cinema.frameTime = static_cast<float>(CWin32Clock::Now() - frameStart);
    if (KelMouse_LeftClick || KelMouse_DoubleClick) {
        KelMouse_LeftClick = 0;
        KelMouse_DoubleClick = 0;
        return false;
    }
    return !KelHnm_Stream.EndOfFile();
}

} // namespace

void KelHnm_MainInit() {
    KelHnm_Stream.InitVeskMovie();
}

void KelHnm_MainClose() {
    // A quit during a movie: no player thread may outlive the game, no file the file service.
    KelHnm_Stream.Player().StopIfPlaying();
    if (KelHnm_Stream.IsOpen()) KelHnm_Stream.Close();
    KelHnm_Stream.ReleaseVeskMovie();
}

bool KelHnm_Start(const CString& p_Movie, const CString& p_Subtitles, std::int32_t p_Fps,
                  std::int32_t p_Choice) {
    KelHnm_Starting = 1;
    const bool chainFound = Kel_Hnm_LoadUnderTitleFile(KelFile_GetHnmRootPath(p_Subtitles));
    CString path;
    if (chainFound) {
        path = KelFile_GetLocHnmPath(p_Movie);
    } else if (p_Choice == 0) {
        path = KelFile_GetHnmPath(p_Movie);
    } else {
        path = p_Movie;
        KelDebug_Log("KelHnm_Start : Hnm Traj demandée : %s", p_Movie.c_str());
    }
    if (p_Choice == 0) KelHnm_LoadSingleSubtitle(KelFile_GetTextPath(p_Subtitles));
    if (!Cinema.loadingChain) {
        KelError_Quit("KelHnm_Start : UTChain = NULL");
        return false;
    }
    KelDebug_Log("KelHnm_start ********************************************");

    bool refused = true;
    if (KelMain_GetLoop() == KelMain_loop_HNM)
        KelError_Log("KelHnm_start(%s): deja en KelMain_loop_HNM!!", path.c_str());
    else if (const CString fault = KelFile_ReadFault(path); !fault.IsEmpty())
        KelError_Log("KelHnm_start(%s): cinématique illisible : %s", path.c_str(), fault.c_str());
    else if (!KelFile_Exists(path))
        KelError_Log("KelHnm_start(%s): cinématique introuvable", path.c_str());
    else if (p_Fps != 15 && p_Fps != 25)
        KelError_Log("KelHnm_start(%s): frame rate incorrect (p_Fps=%d).", path.c_str(), p_Fps);
    else
        refused = false;
    if (refused) {
        DropLoadedSubtitles();
        return false;
    }

    AdoptSubtitles();
    Cinema.path = path;
    Cinema.previousMode = KelMain_SetLoop(KelMain_loop_HNM);
    if (KelHnm_Stream.IsOpen()) KelHnm_Stream.Close();
    KelHnm_PlayerRunning = 0;
    KelHnm_UseStream = static_cast<std::uint8_t>(p_Choice);
    Cinema.fps = p_Fps;
    if (p_Choice == 0) {
        if (!StartPlayer(path)) return false;
    } else {
        KelDebug_Log("KelHnm_start : Ouverture avec Hnm_Framer");
        KelHnm_Stream.Open(path, KelDisplay_GetScreenDepth(), false);
        // A damaged movie gives no picture size to show it at: it is skipped, and the game goes
        // on in the mode it was in.
        if (!KelHnm_Stream.IsOpen()) {
            KelError_Log("KelHnm_start(%s): cinématique illisible", path.c_str());
            KelMain_SetLoop(Cinema.previousMode);
            return false;
        }
        if (!MovieFits(path, KelHnm_Stream.GetWidth(), KelHnm_Stream.GetHeight(),
                       KelHnm_Stream.GetFrameCount())) {
            KelHnm_Stream.Close();
            KelMain_SetLoop(Cinema.previousMode);
            return false;
        }
        OpenStretchSurface(KelHnm_Stream.GetWidth());
    }
    Cinema.frameClock = Cinema.playClock = CWin32Clock::Now();
    KelDebug_Log("------------------------------------------------------");
    KelDebug_Log("KelHnm_Start() : hnm %s à %d fps.", path.c_str(), p_Fps);
    KelDial_ClearSubtitle();
    Cinema.started = true;
    return true;
}

bool KelHnm_Continue() {
    KelHnm_Starting = 0;
    if (KelHnm_PlayerRunning) return ContinuePlayer();
    if (KelHnm_Stream.IsOpen()) return ContinueStream();
    KelError_Log("KelHnm_continue(): pas de cinématique initialisée.");
    return false;
}

void KelHnm_Stop() {
    KelHnm_Starting = 0;
    // Mode 4 may be left with no movie started (a start refused, or none asked): no screen to close.
    const bool started = Cinema.started;
    Cinema.started = false;
    if (KelHnm_PlayerRunning) {
        KelDebug_Log("KelHnm_Stop : Fermeture du VeskMovie");
        // The player's presenting thread draws into the stretch surface closed below: it must be
        // stopped first, when a stop comes before the movie has played to its end.
        KelHnm_Stream.Player().StopIfPlaying();
        KelSound_PlayLastMusik();
        KelDebug_Log("KelHnm_Stop : PlayLastMusik Exécuté");
        if (started) KelDisplay_CloseStretchSurface();
        KelDebug_Log("KelHnm_Stop : CloseStretchSurface Exécuté");
    } else {
        const double seconds = CWin32Clock::Now() - Cinema.playClock;
        const std::int32_t frames = KelHnm_Stream.GetFrameCount();
        const double theoretical = Cinema.fps > 0.0 ? frames / Cinema.fps : 0.0;
        KelDebug_Log("Nb Frames : %d.", frames);
        KelDebug_Log("Fps théorique : %.2f fps.", Cinema.fps);
        KelDebug_Log("Fps effectif  : %.2f fps.", seconds > 0.0 ? frames / seconds : 0.0);
        KelDebug_Log("Temps théorique : %.2f secondes.", theoretical);
        KelDebug_Log("Temps effectif  : %.2f secondes.", seconds);
        KelDebug_Log("Retard : %.2f secondes.", seconds - theoretical);
        KelDebug_Log("------------------------------------------------------");
        Cinema.fps = 0.0;
        // A transition's sprite banks are drawn over its movie only: done with them.
        if (KelHnm_UseStream == 1) KelSpf_Clear();
        KelHnm_UseStream = 0;
        if (KelHnm_Stream.IsOpen()) KelHnm_Stream.Close();
        if (started) KelDisplay_CloseStretchSurface();
    }
    Cinema.chain.reset();
    KelDebug_Log("KelHnm_Stop : UTChain désallouée");
    KelMain_SetLoop(Cinema.previousMode);
    KelDebug_Log("KelHnm_Stop : CloseInterrupt demandé");
    Interp_CloseInterrupt(true);
    KelDebug_Log("KelHnm_Stop : Stop effectué avec succès");
}

void KelHnm_StopIfPlaying() {
    KelHnm_Stream.Player().StopIfPlaying();
}

void KelHnm_FrameCallback(std::int32_t) {
    KelDisplay_WindowFlip(1);
}

float KelHnm_GetFrameTime() {
    return Cinema.frameTime;
}

float KelHnm_GetDecodeTime() {
    return Cinema.decodeTime;
}

namespace {

// A movie without subtitles passes no name (a transition) or "Rien.txt" (the intros): no file is
// meant, and its absence is not worth a line.
bool NoSubtitlesMeant(const CString& p_Path) {
    const std::string path(p_Path.c_str());
    const std::size_t separator = path.find_last_of("\\/");
    std::string file = separator == std::string::npos ? path : path.substr(separator + 1);
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
    return file.empty() || file == "rien.txt";
}

} // namespace

bool Kel_Hnm_LoadUnderTitleFile(const CString& p_Path) {
    Cinema.loadingChain = NewChain();
    if (NoSubtitlesMeant(p_Path)) return false;
    if (!KelFile_Exists(p_Path)) {
        if (const CString fault = KelFile_ReadFault(p_Path); !fault.IsEmpty())
            KelError_Log("Kel_Hnm_LoadUnderTitleFile : sous-titres illisibles : %s", fault.c_str());
        else
            KelDebug_Log("Kel_Hnm_Start - Kel_Hnm_LoadUnderTitleFile *** %s : Pas de fichier trouvé",
                         p_Path.c_str());
        return false;
    }
    KelDebug_Log("Chargement du fichier de sous-titres : %s", p_Path.c_str());
    UnderTitle* last = Cinema.loadingChain.get();
    int malformed = 0; // the number of the first line that is no record
    ForEachLine(p_Path, [&](CString& p_Line, int p_Number) {
        if (malformed != 0) return;
        CString token;
        p_Line >> token;
        if (!IsNew(token.c_str())) {
            malformed = p_Number;
            return;
        }
        auto record = std::make_unique<UnderTitle>();
        int dialogue = 0, line = 0;
        p_Line >> dialogue >> line >> record->start >> record->end >> record->red >> record->green >>
            record->blue;
        KelDebug_Log("Nouvelle ligne Dial:%d Repl:%d", dialogue, line);
        record->text = CDialogue::GetTextFromDial(dialogue, line);
        KelDebug_Log("Texte:%s", record->text.c_str());
        KelDebug_Log("Ok :)");
        last->next = std::move(record);
        last = last->next.get();
    });
    if (malformed != 0) {
        KelError_FatalText(8, "%s : ligne %d : lecture code #NEW non trouve", p_Path.c_str(), malformed);
        return false;
    }
    return true;
}

void KelHnm_LoadSingleSubtitle(const CString& p_Path) {
    SingleSubtitle& single = Cinema.loadingSingle;
    single = SingleSubtitle{};
    if (NoSubtitlesMeant(p_Path)) return;
    if (!KelFile_Exists(p_Path)) {
        if (const CString fault = KelFile_ReadFault(p_Path); !fault.IsEmpty())
            KelError_Log("KelHnm_LoadSingleSubtitle : sous-titre unique illisible : %s", fault.c_str());
        else
            KelDebug_Log("Pas de Sous titre unique (%s)", p_Path.c_str());
        return;
    }
    KelDebug_Log("Chargement du sous-titre unique : %s", p_Path.c_str());
    int malformed = 0; // the number of the first line that is no record
    ForEachLine(p_Path, [&](CString& p_Line, int p_Number) {
        CString token;
        p_Line >> token;
        if (!IsNew(token.c_str())) {
            if (malformed == 0) malformed = p_Number;
            return;
        }
        p_Line >> single.start >> single.end;
        single.text = RestAfterTokens(p_Line, 3);
        KelDebug_Log("Texte:%s", single.text.c_str());
        single.present = 1;
    });
    // A damaged file (random bytes, another format) is told once; the movie plays on.
    if (malformed != 0)
        KelError_Log(
            "KelHnm_LoadSingleSubtitle() : %s : ligne %d : lecture code #NEW non trouve ; ligne ignorée",
            p_Path.c_str(), malformed);
    else if (!single.present)
        KelError_Log(
            "KelHnm_LoadSingleSubtitle() : %s : aucun sous-titre #NEW ; la cinématique se joue sans lui",
            p_Path.c_str());
}

void KelHnm_UpdateSubtitles(std::int32_t p_Frame) {
    UpdateSingle(Cinema.single, p_Frame);
    UpdateChain(Cinema.chain.get(), p_Frame);
}

void KelHnm_ResetState() {
    KelHnm_MainClose();
    Cinema = CinemaState{};
    KelHnm_Starting = KelHnm_PlayerRunning = KelHnm_UseStream = 0;
}
