// Loading the view animations of a view, their links and frame tables, and the driver that
// moves them on at each game tick: loop, random delay, weighted random choice, chain or hide.
#include "game/warp/spw.h"
#include "game/warp/warp_testing.h"

#include "game/kernel/anim.h"
#include "game/kernel/defname.h"
#include "game/kernel/error.h"
#include "game/kernel/file.h"
#include "game/kernel/log.h"
#include "game/kernel/main.h"
#include "game/kernel/memory.h"
#include "game/kernel/timer.h"
#include "game/warp/warp.h"
#include "media/sprite/sprlib.h"

#include <cstdlib>
#include <cstring>

// Indexed like the entry table; GetSPWid scans it only up to the clamped used count.
std::int32_t KelSpw_PosTab[KelSpw_MaxEntries][2];
std::uint8_t KelSpw_Ready = 0;
std::int32_t KelSpw_HitIndex = -1;
std::int32_t KelSpw_InZone = 0;
std::int32_t KelWarp_SpwClic = -1;

namespace {

// Every allocation and free of SPW data uses this same tag.
constexpr const char* SpwTag = "LoadSPW()";
// The most weighted animations of one owner that CheckRnd weighs in one draw; any past it are left
// out, with a log line.
constexpr std::int32_t MaxCandidates = 16;

// Numbers the loads: a block freed and allocated again for another file keeps its address, not
// its serial.
std::uint32_t LoadCount = 0;

// Clamps the stored count into 0..64, so every scan built on it stays inside the table.
std::int32_t UsedCount() {
    const std::int32_t n = KelSpw_Tab.count;
    return n < 0 ? 0 : (n > KelSpw_MaxEntries ? KelSpw_MaxEntries : n);
}

// Gives 10 .. |delai| + 9 ticks, whatever the sign: delai -5 gives 10..14. The modulo needs a
// non-zero delai, which every caller checks first.
std::int32_t RandomDelay(std::int32_t p_Delai) {
    return std::rand() % std::abs(p_Delai) + 10;
}

// A zero weight in the record counts as 100; this is also the weight an entry returns to when the
// draw picks it.
std::int32_t BaseWeight(const wam_animation& p_Animation) {
    return p_Animation.poids == 0 ? 100 : p_Animation.poids;
}

// A non-zero frame_fin f plays the frames below f - 1 (frame_fin 12 gives end 11, frames 0..10);
// zero plays the whole file.
std::int32_t PlayedEnd(const KelSpw_Entry& p_Entry) {
    return p_Entry.animation.frame_fin != 0 ? p_Entry.animation.frame_fin - 1 : p_Entry.frame_count;
}

// The baseline is read just after the restart, so the driver's elapsed-time formula starts the
// cycle near frame 0.
void RestartClock(KelSpw_Entry& p_Entry) {
    p_Entry.clock.Restart();
    p_Entry.baseline = p_Entry.clock.Elapsed();
}

// Only object entries (kind 2) with loaded data; the frame-table functions act on these alone.
bool IsObjectEntry(const KelSpw_Entry& p_Entry, std::int32_t p_OwnerId) {
    return p_Entry.spw != nullptr && p_Entry.owner_kind == 2 && p_Entry.owner_id == p_OwnerId;
}

// -1 stands for no current view in the fatal messages.
std::int32_t CurrentVueId() {
    return current_vue != nullptr ? current_vue->id : -1;
}

} // namespace

void KelSpw_MainInit() {
    for (KelSpw_Entry& entry : KelSpw_Tab.entries)
        entry = KelSpw_Entry{};
    KelSpw_Tab.count = 0;
}

void KelSpw_MainClose() {
    KelSpw_FreeAll();
}

// All 64 slots are walked, not just count, so entries left past a stale count are freed too;
// KelSpw_Ready is not touched.
void KelSpw_FreeAll() {
    for (KelSpw_Entry& entry : KelSpw_Tab.entries) {
        if (entry.spw == nullptr) continue;
        KelMemory_Free(entry.spw, SpwTag);
        entry = KelSpw_Entry{};
    }
    KelSpw_Tab.count = 0;
}

bool LoadSPW(const CString& p_Path, void*& p_Data) {
    // Cleared first, so every failure path leaves the caller with null.
    p_Data = nullptr;
    // Read through one open into the block the animation keeps; one too large for a view animation
    // is refused from its size before the block is made. A failed allocation never reaches the
    // parser.
    void* block = nullptr;
    std::size_t read = 0;
    KelFile_ReadEnd end = KelFile_ReadEnd::Read;
    // The callback gets the file size before the read; a zero size makes no block.
    const CString problem = KelFile_ReadWhole(
        p_Path, platform::FileKind::ViewAnimation,
        [&block](std::size_t p_Count) {
            block = p_Count > 0 ? KelMemory_Alloc(p_Count, SpwTag) : nullptr;
            return block;
        },
        read, &end);
    // Missing, unreadable and too-large files return here; Failed falls through so a block made
    // before the failure is freed below.
    switch (end) {
    case KelFile_ReadEnd::Missing:
        KelDebug_Log("LoadSPW() : fichier %s introuvable.", p_Path.c_str());
        return false;
    case KelFile_ReadEnd::NotOpened:
        KelDebug_Log("LoadSPW() : fichier %s illisible : %s", p_Path.c_str(), problem.c_str());
        return false;
    case KelFile_ReadEnd::TooLarge:
        KelDebug_Log("LoadSPW() : fichier %s refusé, %s.", p_Path.c_str(), problem.c_str());
        return false;
    case KelFile_ReadEnd::Failed:
    case KelFile_ReadEnd::Read:
        break;
    }
    // No block means a zero size or a failed allocation, so there is nothing to free.
    if (block == nullptr) return false;
    // The parser works in place, with the block as both input and output; a failed read skips
    // parsing and is reported as result 3, not found.
    const int result = end == KelFile_ReadEnd::Read ? Spw_Load(block, read, block, read) : 3;
    if (result == 0) {
        p_Data = block;
        return true;
    }
    // Results other than 0, 3 and 4 free the block without a log line.
    if (result == 3)
        KelDebug_Log("LoadSPW() : Fichier .SPW introuvable :%s", p_Path.c_str());
    else if (result == 4)
        KelDebug_Log("LoadSPW() : Fichier .SPW corrompu :%s", p_Path.c_str());
    // No unparsed block is kept, whatever the parser answered.
    KelMemory_Free(block, SpwTag);
    return false;
}

std::int32_t KelSpw_load(const CString& p_Path, wam_perso* p_Owner, wam_animation* p_Animation) {
    // Entries fill in load order: the next one is always at count.
    const std::int32_t i = KelSpw_Tab.count;
    if (i >= KelSpw_MaxEntries) {
        KelError_FatalText(11, "%s : plus de %d animations dans la vue", p_Path.c_str(), KelSpw_MaxEntries);
        return -1;
    }
    // Tested after capacity, so a full table reports error 11 even for null arguments.
    if (p_Owner == nullptr || p_Animation == nullptr) return -1;
    void* data = nullptr;
    // A failed load leaves the count and the entry as they were.
    if (!LoadSPW(p_Path, data)) return -1;
    KelSpw_Entry& e = KelSpw_Tab.entries[i];
    // Reset first, so no field from an earlier load at this index survives.
    e = KelSpw_Entry{};
    e.spw = data;
    // Serials start at 1 and grow with each load that got data.
    e.serial = ++LoadCount;
    KelSpw_Ready = 1;
    // The count grows before the frame-count check below, so an entry refused there still holds
    // slot i and its data.
    KelSpw_Tab.count = i + 1;
    e.frame_count = Spr_GetNb(data);

    // The prefix length is that of the SPW path built from an empty name; the entry name is the
    // next 10 characters. A path no longer than the prefix gives an empty name.
    const std::size_t prefix = static_cast<std::size_t>(KelFile_GetSpwPath(CString("")).Length());
    const std::string path = p_Path.c_str();
    e.name = CString(prefix < path.size() ? path.substr(prefix, 10).c_str() : "");

    e.owner_kind = p_Owner->type_perso;
    e.owner_id = p_Owner->id;
    // Only objects read this value: parameter 1 of the owner's name-table entry.
    if (e.owner_kind == 2) e.object_param = DefName_GetParamInt(1, p_Owner->nom_defname);

    const wam_animation& a = *p_Animation;
    // Playback starts at frame_debut, and restarts return to first_frame.
    e.first_frame = a.frame_debut;
    e.current_frame = a.frame_debut;
    e.animation = a;
    e.record = p_Animation;
    e.end_frame = PlayedEnd(e);
    e.click_action = a.action;
    e.chain_pending = 0;
    e.chain_target = -1;
    e.frame_anim = 1;
    e.restart = 1;
    e.finished = 0;
    e.holding = 0;
    // A non-zero delay seeds the countdown the driver decrements while the entry waits at the end
    // of a cycle.
    e.delay_counter = a.delai != 0 ? RandomDelay(a.delai) : 0;
    e.frame_rate = 15;
    e.weight = BaseWeight(a);
    for (std::int32_t& slot : e.frame_tab)
        slot = KelSpw_FrameFree;
    // The link is kept as a record here; KelSpw_LinkAnims turns it into an entry index once the
    // view's animations are loaded.
    if (a.anim_liee[0] != 0) {
        e.chain_record = wam_cherche_animation(p_Owner, p_Animation);
        e.chain_pending = e.chain_record != nullptr ? 1 : 0;
    }

    e.shown = a.visible;
    // State 2 keeps the record's visibility; any other state replaces it, and an earlier shown
    // entry of the same owner hides this one, so an owner does not start with a second shown entry
    // this way.
    const std::int32_t state = KelAnim_GetState(e.owner_id, e.owner_kind);
    if (state != 2) {
        e.shown = state;
        for (std::int32_t j = 0; j < i; ++j) {
            const KelSpw_Entry& other = KelSpw_Tab.entries[j];
            if (other.owner_id == e.owner_id && other.owner_kind == e.owner_kind && other.shown == 1)
                e.shown = 0;
        }
    }

    e.timed = a.actif;
    // Table-driven entries need a slot per frame, so 256 frames or more are refused.
    if (e.timed == 0 && e.frame_count >= KelSpw_FrameTabSize) {
        KelDebug_Log("nbframe>MAX_FRAME_TAB for :%d", e.frame_count);
        return -1;
    }
    return i;
}

// Matches the record pointer itself, so only records passed to KelSpw_load are found.
std::int32_t KelSpw_FindAnimEntry(const wam_animation* p_Record) {
    if (p_Record == nullptr) return -1;
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i)
        if (KelSpw_Tab.entries[i].record == p_Record) return i;
    return -1;
}

// Must run after the view's last load: a link to a record loaded later has no entry before then.
// Unmatched links become -1.
void KelSpw_LinkAnims() {
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (e.chain_record == nullptr) continue;
        e.chain_target = KelSpw_FindAnimEntry(e.chain_record);
    }
}

// Reads the position table, not the entries; the message shows the position 0-based and 1-based.
std::int32_t GetSPWid(std::int32_t p_OwnerId, std::int32_t p_Position) {
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i)
        if (KelSpw_PosTab[i][0] == p_OwnerId && KelSpw_PosTab[i][1] == p_Position) return i;
    KelDebug_Log("GetSPWid : Perso %d - Pos %d (%d) : Animation non référencée", p_OwnerId, p_Position,
                 p_Position + 1);
    return -1;
}

// Matches the owner id alone, whatever the owner kind.
std::int32_t KelSpw_find_index(std::int32_t p_OwnerId) {
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i)
        if (KelSpw_Tab.entries[i].owner_id == p_OwnerId) return i;
    KelError_FatalText(8, "%s : vue %d : aucune animation du perso %d", KelWam_GetWamPath().c_str(),
                       CurrentVueId(), p_OwnerId);
    return -1;
}

// Matches the owner id and the record's animation number, whatever the owner kind.
std::int32_t KelSpw_find_index_anum(std::int32_t p_OwnerId, std::int32_t p_Anim) {
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (e.owner_id == p_OwnerId && e.animation.num_anim == p_Anim) return i;
    }
    KelError_FatalText(8, "%s : vue %d : pas d'animation %d du perso %d", KelWam_GetWamPath().c_str(),
                       CurrentVueId(), p_Anim, p_OwnerId);
    return -1;
}

// Appends the frame to every object entry of the id, even where it is already listed. Only the
// last such entry decides the result: a full earlier entry still reports success.
std::int32_t AddSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame) {
    bool found = false;
    bool placed = false;
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (!IsObjectEntry(e, p_OwnerId)) continue;
        found = true;
        placed = false;
        for (std::int32_t& slot : e.frame_tab)
            if (slot == KelSpw_FrameFree) {
                slot = p_Frame;
                placed = true;
                break;
            }
    }
    if (!found) {
        KelDebug_Log("AddSpwToFrameTab impossible for - non trouvé - :%d", p_OwnerId);
        return 0;
    }
    if (!placed) {
        KelDebug_Log("AddSpwToFrameTab impossible - Trop d'entrée - for :%d", p_OwnerId);
        return 0;
    }
    return 1;
}

// Only the first object entry of the id changes; the function returns after it, whether or not the
// frame was there.
std::int32_t SubSpwToFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame) {
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (!IsObjectEntry(e, p_OwnerId)) continue;
        std::int32_t at = -1;
        std::int32_t end = KelSpw_FrameTabSize; // a full table ends after its last slot
        for (std::int32_t s = 0; s < KelSpw_FrameTabSize; ++s) {
            if (e.frame_tab[s] == KelSpw_FrameFree) {
                end = s;
                break;
            }
            // The first match is kept while the scan goes on to find the list's end.
            if (at < 0 && e.frame_tab[s] == p_Frame) at = s;
        }
        if (at < 0) {
            KelDebug_Log("SubSpwToFrameTab impossible !! for :%d %d", p_OwnerId, p_Frame);
            return 0;
        }
        // The last frame of the list takes the removed one's slot.
        e.frame_tab[at] = e.frame_tab[end - 1];
        // List 4, 7, 9, free: removing 4 gives 9, 7, free. Removing the last frame copies it onto
        // itself, then frees it.
        e.frame_tab[end - 1] = KelSpw_FrameFree;
        return 1;
    }
    // An id without object entries counts as success.
    return 1;
}

std::int32_t KelSpw_IsInFrameTab(std::int32_t p_OwnerId, std::int32_t p_Frame) {
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (!IsObjectEntry(e, p_OwnerId)) continue;
        for (const std::int32_t slot : e.frame_tab)
            if (slot == p_Frame) return 1;
    }
    return 0;
}

// Always 0; an id without object entries is no error.
std::int32_t KelSpw_ClearFrameTab(std::int32_t p_OwnerId) {
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (!IsObjectEntry(e, p_OwnerId)) continue;
        for (std::int32_t& slot : e.frame_tab)
            slot = KelSpw_FrameFree;
    }
    return 0;
}

std::int32_t CheckRnd(std::int32_t p_Index) {
    if (p_Index < 0 || p_Index >= UsedCount()) return 0;
    KelSpw_Entry& e = KelSpw_Tab.entries[p_Index];
    // Tests the record's raw weight, so a zero poids, which BaseWeight reads as 100, still keeps
    // the entry out, as does a link.
    if (e.chain_target != -1 || e.animation.poids <= 0) return 0;

    std::int32_t candidates[MaxCandidates];
    std::int32_t count = 0;
    std::int32_t total = 0;
    const std::int32_t n = UsedCount();
    for (std::int32_t i = 0; i < n; ++i) {
        const KelSpw_Entry& c = KelSpw_Tab.entries[i];
        // Candidates are the owner's entries with a positive record weight, the calling entry
        // included.
        if (c.owner_kind != e.owner_kind || c.owner_id != e.owner_id || c.animation.poids <= 0) continue;
        if (count == MaxCandidates) {
            KelDebug_Log("### Erreur ### MAX_ANIM dans 'CheckRnd'");
            break;
        }
        candidates[count++] = i;
        total += c.weight;
    }
    if (count == 0 || total <= 0) return 0;

    // Weights 100, 50, 150 give total 300; r = 120 passes the first (r becomes 20, its weight
    // 110), picks the second (weight back to 50), and raises the third to 160.
    std::int32_t r = std::rand() % total;
    std::int32_t chosen = -1;
    for (std::int32_t k = 0; k < count; ++k) {
        KelSpw_Entry& c = KelSpw_Tab.entries[candidates[k]];
        if (chosen >= 0) {
            c.weight += 10;
        } else if (r >= c.weight) {
            r -= c.weight;
            c.weight += 10;
        } else {
            chosen = candidates[k];
            c.weight = BaseWeight(c.animation);
        }
    }
    // Losers keep their raised weights even when nothing else changes.
    if (chosen < 0 || chosen == p_Index) return 0;

    if (e.end_frame != e.frame_count) {
        // The entry first plays the rest of its file.
        e.current_frame = e.end_frame;
        e.end_frame = e.frame_count;
        // 1 makes the driver skip the rest of this entry's end handling on this tick.
        return 1;
    }
    // Otherwise the choice goes through the link; as chain_target stays set, this entry takes no
    // part in later draws.
    e.chain_pending = 1;
    e.chain_target = chosen;
    KelSpw_Entry& c = KelSpw_Tab.entries[chosen];
    c.chain_target = -1;
    c.chain_pending = 0;
    // Rewound to frame 0; the driver's chain start then moves it to its first_frame.
    c.current_frame = 0;
    c.end_frame = PlayedEnd(c);
    return 0;
}

void KelSpw_RandomAnims(std::int32_t p_Count) {
    // Runs once per raised tick flag, which it lowers, and only after a load.
    if (KelTimer_SpwTick == 0 || KelSpw_Ready == 0) return;
    KelTimer_SpwTick = 0;
    const std::int32_t n = p_Count < 0 ? 0 : (p_Count > UsedCount() ? UsedCount() : p_Count);

    for (std::int32_t i = 0; i < n; ++i) {
        KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (e.shown != 1 || e.timed == 0 || e.frame_anim != 1 || e.holding != 0) continue;
        // An end of 1 or less keeps the frame as it is; otherwise elapsed 0.5 at rate 15 gives
        // frame 7.
        if (e.end_frame > 1)
            e.current_frame = static_cast<std::int32_t>((e.clock.Elapsed() - e.baseline) * e.frame_rate);
        // End 11: frame 11 marks the cycle over with -1; finished rises only once the entry has
        // played since its restart.
        if (e.current_frame > e.end_frame - 1) {
            e.current_frame = -1;
            if (e.restart == 0) e.finished = 1;
        }
        // The clock restarts at once, so the next cycle counts from zero.
        if (e.current_frame == -1 && e.end_frame > 1) RestartClock(e);
    }

    // End pass over every shown entry, timed or not.
    for (std::int32_t i = 0; i < n; ++i) {
        KelSpw_Entry& e = KelSpw_Tab.entries[i];
        if (e.shown != 1) continue;
        // Any frame but -1 means the entry was seen playing, which clears restart.
        if (e.current_frame != -1) {
            e.restart = 0;
            continue;
        }
        // With a delay, the entry holds at -1 for one tick per count (a counter of 12 holds 12
        // passes), then draws a new delay and goes on.
        if (e.animation.delai != 0) {
            e.holding = 1;
            if (e.delay_counter > 0) {
                --e.delay_counter;
                continue;
            }
            e.delay_counter = RandomDelay(e.animation.delai);
            e.holding = 0;
        }
        // No random choice while the dialogue loop runs.
        if (KelMain_GetLoop() != KelMain_loop_DIAL && CheckRnd(i) == 1) continue;
        // An entry still marked restarted was never seen playing, so it goes back to its first
        // frame instead of following its link.
        if (e.restart != 0) {
            e.current_frame = e.first_frame;
            continue;
        }
        // An entry whose link found no entry ends as one without a link.
        if (e.chain_target < 0 || e.chain_target >= n) {
            // frame_fin -1 hides after one cycle; otherwise the entry replays, and a non-zero
            // frame_fin sets the end to frame_fin itself (12 rather than the first cycle's 11),
            // hiding it when that equals frame_debut.
            if (e.animation.frame_fin == -1) {
                e.shown = 0;
            } else {
                e.current_frame = e.first_frame;
                if (e.animation.frame_fin != 0) {
                    e.end_frame = e.animation.frame_fin;
                    if (e.animation.frame_fin == e.animation.frame_debut) e.shown = 0;
                }
            }
            continue;
        }
        // Linked: this entry hides and the target starts from its first frame with a fresh clock.
        e.shown = 0;
        KelSpw_Entry& next = KelSpw_Tab.entries[e.chain_target];
        next.shown = 1;
        next.restart = 1;
        next.current_frame = next.first_frame;
        RestartClock(next);
    }
}

// Frees every entry and returns the globals to their start values; with Ready cleared, drawing and
// the driver stop until the next load.
void KelSpw_ResetState() {
    KelSpw_FreeAll();
    for (auto& position : KelSpw_PosTab)
        position[0] = position[1] = 0;
    KelSpw_Ready = 0;
    KelSpw_HitIndex = -1;
    KelSpw_InZone = 0;
    KelWarp_SpwClic = -1;
}
