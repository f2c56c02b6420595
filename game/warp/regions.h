// Span regions: per pixel row, the sorted, disjoint column spans of a face surface that the view
// animations are about to cover, with the save and restore of the face pixels under them.
#pragma once

#include "framework/pixelrect.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBitmap;

// One span of a row, inclusive columns; next chains the row's circular list or its free list.
struct CSpanNode {
    CSpanNode* next = nullptr;
    std::int32_t left = 0;
    std::int32_t right = 0;
};

// One row: a circular list behind a sentinel, sorted by column, whose spans never overlap nor
// touch, and a free list of the row's own nodes. No allocation happens while spans come and go.
class CSpanRow {
public:
    static constexpr std::int32_t PoolSize = 32;

    CSpanRow();
    // A copy is a new empty row with a pool of its own.
    CSpanRow(const CSpanRow&);
    CSpanRow& operator=(const CSpanRow&);
    ~CSpanRow() = default;

    // The first span (the sentinel itself when the row is empty).
    CSpanNode* First() const { return head->next; }
    CSpanNode* Sentinel() const { return head; }
    bool Empty() const { return head->next == head; }
    // Adds columns left..right and merges with the spans it overlaps or touches.
    void Add(std::int32_t p_Left, std::int32_t p_Right);
    // Gives every span back to the free list.
    void Clear();
    // Nodes on the free list.
    std::int32_t FreeCount() const;

    CSpanNode* head = nullptr;
    CSpanNode* free = nullptr;
    CSpanNode* pool = nullptr;

private:
    void Init();
    CSpanNode* TakeNode();
    void Remove(CSpanNode* p_Node);

    std::unique_ptr<CSpanNode[]> m_Pool;
    // Blocks added when a row needs more spans than its own pool holds.
    std::vector<std::unique_ptr<CSpanNode[]>> m_Extra;
};

// The rows of one face.
class CSpanRegion {
public:
    explicit CSpanRegion(std::int32_t p_Rows = 0) : m_Rows(static_cast<std::size_t>(p_Rows)) {}

    // Adds the rectangle's columns to each of its rows; the caller keeps it inside the region.
    // A rectangle whose left lies past its right adds nothing.
    void AddRect(const CPixelRect& p_Rect);
    void ClearRows(std::int32_t p_First, std::int32_t p_Last);

    std::int32_t RowCount() const { return static_cast<std::int32_t>(m_Rows.size()); }
    CSpanRow& Row(std::int32_t p_Row) { return m_Rows[static_cast<std::size_t>(p_Row)]; }
    const CSpanRow& Row(std::int32_t p_Row) const { return m_Rows[static_cast<std::size_t>(p_Row)]; }

private:
    std::vector<CSpanRow> m_Rows;
};

// One region per cube face, in the faces' index order.
class CFaceRegions {
public:
    static constexpr std::int32_t FaceCount = 6;

    explicit CFaceRegions(std::int32_t p_FaceSize);

    CSpanRegion& Face(std::int32_t p_Face) { return m_Faces[static_cast<std::size_t>(p_Face)]; }
    // Empties those rows (inclusive) of that face's region.
    void ClearRows(std::int32_t p_Face, std::int32_t p_First, std::int32_t p_Last);

private:
    std::vector<CSpanRegion> m_Faces;
};

// Copies the source pixels under the region's spans of rows p_First..p_Last into the save surface,
// taken as one linear buffer of width x height pixels from its pixel memory, from pixel p_Count
// on. Returns the new count, or -1 before the first span that does not fit (the spans before it
// stay copied). Both surfaces are locked by the caller.
std::int32_t SaveRegionPixels(const CBitmap& p_Source, const CSpanRegion& p_Region, CBitmap& p_Save,
                              std::int32_t p_Count, std::int32_t p_First, std::int32_t p_Last);
// Copies the same runs back into the target; the same region, rows and count read what the save
// wrote. Returns the new count.
std::int32_t RestoreRegionPixels(CBitmap& p_Target, const CSpanRegion& p_Region, const CBitmap& p_Save,
                                 std::int32_t p_Count, std::int32_t p_First, std::int32_t p_Last);
