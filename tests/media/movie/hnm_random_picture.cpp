// Random valid HNM pictures.
#include "tests/media/movie/hnm_random_picture.h"

#include "media/movie/hnm_tables.h"

namespace {

// Builds a random picture payload by walking the picture in 8×8 blocks in raster order. For each
// block it picks random branches of the same code tree the reference decoder reads, and writes
// tree bits, long words, spiral codes and coefficient nibbles into one HnmPictureWriter. Each copy
// vector is drawn several times and kept only if its source rectangle passes Fits; otherwise a
// fallback vector is written. The generator shares the caller's random engine and keeps the
// current block corner X, Y, from which the long and window vectors are measured.
struct Rect {
    int x, y, w, h;
};

class Generator {
public:
    // Holds a reference to the caller's engine, so every draw advances the caller's sequence. Run
    // steps in whole 8×8 blocks, so width and height are expected to be multiples of 8.
    Generator(std::mt19937& p_Rng, int p_Width, int p_Height)
        : rng(p_Rng), width(p_Width), height(p_Height) {}

    // Quality travels as a signed value: Finish receives its negation for intra pictures, and the
    // reference Run picks Intra8 or Inter8 from that sign, so quality must be nonzero; intra at
    // quality 75 writes -75.
    std::vector<uint8_t> Run(bool p_Intra, int p_Quality) {
        for (Y = 0; Y < height; Y += 8)
            for (X = 0; X < width; X += 8) {
                if (p_Intra)
                    Intra8();
                else
                    Inter8();
            }
        return w.Finish(p_Intra ? -p_Quality : p_Quality);
    }

    // Every tree bit, word, spiral code and nibble goes into this writer, and Run returns what its
    // Finish assembles.
    HnmPictureWriter w;

private:
    // Draw in 0 .. n-1 from the engine output modulo n; n must be positive.
    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // Same bounds test the reference CopyRect applies to an sw×sh source at (x, y), so a vector
    // accepted here is one the decoder accepts.
    bool Fits(int x, int y, int sw, int sh) const {
        return x >= 0 && y >= 0 && x + sw <= width && y + sh <= height;
    }
    // Maps the 8-bit field h to source column X+128-h, wrapped once by the width; X=0, h=200,
    // width 320 gives -72, then 248.
    int Column(int h) const {
        int c = X + 128 - h;
        if (c < 0)
            c += width;
        else if (c >= width)
            c -= width;
        return c;
    }

    // Spiral offsets are taken from r's own corner, unlike the long and window vectors, which are
    // measured from X, Y. Half the draws come from the first 100 codes and half from all 4096; if
    // none of 8 fits, code 1 is written.
    void Spiral(Rect r) {
        int code = 1;
        for (int i = 0; i < 8; ++i) {
            const int n = Pick(2) ? Pick(100) : Pick(4096);
            if (Fits(r.x + HnmSpiral[n].dx, r.y + HnmSpiral[n].dy, r.w, r.h)) {
                code = n;
                break;
            }
        }
        w.SpiralCode(code);
    }
    // Writes a 3-bit isometry and one long word whose bit 15 selects the current picture (row
    // Y-v+b) or the reference (row Y+64-v). Isometries 4..7 transpose the source, so its width and
    // height swap.
    void LongInter(Rect r, int b) {
        const int e = Pick(8);
        w.Code(static_cast<uint32_t>(e), 3);
        const int sw = e >= 4 ? r.h : r.w, sh = e >= 4 ? r.w : r.h;
        // With v=64, h=128 and s=0 the row is Y+64-64 and the column X+128-128, the block's own
        // corner in the reference, which holds any rectangle of at most 8×8.
        uint16_t word = HnmLongWord(64, 128, 0);
        for (int i = 0; i < 12; ++i) {
            const int v = Pick(128), h = Pick(256), s = Pick(2);
            const int sy = s ? Y - v + b : Y + 64 - v;
            if (Fits(Column(h), sy, sw, sh)) {
                word = HnmLongWord(v, h, s);
                break;
            }
        }
        w.Word(word);
    }
    // Intra long copies always read the current picture; the isometry is split between a 2-bit
    // code and bit 15 of the word, e = 2·ee + last, so ee=2 with last=1 gives 5.
    void LongIntra(Rect r, int b) {
        const int ee = Pick(4), last = Pick(2);
        const int e = ee * 2 + last;
        w.Code(static_cast<uint32_t>(ee), 2);
        const int sw = e >= 4 ? r.h : r.w, sh = e >= 4 ? r.w : r.h;
        // v=b makes the row Y-b+b = Y and h=128 makes the column X, so the fallback points at the
        // block's own corner.
        uint16_t word = HnmLongWord(b, 128, last);
        for (int i = 0; i < 12; ++i) {
            // Half the draws favour short reaches below 24 rows and columns X+8k for k 0..4 (h =
            // 128-8k), e.g. Pick(5)=2 gives h=112 and column X+16; the rest take any v and h.
            const int v = Pick(Pick(2) ? 24 : 128), h = Pick(2) ? 128 - 8 * Pick(5) : Pick(256);
            if (Fits(Column(h), Y - v + b, sw, sh)) {
                word = HnmLongWord(v, h, last);
                break;
            }
        }
        w.Word(word);
    }
    // An index m maps to offset (63-m%128, 6-m/128) from X, Y in the current picture or (31-m%64,
    // 31-m/64) in the reference; m=130 in the current picture gives (61, 5). The isometry again
    // swaps the source sides for e of 4 or more.
    void Window(Rect r, bool intra) {
        const int e = Pick(8);
        const int s = intra ? Pick(2) : Pick(2); // bit 15 is ignored in intra pictures
        const int sw = e >= 4 ? r.h : r.w, sh = e >= 4 ? r.w : r.h;
        const bool current = intra || s == 1;
        // Used when none of the 12 draws fits: the index these helpers give for (0, 0).
        int n = current ? HnmCurrentWindowIndex(0, 0) : HnmReferenceWindowIndex(0, 0);
        for (int i = 0; i < 12; ++i) {
            const int m = Pick(4096);
            const int dx = current ? 63 - m % 128 : 31 - m % 64, dy = current ? 6 - m / 128 : 31 - m / 64;
            if (Fits(X + dx, Y + dy, sw, sh)) {
                n = m;
                break;
            }
        }
        w.Word(HnmWindowWord(n, e, s));
    }
    // One luma block followed by two chroma blocks, the order in which the reference decodes them
    // with its luma and chroma multipliers.
    void Transform() {
        RandomHnmCoefficientBlock(rng, w, false);
        RandomHnmCoefficientBlock(rng, w, true);
        RandomHnmCoefficientBlock(rng, w, true);
    }

    // Halving helpers; the sides used here are 8, 4 and 2, so each half is exact.
    static Rect Top(Rect r) { return {r.x, r.y, r.w, r.h / 2}; }
    static Rect Bottom(Rect r) { return {r.x, r.y + r.h / 2, r.w, r.h / 2}; }
    static Rect Left(Rect r) { return {r.x, r.y, r.w / 2, r.h}; }
    static Rect Right(Rect r) { return {r.x + r.w / 2, r.y, r.w / 2, r.h}; }
    // Visits top-left, top-right, bottom-left, bottom-right, the order the reference Quarters
    // decodes them.
    template <typename F> void Quarters(Rect r, F f) {
        f(Top(Left(r)));
        f(Top(Right(r)));
        f(Bottom(Left(r)));
        f(Bottom(Right(r)));
    }

    // Each case writes the prefix the reference Inter8 reads, so the seven codes are equally
    // likely; prefix 1111, which the decoder rejects, is never written.
    void Inter8() {
        const Rect r{X, Y, 8, 8};
        switch (Pick(7)) {
        case 0:
            w.Code(0b00, 2), Spiral(r);
            break;
        case 1:
            w.Code(0b010, 3), LongInter(r, 0);
            break;
        case 2:
            w.Code(0b011, 3), Transform();
            break;
        case 3:
            w.Code(0b100, 3), InterHalf(Top(r)), InterHalf(Bottom(r));
            break;
        case 4:
            w.Code(0b101, 3), InterHalf(Left(r)), InterHalf(Right(r));
            break;
        // Keep: the reference pixels at this block are copied unchanged, and no further data
        // follows.
        case 5:
            w.Code(0b110, 3);
            break;
        default:
            w.Code(0b1110, 4), Quarters(r, [&](Rect q) { Inter4(q); });
            break;
        }
    }
    // Half block of 8×4 or 4×8: 00 spiral, 01 long copy with b=4, 10 split into two 4×4, 11 keep.
    void InterHalf(Rect r) {
        switch (Pick(4)) {
        case 0:
            w.Code(0b00, 2), Spiral(r);
            break;
        case 1:
            w.Code(0b01, 2), LongInter(r, 4);
            break;
        case 2:
            w.Code(0b10, 2);
            // An 8×4 half splits left/right and a 4×8 half top/bottom, so both yield 4×4 squares.
            if (r.w == 8)
                Inter4(Left(r)), Inter4(Right(r));
            else
                Inter4(Top(r)), Inter4(Bottom(r));
            break;
        default:
            w.Code(0b11, 2);
            break;
        }
    }
    // The 3-bit codes 100..111 mean keep, a 4×2 pair, a 2×4 pair and four 2×2 leaves.
    void Inter4(Rect r) {
        switch (Pick(6)) {
        case 0:
            w.Code(0b00, 2), Spiral(r);
            break;
        case 1:
            w.Code(0b01, 2), LongInter(r, 4);
            break;
        case 2:
            w.Code(0b100, 3);
            break;
        case 3:
            w.Code(0b101, 3), InterSmall(Top(r)), InterSmall(Bottom(r));
            break;
        case 4:
            w.Code(0b110, 3), InterSmall(Left(r)), InterSmall(Right(r));
            break;
        default:
            w.Code(0b111, 3), Quarters(r, [&](Rect q) { Inter2(q); });
            break;
        }
    }
    // 4×2 or 2×4 node; window vectors appear in inter pictures only here and in Inter2.
    void InterSmall(Rect r) {
        switch (Pick(4)) {
        case 0:
            w.Code(0b0, 1), Spiral(r);
            break;
        case 1:
            w.Code(0b10, 2), Window(r, false);
            break;
        case 2:
            w.Code(0b110, 3);
            break;
        default:
            w.Code(0b111, 3);
            if (r.w == 4)
                Inter2(Left(r)), Inter2(Right(r));
            else
                Inter2(Top(r)), Inter2(Bottom(r));
            break;
        }
    }
    void Inter2(Rect r) {
        switch (Pick(3)) {
        case 0:
            w.Code(0b0, 1), Spiral(r);
            break;
        case 1:
            w.Code(0b10, 2), Window(r, false);
            break;
        default:
            w.Code(0b11, 2);
            break;
        }
    }

    // Intra codes never read the reference picture: the leaves are transforms, long copies and
    // windows, all taken from the current picture.
    void Intra8() {
        const Rect r{X, Y, 8, 8};
        switch (Pick(5)) {
        case 0:
            w.Code(0b00, 2), IntraHalf(Top(r)), IntraHalf(Bottom(r));
            break;
        case 1:
            w.Code(0b01, 2), IntraHalf(Left(r)), IntraHalf(Right(r));
            break;
        case 2:
            w.Code(0b10, 2), Quarters(r, [&](Rect q) { Intra4(q); });
            break;
        case 3:
            w.Code(0b110, 3), Transform();
            break;
        default:
            w.Code(0b111, 3), LongIntra(r, 0);
            break;
        }
    }
    // 1 is one long copy with b=4; 0 splits into two 4×4 nodes.
    void IntraHalf(Rect r) {
        if (Pick(2)) {
            w.Code(0b1, 1);
            LongIntra(r, 4);
            return;
        }
        w.Code(0b0, 1);
        if (r.w == 8)
            Intra4(Left(r)), Intra4(Right(r));
        else
            Intra4(Top(r)), Intra4(Bottom(r));
    }
    // Code 11 ends in four 2×2 window copies.
    void Intra4(Rect r) {
        switch (Pick(4)) {
        case 0:
            w.Code(0b00, 2), LongIntra(r, 4);
            break;
        case 1:
            w.Code(0b01, 2), IntraSmall(Top(r)), IntraSmall(Bottom(r));
            break;
        case 2:
            w.Code(0b10, 2), IntraSmall(Left(r)), IntraSmall(Right(r));
            break;
        default:
            w.Code(0b11, 2), Quarters(r, [&](Rect q) { Window(q, true); });
            break;
        }
    }
    // 0 is one window copy over the whole rectangle; 1 is two 2×2 windows.
    void IntraSmall(Rect r) {
        if (Pick(2)) {
            w.Code(0b0, 1);
            Window(r, true);
            return;
        }
        w.Code(0b1, 1);
        if (r.w == 4)
            Window(Left(r), true), Window(Right(r), true);
        else
            Window(Top(r), true), Window(Bottom(r), true);
    }

    std::mt19937& rng;
    int width, height;
    // Corner of the 8×8 block Run is emitting; Column and the long and window vectors work
    // relative to it.
    int X = 0, Y = 0;
};

} // namespace

// Writes the DC as a signed byte in two nibbles, high first, then tokens until a random stop, a
// value that fills position 63, or no token fitting in 8 tries. Each token's zero skip and value
// count follow the reference Block exactly, and a token is kept only while k + zeros + values
// stays within 64.
void RandomHnmCoefficientBlock(std::mt19937& p_Rng, HnmPictureWriter& p_Writer, bool p_Chroma) {
    auto pick = [&](int n) { return static_cast<int>(p_Rng() % static_cast<unsigned>(n)); };
    // One DC in ten spans the full byte -128..127; otherwise luma uses -40..40 and chroma -12..12.
    const int dc = pick(10) == 0 ? pick(256) - 128 : (p_Chroma ? pick(25) - 12 : pick(81) - 40);
    // Two's complement split: dc=-3 is byte 0xFD, written as nibbles 15 then 13, which the
    // reference ByteValue reads back as (15-16)·16+13 = -3.
    p_Writer.Nibble((dc & 0xFF) >> 4);
    p_Writer.Nibble(dc & 15);
    // Before each token the block ends with chance 1/endChance, between 1/2 and 1/5 for chroma and
    // between 1/3 and 1/14 for luma.
    const int endChance = p_Chroma ? 2 + pick(4) : 3 + pick(12);
    int k = 1;
    while (k < 64) {
        if (pick(endChance) == 0) break;
        int t = 0, zeros = 0, values = 0, a = 0;
        for (int tries = 0; tries < 8; ++tries) {
            t = 1 + pick(15);
            // Large values only now and then in the colour differences, so most pictures stay
            // within the colour tables' range.
            if (p_Chroma && (t == 9 || t >= 11) && t != 14 && pick(8) != 0) t = 2 + pick(7);
            a = pick(16);
            // Token 1 skips 5, 14 skips 1, 2..7 skip t/2 and store one ±1, and 8 and 9 skip
            // (a>>2)+1 and store 2+(a&3) or 1+(a&3) values. Token 10 stores 2, 11..13 store t-10
            // and 15 stores 1; e.g. t=8 with a=6 skips 2 and stores 4.
            zeros = t == 1 ? 5 : t == 14 ? 1 : t <= 7 ? t / 2 : (t == 8 || t == 9) ? (a >> 2) + 1 : 0;
            values = t == 1 || t == 14 ? 0
                     : t <= 7          ? 1
                     : t == 8          ? 2 + (a & 3)
                     : t == 9          ? 1 + (a & 3)
                     : t == 10         ? 2
                     : t <= 13         ? t - 10
                                       : 1;
            if (k + zeros + values <= 64) break;
            t = 0;
        }
        // No token fitted within 8 tries, so the end nibble is written below.
        if (t == 0) break;
        p_Writer.Nibble(t);
        if (t == 8 || t == 9) p_Writer.Nibble(a);
        // Payload nibbles after the token: for 8, one per two 2-bit fields rounded up (values 2 →
        // 1, 3 or 4 → 2, 5 → 3); for 9 and 11..13, one per value; for 10, one holding two fields;
        // for 15, a two-nibble byte.
        const int extra = t == 8                 ? (values <= 2   ? 1
                                                    : values <= 4 ? 2
                                                                  : 3)
                          : t == 9               ? values
                          : t == 10              ? 1
                          : (t >= 11 && t <= 13) ? values
                          : t == 15              ? 2
                                                 : 0;
        for (int i = 0; i < extra; ++i)
            p_Writer.Nibble(pick(16));
        k += zeros + values;
        // A stored value at position 63 ends the block with no end nibble, as the reference stops
        // there; a pure skip reaching 64 still gets the 0 nibble below.
        if (values > 0 && k == 64) return;
    }
    p_Writer.Nibble(0);
}

// Each call draws from the caller's engine, so a fixed seed reproduces the same sequence of
// pictures.
std::vector<uint8_t> RandomHnmPicture(std::mt19937& p_Rng, int p_Width, int p_Height, bool p_Intra,
                                      int p_Quality) {
    return Generator(p_Rng, p_Width, p_Height).Run(p_Intra, p_Quality);
}
