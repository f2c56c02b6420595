// One shape for every choice of a processor form: a table of rows (name, features needed,
// entry), best first, ending with the plain form that needs nothing. The first row whose needs
// the processor has is taken. Needs are bits of one feature word per table: the emulated
// processor's (CCpuInfo::Features) or this machine's vector levels (platform::HostSimd()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace platform {

template <typename Entry> struct FormRow {
    const char* name;
    std::uint32_t needs; // every bit must be present
    Entry entry;         // a null pointer: this build lacks the form, the row never matches
};

template <typename Entry> constexpr bool FormUsable(const FormRow<Entry>& p_Row, std::uint32_t p_Have) {
    if constexpr (std::is_pointer_v<Entry>) {
        if (p_Row.entry == nullptr) return false;
    }
    return (p_Row.needs & ~p_Have) == 0;
}

// The first usable row; the last row (the plain form) when none is.
template <typename Entry, std::size_t N>
constexpr const FormRow<Entry>& Pick(const FormRow<Entry> (&p_Table)[N], std::uint32_t p_Have) {
    for (const FormRow<Entry>& row : p_Table)
        if (FormUsable(row, p_Have)) return row;
    return p_Table[N - 1];
}

// The row named p_Name when it is usable with p_Have, else null (a forced form the processor
// lacks).
template <typename Entry, std::size_t N>
constexpr const FormRow<Entry>* FindForm(const FormRow<Entry> (&p_Table)[N], std::string_view p_Name,
                                         std::uint32_t p_Have) {
    for (const FormRow<Entry>& row : p_Table)
        if (p_Name == row.name) return FormUsable(row, p_Have) ? &row : nullptr;
    return nullptr;
}

} // namespace platform
