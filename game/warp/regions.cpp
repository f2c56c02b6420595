// Span regions of the face surfaces and the save and restore of the pixels under them.
#include "game/warp/regions.h"

#include "framework/bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// Chains nodes first..last of a block in order, the last one ending the chain with p_Tail.
void ChainBlock(CSpanNode* p_Block, std::int32_t p_First, std::int32_t p_Last, CSpanNode* p_Tail) {
    for (std::int32_t i = p_First; i < p_Last; ++i) {
        p_Block[i].next = &p_Block[i + 1];
    }
    p_Block[p_Last].next = p_Tail;
}

} // namespace

CSpanRow::CSpanRow() {
    Init();
}

// A copy starts with its own empty pool; the other row's spans are not copied.
CSpanRow::CSpanRow(const CSpanRow&) : CSpanRow() {}

// Assignment only empties this row and keeps its pool; the other row's spans are not copied.
CSpanRow& CSpanRow::operator=(const CSpanRow& p_Other) {
    if (this != &p_Other) {
        Clear();
    }
    return *this;
}

// Node 0 is the sentinel of a circular list, so a row is empty when head->next is head. Nodes 1 to
// PoolSize - 1 form the free list, so the first block holds PoolSize - 1 spans before TakeNode
// grows.
void CSpanRow::Init() {
    m_Pool = std::make_unique<CSpanNode[]>(PoolSize);
    pool = m_Pool.get();
    head = &pool[0];
    head->next = head;
    ChainBlock(pool, 1, PoolSize - 1, nullptr);
    free = &pool[1];
}

CSpanNode* CSpanRow::TakeNode() {
    if (free == nullptr) {
        // A row with as many spans as its pool holds grows by another block rather than
        // writing through a null node.
        m_Extra.push_back(std::make_unique<CSpanNode[]>(PoolSize));
        // Extra blocks chain all PoolSize nodes and live as long as the row, never returned.
        CSpanNode* block = m_Extra.back().get();
        ChainBlock(block, 0, PoolSize - 1, nullptr);
        free = block;
    }
    CSpanNode* node = free;
    free = node->next;
    return node;
}

// Walks the whole free list, so the cost grows with the number of free nodes.
std::int32_t CSpanRow::FreeCount() const {
    std::int32_t count = 0;
    for (const CSpanNode* n = free; n != nullptr; n = n->next) {
        ++count;
    }
    return count;
}

// A removed node is overwritten by its successor, whose node is freed instead; the last node
// takes the sentinel's place. Either way the predecessor's link needs no update.
void CSpanRow::Remove(CSpanNode* p_Node) {
    CSpanNode* successor = p_Node->next;
    if (successor != head) {
        p_Node->next = successor->next;
        p_Node->left = successor->left;
        p_Node->right = successor->right;
        successor->next = free;
        free = successor;
        return;
    }
    CSpanNode* oldSentinel = head;
    p_Node->next = oldSentinel->next;
    head = p_Node;
    oldSentinel->next = free;
    free = oldSentinel;
}

// Spans stay sorted, and any two neighbours have at least one uncovered pixel between them.
// Touching or overlapping spans merge. For example, {2..4, 10..12} plus Add(5, 9) gives {2..12}.
// Reversed bounds add nothing.
void CSpanRow::Add(std::int32_t p_Left, std::int32_t p_Right) {
    if (p_Left > p_Right) {
        return;
    }
    CSpanNode* prev = head;
    CSpanNode* p = head->next;
    while (p != head && p_Left > p->right + 1) {
        prev = p;
        p = p->next;
    }
    // The new node goes before the first span whose right edge + 1 reaches p_Left. That span may
    // start further left, which the min calls below fix.
    CSpanNode* n = TakeNode();
    n->next = p;
    prev->next = n;
    n->left = p_Left;
    n->right = p_Right;

    // p is re-read from n->next after each Remove. Remove either copies the successor into p, so
    // the same address holds the next span, or makes p the sentinel, which ends the loop.
    for (p = n->next; p != head; p = n->next) {
        if (p->right <= n->right) {
            n->left = std::min(n->left, p->left);
            Remove(p);
            continue;
        }
        if (p->left > n->right + 1) {
            break;
        }
        n->right = p->right;
        n->left = std::min(n->left, p->left);
        Remove(p);
        break;
    }
}

// The whole list is spliced onto the free list at once, after a walk to find its last span.
void CSpanRow::Clear() {
    if (Empty()) {
        return;
    }
    CSpanNode* first = head->next;
    CSpanNode* last = first;
    while (last->next != head) {
        last = last->next;
    }
    last->next = free;
    free = first;
    head->next = head;
}

// The bounds are inclusive. A rectangle with top above bottom adds nothing.
void CSpanRegion::AddRect(const CPixelRect& p_Rect) {
    if (p_Rect.left > p_Rect.right) {
        return;
    }
    for (std::int32_t r = p_Rect.top; r <= p_Rect.bottom; ++r) {
        Row(r).Add(p_Rect.left, p_Rect.right);
    }
}

void CSpanRegion::ClearRows(std::int32_t p_First, std::int32_t p_Last) {
    for (std::int32_t r = p_First; r <= p_Last; ++r) {
        Row(r).Clear();
    }
}

CFaceRegions::CFaceRegions(std::int32_t p_FaceSize) {
    m_Faces.reserve(FaceCount);
    for (std::int32_t i = 0; i < FaceCount; ++i) {
        m_Faces.emplace_back(p_FaceSize);
    }
}

void CFaceRegions::ClearRows(std::int32_t p_Face, std::int32_t p_First, std::int32_t p_Last) {
    Face(p_Face).ClearRows(p_First, p_Last);
}

namespace {

// The pitch is counted in pixels, since the row offset is scaled by the bytes per pixel together
// with the column.
std::uint8_t* RowAt(const CBitmap& p_Surface, std::int32_t p_Row, std::int32_t p_Column) {
    const std::ptrdiff_t bpp = p_Surface.BytesPerPixel();
    return p_Surface.m_Pixels + (static_cast<std::ptrdiff_t>(p_Row) * p_Surface.m_Pitch + p_Column) * bpp;
}

} // namespace

// Packs the spans of rows p_First to p_Last, row by row and left to right, after the p_Count
// pixels already stored. It returns the new total, or -1 before copying a span that would exceed
// the save surface's width × height. Spans copied earlier stay in place.
std::int32_t SaveRegionPixels(const CBitmap& p_Source, const CSpanRegion& p_Region, CBitmap& p_Save,
                              std::int32_t p_Count, std::int32_t p_First, std::int32_t p_Last) {
    const std::size_t bpp = p_Source.BytesPerPixel();
    const std::int64_t capacity = static_cast<std::int64_t>(p_Save.m_Width) * p_Save.m_Height;
    std::uint8_t* write = p_Save.m_Pixels + static_cast<std::size_t>(p_Count) * p_Save.BytesPerPixel();
    std::int64_t count = p_Count;
    for (std::int32_t r = p_First; r <= p_Last; ++r) {
        const CSpanRow& row = p_Region.Row(r);
        for (const CSpanNode* n = row.First(); n != row.Sentinel(); n = n->next) {
            const std::int32_t width = n->right - n->left + 1;
            count += width;
            if (count > capacity) {
                return -1;
            }
            const std::size_t bytes = static_cast<std::size_t>(width) * bpp;
            std::memcpy(write, RowAt(p_Source, r, n->left), bytes);
            write += bytes;
        }
    }
    return static_cast<std::int32_t>(count);
}

// Reads back in the same order as SaveRegionPixels and makes no capacity check. The region, rows
// and starting count must match those of the save.
std::int32_t RestoreRegionPixels(CBitmap& p_Target, const CSpanRegion& p_Region, const CBitmap& p_Save,
                                 std::int32_t p_Count, std::int32_t p_First, std::int32_t p_Last) {
    const std::size_t bpp = p_Target.BytesPerPixel();
    const std::uint8_t* read = p_Save.m_Pixels + static_cast<std::size_t>(p_Count) * p_Save.BytesPerPixel();
    std::int32_t count = p_Count;
    for (std::int32_t r = p_First; r <= p_Last; ++r) {
        const CSpanRow& row = p_Region.Row(r);
        for (const CSpanNode* n = row.First(); n != row.Sentinel(); n = n->next) {
            const std::int32_t width = n->right - n->left + 1;
            const std::size_t bytes = static_cast<std::size_t>(width) * bpp;
            std::memcpy(RowAt(p_Target, r, n->left), read, bytes);
            read += bytes;
            count += width;
        }
    }
    return count;
}
