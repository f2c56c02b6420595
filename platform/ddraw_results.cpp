// The name tables of the result codes.
#include "platform/ddraw_results.h"

#include <array>

namespace platform {

namespace {

#define KELMORA_DDRAW_RESULT_ROW(name, code) ResultName{name, #name},
// The row macro turns each entry of KELMORA_DDRAW_RESULTS into a ResultName holding the constant
// and the constant's own spelling, so a name can never be paired with another entry's value.
constexpr std::array kDirectDrawNames{KELMORA_DDRAW_RESULTS(KELMORA_DDRAW_RESULT_ROW)};
#undef KELMORA_DDRAW_RESULT_ROW
// Pins the length of the macro list: adding or removing an entry stops the build until this count
// is updated.
static_assert(kDirectDrawNames.size() == 190);

// Brace-initialising an HRESULT from a literal such as 0x80070057 would be a narrowing error
// because the value exceeds the signed range, so the literal goes through this cast and comes out
// negative.
constexpr HRESULT Code(std::uint32_t p_Value) {
    return static_cast<HRESULT>(p_Value);
}

// Codes as the input library defines them: several share the system's general codes.
constexpr std::array<ResultName, 30> kDirectInputNames{{
    {Code(0x00000000), "DI_OK"},
    {Code(0x8007047E), "DIERR_OLDDIRECTINPUTVERSION"},
    {Code(0x80070481), "DIERR_BETADIRECTINPUTVERSION"},
    {Code(0x80070077), "DIERR_BADDRIVERVER"},
    {Code(0x80040154), "DIERR_DEVICENOTREG"},
    {Code(0x80070002), "DIERR_NOTFOUND"},
    {Code(0x80070002), "DIERR_OBJECTNOTFOUND"},
    {Code(0x80070057), "DIERR_INVALIDPARAM"},
    {Code(0x80004002), "DIERR_NOINTERFACE"},
    {Code(0x80004005), "DIERR_GENERIC"},
    {Code(0x8007000E), "DIERR_OUTOFMEMORY"},
    {Code(0x80004001), "DIERR_UNSUPPORTED"},
    {Code(0x80070015), "DIERR_NOTINITIALIZED"},
    {Code(0x800704DF), "DIERR_ALREADYINITIALIZED"},
    {Code(0x80040110), "DIERR_NOAGGREGATION"},
    {Code(0x80070005), "DIERR_OTHERAPPHASPRIO"},
    {Code(0x8007001E), "DIERR_INPUTLOST"},
    {Code(0x800700AA), "DIERR_ACQUIRED"},
    {Code(0x8007000C), "DIERR_NOTACQUIRED"},
    {Code(0x80070005), "DIERR_READONLY"},
    {Code(0x80070005), "DIERR_HANDLEEXISTS"},
    {Code(0x80040200), "DIERR_INSUFFICIENTPRIVS"},
    {Code(0x80040201), "DIERR_DEVICEFULL"},
    {Code(0x80040202), "DIERR_MOREDATA"},
    {Code(0x80040203), "DIERR_NOTDOWNLOADED"},
    {Code(0x80040204), "DIERR_HASEFFECTS"},
    {Code(0x80040205), ""},
    {Code(0x80040206), "DIERR_NOTEXCLUSIVEACQUIRED"},
    {Code(0x80040207), "DIERR_NOTBUFFERED"},
    {Code(0x80040208), "DIERR_EFFECTPLAYING"},
}};

} // namespace

// Both spans view static arrays, so callers may keep them for the whole run.
std::span<const ResultName> DirectDrawResultNames() {
    return kDirectDrawNames;
}

// Several rows share a code (0x80070005 appears three times, 0x80070002 twice), so a search by
// code can match more than one name.
std::span<const ResultName> DirectInputResultNames() {
    return kDirectInputNames;
}

} // namespace platform
