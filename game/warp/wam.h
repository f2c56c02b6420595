// World files: the records of a loaded world file, its reader (two passes over the file into
// one block of linked records) and the lookups on those records.
#pragma once

#include "framework/cstring.h"

#include <cstdint>
#include <string>

// The reader's own version; a file of another version is read all the same (one log line).
constexpr std::int32_t WAM_VERSION = 208;

// Chunk tags: 0xDEC0DE00 + kind.
constexpr std::uint32_t wam_TagBase = 0xDEC0DE00u;
enum wam_ChunkKind : std::uint32_t {
    wam_KindEnd = 0x01,
    wam_KindLieu = 0x02,
    wam_KindVue = 0x03,
    wam_KindDestination = 0x04,
    wam_KindZclic = 0x05,
    wam_KindBruitage = 0x06,
    wam_KindLien = 0x07,
    wam_KindSon = 0x0B,
    wam_KindHeaderExt = 0x0C,
    wam_KindPoint = 0x0D,
    wam_KindPerso = 0x0E,
    wam_KindAnimation = 0x0F,
    wam_KindIdSpf = 0x10,
    wam_KindPathWarp = 0x11, // 0x11 to 0x17: data paths, passed over
    wam_KindPathSpf = 0x17,
};

// Every text field holds a zero-terminated text of at most its width - 1 characters.
struct wam_point_zclic {
    float x = 0.0f; // a direction from the view's centre, in the panorama's world frame
    float y = 0.0f;
    float z = 0.0f;
    wam_point_zclic* next = nullptr;
};

// A click zone of a view: its kind and id come first (the game kernel reads them so).
struct wam_zclic {
    std::int32_t type_zone = 0; // 1 view, 2 link, 3 and up scenario zones (88888 and up unreported)
    std::int32_t id = 0;
    char nom[32] = {};
    wam_point_zclic* points = nullptr; // the polygon's corners, in order
    wam_zclic* next = nullptr;
};

// The DefName name of a character whose transition sprite bank belongs to a destination.
struct wam_id_spf {
    char nom_perso[32] = {};
    wam_id_spf* next = nullptr;
};

// The way from a view to one target view. Angles are radians; above 998 means not given.
struct wam_destination {
    char nom_hnm[16] = {}; // transition movie
    std::int32_t vue = 0;  // target view number
    std::int32_t reserve1 = 0;
    std::int32_t angles_forces = 0;
    float depart_x = 0.0f;
    float depart_y = 0.0f;
    float arrivee_x = 0.0f;
    float arrivee_y = 0.0f;
    wam_id_spf* id_spfs = nullptr;
    wam_destination* next = nullptr;
};

struct wam_son;

// An ambient-sound reference of a view; son is set by the ambient sounds, not by the reader.
struct wam_bruitage {
    std::int32_t id_son = 0;
    std::uint8_t reserve1[12] = {};
    wam_son* son = nullptr;
    wam_bruitage* next = nullptr;
};

// A view of a place: its number is the scenario's VUE; its name is the panorama file name.
struct wam_vue {
    char nom[16] = {};
    std::int32_t id = 0;
    std::int32_t reserve1 = 0;
    std::int32_t reserve2 = 0;
    std::int32_t reserve3 = 0;
    wam_destination* destinations = nullptr;
    wam_zclic* zclics = nullptr;
    wam_bruitage* bruitages = nullptr;
    wam_vue* next = nullptr;
};

// A link from a link zone of view vue_depart to view zone of another world file.
struct wam_lien {
    std::int32_t reserve1 = 0;
    std::int32_t vue_depart = 0;
    std::int32_t zone = 0;
    char nom_wam[16] = {};
    wam_lien* next = nullptr;
};

// A place of the world file, its views and its links.
struct wam_lieu {
    char nom[16] = {};
    std::int32_t id = 0;
    wam_vue* vues = nullptr;
    wam_lien* liens = nullptr;
    wam_lieu* next = nullptr;
};

// A sound of the world: up to four file names (the list ends at the first empty one).
struct wam_son {
    std::int32_t id = 0;
    char nom[16] = {};
    float pos[3] = {};
    std::uint8_t reserve1[16] = {};
    std::int32_t reserve2 = 0;
    std::int32_t reserve3 = 0;
    std::int8_t poids[4] = {};
    char fichiers[4][16] = {};
    std::int32_t reserve4 = 0;
    std::int32_t reserve5 = 0;
    wam_son* next = nullptr;
};

// One view animation of an animated owner.
struct wam_animation {
    std::int32_t etat = 0; // state letter in the lowest byte
    std::int32_t num_anim = 0;
    std::int32_t num_vue_c = 0;
    std::int32_t num_vue_p = 0;
    std::int32_t poids = 0;
    std::int32_t delai = 0;
    std::int32_t action = 0;
    char anim_liee[4] = {}; // state letter and decimal number of the animation that follows
    std::int32_t frame_debut = 0;
    std::int32_t frame_fin = 0; // counted from 1; 0 the last frame; -1 hides it once played
    std::int32_t visible = 0;
    std::int32_t actif = 0;
    wam_animation* next = nullptr;
};

// A character (1), object (2) or click zone (3) that view animations show.
struct wam_perso {
    char nom[16] = {};
    char prefixe[4] = {};
    std::int32_t id = 0;
    char nom_defname[32] = {};
    std::int32_t type_perso = 0;
    wam_animation* animations = nullptr;
    wam_perso* next = nullptr;
};

// The loaded world file's root (all lists empty when none is loaded).
struct wam_root {
    std::uint8_t header_ext[12] = {};
    wam_lieu* lieux = nullptr;
    wam_perso* persos = nullptr;
    wam_son* sons = nullptr;
};
extern wam_root wam_game;

// The first pass: the bytes that the records of the file need; 0 when the file does not open
// or holds no record, and 0, logged, when they would be more than INT32_MAX. The path is a
// game path opened as it stands.
std::int32_t wam_size_game(const CString& p_Path);
// Reads a world file, through one open and one read, into one "wam file" block (the world loaded
// before is dropped once the first pass found records). 1 when read (also after logged
// complaints), 0 when nothing was.
// A file cut inside a chunk is read up to that chunk, and the log names the file, the byte the
// cut chunk starts at and the last view read. The time is linear in the number of records.
std::int32_t wam_load_game(const CString& p_Path);
// Why the world file read last could not be read ("No such file or directory", "is a folder",
// "too large for a world file: N bytes, at most M"); "" when it was read (it may hold no world).
std::string wam_read_problem();
// Whether the file, read as wam_load_game reads it, has a view numbered p_Id in its first place;
// nothing of the loaded world changes.
bool wam_first_lieu_has_vue(const CString& p_Path, std::int32_t p_Id);
// Frees the block and empties the root; harmless when nothing is loaded.
void wam_free_game();
// The version of the file read last, from its header text: major x 100 + minor.
std::int32_t wam_get_version();
// The 32-byte header text of the file read last, terminated.
const char* wam_get_header();

// Appenders: put the record at the tail of the parent's list; a missing parent or record is
// logged ("wam_add_vue() p=NULL") and links nothing.
void wam_add_lieu(wam_root* p_Root, wam_lieu* p_Lieu);
void wam_add_vue(wam_lieu* p_Lieu, wam_vue* p_Vue);
void wam_add_lien(wam_lieu* p_Lieu, wam_lien* p_Lien);
void wam_add_destination(wam_vue* p_Vue, wam_destination* p_Destination);
void wam_add_id_spf(wam_destination* p_Destination, wam_id_spf* p_IdSpf);
void wam_add_zclic(wam_vue* p_Vue, wam_zclic* p_Zclic);
void wam_add_bruitage(wam_vue* p_Vue, wam_bruitage* p_Bruitage);
void wam_add_son(wam_root* p_Root, wam_son* p_Son);
void wam_add_perso(wam_root* p_Root, wam_perso* p_Perso);
void wam_add_animation(wam_perso* p_Perso, wam_animation* p_Animation);
void z3d_add_point(wam_zclic* p_Zclic, wam_point_zclic* p_Point);

// The first view of the place with that id, null when none (a null place is logged).
wam_vue* wam_cherche_vue_id(wam_lieu* p_Lieu, std::int32_t p_Id);
// The first destination to view b of any view numbered a, in every place; null when none.
wam_destination* wam_cherche_destination(std::int32_t p_A, std::int32_t p_B);
// The owner's animation that the animation's anim_liee names (letter, then the number, 1 when
// no digit follows); null when none or when anim_liee is empty.
wam_animation* wam_cherche_animation(wam_perso* p_Perso, wam_animation* p_Animation);
// The prefixe of the first owner whose nom_defname equals the name (case-sensitive); "" when none.
void wam_get_perso_prefix(CString& p_Out, const CString& p_Name);
// The file name of a view animation, "PRa2005017.SPW"; "" when owner or animation is missing.
// Parts of unexpected length are logged and kept.
void wam_build_spw_name(CString& p_Out, const wam_perso* p_Perso, const wam_animation* p_Animation);
