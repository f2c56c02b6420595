// Spr_MakeFromImage: a 32-bit picture as a 256-colour run-length sprite image (the save
// thumbnails), by a median cut of its 15-bit colour cells.
#include "media/sprite/lib/sprite_data.h"
#include "media/sprite/sprlib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

// One cell for each 15-bit colour, 5 bits per channel, so 2^15 cells.
constexpr int CELLS = 32768;
// Size of the palette, and so the most boxes a median cut can produce.
constexpr int MAX_BOXES = 256;

struct Cell {
    // Packed as cellOf builds it: red in bits 10-14, green in 5-9, blue in 0-4.
    std::uint16_t Id;
    std::uint32_t Count;
};

// Channel value of a cell (its 5-bit component times 8): 0 red, 1 green, 2 blue.
int Channel(std::uint16_t id, int c) {
    // Example: id 0x7C00 gives red 248, green 0, blue 0; values are multiples of 8, at most 248.
    return ((id >> (10 - 5 * c)) & 31) * 8;
}

// Count is the pixel total of the cells in [Begin, End); Depth is the number of splits that
// produced the box.
struct Box {
    std::size_t Begin, End; // range of the cell list
    std::uint64_t Count;
    int Depth;
};

// Splits boxes until 256 exist or none holds two cells; cells are reordered within boxes.
std::vector<Box> MedianCut(std::vector<Cell>& cells) {
    std::vector<Box> boxes;
    std::uint64_t total = 0;
    for (const Cell& c : cells)
        total += c.Count;
    boxes.push_back({0, cells.size(), total, 0});
    for (int j = 1; j < MAX_BOXES; ++j) {
        Box* pick = nullptr;
        for (Box& b : boxes)
            if (b.End - b.Begin >= 2 && (!pick || b.Depth < pick->Depth)) pick = &b;
        if (!pick) break;
        int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
        for (std::size_t i = pick->Begin; i < pick->End; ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], Channel(cells[i].Id, c));
                hi[c] = std::max(hi[c], Channel(cells[i].Id, c));
            }
        const int range[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
        // The split follows the widest channel range; ties prefer red, then green.
        const int axis = (range[0] >= range[1] && range[0] >= range[2]) ? 0 : (range[1] >= range[2] ? 1 : 2);
        // Only the picked box's slice is sorted, so the ranges of the other boxes stay valid.
        std::stable_sort(
            cells.begin() + std::ptrdiff_t(pick->Begin), cells.begin() + std::ptrdiff_t(pick->End),
            [axis](const Cell& a, const Cell& b) { return Channel(a.Id, axis) < Channel(b.Id, axis); });
        const std::uint64_t half = pick->Count / 2;
        std::uint64_t sum = 0;
        std::size_t k = pick->Begin;
        // Takes at least one cell and stops at least one before End, so both halves are nonempty.
        // Example: counts 10,1,1,1 (half 6) split after the first cell into {10} and {1,1,1}.
        do {
            sum += cells[k++].Count;
        } while (sum < half && k < pick->End - 1);
        // Built before *pick is overwritten, and pushed only afterwards, because push_back may
        // reallocate and leave pick dangling.
        const Box second{k, pick->End, pick->Count - sum, pick->Depth + 1};
        *pick = Box{pick->Begin, k, sum, pick->Depth + 1};
        boxes.push_back(second);
    }
    return boxes;
}

} // namespace

int Spr_MakeFromImage(const std::uint32_t* p_Pixels, std::uint8_t* p_Out, int p_Width, int p_Height,
                      int p_Pitch) {
    if (p_Width < 2 || p_Height < 2) return 0;
    // The pitch is counted in pixels, not bytes.
    const std::size_t pitch = p_Pitch ? std::size_t(p_Pitch) : std::size_t(p_Width);
    const auto at = [&](int x, int y) { return p_Pixels[std::size_t(y) * pitch + std::size_t(x)]; };
    const auto cellOf = [](std::uint32_t p) {
        // Keeps the top five bits of each byte. Example: 0x00FF8040 gives red 31, green 16, blue
        // 8.
        return std::uint16_t(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
    };
    // Any vector allocation failure inside this block is turned into SPR_ERR_MEMORY.
    try {
        std::vector<std::uint32_t> histogram(CELLS, 0);
        for (int y = 0; y < p_Height; ++y)
            for (int x = 0; x < p_Width; ++x)
                ++histogram[cellOf(at(x, y))];
        std::vector<Cell> cells;
        // Cells are listed in ascending id, keeping only colours that occur, so a picture of at
        // least 2x2 always has one.
        for (int id = 0; id < CELLS; ++id)
            if (histogram[std::size_t(id)]) cells.push_back({std::uint16_t(id), histogram[std::size_t(id)]});
        const std::vector<Box> boxes = MedianCut(cells);

        std::array<int, 3 * MAX_BOXES> palette{};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            std::uint64_t sum[3] = {0, 0, 0};
            for (std::size_t k = boxes[i].Begin; k < boxes[i].End; ++k)
                for (int c = 0; c < 3; ++c)
                    sum[c] += std::uint64_t(Channel(cells[k].Id, c)) * cells[k].Count;
            // The entry is the pixel-weighted mean of the box's cells; Count is never 0, since
            // each box holds at least one cell with a nonzero count.
            for (int c = 0; c < 3; ++c)
                palette[3 * i + std::size_t(c)] = int(sum[c] / boxes[i].Count);
        }
        // Nearest entry of each cell, the first on a tie; an exact match ends the search.
        std::vector<std::uint8_t> indexOf(CELLS, 0);
        for (const Cell& cell : cells) {
            long best = -1;
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                long d = 0;
                for (int c = 0; c < 3; ++c) {
                    const long v = Channel(cell.Id, c) - palette[3 * i + std::size_t(c)];
                    d += v * v;
                }
                if (best < 0 || d < best) {
                    best = d;
                    indexOf[cell.Id] = std::uint8_t(i);
                }
                if (d == 0) break;
            }
        }

        std::vector<std::uint8_t> out;
        out.reserve(Spr_ImageBound(p_Width, p_Height));
        const auto put32 = [&](std::uint32_t v) {
            for (int k = 0; k < 4; ++k)
                out.push_back(std::uint8_t(v >> (8 * k)));
        };
        // 4 flag bytes, 256 four-byte entries and four words make the 1044 in Spr_ImageBound.
        // Entries are written blue, green, red, 0; unused ones are all zero.
        put32(sprdata::FLAG_PAL256 | sprdata::FLAG_RLE | sprdata::FLAG_INDEXED);
        for (int i = 0; i < MAX_BOXES; ++i) {
            const bool used = std::size_t(i) < boxes.size();
            out.push_back(std::uint8_t(used ? palette[3 * std::size_t(i) + 2] : 0));
            out.push_back(std::uint8_t(used ? palette[3 * std::size_t(i) + 1] : 0));
            out.push_back(std::uint8_t(used ? palette[3 * std::size_t(i)] : 0));
            out.push_back(0);
        }
        put32(1);
        put32(4);
        // Width in the low 16 bits, height in the high 16.
        put32(std::uint32_t(p_Width) | std::uint32_t(p_Height) << 16);
        put32(0);
        // One 32-bit offset for each row, measured from the start of the row codes and filled in
        // as each row is encoded.
        const std::size_t table = out.size();
        out.resize(table + 4 * std::size_t(p_Height));
        std::vector<std::uint8_t> codes;
        for (int y = 0; y < p_Height; ++y) {
            sprdata::Wr32(out.data() + table + 4 * std::size_t(y), std::uint32_t(codes.size()));
            // A pixel is drawn when any channel has one of its top five bits set, so pixels whose
            // channels are all below 8 become transparent; a drawn pixel writes its cell's palette
            // index.
            sprdata::EncodeRow(
                codes, p_Width, [&](int x) { return (at(x, y) & 0xF8F8F8) != 0; },
                [&](std::vector<std::uint8_t>& dst, int x) { dst.push_back(indexOf[cellOf(at(x, y))]); });
        }
        out.insert(out.end(), codes.begin(), codes.end());
        // The caller's p_Out must hold Spr_ImageBound(p_Width, p_Height) bytes; out.size() never
        // exceeds that.
        std::memcpy(p_Out, out.data(), out.size());
        return int(out.size());
    } catch (const std::bad_alloc&) {
        return SPR_ERR_MEMORY;
    }
}
