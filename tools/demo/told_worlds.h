// The demo's worlds of the voiced puzzles: the star room of pmagi.wam and the market of
// mmarchd.wam with its guard; and the stone sequence's banks.
#pragma once

#include "tools/demo/puzzle_world.h"
#include "tools/writers/sprite_writer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tools {

// pmagi.wam view 10: the 43 star zones PMA_ZONE_ETOILE00 to 42 in a ring at eye level, star n at
// heading -n x 2 pi / 43; the stars picture PMA_ETOILESLIGHT (frame n lights star n, at its
// zone) and the links picture PMA_LIENSLIGHT (105 frames in a ring above), both shown by their
// frame tables. View 10 links to view 5 of mmarchd.wam and back to view 40 of paleo.wam; view 9
// is the hall before it.
PuzzleWorld PmagiWorld();
PuzzleSpot PmagiStarSpot(int p_Star);
// mmarchd.wam views 5, 11 and 12: the guard MMA_GARDE with five animations (the first his
// watch, the others his reactions, played once) in view 5, the stone zone MMA_ZONE_PIERRE
// ahead; view 5 links back to view 10 of pmagi.wam.
PuzzleWorld MmarchdWorld();
// interdim.wam: view 1 with the hub's sixteen bubbles, view 8 with the dolphin INT_DAUPHIN (its
// greeting and its rest), views 2 to 7 where the skull's jump lands; view 1 links back to view 9
// of pmagi.wam and on to view 10 of rhea.wam.
PuzzleWorld InterdimWorld();
// The hub's sixteen bubbles (objects), in the order view 1 holds them.
const std::vector<std::string>& InterdimBubbles();
// rhea.wam views 10 to 13 in a row, the old man INT_VIEUX and the old woman INT_VIEILLE in each;
// view 10 links back to view 1 of interdim.wam.
PuzzleWorld RheaWorld();
// The hub's and Rhea's dialogue subjects, for the name tables: subject n (from 0) takes the
// parameter n + 1, its sprite in the subject banks.
std::vector<std::string> HubSubjects();
// The six subjects Rhea's old man and old woman are asked about, in the order the unit enables
// them.
const std::vector<std::string>& RheaSubjects();
// A chapter block (under the label) turning the subject chosen into Rhea's answer code, flag 877:
// subject k (from 1) of INT_VIEUX is 10 + k, of INT_VIEILLE 20 + k.
class ChapterWriter;
void RheaAnswerBlock(ChapterWriter& p_Chapter, int p_Label);
// The parameters of the merchant's two subjects, PORTE and VOYAGE (their pictures follow the hub's).
inline constexpr int DemoMerchantSubjectParams[2] = {14, 15};
// The picture of each subject parameter 0 to 15, p_Size square: a tile of its own hue with the
// subject's initial.
std::vector<SprPicture> SubjectSprites(int p_Size);
// "HoggarSujets52.spr", "InterSujets52.spr" and their 64 and 80 forms: SubjectSprites.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> SubjectBanks();
// The stone sequence's 40 frames for a window width: a grey stroke rising from the bottom of the
// screen to its centre, each placed by its stored position.
std::vector<SprPicture> MarketStoneSprites(int p_Width);
// "PierreVoleur640.spr", "PierreVoleur800.spr", "PierreVoleur1024.spr": those frames.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> MarketStoneBanks();

} // namespace tools
