// The sprite library's front end.
#include "media/sprite/sprlib.h"

#include "media/sprite/lib/sprite_data.h"
#include "platform/dynlib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Names passed to the library's SprDll_Init, indexed by processor class 0..6; Spr_ClassName maps
// any class outside that range to entry 0.
constexpr std::array<char[20], 7> CLASS_NAMES = {"i386",       "i486",      "Pentium", "PentiumMMX",
                                                 "PentiumPro", "PentiumII", "Pentium4"};

// The exports, in the order they are resolved.
struct Exports {
    // Each field takes its type from the export's declaration, so calls through it are checked
    // against that signature; field order must follow EXPORT_NAMES because LoadDll copies the
    // resolved pointers over the whole struct at once.
    decltype(&SprDll_Init) Init;
    decltype(&SprDll_Free) Free;
    decltype(&AFF_SPR) Aff;
    decltype(&AFF_SPRZOOM) AffZoom;
    decltype(&AFF_SPW) AffSpw;
    decltype(&AFF_SPRTRS50) AffTrs50;
    decltype(&AFF_SPRTRS) AffTrs;
    decltype(&AFF_SPRALPHA) AffAlpha;
    decltype(&AFF_SPRECL) AffEcl;
    decltype(&AFF_SPROMB) AffOmb;
    decltype(&SPR_CONVPAL32) ConvPal32;
    decltype(&SPR_CONVPAL16) ConvPal16;
    decltype(&GET_SPRZ) GetSprz;
    decltype(&GET_SPWZ) GetSpwz;
    decltype(&GET_SPRT) GetSprt;
    decltype(&MOD_SPROFF) ModSproff;
    decltype(&GET_SPROFF) GetSproff;
    decltype(&GET_NBSPR) GetNb;
    decltype(&CONV_SPR32_64) Conv32_64;
    decltype(&SPR_RESTOPAL) RestoPal;
    decltype(&SPR_SAVPAL) SavPal;
    decltype(&SPR_OMBREPAL) OmbrePal;
    decltype(&SPR_REPAL) RePal;
    decltype(&SPR_COLLISION) Collision;
    decltype(&SPW_COLLISION) SpwCollision;
};

// Entry i names the export that fills field i of Exports; LoadDll resolves them in this order and
// reports the first one that is missing.
constexpr std::array<const char*, 25> EXPORT_NAMES = {
    "SprDll_Init",   "SprDll_Free",   "AFF_SPR",      "AFF_SPRZOOM",   "AFF_SPW",
    "AFF_SPRTRS50",  "AFF_SPRTRS",    "AFF_SPRALPHA", "AFF_SPRECL",    "AFF_SPROMB",
    "SPR_CONVPAL32", "SPR_CONVPAL16", "GET_SPRZ",     "GET_SPWZ",      "GET_SPRT",
    "MOD_SPROFF",    "GET_SPROFF",    "GET_NBSPR",    "CONV_SPR32_64", "SPR_RESTOPAL",
    "SPR_SAVPAL",    "SPR_OMBREPAL",  "SPR_REPAL",    "SPR_COLLISION", "SPW_COLLISION"};
// Catches a difference in count between Exports and EXPORT_NAMES before the bulk copy in LoadDll;
// a difference in order would still pass.
static_assert(sizeof(Exports) == EXPORT_NAMES.size() * sizeof(void*));

// Front-end state: from Spr_InitGDI to Spr_FreeDll.
struct FrontEnd {
    platform::DynamicLibrary Library;
    // All null until LoadDll resolves every export, and again after Spr_FreeDll; each forwarding
    // wrapper tests its own pointer, so a call while unloaded returns that wrapper's fallback.
    Exports Fn{};
    // Set by Spr_InitGDI just before its address goes to the library's init; LoadFile reads its
    // Mode to decide which conversions a loaded body gets.
    SprFormat Format{};
    SprAllocator Allocator = nullptr;
    bool Mmx = false;
    // An unknown family (-1) is stored as 0, so Spr_GetClass returns 0 ("i386") for it.
    int Class = 0;
    std::string Name;
    std::string Directory; // empty: the program's directory
    std::string Problem;   // why the last start failed; empty after one that succeeded
};
// A function-local static, built on first use, so every entry point in the process shares this
// single instance.
FrontEnd& State() {
    static FrontEnd s;
    return s;
}

// Low byte of a library answer, sign-extended.
int LowByte(std::int32_t v) {
    // Example: 0x000001FF gives -1 and 0x00000105 gives 5; the upper three bytes of the answer are
    // dropped.
    return int(std::int8_t(v & 0xFF));
}
int DrawResult(std::int32_t v) {
    // Only the low byte decides: 0x00000100 counts as a refusal (SPR_ERR_DRAW), 0x00000001 as a
    // draw.
    return (v & 0xFF) ? SPR_OK : SPR_ERR_DRAW;
}

// Truncation toward zero; 0x80000000 for what does not fit, as the processor gives it.
std::int32_t TruncToInt(double v) {
    // The negated test also sends NaN to INT32_MIN; the bounds lie one past each end, so
    // -2147483648.9 still gives INT32_MIN and 2147483647.9 gives INT32_MAX.
    if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
    return std::int32_t(v);
}

int LoadDll(const std::string& p_Name) {
    // Unloads any library first, so every failure below leaves none loaded; the name is recorded
    // before opening, so Spr_GetLibraryName reports even a failed attempt.
    Spr_FreeDll();
    FrontEnd& s = State();
    const std::string dir = s.Directory.empty() ? platform::ProgramDirectory() : s.Directory;
    s.Name = p_Name;
    // Directory and file name are joined by plain concatenation, so the directory string has to
    // end with its own separator.
    const std::string path = dir + platform::SharedLibraryFileName(p_Name);
    if (!s.Library.Open(path)) {
        s.Problem = s.Library.Error(); // the loader names the file and the cause
        return SPR_ERR_LOADDLL;
    }
    // Resolved into a local array first, so Fn stays all-null when any export is missing.
    std::array<void*, EXPORT_NAMES.size()> slots{};
    for (std::size_t i = 0; i < EXPORT_NAMES.size(); ++i) {
        slots[i] = s.Library.Symbol(EXPORT_NAMES[i]);
        if (!slots[i]) {
            // The library is closed without calling its SprDll_Free, since Fn never received that
            // pointer.
            s.Library.Close();
            s.Problem = path + ": no export " + EXPORT_NAMES[i];
            return SPR_ERR_EXPORT;
        }
    }
    std::memcpy(&s.Fn, slots.data(), sizeof s.Fn);
    return SPR_OK;
}

// Shared by Spr_Load and Spw_Load; p_Animation selects both the accepted magic (one for
// animations, two for sprites) and the body check.
int LoadFile(const void* p_File, std::size_t p_FileSize, void* p_Buffer, std::size_t p_BufferSize,
             bool p_Animation) {
    // A null file of size 0 passes this test and then fails the 8-byte length check below with
    // SPR_ERR_MAGIC.
    if (!p_File && p_FileSize > 0) return SPR_ERR_FILE;
    const auto* file = static_cast<const std::uint8_t*>(p_File);
    // The length test comes first, so memcmp never reads fewer than 8 bytes.
    const bool ok = p_FileSize >= 8 && (p_Animation ? std::memcmp(file, "SPWVESK ", 8) == 0
                                                    : std::memcmp(file, "SPRVESK ", 8) == 0 ||
                                                          std::memcmp(file, "SPRVESK1", 8) == 0);
    if (!ok) return SPR_ERR_MAGIC;
    // Example: a 1000-byte file has a 992-byte body, which needs p_BufferSize of at least 992.
    const std::size_t size = p_FileSize - 8;
    if (size == 0 || size > p_BufferSize || !p_Buffer) return SPR_ERR_FILE;
    auto* body = static_cast<std::uint8_t*>(p_Buffer);
    // The buffer may be the file's own block: the body moves to its start.
    std::memmove(body, file + 8, size);
    // On failure the buffer already holds the moved body, so the caller's original bytes at its
    // start are gone.
    if (!sprdata::CheckBody(body, size, p_Animation)) return SPR_ERR_MAGIC;
    // The body's first 32-bit word holds the flags; any palettes follow directly after it.
    const std::uint32_t flags = sprdata::Rd32(body);
    const int mode = State().Format.Mode;
    // Only mode 0 (16-bit) targets get this conversion, and it runs before the palette
    // conversions.
    if ((flags & sprdata::FLAG_CONVERT) && mode == 0) Spr_Conv32_64(body);
    std::uint8_t* c = body + 4;
    // After the 128-entry palette is converted the cursor steps past it, so a 256-entry palette is
    // looked for right behind it.
    if (flags & sprdata::FLAG_PAL128) {
        Spr_ConvPal32(c);
        c += sprdata::PAL128_BYTES;
    }
    // Mode 2 (24- or 32-bit) targets keep this palette as stored. When no library is loaded, all
    // three conversions do nothing and the body stays as read.
    if ((flags & sprdata::FLAG_PAL256) && mode != 2) Spr_ConvPal16(c);
    return SPR_OK;
}

} // namespace

SprCpuClass Spr_DetectClass(const platform::CpuAnswers& p_Cpu) {
    // The alignment-check flag always toggles here: no 386 can be reported.
    if (!p_Cpu.hasCpuid) return {1, false};
    // Family is bits 8-11 of the signature: family 4 gives class 1 ("i486").
    const int family = int((p_Cpu.signature >> 8) & 0xF);
    if (family == 4) return {1, false};
    // Bit 23 of the feature word is the MMX flag; it adds one class. Examples: family 5 gives 2 or
    // 3, family 6 gives 4 or 5 (PentiumPro, PentiumII), family 15 gives 5 or 6, so family 15
    // without MMX shares class 5 with family 6 with MMX.
    const bool mmx = p_Cpu.features & 0x800000;
    switch (family) {
    case 5:
        return {2 + mmx, mmx};
    case 6:
        return {4 + mmx, mmx};
    case 15:
        return {5 + mmx, mmx};
    default:
        return {-1, mmx};
    }
}

const char* Spr_ClassName(int p_Class) {
    return p_Class >= 0 && p_Class < int(CLASS_NAMES.size()) ? CLASS_NAMES[std::size_t(p_Class)]
                                                             : CLASS_NAMES[0];
}

// Mode comes from the total bits of all three masks: 16 gives 0, 15 gives 1, 24 or 32 gives 2. On
// false, p_Format is left untouched.
bool Spr_MakeFormat(const SprMasks& p_Masks, SprFormat& p_Format) {
    const std::uint32_t all = p_Masks.Blue | p_Masks.Green | p_Masks.Red;
    if (all == 0) return false;
    switch (std::popcount(all)) {
    case 16:
        p_Format.Mode = 0;
        break;
    case 15:
        p_Format.Mode = 1;
        break;
    case 24:
    case 32:
        p_Format.Mode = 2;
        break;
    default:
        return false;
    }
    // Shift is the mask's lowest set bit, loss is 8 minus the run of ones above it. Example for
    // 5-6-5: red 0xF800 gives shift 11, loss 3; green 0x07E0 gives shift 5, loss 2. An empty mask
    // gives shift 0, loss 8.
    const auto channel = [](std::uint32_t mask, std::uint8_t& shift, std::uint8_t& loss) {
        shift = mask ? std::uint8_t(std::countr_zero(mask)) : 0;
        loss = std::uint8_t(8 - std::countr_one(mask >> shift));
    };
    channel(p_Masks.Red, p_Format.RedShift, p_Format.RedLoss);
    channel(p_Masks.Green, p_Format.GreenShift, p_Format.GreenLoss);
    channel(p_Masks.Blue, p_Format.BlueShift, p_Format.BlueLoss);
    return true;
}

int Spr_InitGDI(std::int32_t p_Version, const SprMasks& p_Masks, SprAllocator p_Allocator) {
    FrontEnd& s = State();
    s.Problem.clear();
    SprFormat format{};
    // Masks and version are checked before LoadDll runs, so either failure leaves a previously
    // started library loaded and its state as it was.
    if (!Spr_MakeFormat(p_Masks, format)) {
        s.Problem = "masks of no 15-, 16-, 24- or 32-bit format";
        return SPR_ERR_MASKS;
    }
    if (p_Version != SPR_LIBVERSION) {
        s.Problem = "version " + std::to_string(p_Version) + ", not " + std::to_string(SPR_LIBVERSION);
        return SPR_ERR_VERSION;
    }
    const SprCpuClass cpu = Spr_DetectClass(platform::QueryCpu());
    // Class 4 and above (PentiumPro onward) selects spr_p6; older and unknown classes take spr_p5.
    // A load failure returns here, with Problem already set by LoadDll and Class, Mmx, Allocator
    // and Format kept from before.
    if (const int r = LoadDll(cpu.Class >= 4 ? "spr_p6" : "spr_p5"); r != SPR_OK) return r;
    s.Class = cpu.Class < 0 ? 0 : cpu.Class;
    s.Mmx = cpu.Mmx;
    s.Allocator = p_Allocator;
    // Stored before the init call because the library receives the address of s.Format, not the
    // local copy.
    s.Format = format;
    // A failed start leaves the library unloaded.
    const int r = format.Mode == 2 && !s.Mmx
                      ? int(SPR_ERR_NOMMX)
                      : LowByte(s.Fn.Init(Spr_ClassName(s.Class), &s.Format, p_Allocator));
    // On failure Class, Mmx, Allocator and Format keep this attempt's values while the library is
    // unloaded; Spr_FreeDll runs before Problem is written.
    if (r != SPR_OK) {
        Spr_FreeDll();
        s.Problem = r == SPR_ERR_NOMMX ? "a 24- or 32-bit target on a processor without MMX"
                                       : s.Name + " refused to start (" + std::to_string(r) + ")";
    }
    return r;
}

const std::string& Spr_GetStartProblem() {
    // Cleared at the start of each Spr_InitGDI, so it describes only the latest attempt.
    return State().Problem;
}

void Spr_FreeDll() {
    FrontEnd& s = State();
    // The library's own release runs only while the file is open and that export was resolved.
    if (s.Library.IsOpen() && s.Fn.Free) s.Fn.Free();
    s.Library.Close();
    // Resetting every pointer makes each wrapper below fall back to its unloaded result.
    s.Fn = Exports{};
}

bool Spr_IsLoaded() {
    return State().Library.IsOpen();
}
int Spr_GetClass() {
    return State().Class;
}
const std::string& Spr_GetLibraryName() {
    return State().Name;
}
const SprFormat& Spr_GetFormat() {
    return State().Format;
}
void Spr_SetLibraryDirectory(const std::string& p_Directory) {
    // Takes effect at the next load; an already loaded library stays where it was found.
    State().Directory = p_Directory;
}

int Spr_Aff(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y, std::int32_t n) {
    // Fn is read on every call, so the wrappers follow a reload or an unload immediately.
    const Exports& f = State().Fn;
    return f.Aff ? DrawResult(f.Aff(p_Data, p_Target, x, y, n)) : SPR_ERR_DRAW;
}

int Spr_AffZoom(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y, std::int32_t p_Width,
                std::int32_t p_Height, std::int32_t n) {
    const Exports& f = State().Fn;
    return f.AffZoom ? DrawResult(f.AffZoom(p_Data, p_Target, x, y, p_Width, p_Height, n)) : SPR_ERR_DRAW;
}

int Spr_AffZoomFactor(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y, float p_Factor,
                      std::int32_t n) {
    // The sprite's size comes from Spr_Gett; unloaded, it stays {0, 0} and Spr_AffZoom returns
    // SPR_ERR_DRAW. Example: a 40x30 sprite at factor 1.5 is drawn at 60x45, and at factor -0.5 it
    // is passed as -20x-15.
    if (p_Factor == 0.0f) return 1;
    std::int32_t size[2] = {0, 0};
    Spr_Gett(p_Data, n, size);
    return Spr_AffZoom(p_Data, p_Target, x, y, TruncToInt(double(size[0]) * p_Factor),
                       TruncToInt(double(size[1]) * p_Factor), n);
}

int Spr_AffTrs(void* p_Data, const SprTarget* p_Target, std::int32_t x, std::int32_t y, std::int32_t n,
               std::int32_t p_Level) {
    const Exports& f = State().Fn;
    // Only the low five bits are passed: 33 becomes 1, -1 becomes 31.
    return f.AffTrs ? DrawResult(f.AffTrs(p_Data, p_Target, x, y, n, p_Level & 31)) : SPR_ERR_DRAW;
}

int Spw_Aff(void* p_Data, const SprTarget* p_Target, std::int32_t p_Frame, std::int32_t p_Face) {
    const Exports& f = State().Fn;
    return f.AffSpw ? DrawResult(f.AffSpw(p_Data, p_Target, p_Frame, p_Face)) : SPR_ERR_DRAW;
}

int Spr_Collision(const void* p_Data, const std::int32_t* p_Point, std::int32_t x, std::int32_t y,
                  std::int32_t n) {
    const Exports& f = State().Fn;
    // Unloaded, the answer is 0, the same as no collision.
    return f.Collision ? LowByte(f.Collision(p_Data, p_Point, x, y, n)) : 0;
}

int Spw_Collision(const void* p_Data, const std::int32_t* p_Point, std::int32_t p_Frame,
                  std::int32_t p_Face) {
    const Exports& f = State().Fn;
    return f.SpwCollision ? LowByte(f.SpwCollision(p_Data, p_Point, p_Frame, p_Face)) : 0;
}

int Spw_Getz(const void* p_Data, const SprRect* p_Face, std::int32_t p_Frame, std::int32_t p_FaceIndex,
             SprRect* p_Out) {
    const Exports& f = State().Fn;
    // The export's full answer is returned, unlike Spr_Getz, which keeps only the low byte.
    return f.GetSpwz ? f.GetSpwz(p_Data, p_Face, p_Frame, p_FaceIndex, p_Out) : 0;
}

int Spr_Getz(const void* p_Data, std::int32_t n, std::int32_t x, std::int32_t y, SprRect* p_Out) {
    const Exports& f = State().Fn;
    return f.GetSprz ? LowByte(f.GetSprz(p_Data, n, x, y, p_Out)) : 0;
}

void Spr_Gett(const void* p_Data, std::int32_t n, std::int32_t* p_WidthHeight) {
    // Unloaded, p_WidthHeight is left untouched, which is why Spr_AffZoomFactor zero-fills its
    // array first.
    if (const Exports& f = State().Fn; f.GetSprt) f.GetSprt(p_Data, n, p_WidthHeight);
}

int Spr_GetNb(const void* p_Data) {
    const Exports& f = State().Fn;
    // 0 both for an empty file and for no library loaded.
    return f.GetNb ? f.GetNb(p_Data) : 0;
}

void Spr_ConvPal32(void* p_Block) {
    // Called by LoadFile; unloaded it does nothing, so a body loaded before Spr_InitGDI keeps its
    // palette as stored.
    if (const Exports& f = State().Fn; f.ConvPal32) f.ConvPal32(p_Block);
}

void Spr_ConvPal16(void* p_Block) {
    if (const Exports& f = State().Fn; f.ConvPal16) f.ConvPal16(p_Block);
}

void Spr_Conv32_64(void* p_Data) {
    if (const Exports& f = State().Fn; f.Conv32_64) f.Conv32_64(p_Data);
}

int Spr_Load(const void* p_File, std::size_t p_FileSize, void* p_Buffer, std::size_t p_BufferSize) {
    // Accepts either sprite magic; the animation magic is accepted only by Spw_Load.
    return LoadFile(p_File, p_FileSize, p_Buffer, p_BufferSize, false);
}

int Spw_Load(const void* p_File, std::size_t p_FileSize, void* p_Buffer, std::size_t p_BufferSize) {
    return LoadFile(p_File, p_FileSize, p_Buffer, p_BufferSize, true);
}
