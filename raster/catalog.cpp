// The catalog, generated at compile time from the runs of modes each family serves, and its index.
#include "raster/catalog.h"

#include "raster/k63d/k63d.h"
#include "raster/mmx/mmx.h"
#include "raster/pii/pii.h"
#include "raster/portable/portable.h"
#include "raster/portable/textured.h"

#include <utility>

namespace {

constexpr std::size_t NameCapacity = 80;

struct RecordShape {
    std::uint32_t kind = 0;
    std::uint32_t caps = 0;
    std::array<char, NameCapacity> name{};
};

struct Mode {
    std::uint32_t caps;
    const char* token;
};

constexpr std::uint32_t Opacity = RASTER_OPACITY;
constexpr std::uint32_t Gouraud = RASTER_GOURAUDMONO;
constexpr std::uint32_t Add = RASTER_ADDTRANSPARENCY;
constexpr std::uint32_t SrcSub = RASTER_SRCSUBDEST;
constexpr std::uint32_t DestSub = RASTER_DESTSUBSRC;
constexpr std::uint32_t Var = RASTER_VARTRANSPARENCY;
constexpr std::uint32_t Perspective = RASTER_FASTPERSPECTIVE | RASTER_DEPTH;
constexpr std::uint32_t Zi32 = RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZI32;
constexpr std::uint32_t Texel8 = RASTER_TEXTURE | RASTER_TEXEL8;
constexpr std::uint32_t Texel16 = RASTER_TEXTURE;
constexpr std::uint32_t Texel32 = RASTER_TEXTURE | RASTER_TEXEL32;

// The twelve portable 15/16-bit modes.
constexpr Mode PortableModes[12] = {
    {0, ""},
    {Opacity, "Opacity"},
    {Gouraud, "Gouraudmono"},
    {Opacity | Gouraud, "OpacityGouraudmono"},
    {Add, "AddTransparency"},
    {SrcSub, "SrcSubDestTransparency"},
    {DestSub, "DestSubSrcTransparency"},
    {Var | Add, "AddVarTransparency"},
    {Var | SrcSub, "SrcSubDestVarTransparency"},
    {Var | DestSub, "DestSubSrcVarTransparency"},
    {Var | Gouraud, "VarTransparencyGouraudmono"},
    {Var | Opacity | Gouraud, "VarTransparencyOpacityGouraudmono"},
};

// The four modes of 24/32-bit destinations, each Linear then FastPerspective.
constexpr Mode DeepModes[4] = {
    {0, ""}, {Opacity, "Opacity"}, {Gouraud, "Gouraudmono"}, {Opacity | Gouraud, "OpacityGouraudmono"}};

// The hand-tuned 15/16-bit modes: thirteen with Zi32, then thirteen without z.
constexpr Mode TunedZModes[13] = {
    {Gouraud, "Gouraudmono"},
    {Opacity | Gouraud, "OpacityGouraudmono"},
    {Add, "AddTransparency"},
    {Var | Gouraud, "VarTransparencyGouraudmono"},
    {Var | Opacity | Gouraud, "VarTransparencyOpacityGouraudmono"},
    {0, ""},
    {Opacity, "Opacity"},
    {Add | Gouraud, "AddTransparencyGouraudmono"},
    {SrcSub, "SrcSubDestTransparency"},
    {DestSub, "DestSubSrcTransparency"},
    {Var | Add, "AddVarTransparency"},
    {Var | SrcSub, "SrcSubDestVarTransparency"},
    {Var | DestSub, "DestSubSrcVarTransparency"},
};
constexpr Mode TunedModes[13] = {
    {Var | Add, "AddVarTransparency"},
    {Var | SrcSub, "SrcSubDestVarTransparency"},
    {Var | DestSub, "DestSubSrcVarTransparency"},
    {Gouraud, "Gouraudmono"},
    {Opacity | Gouraud, "OpacityGouraudmono"},
    {Add, "AddTransparency"},
    {Var | Gouraud, "VarTransparencyGouraudmono"},
    {Var | Opacity | Gouraud, "VarTransparencyOpacityGouraudmono"},
    {0, ""},
    {Opacity, "Opacity"},
    {Add | Gouraud, "AddTransparencyGouraudmono"},
    {SrcSub, "SrcSubDestTransparency"},
    {DestSub, "DestSubSrcTransparency"},
};

// Records of the K6-3D family whose stored name ends in another family's suffix: they share the
// name string of the record of the same caps in that family.
struct SuffixOverride {
    std::size_t index;
    const char* suffix;
};
constexpr SuffixOverride K63DSuffixes[] = {{146, "K6"}, {160, "II"}, {162, "II"}, {197, "II"},
                                           {198, "K6"}, {204, "II"}, {212, "K6"}, {214, "K6"}};

class CatalogShape {
public:
    std::array<RecordShape, RASTER_CATALOG_SIZE> records{};
    std::size_t count = 0;

    // Appends a record named by the concatenation of the pieces.
    constexpr void Add(std::uint32_t p_Kind, std::uint32_t p_Caps,
                       std::initializer_list<const char*> p_Pieces) {
        // Takes the next free slot and advances count; the array is zero-filled, so the name stays
        // terminated as long as the pieces total fewer than NameCapacity characters.
        RecordShape& record = records[count++];
        record.kind = p_Kind;
        record.caps = p_Caps;
        std::size_t length = 0;
        for (const char* piece : p_Pieces)
            for (const char* c = piece; *c != '\0'; ++c)
                record.name[length++] = *c;
    }

    // Four runs of the portable modes: Linear, FastPerspective, Zi32 Linear, Zi32 FastPerspective.
    constexpr void AddPortableRuns(std::uint32_t p_Texel, const char* p_Texture) {
        // Texel16 carries no texel-size bit, so only the RASTER_TEXEL8 bit tells the 8-bit run
        // from the 16-bit one.
        const bool eightBit = (p_Texel & RASTER_TEXEL8) != 0;
        for (int run = 0; run < 4; ++run) {
            // Runs 0 to 3 give Linear, FastPerspective, Zi32 Linear, Zi32 FastPerspective; bit 0
            // picks perspective, run 2 and up adds Zi32.
            const bool perspective = (run & 1) != 0, z = run >= 2;
            for (int m = 0; m < 12; ++m) {
                const std::uint32_t caps =
                    p_Texel | PortableModes[m].caps | (perspective ? Perspective : 0) | (z ? Zi32 : 0);
                const char* mode = PortableModes[m].token;
                const char* extra = "";
                // Stored names that do not follow the rule; the caps are what counts.
                if (eightBit && z && perspective && m == 10) mode = "VarTransparency";
                if (eightBit && z && perspective && m == 11) mode = "VarTransparencyOpacity";
                // In the 16-bit runs the three variable-transparency modes gain Gouraudmono in the
                // name only, e.g. Texture1516LinearAddVarTransparencyGouraudmono1516C.
                if (!eightBit && m >= 7 && m <= 9) extra = "Gouraudmono";
                // E.g. 8-bit texels, run 3, mode 1 gives Zi32Texture8FastPerspectiveOpacity1516C
                // with caps Texel8, Opacity, Perspective and Zi32.
                Add(0x601, caps,
                    {z ? "Zi32" : "", p_Texture, perspective ? "FastPerspective" : "Linear", mode, extra,
                     "1516C"});
            }
        }
    }

    // The eight 32-bit-texel modes without z, then with Zi32.
    constexpr void AddDeepRuns(std::uint32_t p_Kind, const char* p_Dest, const char* p_Suffix) {
        // Sixteen records per call, z outermost, then Linear before FastPerspective, then the four
        // DeepModes in order.
        for (int z = 0; z < 2; ++z)
            for (int perspective = 0; perspective < 2; ++perspective)
                for (const Mode& mode : DeepModes)
                    Add(p_Kind, Texel32 | mode.caps | (perspective ? Perspective : 0) | (z ? Zi32 : 0),
                        {z ? "Zi32" : "", "Texture32", perspective ? "FastPerspective" : "Linear", mode.token,
                         p_Dest, p_Suffix});
    }

    // Thirteen pairs with Zi32, then thirteen without: each Linear record followed by its
    // FastPerspective twin.
    constexpr void AddTunedRuns(std::uint32_t p_Kind, std::uint32_t p_Texel, const char* p_Texture,
                                const char* p_Suffix) {
        // The shortened names below are keyed by position within this call, so first marks where
        // the call's 52 records start.
        const std::size_t first = count;
        const bool eightBit = (p_Texel & RASTER_TEXEL8) != 0;
        for (int z = 1; z >= 0; --z) {
            // TunedModes is TunedZModes with its last three modes moved to the front, so the z and
            // plain halves list the same thirteen modes in different orders.
            for (const Mode& mode : z ? TunedZModes : TunedModes) {
                for (int twin = 0; twin < 2; ++twin) {
                    std::uint32_t caps = p_Texel | mode.caps | (z ? Zi32 : 0);
                    // The odd record of each pair is the FastPerspective twin; it also sets
                    // RASTER_AFFINETWIN and RASTER_DEPTH.
                    if (twin) caps |= RASTER_AFFINETWIN | RASTER_FASTPERSPECTIVE | RASTER_DEPTH;
                    const char* tail = mode.token;
                    const char* dest = "1516";
                    // Shortened stored names, at the same places of every hand-tuned run.
                    switch (count - first) {
                    case 7:
                        tail = "VarTransparencyGoudmono", dest = "1516";
                        break;
                    case 9:
                        tail = eightBit ? "VarTransparencyOpacityGoudm" : "VarTransparencyOpacitGoudm";
                        dest = "156";
                        break;
                    case 15:
                        tail = "AddTransparencyGoudmono";
                        break;
                    case 34:
                        tail = "GouraudmonoOpacity";
                        break;
                    case 41:
                        tail = "VarTransparencyOpacityGourdmon", dest = "5";
                        break;
                    default:
                        break;
                    }
                    const char* suffix = p_Suffix;
                    // These indices are absolute catalog positions, not positions within the run,
                    // so adding or removing any record before the K6-3D runs moves them onto other
                    // records.
                    for (const SuffixOverride& o : K63DSuffixes)
                        if ((p_Kind & 0xFF) == RASTER_CPU_K63D && o.index == count) suffix = o.suffix;
                    Add(p_Kind, caps,
                        {z ? "Zi32" : "", p_Texture, twin ? "FastPerspective" : "Linear", tail, dest,
                         suffix});
                }
            }
        }
    }
};

// The order of these calls is the catalog order; each family block keeps its single records, tuned
// runs and deep runs together.
constexpr CatalogShape BuildShape() {
    CatalogShape c;
    c.Add(0x601, RASTER_WIREFRAME, {"wireframe"});
    c.Add(0x601, RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZB15, {"Zi32b15C"});
    c.Add(0x601, Zi32, {"Zi32b32C"});
    c.Add(0x601, RASTER_FLAT | Zi32, {"Zi32FlatC"});
    c.Add(0x601, RASTER_FLAT, {"FlatC"});
    constexpr std::uint32_t Shadow = RASTER_FLAT | Zi32 | RASTER_DEPTHTEX16 | RASTER_SHADOW;
    c.Add(0x2001, Shadow, {"ShadowFlatC"});
    c.AddPortableRuns(Texel8, "Texture8");
    c.AddPortableRuns(Texel16, "Texture1516");
    // The deep runs close the portable block, which ends at index 134 after six single records and
    // ninety-six portable ones.
    c.AddDeepRuns(0x1001, "32", "C");
    c.AddDeepRuns(0x801, "24", "C");

    c.Add(0x610, RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZB15, {"Zi32b15AsmMMX3"});
    c.Add(0x610, Zi32, {"Zi32b32AsmMMX3"});
    c.Add(0x2010, Shadow, {"ShadowFlatK63D"});
    // The two K6-3D tuned runs take indices 137 to 240, the range K63DSuffixes points into.
    c.AddTunedRuns(0x610, Texel8, "Texture8", "K63D");
    c.AddTunedRuns(0x610, Texel16, "Texture16", "K63D");
    c.AddDeepRuns(0x1010, "32", "AsmK63D");
    c.AddDeepRuns(0x810, "24", "AsmK63D");

    c.Add(0x2020, Shadow, {"ShadowFlatP!!!"});
    c.Add(0x628, RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZB15, {"Zi32b15AsmMMX3"});
    c.Add(0x628, Zi32, {"Zi32b32AsmMMX3"});
    c.Add(0x2008, Shadow, {"ShadowFlatPII"});
    c.AddTunedRuns(0x628, Texel8, "Texture8", "II");
    c.AddTunedRuns(0x628, Texel16, "Texture16", "II");
    c.AddDeepRuns(0x1028, "32", "AsmPII");
    c.AddDeepRuns(0x828, "24", "AsmPII");

    c.Add(0x604, RASTER_DEPTH | RASTER_ZBUFFER | RASTER_ZB15, {"Zi32b15AsmMMX3"});
    c.AddTunedRuns(0x604, Texel8, "Texture8", "MX");
    c.AddTunedRuns(0x604, Texel16, "Texture16", "MX");
    return c;
}

// Evaluated at compile time, so the name arrays live in static storage and the entries' name
// pointers stay valid for the program's life.
constexpr CatalogShape Shape = BuildShape();
// With the calls above the count comes to 518; adding or removing a record without changing
// RASTER_CATALOG_SIZE stops the build here.
static_assert(Shape.count == RASTER_CATALOG_SIZE);

// The routines of a record: each family's chooser picks them from the record's kind and caps.
template <std::uint32_t Kind, std::uint32_t Caps> [[maybe_unused]] constexpr bool NoFamily = false;

// A tuned family's set-up and edge walker of a walk mode, with a span that takes its arguments;
// no routines at all when the family has no span for the record, which the tests rule out.
template <RasterWalkMode W> RasterRoutines WalkRoutines(RasterRowSpan p_Span) {
    // A null span gives null set-up and edge routines as well, so such a record carries no
    // routines at all.
    if (p_Span == nullptr) return {nullptr, nullptr, nullptr};
    return {&RasterWalkSetup<W>, &RasterWalkEdges<W>, AsRasterRoutine(p_Span)};
}

// The MMX records (class byte 0x04) and the Pentium II/III records (0x08, 0x20, 0x28).
template <std::uint32_t Kind, std::uint32_t Caps> RasterRoutines TunedRoutines() {
    // Only the MMX class byte selects the MMX walk; every other byte reaching here walks as
    // Pentium II.
    constexpr std::uint32_t family = (Kind & 0xFF) == RASTER_CPU_MMX ? RASTER_CPU_MMX : RASTER_CPU_PII;
    constexpr RasterWalkMode walk = RasterWalkModeOf(Caps, family);
    // Shadow records choose between the PIII and PII span by class byte; z-only records choose the
    // 15-bit or 32-bit z span by RASTER_ZB15.
    if constexpr (walk.shadow)
        return WalkRoutines<walk>((Kind & 0xFF) == RASTER_CPU_PIII ? &ShadowFlatPIII : &ShadowFlatPII);
    else if constexpr (walk.zOnly)
        return WalkRoutines<walk>((Caps & RASTER_ZB15) != 0 ? &Zi32b15AsmMMX3 : &Zi32b32AsmMMX3);
    else if constexpr ((Kind & (RASTER_DEST_555 | RASTER_DEST_565)) != 0)
        return WalkRoutines<walk>(RasterMmxSpanFor(Caps));
    else
        return WalkRoutines<walk>(RasterPiiDeepSpanFor(Kind, Caps));
}

template <std::uint32_t Kind, std::uint32_t Caps> RasterRoutines RoutinesOf() {
    // Dispatch is on the low byte of the kind only; the upper bits reach the family's chooser
    // unchanged.
    constexpr std::uint32_t cpu = Kind & 0xFF;
    if constexpr (cpu == RASTER_CPU_C)
        return PortableRoutines<Kind, Caps>();
    else if constexpr (cpu == RASTER_CPU_MMX || cpu == (RASTER_CPU_PII | RASTER_CPU_PIII) ||
                       cpu == RASTER_CPU_PII || cpu == RASTER_CPU_PIII)
        return TunedRoutines<Kind, Caps>();
    else if constexpr (cpu == RASTER_CPU_K63D)
        return K63DRoutines<Kind, Caps>();
    else
        static_assert(NoFamily<Kind, Caps>, "a record of a class without a routine family");
}

// Each index is its own template instance because RoutinesOf needs the kind and caps as
// compile-time constants.
template <std::size_t I> RasterCatalogEntry MakeEntry() {
    const RasterRoutines routines = RoutinesOf<Shape.records[I].kind, Shape.records[I].caps>();
    return {Shape.records[I].kind, Shape.records[I].caps, routines.setup,
            routines.edge,         routines.span,         Shape.records[I].name.data()};
}

template <std::size_t... I>
std::array<RasterCatalogEntry, RASTER_CATALOG_SIZE> MakeCatalog(std::index_sequence<I...>) {
    // Expands to one MakeEntry call per index, so the catalog order is exactly the shape's order.
    return {MakeEntry<I>()...};
}

} // namespace

// Built at start-up: the tuned spans ride in the span slot under the slot's type.
const std::array<RasterCatalogEntry, RASTER_CATALOG_SIZE> g_RasterCatalog =
    MakeCatalog(std::make_index_sequence<RASTER_CATALOG_SIZE>());

// For each class byte, the catalog index of its first record, or RASTER_CATALOG_SIZE when it has
// none; valid only after RasterCatalog_BuildIndex.
std::uint16_t g_RasterFirstByKind[256];

void RasterCatalog_BuildIndex() {
    for (std::uint16_t& start : g_RasterFirstByKind)
        start = RASTER_CATALOG_SIZE;
    // Walking from the end lets the lowest index of each class byte overwrite the others; it gives
    // the first record only, since a class's records need not be contiguous.
    for (std::size_t i = RASTER_CATALOG_SIZE; i-- > 0;)
        g_RasterFirstByKind[g_RasterCatalog[i].kind & 0xFF] = static_cast<std::uint16_t>(i);
    // Set after the walk, so a lookup by class byte 0 finds no record whatever the catalog holds.
    g_RasterFirstByKind[0] = RASTER_CATALOG_SIZE;
}
