// The game's sprite banks.
#include "game/sprite/kelspr.h"
#include "game/sprite/kelspr_testing.h"

#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

SprTarget KelSpr_Target{};
bool KelSpr_LibraryStarted = false;

namespace {

// Banks by file name (byte-wise order), from KelSpr_OpenBank to KelSpr_CloseBank or
// KelSpr_MainClose: the file without its magic, as Spr_Load fills it for the library's masks.
// The sprites drawn since the area was last reset: how many since the start, and the rectangle
// that bounds them, known unless one was drawn at its stored position.
struct DrawnArea {
    std::int64_t count = 0;
    bool any = false;
    bool known = true;
    CPixelRect area;
};

struct Banks {
    DrawnArea drawn;
    std::map<CString, std::vector<std::uint8_t>> Map;
    bool Warned24 = false; // the 24-bit target was reported
    // The masks of the library's last start, which every bank of the map is prepared for; none
    // before the first start.
    std::optional<SprMasks> Masks;
    // Open banks prepared for earlier masks, read again at their next use.
    std::set<CString> Stale;
    // For tests: the reads of each bank's file, and the lookups in Stale.
    std::map<CString, std::int64_t> reads;
    std::int64_t staleLookups = 0;
};
Banks& State() {
    static Banks s;
    return s;
}

void Refresh(const CString& p_Bank);

// The data of a bank, or null after logging the function's own message.
std::uint8_t* Lookup(const CString& p_Bank, const char* p_Function) {
    auto& map = State().Map;
    Refresh(p_Bank);
    const auto it = p_Bank.IsEmpty() ? map.end() : map.find(p_Bank);
    if (it == map.end()) {
        KelError_Log("%s() : handle invalide.", p_Function);
        return nullptr;
    }
    if (it->second.empty()) {
        KelError_Log("%s() : bank invalide.", p_Function);
        return nullptr;
    }
    return it->second.data();
}

bool SameMasks(const SprMasks& p_A, const SprMasks& p_B) {
    return p_A.Blue == p_B.Blue && p_A.Green == p_B.Green && p_A.Red == p_B.Red;
}

// The file read through one open and prepared in place for the library's current masks: SPR_OK,
// or Spr_Load's code. p_End says how the read ended; one too large for a bank is logged here, and
// one that did not open too when the caller's function is given.
int LoadBank(const CString& p_Name, std::vector<std::uint8_t>& p_Data, const char* p_Function,
             KelFile_ReadEnd* p_End = nullptr) {
    ++State().reads[p_Name];
    // One too large for a bank is refused from its size, before a buffer of that size is made.
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    const CString problem = KelFile_ReadWhole(p_Name, platform::FileKind::SpriteBank, p_Data, &end);
    if (p_End) *p_End = end;
    switch (end) {
    case KelFile_ReadEnd::Read:
        return Spr_Load(p_Data.data(), p_Data.size(), p_Data.data(), p_Data.size());
    case KelFile_ReadEnd::Missing:
        if (p_Function) KelError_Log("%s() : le fichier %s est introuvable.", p_Function, p_Name.c_str());
        break;
    case KelFile_ReadEnd::NotOpened:
        if (p_Function)
            KelError_Log("%s() : le fichier %s est illisible : %s", p_Function, p_Name.c_str(),
                         problem.c_str());
        break;
    case KelFile_ReadEnd::TooLarge:
    case KelFile_ReadEnd::Failed:
        KelError_Log("KelSpr : la bank %s est refusée, %s.", p_Name.c_str(), problem.c_str());
        break;
    }
    p_Data.clear();
    return SPR_ERR_FILE;
}

// A bank is converted for one format as it loads: after the library started on other masks,
// every open bank is stale, and each is read again from its file at its next use, so that every
// holder's handle draws right whatever module holds it, and a bank that its holder closes or
// opens again meanwhile is read once, not twice. A bank whose file can no longer be read is
// closed, never drawn in the old format.
void MarkBanksStale() {
    for (const auto& bank : State().Map)
        State().Stale.insert(bank.first);
}

// A stale bank read again, prepared for the library's masks; one whose file can no longer be read
// is closed (logged). Banks are stale only from a change of format to their next use: the rest of
// the time a use pays one comparison.
void Refresh(const CString& p_Bank) {
    Banks& s = State();
    if (s.Stale.empty()) return;
    ++s.staleLookups;
    if (s.Stale.erase(p_Bank) == 0) return;
    const auto it = s.Map.find(p_Bank);
    if (it == s.Map.end()) return;
    if (const int result = LoadBank(it->first, it->second, nullptr); result != SPR_OK) {
        KelError_Log("KelSpr : la bank %s n'a pu être refaite au nouveau format (%d), elle est fermée.",
                     it->first.c_str(), result);
        s.Map.erase(it);
    }
}

// Starts the library on the masks; the banks follow a change of masks.
void Start(const SprMasks& p_Masks) {
    Banks& s = State();
    const bool remake = s.Masks && !SameMasks(*s.Masks, p_Masks);
    if (Spr_InitGDI(SPR_LIBVERSION, p_Masks, nullptr) != SPR_OK) {
        KelSpr_LibraryStarted = false;
        KelError_FatalText(1, "KelSpr_SetSurface() : Spr_InitGDI() failed : %s",
                           Spr_GetStartProblem().c_str());
        return;
    }
    KelSpr_LibraryStarted = true;
    s.Masks = p_Masks;
    if (remake) MarkBanksStale();
}

SprMasks MasksOf(const CPixelFormat& p_Format) {
    return SprMasks{p_Format.m_BlueMask, p_Format.m_GreenMask, p_Format.m_RedMask};
}

// The display re-opened at another size or format: the library follows its format at once,
// before any module opens or draws a bank in the new mode.
void FollowDisplay(std::int32_t, std::int32_t) {
    CPixelFormat format;
    KelDisplay_GetPixelFormat(format);
    const SprMasks masks = MasksOf(format);
    if (KelSpr_LibraryStarted && !(State().Masks && SameMasks(*State().Masks, masks))) Start(masks);
}

bool ValidNumber(const std::uint8_t* p_Data, std::int32_t n) {
    return n >= 0 && n < Spr_GetNb(p_Data);
}

// The data to draw sprite n from at that opacity, or null: the checks of a draw, in order,
// each with its message but the opacity's (0 or less, or NaN, draws nothing).
std::uint8_t* Drawable(const CString& p_Bank, std::int32_t n, float p_Opacity, const char* p_Function) {
    std::uint8_t* data = Lookup(p_Bank, p_Function);
    if (!data || !(p_Opacity > 0.0f)) return nullptr;
    if (!ValidNumber(data, n)) {
        KelError_Log("%s() : no de sprite incorrect.", p_Function);
        return nullptr;
    }
    return data;
}

} // namespace

void KelSpr_MainInit() {
    KelDisplay_LockSurface();
    KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
    KelDisplay_UnlockSurface();
    KelDisplay_AddModeChangeHandler(&FollowDisplay);
}

void KelSpr_MainClose() {
    KelDisplay_RemoveModeChangeHandler(&FollowDisplay);
    State().Map.clear();
    State().Warned24 = false;
    State().Masks.reset();
    State().Stale.clear();
    if (KelSpr_LibraryStarted) Spr_FreeDll();
    KelSpr_LibraryStarted = false;
}

void KelSpr_SetSurface(CBitmap* p_Surface) {
    if (!p_Surface) {
        KelError_Log("KelSpr_SetSurface() : pas de surface.");
        return;
    }
    KelSpr_Target = SprTarget{p_Surface->m_Pixels,
                              p_Surface->m_Pitch,
                              0,
                              std::int32_t(p_Surface->m_Height),
                              0,
                              std::int32_t(p_Surface->m_Width)};
    // The library's 24- and 32-bit mode writes four bytes a pixel: on a 24-bit surface it
    // would run past the last row. Nothing is drawn there instead.
    if (p_Surface->m_PixelFormat.m_BitsPerPixel == 24) {
        KelSpr_Target.ClipBottom = KelSpr_Target.ClipRight = 0;
        if (!State().Warned24)
            KelError_Log("KelSpr_SetSurface() : surface 24 bits, les sprites ne sont pas affiches.");
        State().Warned24 = true;
    }
    if (!KelSpr_LibraryStarted) Start(MasksOf(p_Surface->m_PixelFormat));
}

CString KelSpr_OpenBank(const CString& p_Name) {
    auto& map = State().Map;
    // A bank held already is handed out while its file is there; one to load is looked for by its
    // one open.
    if (map.count(p_Name)) {
        if (!KelFile_Exists(p_Name)) {
            if (const CString fault = KelFile_ReadFault(p_Name); !fault.IsEmpty())
                KelError_Log("KelSpr_OpenBank() : le fichier %s est illisible : %s", p_Name.c_str(),
                             fault.c_str());
            else
                KelError_Log("KelSpr_OpenBank() : le fichier %s est introuvable.", p_Name.c_str());
            return CString();
        }
        Refresh(p_Name);
        if (map.count(p_Name)) return p_Name;
    }
    std::vector<std::uint8_t> data;
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    const int result = LoadBank(p_Name, data, "KelSpr_OpenBank", &end);
    if (end == KelFile_ReadEnd::Missing || end == KelFile_ReadEnd::NotOpened) return CString();
    // A bank whose file cannot be read or is not a sprite file would draw garbage: dropped.
    if (result != SPR_OK) {
        KelError_Log("KelSpr_OpenBank() : le fichier %s est illisible (%d).", p_Name.c_str(), result);
        return CString();
    }
    map.emplace(p_Name, std::move(data));
    return p_Name;
}

CString KelSpr_ReopenBank(const CString& p_Held, const CString& p_Name) {
    if (!p_Held.IsEmpty()) KelSpr_CloseBank(p_Held);
    return KelSpr_OpenBank(p_Name);
}

void KelSpr_CloseBank(const CString& p_Name) {
    State().Map.erase(p_Name);
    State().Stale.erase(p_Name);
}

void KelSpr_Aff(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y, float p_Opacity) {
    std::uint8_t* data = Drawable(p_Bank, n, p_Opacity, "KelSpr_Aff");
    if (!data) return;
    DrawnArea& drawn = State().drawn;
    ++drawn.count;
    if (x == SPR_STORED_POSITION) {
        drawn.known = false;
    } else {
        std::int32_t size[2] = {0, 0};
        Spr_Gett(data, n, size);
        const CPixelRect covered(x, y, x + size[0] - 1, y + size[1] - 1);
        if (size[0] > 0 && size[1] > 0)
            drawn.area = drawn.any ? CPixelRect(std::min(drawn.area.left, covered.left),
                                                std::min(drawn.area.top, covered.top),
                                                std::max(drawn.area.right, covered.right),
                                                std::max(drawn.area.bottom, covered.bottom))
                                   : covered;
        drawn.any = drawn.any || (size[0] > 0 && size[1] > 0);
    }
    if (p_Opacity >= 1.0f) {
        if (x == SPR_STORED_POSITION) y = SPR_STORED_POSITION;
        Spr_Aff(data, &KelSpr_Target, x, y, n);
        return;
    }
    // The exact product: in single precision the floats just below k / 31 round up to k.
    Spr_AffTrs(data, &KelSpr_Target, x, y, n, std::int32_t(double(p_Opacity) * 31.0));
}

void KelSpr_AffCentre(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y,
                      float p_Opacity) {
    std::uint8_t* data = Drawable(p_Bank, n, p_Opacity, "KelSpr_AffCentre");
    if (!data) return;
    std::int32_t size[2] = {0, 0};
    Spr_Gett(data, n, size);
    KelSpr_Aff(p_Bank, n, x - size[0] / 2, y - size[1] / 2, p_Opacity);
}

bool KelSpr_IsValid(const CString& p_Bank, std::int32_t n) {
    auto& map = State().Map;
    Refresh(p_Bank);
    const auto it = p_Bank.IsEmpty() ? map.end() : map.find(p_Bank);
    return it != map.end() && !it->second.empty() && ValidNumber(it->second.data(), n);
}

bool KelSpr_Collision(const CString& p_Bank, std::int32_t n, std::int32_t x, std::int32_t y,
                      KelSpr_Point p_Point) {
    std::uint8_t* data = Lookup(p_Bank, "KelSpr_Collision");
    if (!data || !ValidNumber(data, n)) return false;
    const std::int32_t point[2] = {p_Point.x, p_Point.y};
    return Spr_Collision(data, point, x, y, n) == 1;
}

std::int64_t KelSpr_GetDrawCount() {
    return State().drawn.count;
}

void KelSpr_ResetDrawnArea() {
    DrawnArea& drawn = State().drawn;
    drawn.any = false;
    drawn.known = true;
    drawn.area = CPixelRect();
}

bool KelSpr_GetDrawnArea(CPixelRect& p_Area, bool& p_Any) {
    const DrawnArea& drawn = State().drawn;
    p_Area = drawn.area;
    p_Any = drawn.any;
    return drawn.known;
}

std::map<CString, std::int64_t> KelSpr_GetFileReads() {
    return State().reads;
}

std::int64_t KelSpr_GetStaleLookups() {
    return State().staleLookups;
}
