// The world-file reader: a first pass counts the room of the records, a second pass builds
// them, field by field, in one zeroed block; both walk the chunks the same way, so that the
// block is filled exactly.
#include "game/warp/wam.h"
#include "game/warp/warp_testing.h"

#include "framework/bytereader.h"
#include "game/kernel/error.h"
#include "game/kernel/memory.h"
#include "platform/file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

wam_root wam_game;

namespace {

constexpr std::size_t HeaderSize = 32;
constexpr const char* BlockTag = "wam file";

struct WamState {
    char header[HeaderSize + 1] = {}; // the header of the file read last, terminated
    void* block = nullptr;            // every record of the loaded file; null when none
    std::string readProblem;          // why the file read last could not be read; "" when it was
};
WamState Wam;

// The whole file at a game path, opened as it stands (no data-root lookup), through one open;
// false, with the reason in Wam.readProblem and nothing read, for one that does not open or is
// too large for a world file.
bool ReadWholeFile(const CString& p_Path, std::vector<std::uint8_t>& p_Bytes) {
    p_Bytes.clear();
    auto file = platform::OpenFile(p_Path.c_str(), std::ios::in | std::ios::binary);
    if (!file) {
        Wam.readProblem = platform::FileReadProblem(p_Path.c_str());
        if (Wam.readProblem.empty()) Wam.readProblem = "cannot be read";
        return false;
    }
    Wam.readProblem = platform::ReadRest(*file, platform::FileKind::WorldFile, p_Bytes);
    return Wam.readProblem.empty();
}

// Little-endian fields of one chunk's payload. Nothing is read past the payload: a field that
// the payload does not hold reads as zero, and one it holds in part keeps the bytes it holds.
class FieldReader {
public:
    FieldReader(const std::uint8_t* p_Data, std::size_t p_Size) : m_Payload(p_Data, p_Size) {}

    void Bytes(void* p_Out, std::size_t p_Count) {
        std::memset(p_Out, 0, p_Count);
        if (m_At < m_Payload.Size() && m_Payload.Seek(m_At))
            m_Payload.Bytes(p_Out, std::min(p_Count, m_Payload.Remaining()));
        m_At += p_Count;
    }
    std::int32_t I32() {
        std::uint8_t raw[4];
        Bytes(raw, 4);
        return CByteReader(raw, 4).I32();
    }
    float F32() {
        std::uint8_t raw[4];
        Bytes(raw, 4);
        return CByteReader(raw, 4).F32();
    }
    // A text field of that width: terminated whatever the file holds.
    void Text(char* p_Out, std::size_t p_Width) {
        Bytes(p_Out, p_Width);
        p_Out[p_Width - 1] = 0;
    }
    void Skip(std::size_t p_Count) { m_At += p_Count; }
    void Seek(std::size_t p_At) { m_At = p_At; }

private:
    CByteReader m_Payload;
    std::size_t m_At = 0;
};

void TakeHeader(const std::vector<std::uint8_t>& p_Bytes) {
    std::memset(Wam.header, 0, sizeof Wam.header);
    if (!p_Bytes.empty()) std::memcpy(Wam.header, p_Bytes.data(), std::min(p_Bytes.size(), HeaderSize));
}

// Where a walk over the chunks stopped.
struct WalkEnd {
    std::size_t at = 0;     // the offset of the chunk it stopped at; the file's length after the last
    bool cut = false;       // that chunk's header or payload runs past the end of the file
    bool headerCut = false; // its header is cut short (kind and size unknown)
    std::uint32_t kind = 0;
    std::uint32_t size = 0;
};

// Calls p_Chunk (kind, payload, size) for each chunk after the header, up to the end chunk, the
// end of the file, a chunk header cut short or a chunk running past the file; p_Chunk answers
// false to stop. The next chunk is always looked for at the declared end of this one. Kind 0
// stands for a tag outside the family.
template <class F> WalkEnd WalkChunks(const std::vector<std::uint8_t>& p_Bytes, F&& p_Chunk) {
    std::size_t at = HeaderSize;
    while (at < p_Bytes.size()) {
        WalkEnd stop{at};
        if (p_Bytes.size() - at < 8) {
            stop.cut = stop.headerCut = true;
            return stop;
        }
        CByteReader head(&p_Bytes[at], 8);
        const std::uint32_t tag = head.U32();
        const std::uint32_t size = head.U32();
        stop.kind = (tag & ~0xFFu) == wam_TagBase ? tag & 0xFFu : 0;
        stop.size = size;
        if (size > p_Bytes.size() - at - 8) {
            stop.cut = true;
            return stop;
        }
        if (stop.kind == wam_KindEnd || !p_Chunk(stop.kind, &p_Bytes[at + 8], static_cast<std::size_t>(size)))
            return stop;
        at += 8 + size;
    }
    return WalkEnd{at};
}

// The room of the record a chunk kind creates, 0 for kinds that create none.
std::size_t RecordRoom(std::uint32_t p_Kind) {
    switch (p_Kind) {
    case wam_KindLieu:
        return sizeof(wam_lieu);
    case wam_KindVue:
        return sizeof(wam_vue);
    case wam_KindDestination:
        return sizeof(wam_destination);
    case wam_KindZclic:
        return sizeof(wam_zclic);
    case wam_KindBruitage:
        return sizeof(wam_bruitage);
    case wam_KindLien:
        return sizeof(wam_lien);
    case wam_KindSon:
        return sizeof(wam_son);
    case wam_KindPoint:
        return sizeof(wam_point_zclic);
    case wam_KindPerso:
        return sizeof(wam_perso);
    case wam_KindAnimation:
        return sizeof(wam_animation);
    case wam_KindIdSpf:
        return sizeof(wam_id_spf);
    default:
        return 0;
    }
}

std::uint64_t ListSteps = 0; // records walked past to find a list's tail

// One kind of list: the appender's name (for its message) and the parent's field.
template <class P, class T> struct ListOf {
    const char* name;
    T* P::*head;
};
constexpr ListOf<wam_root, wam_lieu> Lieux{"wam_add_lieu", &wam_root::lieux};
constexpr ListOf<wam_lieu, wam_vue> Vues{"wam_add_vue", &wam_lieu::vues};
constexpr ListOf<wam_lieu, wam_lien> Liens{"wam_add_lien", &wam_lieu::liens};
constexpr ListOf<wam_vue, wam_destination> Destinations{"wam_add_destination", &wam_vue::destinations};
constexpr ListOf<wam_destination, wam_id_spf> IdSpfs{"wam_add_id_spf", &wam_destination::id_spfs};
constexpr ListOf<wam_vue, wam_zclic> Zclics{"wam_add_zclic", &wam_vue::zclics};
constexpr ListOf<wam_vue, wam_bruitage> Bruitages{"wam_add_bruitage", &wam_vue::bruitages};
constexpr ListOf<wam_root, wam_son> Sons{"wam_add_son", &wam_root::sons};
constexpr ListOf<wam_root, wam_perso> Persos{"wam_add_perso", &wam_root::persos};
constexpr ListOf<wam_perso, wam_animation> Animations{"wam_add_animation", &wam_perso::animations};
constexpr ListOf<wam_zclic, wam_point_zclic> Points{"z3d_add_point", &wam_zclic::points};

// The next field past the last record of the list that goes on from that link.
template <class T> T** TailLink(T** p_Link) {
    for (; *p_Link != nullptr; p_Link = &(*p_Link)->next)
        ++ListSteps;
    return p_Link;
}

// The tail of one kind of list, as the load left it: the parent last appended to and the next
// field past its last record. While a file loads, its records are linked by the load alone, so
// the link stays that list's tail; it is walked on from there all the same (no step when nothing
// else was linked), and a list of another parent is walked from its head.
template <class P, class T> struct ListTail {
    const P* parent = nullptr;
    T** link = nullptr;
};

// Puts the record at the tail of the parent's list; a missing parent or record is logged with
// the appender's name and links nothing. With a tail, the list is not walked from its head again
// for each record: loading stays linear in the number of records.
template <class P, class T>
void AddChecked(const ListOf<P, T>& p_List, P* p_Parent, T* p_Record, ListTail<P, T>* p_Tail = nullptr) {
    if (p_Parent == nullptr || p_Record == nullptr) {
        KelError_Log("%s() p=NULL", p_List.name);
        return;
    }
    const bool known = p_Tail != nullptr && p_Tail->parent == p_Parent && p_Tail->link != nullptr;
    T** link = TailLink(known ? p_Tail->link : &(p_Parent->*p_List.head));
    *link = p_Record;
    if (p_Tail != nullptr) *p_Tail = {p_Parent, TailLink(&p_Record->next)};
}

// The second pass: the fill position in the block and the latest record of each parent kind.
struct Loader {
    std::uint8_t* fill = nullptr;
    std::uint8_t* end = nullptr;
    wam_lieu* lieu = nullptr;
    wam_vue* vue = nullptr;
    wam_destination* destination = nullptr;
    wam_zclic* zclic = nullptr;
    wam_perso* perso = nullptr;
    std::int32_t views = 0; // view chunks read
    // The tails of the lists the records of this load join.
    ListTail<wam_root, wam_lieu> lieux;
    ListTail<wam_lieu, wam_vue> vues;
    ListTail<wam_lieu, wam_lien> liens;
    ListTail<wam_vue, wam_destination> destinations;
    ListTail<wam_destination, wam_id_spf> idSpfs;
    ListTail<wam_vue, wam_zclic> zclics;
    ListTail<wam_vue, wam_bruitage> bruitages;
    ListTail<wam_root, wam_son> sons;
    ListTail<wam_root, wam_perso> persos;
    ListTail<wam_perso, wam_animation> animations;
    ListTail<wam_zclic, wam_point_zclic> points;

    // A zeroed record at the fill position; null when the block has no room left for it.
    template <class T> T* Place() {
        if (static_cast<std::size_t>(end - fill) < sizeof(T)) return nullptr;
        T* record = new (fill) T{};
        fill += sizeof(T);
        return record;
    }
};

void SizeMessage(const char* p_Reader) {
    KelError_Log("%s(): err taille_info", p_Reader);
}

void wam_read_new_lieuADR(FieldReader& p_In, std::size_t p_Size, wam_lieu* p_Lieu) {
    if (p_Size != 20) SizeMessage("wam_read_new_lieuADR");
    p_In.Text(p_Lieu->nom, sizeof p_Lieu->nom);
    p_Lieu->id = p_In.I32();
}

void wam_read_new_vueADR(FieldReader& p_In, std::size_t p_Size, wam_vue* p_Vue) {
    if (p_Size != 32 && p_Size != 28) {
        SizeMessage("wam_read_new_vueADR");
        return;
    }
    p_In.Text(p_Vue->nom, sizeof p_Vue->nom);
    p_Vue->id = p_In.I32();
    if (p_Size == 32) p_Vue->reserve1 = p_In.I32();
    p_Vue->reserve2 = p_In.I32();
    p_Vue->reserve3 = p_In.I32();
}

void wam_read_new_destinationADR(FieldReader& p_In, std::size_t p_Size, wam_destination* p_Destination) {
    if (p_Size != 44) SizeMessage("wam_read_new_destinationADR");
    p_In.Text(p_Destination->nom_hnm, sizeof p_Destination->nom_hnm);
    p_Destination->vue = p_In.I32();
    p_Destination->reserve1 = p_In.I32();
    p_Destination->angles_forces = p_In.I32();
    p_Destination->depart_x = p_In.F32();
    p_Destination->depart_y = p_In.F32();
    p_Destination->arrivee_x = p_In.F32();
    p_Destination->arrivee_y = p_In.F32();
}

void wam_read_new_id_spfADR(FieldReader& p_In, std::size_t p_Size, wam_id_spf* p_IdSpf) {
    if (p_Size != 32) SizeMessage("wam_read_new_id_spfADR");
    p_In.Text(p_IdSpf->nom_perso, sizeof p_IdSpf->nom_perso);
}

void wam_read_new_zclicADR(FieldReader& p_In, std::size_t p_Size, wam_zclic* p_Zclic) {
    p_Zclic->type_zone = p_In.I32();
    p_Zclic->id = p_In.I32();
    if (p_Size == 40) p_In.Text(p_Zclic->nom, sizeof p_Zclic->nom);
}

void wam_read_new_point_zclicADR(FieldReader& p_In, std::size_t p_Size, wam_point_zclic* p_Point) {
    if (p_Size != 12) SizeMessage("wam_read_new_point_zclicADR");
    p_Point->x = p_In.F32();
    p_Point->y = p_In.F32();
    p_Point->z = p_In.F32();
}

void wam_read_new_bruitageADR(FieldReader& p_In, std::size_t p_Size, wam_bruitage* p_Bruitage) {
    if (p_Size != 16) SizeMessage("wam_read_new_bruitageADR");
    p_Bruitage->id_son = p_In.I32();
    p_In.Bytes(p_Bruitage->reserve1, sizeof p_Bruitage->reserve1);
}

void wam_read_new_lienADR(FieldReader& p_In, std::size_t p_Size, wam_lien* p_Lien) {
    if (p_Size != 28) SizeMessage("wam_read_new_lienADR");
    p_Lien->reserve1 = p_In.I32();
    p_Lien->vue_depart = p_In.I32();
    p_Lien->zone = p_In.I32();
    p_In.Text(p_Lien->nom_wam, sizeof p_Lien->nom_wam);
}

void wam_read_new_sonADR(FieldReader& p_In, std::size_t p_Size, wam_son* p_Son) {
    p_Son->id = p_In.I32();
    p_In.Text(p_Son->nom, sizeof p_Son->nom);
    for (float& value : p_Son->pos)
        value = p_In.F32();
    p_In.Bytes(p_Son->reserve1, sizeof p_Son->reserve1);
    p_Son->reserve2 = p_In.I32();
    p_Son->reserve3 = p_In.I32();
    p_In.Bytes(p_Son->poids, sizeof p_Son->poids);
    for (char* name : p_Son->fichiers)
        p_In.Text(name, sizeof p_Son->fichiers[0]);
    if (p_Size == 132) {
        p_Son->reserve4 = p_In.I32();
        p_Son->reserve5 = p_In.I32();
    }
}

void wam_read_new_persoADR(FieldReader& p_In, std::size_t p_Size, wam_perso* p_Perso) {
    p_In.Text(p_Perso->nom, sizeof p_Perso->nom);
    p_In.Text(p_Perso->prefixe, sizeof p_Perso->prefixe);
    p_Perso->id = p_In.I32();
    if (p_Size == 60) {
        p_In.Text(p_Perso->nom_defname, sizeof p_Perso->nom_defname);
        p_Perso->type_perso = p_In.I32();
    } else if (p_Size == 44) {
        p_In.Text(p_Perso->nom_defname, 16);
        p_Perso->type_perso = p_In.I32();
    } else if (p_Size == 28) {
        p_Perso->type_perso = p_In.I32();
    }
}

void wam_read_new_animationADR(FieldReader& p_In, std::size_t p_Size, wam_animation* p_Animation) {
    for (std::int32_t* field :
         {&p_Animation->etat, &p_Animation->num_anim, &p_Animation->num_vue_c, &p_Animation->num_vue_p,
          &p_Animation->poids, &p_Animation->delai, &p_Animation->action})
        *field = p_In.I32();
    p_In.Text(p_Animation->anim_liee, sizeof p_Animation->anim_liee);
    if (p_Size != 40 && p_Size != 48) return;
    p_Animation->frame_debut = p_In.I32();
    p_Animation->frame_fin = p_In.I32();
    if (p_Size != 48) return;
    p_Animation->visible = p_In.I32();
    p_Animation->actif = p_In.I32();
}

void wam_read_header_ext(FieldReader& p_In, std::size_t p_Size) {
    if (p_Size == 1052)
        p_In.Seek(1040);
    else if (p_Size != 12)
        return;
    p_In.Bytes(wam_game.header_ext, sizeof wam_game.header_ext);
}

// Places a record, reads its fields, appends it to its parent and makes it the latest of its
// kind (when p_Latest is given); false when the block has no room for it.
template <class T, class P>
bool ReadRecord(Loader& p_Loader, FieldReader& p_In, std::size_t p_Size,
                void (*p_Read)(FieldReader&, std::size_t, T*), const ListOf<P, T>& p_List, P* p_Parent,
                ListTail<P, T>& p_Tail, T** p_Latest = nullptr) {
    T* record = p_Loader.Place<T>();
    if (record == nullptr) return false;
    p_Read(p_In, p_Size, record);
    AddChecked(p_List, p_Parent, record, &p_Tail);
    if (p_Latest != nullptr) *p_Latest = record;
    return true;
}

// One chunk of the second pass; false when the block has no room for its record.
bool ReadChunk(Loader& p_Loader, std::uint32_t p_Kind, const std::uint8_t* p_Payload, std::size_t p_Size) {
    FieldReader in(p_Payload, p_Size);
    Loader& l = p_Loader;
    switch (p_Kind) {
    case wam_KindLieu:
        return ReadRecord(l, in, p_Size, wam_read_new_lieuADR, Lieux, &wam_game, l.lieux, &l.lieu);
    case wam_KindVue:
        return ReadRecord(l, in, p_Size, wam_read_new_vueADR, Vues, l.lieu, l.vues, &l.vue);
    case wam_KindDestination:
        return ReadRecord(l, in, p_Size, wam_read_new_destinationADR, Destinations, l.vue, l.destinations,
                          &l.destination);
    case wam_KindIdSpf:
        return ReadRecord(l, in, p_Size, wam_read_new_id_spfADR, IdSpfs, l.destination, l.idSpfs);
    case wam_KindZclic:
        return ReadRecord(l, in, p_Size, wam_read_new_zclicADR, Zclics, l.vue, l.zclics, &l.zclic);
    case wam_KindPoint:
        return ReadRecord(l, in, p_Size, wam_read_new_point_zclicADR, Points, l.zclic, l.points);
    case wam_KindBruitage:
        return ReadRecord(l, in, p_Size, wam_read_new_bruitageADR, Bruitages, l.vue, l.bruitages);
    case wam_KindLien:
        return ReadRecord(l, in, p_Size, wam_read_new_lienADR, Liens, l.lieu, l.liens);
    case wam_KindSon:
        return ReadRecord(l, in, p_Size, wam_read_new_sonADR, Sons, &wam_game, l.sons);
    case wam_KindPerso:
        return ReadRecord(l, in, p_Size, wam_read_new_persoADR, Persos, &wam_game, l.persos, &l.perso);
    case wam_KindAnimation:
        return ReadRecord(l, in, p_Size, wam_read_new_animationADR, Animations, l.perso, l.animations);
    case wam_KindHeaderExt:
        wam_read_header_ext(in, p_Size);
        return true;
    default: // the path chunks, kinds 0x08 to 0x0A and foreign tags are passed over
        return true;
    }
}

// Leading decimal digits of a text, 0 without any.
std::int32_t LeadingNumber(const char* p_Text) {
    std::int32_t value = 0;
    for (; *p_Text >= '0' && *p_Text <= '9'; ++p_Text)
        value = value * 10 + (*p_Text - '0');
    return value;
}

// The room the records of the file's bytes need, 0 when it holds none or too many.
std::int32_t SizeOfGame(const CString& p_Path, const std::vector<std::uint8_t>& bytes) {
    TakeHeader(bytes);
    std::size_t total = 0;
    WalkChunks(bytes, [&](std::uint32_t p_Kind, const std::uint8_t*, std::size_t) {
        total += RecordRoom(p_Kind);
        return true;
    });
    // Eight bytes of chunk header can ask for a record many times their size: a file of some
    // hundred megabytes could ask for more than the count can say. It is refused before any
    // record is placed.
    if (total > static_cast<std::size_t>(INT32_MAX)) {
        KelError_Log("wam_size_game(%s): %zu bytes of chunks ask for %zu bytes of records, more than a world "
                     "may hold",
                     p_Path.c_str(), bytes.size(), total);
        return 0;
    }
    return static_cast<std::int32_t>(total);
}

} // namespace

std::int32_t wam_size_game(const CString& p_Path) {
    std::vector<std::uint8_t> bytes;
    return ReadWholeFile(p_Path, bytes) ? SizeOfGame(p_Path, bytes) : 0;
}

std::string wam_read_problem() {
    return Wam.readProblem;
}

std::int32_t wam_load_game(const CString& p_Path) {
    // Read once: sized, then loaded from the same bytes.
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(p_Path, bytes)) return 0;
    const std::int32_t total = SizeOfGame(p_Path, bytes);
    if (total == 0) return 0;
    wam_free_game();
    Wam.block = KelMemory_AllocZero(static_cast<std::size_t>(total), BlockTag);
    if (Wam.block == nullptr) return 0;
    Loader loader;
    loader.fill = static_cast<std::uint8_t*>(Wam.block);
    loader.end = loader.fill + total;
    TakeHeader(bytes);
    bool full = false;
    const WalkEnd stop =
        WalkChunks(bytes, [&](std::uint32_t p_Kind, const std::uint8_t* p_Payload, std::size_t p_Size) {
            full = !ReadChunk(loader, p_Kind, p_Payload, p_Size);
            loader.views += p_Kind == wam_KindVue && !full;
            return !full;
        });
    // A file cut short is used as far as it goes, but says where it stopped.
    if (stop.cut) {
        char chunk[64];
        if (stop.headerCut)
            std::snprintf(chunk, sizeof chunk, "holds %zu bytes of a chunk header", bytes.size() - stop.at);
        else
            std::snprintf(chunk, sizeof chunk, "holds a chunk of kind 0x%02X and %u bytes", stop.kind,
                          stop.size);
        KelError_Log("wam_load_game(%s): file cut short: %zu bytes; byte %zu %s, past the end; the load "
                     "stops there, after %d views (the last: %d \"%s\")",
                     p_Path.c_str(), bytes.size(), stop.at, chunk, loader.views,
                     loader.vue != nullptr ? loader.vue->id : 0,
                     loader.vue != nullptr ? loader.vue->nom : "");
    }
    if (full || loader.fill != loader.end)
        KelError_Log("wam_load_game() Fichier Wam invalide (verifier version wam / mapsmith.exe)");

    const std::int32_t version = wam_get_version();
    if (version < WAM_VERSION)
        KelError_Log("wam_load_game(%s): Version de fichier .WAM(%d) inferieure à celle de wam(%d)",
                     p_Path.c_str(), version, WAM_VERSION);
    else if (version > WAM_VERSION)
        KelError_Log("wam_load_game(%s): Version de fichier .WAM(%d) superieure à celle de wam(%d)",
                     p_Path.c_str(), version, WAM_VERSION);
    return 1;
}

std::uint64_t wam_ListSteps() {
    return ListSteps;
}

bool wam_first_lieu_has_vue(const CString& p_Path, std::int32_t p_Id) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(p_Path, bytes)) return false;
    std::int32_t lieux = 0;
    bool found = false;
    WalkChunks(bytes, [&](std::uint32_t p_Kind, const std::uint8_t* p_Payload, std::size_t p_Size) {
        if (p_Kind == wam_KindLieu) return ++lieux == 1;
        // A view before any place joins none; one of another size keeps the id 0 of its zeroed
        // record, as the reader leaves it.
        if (p_Kind != wam_KindVue || lieux != 1) return true;
        std::int32_t id = 0;
        if (p_Size == 32 || p_Size == 28) {
            FieldReader in(p_Payload, p_Size);
            in.Skip(16);
            id = in.I32();
        }
        found = id == p_Id;
        return !found;
    });
    return found;
}

void wam_free_game() {
    if (Wam.block == nullptr) return;
    KelMemory_Free(Wam.block, BlockTag);
    Wam.block = nullptr;
    wam_game = wam_root{};
}

std::int32_t wam_get_version() {
    const char* header = Wam.header;
    const std::size_t length = std::strlen(header);
    std::int32_t major = 0;
    if (length > 5) {
        const char* at = header + 5;
        while (*at == ' ')
            ++at;
        major = LeadingNumber(at);
    }
    const char* dot = std::strchr(header, '.');
    const std::int32_t minor = dot != nullptr ? LeadingNumber(dot + 1) : 0;
    return major * 100 + minor;
}

const char* wam_get_header() {
    return Wam.header;
}

void wam_add_lieu(wam_root* p_Root, wam_lieu* p_Lieu) {
    AddChecked(Lieux, p_Root, p_Lieu);
}
void wam_add_vue(wam_lieu* p_Lieu, wam_vue* p_Vue) {
    AddChecked(Vues, p_Lieu, p_Vue);
}
void wam_add_lien(wam_lieu* p_Lieu, wam_lien* p_Lien) {
    AddChecked(Liens, p_Lieu, p_Lien);
}
void wam_add_destination(wam_vue* p_Vue, wam_destination* p_Destination) {
    AddChecked(Destinations, p_Vue, p_Destination);
}
void wam_add_id_spf(wam_destination* p_Destination, wam_id_spf* p_IdSpf) {
    AddChecked(IdSpfs, p_Destination, p_IdSpf);
}
void wam_add_zclic(wam_vue* p_Vue, wam_zclic* p_Zclic) {
    AddChecked(Zclics, p_Vue, p_Zclic);
}
void wam_add_bruitage(wam_vue* p_Vue, wam_bruitage* p_Bruitage) {
    AddChecked(Bruitages, p_Vue, p_Bruitage);
}
void wam_add_son(wam_root* p_Root, wam_son* p_Son) {
    AddChecked(Sons, p_Root, p_Son);
}
void wam_add_perso(wam_root* p_Root, wam_perso* p_Perso) {
    AddChecked(Persos, p_Root, p_Perso);
}
void wam_add_animation(wam_perso* p_Perso, wam_animation* p_Animation) {
    AddChecked(Animations, p_Perso, p_Animation);
}
void z3d_add_point(wam_zclic* p_Zclic, wam_point_zclic* p_Point) {
    AddChecked(Points, p_Zclic, p_Point);
}

wam_vue* wam_cherche_vue_id(wam_lieu* p_Lieu, std::int32_t p_Id) {
    if (p_Lieu == nullptr) {
        KelError_Log("wam_cherche_vue_id(%d) p=NULL", p_Id);
        return nullptr;
    }
    for (wam_vue* vue = p_Lieu->vues; vue != nullptr; vue = vue->next)
        if (vue->id == p_Id) return vue;
    return nullptr;
}

wam_destination* wam_cherche_destination(std::int32_t p_A, std::int32_t p_B) {
    for (wam_lieu* lieu = wam_game.lieux; lieu != nullptr; lieu = lieu->next)
        for (wam_vue* vue = lieu->vues; vue != nullptr; vue = vue->next) {
            if (vue->id != p_A) continue;
            for (wam_destination* destination = vue->destinations; destination != nullptr;
                 destination = destination->next)
                if (destination->vue == p_B) return destination;
        }
    return nullptr;
}

wam_animation* wam_cherche_animation(wam_perso* p_Perso, wam_animation* p_Animation) {
    if (p_Perso == nullptr || p_Animation == nullptr || p_Animation->anim_liee[0] == 0) return nullptr;
    const std::int32_t etat = static_cast<unsigned char>(p_Animation->anim_liee[0]);
    const char* digits = &p_Animation->anim_liee[1];
    const std::int32_t number = *digits == 0 ? 1 : LeadingNumber(digits);
    for (wam_animation* animation = p_Perso->animations; animation != nullptr; animation = animation->next)
        if (animation->etat == etat && animation->num_anim == number) return animation;
    return nullptr;
}

void wam_get_perso_prefix(CString& p_Out, const CString& p_Name) {
    for (const wam_perso* perso = wam_game.persos; perso != nullptr; perso = perso->next)
        if (std::strcmp(perso->nom_defname, p_Name.c_str()) == 0) {
            p_Out = CString(perso->prefixe);
            return;
        }
    p_Out = CString();
}

void wam_build_spw_name(CString& p_Out, const wam_perso* p_Perso, const wam_animation* p_Animation) {
    p_Out = CString();
    if (p_Perso == nullptr || p_Animation == nullptr) return;
    char prefix[3] = {};
    std::memcpy(prefix, p_Perso->prefixe, 2);
    const char state[2] = {static_cast<char>(p_Animation->etat & 0xFF), 0};
    char number[16];
    char c[16];
    char p[16];
    std::snprintf(number, sizeof number, "%d", p_Animation->num_anim);
    std::snprintf(c, sizeof c, "%03d", p_Animation->num_vue_c);
    std::snprintf(p, sizeof p, "%03d", p_Animation->num_vue_p);
    if (std::strlen(prefix) != 2) KelError_Log("wam_build_spw_name : prefixe perso %s", prefix);
    if (std::strlen(state) != 1) KelError_Log("wam_build_spw_name : etat  %s", state);
    if (std::strlen(number) != 1) KelError_Log("wam_build_spw_name : num_anim  %s", number);
    if (std::strlen(c) != 3) KelError_Log("wam_build_spw_name : num_vue_c  %s", c);
    if (std::strlen(p) != 3) KelError_Log("wam_build_spw_name : num_vue_p  %s", p);
    char name[64];
    std::snprintf(name, sizeof name, "%s%s%s%s%s.SPW", prefix, state, number, c, p);
    p_Out = CString(name);
}
