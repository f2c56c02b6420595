// Transition sprite banks between two views.
#include "game/warp/spf.h"

#include "game/kernel/display.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/worlds.h"
#include "game/sprite/kelspr.h"

#include <cstdio>

namespace {

struct SpfState {
    // The banks of the current transition: open from the preparation of the view change until
    // the next one or game end.
    std::vector<CString> Banks;
};

SpfState& State() {
    static SpfState state;
    return state;
}

// The first destination to the arrival view that lists characters: a destination without
// them does not end the search.
const wam_destination* DestinationWithSpf(const wam_vue* p_Depart, std::int32_t p_Arrivee) {
    for (const wam_destination* d = p_Depart->destinations; d != nullptr; d = d->next)
        if (d->vue == p_Arrivee && d->id_spfs != nullptr) return d;
    return nullptr;
}

} // namespace

void KelSpr_InitSpf(wam_vue* p_Depart, wam_vue* p_Arrivee) {
    std::vector<CString>& banks = State().Banks;
    if (!banks.empty()) {
        KelError_Log("KelSpr_InitSpf() %d spf not cleared", static_cast<int>(banks.size()));
        KelSpf_Clear();
    }
    if (p_Depart == nullptr || p_Arrivee == nullptr) return;
    const wam_destination* destination = DestinationWithSpf(p_Depart, p_Arrivee->id);
    if (destination == nullptr) return;
    for (const wam_id_spf* spf = destination->id_spfs; spf != nullptr; spf = spf->next) {
        const CString character(spf->nom_perso);
        if (Interp_is_perso_hidden(character)) continue;
        CString prefix;
        wam_get_perso_prefix(prefix, character);
        char name[64];
        std::snprintf(name, sizeof name, "%s%03d%03d.spr", prefix.c_str(), p_Depart->id, p_Arrivee->id);
        const CString path = KelFile_GetSpfPath(name);
        const CString bank = KelSpr_OpenBank(path);
        if (bank.IsEmpty())
            KelError_Log("KelSpr_InitSpf() : pb lors du chargement du spf %s.", path.c_str());
        else
            banks.push_back(bank);
    }
}

void KelSpf_Aff(std::int32_t p_Frame) {
    KelSpr_SetSurface(KelDisplay_GetWorkingSurface());
    for (const CString& bank : State().Banks)
        KelSpr_Aff(bank, p_Frame, SPR_STORED_POSITION, 0, 1.0f);
}

void KelSpf_Clear() {
    std::vector<CString>& banks = State().Banks;
    for (const CString& bank : banks)
        KelSpr_CloseBank(bank);
    banks.clear();
}

void KelSpf_MainClose() {
    KelSpf_Clear();
}

const std::vector<CString>& KelSpf_GetBanks() {
    return State().Banks;
}
