// Fitting photos to the screen: a separable filter that averages the covered source area when
// shrinking (so a 24 MP photo does not alias) and interpolates linearly when enlarging.
// Vertical pass first, over whole source rows (contiguous bytes the compiler can vectorise),
// then a horizontal pass on one narrow row per destination row.

#include "gfx/Draw.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace gfx {

namespace {

constexpr int WeightBits = 14;
constexpr uint32_t WeightOne = 1u << WeightBits;
// The vertical sums (255 * WeightOne at most) are kept with 8 fraction bits in 16-bit values.
constexpr int IntermediateShift = WeightBits - 8;
constexpr int FinalShift = WeightBits + 8;

// For each destination index of a range, the source indices [First, First + Count) and their
// weights, which add up to WeightOne exactly (so a flat colour stays flat).
struct Taps {
    std::vector<int> First;
    std::vector<int> Count;
    std::vector<size_t> Offset;
    std::vector<uint16_t> Weight;
};

int64_t FloorDiv(int64_t a, int64_t b) { // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Destination indices [from, to) of m destination pixels over n source pixels.
void BuildTaps(Taps& t, int64_t n, int64_t m, int64_t from, int64_t to) {
    size_t count = size_t(to - from);
    t.First.resize(count);
    t.Count.resize(count);
    t.Offset.resize(count);
    t.Weight.clear();
    std::vector<uint32_t> w;
    for (int64_t i = from; i < to; ++i) {
        size_t idx = size_t(i - from);
        int64_t first = 0;
        w.clear();
        if (n == m) {
            first = i;
            w.push_back(WeightOne);
        } else if (n > m) {
            // Destination pixel i covers [i*n, (i+1)*n) in units of 1/m source pixel.
            int64_t lo = i * n, hi = (i + 1) * n;
            first = lo / m;
            int64_t last = (hi + m - 1) / m;
            // Weights from the rounded running total, so they add up to WeightOne exactly and
            // none goes negative however many taps there are.
            int64_t covered = 0, given = 0;
            for (int64_t k = first; k < last; ++k) {
                covered += std::min((k + 1) * m, hi) - std::max(k * m, lo);
                int64_t total = (covered * WeightOne * 2 + n) / (2 * n);
                w.push_back(uint32_t(total - given));
                given = total;
            }
        } else {
            // Centre-aligned linear interpolation: position ((2i + 1) n - m) / (2m).
            int64_t num = (2 * i + 1) * n - m, den = 2 * m;
            int64_t k0 = FloorDiv(num, den);
            int64_t rem = num - k0 * den;
            uint32_t f = uint32_t((rem * WeightOne * 2 + den) / (2 * den));
            int64_t a = std::clamp<int64_t>(k0, 0, n - 1),
                    b = std::clamp<int64_t>(k0 + 1, 0, n - 1);
            if (a == b || f == 0) {
                first = a;
                w.push_back(WeightOne);
            } else if (f >= WeightOne) {
                first = b;
                w.push_back(WeightOne);
            } else {
                first = a;
                w.push_back(WeightOne - f);
                w.push_back(f);
            }
        }
        // Trailing zero weights would only cost time.
        while (w.size() > 1 && w.back() == 0)
            w.pop_back();
        while (w.size() > 1 && w.front() == 0) {
            w.erase(w.begin());
            ++first;
        }
        t.First[idx] = int(first);
        t.Count[idx] = int(w.size());
        t.Offset[idx] = t.Weight.size();
        for (uint32_t x : w)
            t.Weight.push_back(uint16_t(x));
    }
}

// A destination column reading at most two source pixels (enlarging, or the same width): a
// branch-free inner step. A lone tap gets a second one of weight 0 on the next pixel.
struct ColumnPair {
    uint32_t Offset; // into the summed row, in values (3 per pixel)
    uint16_t W0, W1;
};

struct ScaleJob {
    Bitmap* Dst;
    const Bitmap* Src;
    Rect Vis;                // destination pixels to write
    int SrcX0, SrcX1;        // source columns any visible destination column reads
    const Taps* Cols;        // per visible column, source columns relative to SrcX0
    const Taps* Rows;        // per visible row, absolute source rows
    const ColumnPair* Pairs; // instead of Cols when no column has more than two taps
};

// Work memory of one thread, allocated by the caller so that the thread itself cannot fail:
// the vertically summed row and the source rows of one destination row.
struct RowBuffers {
    std::vector<uint16_t> Line;
    std::vector<const uint8_t*> RowPtrs;
    // One pixel of padding for the zero-weight tap beyond the last column.
    RowBuffers(size_t bytes, size_t taps) : Line(bytes + BytesPerPixel), RowPtrs(taps) {}
};

uint16_t ToIntermediate(uint32_t sum) {
    return uint16_t((sum + (1u << (IntermediateShift - 1))) >> IntermediateShift);
}

// The weighted sum of `count` source rows (n bytes each), in 16-bit values with 8 fraction
// bits. This pass reads every source byte, so it carries most of the cost: with SSE2 it takes
// two rows at a time, 16 bytes each, through 16-bit multiply-adds into 32-bit sums.
void VerticalPass(uint16_t* line, const uint8_t* const* rows, const uint16_t* weights, int count,
                  int n) {
    int j = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (IntermediateShift - 1));
    const __m128i bias32 = _mm_set1_epi32(32768);
    const __m128i bias16 = _mm_set1_epi16(int16_t(-32768));
    for (; j + 16 <= n; j += 16) {
        __m128i sum0 = zero, sum1 = zero, sum2 = zero, sum3 = zero;
        for (int k = 0; k < count; k += 2) {
            // An odd last row is paired with itself at weight 0.
            const bool pair = k + 1 < count;
            const __m128i w =
                _mm_set1_epi32(int(weights[k] | (uint32_t(pair ? weights[k + 1] : 0) << 16)));
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + j));
            const __m128i b =
                pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + j)) : a;
            const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
            const __m128i bLo = _mm_unpacklo_epi8(b, zero), bHi = _mm_unpackhi_epi8(b, zero);
            sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(_mm_unpacklo_epi16(aLo, bLo), w));
            sum1 = _mm_add_epi32(sum1, _mm_madd_epi16(_mm_unpackhi_epi16(aLo, bLo), w));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_unpacklo_epi16(aHi, bHi), w));
            sum3 = _mm_add_epi32(sum3, _mm_madd_epi16(_mm_unpackhi_epi16(aHi, bHi), w));
        }
        // Results reach 65280: shift into the signed range to pack, then back.
        auto toU16 = [&](__m128i lo, __m128i hi) {
            lo = _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(lo, round), IntermediateShift), bias32);
            hi = _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(hi, round), IntermediateShift), bias32);
            return _mm_xor_si128(_mm_packs_epi32(lo, hi), bias16);
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + j), toU16(sum0, sum1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + j + 8), toU16(sum2, sum3));
    }
#endif
    for (; j < n; ++j) {
        uint32_t sum = 0;
        for (int k = 0; k < count; ++k)
            sum += uint32_t(weights[k]) * rows[k][j];
        line[j] = ToIntermediate(sum);
    }
}

void ScaleRows(const ScaleJob& job, RowBuffers& buffers, int rowFrom, int rowTo) {
    const int spanBytes = (job.SrcX1 - job.SrcX0) * BytesPerPixel;
    const Taps& rows = *job.Rows;
    const Taps& cols = *job.Cols;
    const int width = job.Vis.Width();
    const uint8_t** rowPtrs = buffers.RowPtrs.data();
    for (int r = rowFrom; r < rowTo; ++r) {
        // Vertical: weighted sum of the source rows, over the needed columns only.
        const uint16_t* rw = rows.Weight.data() + rows.Offset[size_t(r)];
        const int first = rows.First[size_t(r)], count = rows.Count[size_t(r)];
        for (int k = 0; k < count; ++k)
            rowPtrs[k] = job.Src->ScanLine(first + k) + size_t(job.SrcX0) * BytesPerPixel;
        uint16_t* l = buffers.Line.data();
        VerticalPass(l, rowPtrs, rw, count, spanBytes);

        // Horizontal.
        uint8_t* out = job.Dst->ScanLine(job.Vis.Top + r) + size_t(job.Vis.Left) * BytesPerPixel;
        const uint32_t round = 1u << (FinalShift - 1);
        if (job.Pairs) {
            for (int x = 0; x < width; ++x, out += BytesPerPixel) {
                const ColumnPair c = job.Pairs[x];
                const uint16_t* p = l + c.Offset;
                const uint32_t w0 = c.W0, w1 = c.W1;
                out[0] = uint8_t((round + w0 * p[0] + w1 * p[3]) >> FinalShift);
                out[1] = uint8_t((round + w0 * p[1] + w1 * p[4]) >> FinalShift);
                out[2] = uint8_t((round + w0 * p[2] + w1 * p[5]) >> FinalShift);
            }
            continue;
        }
        for (int x = 0; x < width; ++x, out += BytesPerPixel) {
            const uint16_t* cw = cols.Weight.data() + cols.Offset[size_t(x)];
            const uint16_t* p = l + size_t(cols.First[size_t(x)]) * BytesPerPixel;
            const int n = cols.Count[size_t(x)];
            uint32_t b = round, g = round, red = round;
            for (int k = 0; k < n; ++k, p += BytesPerPixel) {
                const uint32_t w = cw[k];
                b += w * p[0];
                g += w * p[1];
                red += w * p[2];
            }
            out[0] = uint8_t(b >> FinalShift);
            out[1] = uint8_t(g >> FinalShift);
            out[2] = uint8_t(red >> FinalShift);
        }
    }
}

} // namespace

void DrawScaled(Bitmap& dst, const Rect& d, const Bitmap& src) {
    if (d.IsEmpty() || src.Empty())
        return;
    Rect vis = d.Intersect(dst.Bounds());
    if (vis.IsEmpty())
        return;
    if (&dst == &src) {
        const Bitmap copy = src;
        DrawScaled(dst, d, copy);
        return;
    }
    Taps cols, rows;
    BuildTaps(cols, src.Width(), d.Width(), vis.Left - d.Left, vis.Right - d.Left);
    BuildTaps(rows, src.Height(), d.Height(), vis.Top - d.Top, vis.Bottom - d.Top);
    int srcX0 = cols.First.front();
    int srcX1 = cols.First.back() + cols.Count.back();
    for (int& f : cols.First)
        f -= srcX0;

    std::vector<ColumnPair> pairs;
    if (*std::max_element(cols.Count.begin(), cols.Count.end()) <= 2) {
        pairs.resize(cols.First.size());
        for (size_t x = 0; x < pairs.size(); ++x) {
            const uint16_t* w = cols.Weight.data() + cols.Offset[x];
            pairs[x] = {uint32_t(cols.First[x]) * BytesPerPixel, w[0],
                        cols.Count[x] > 1 ? w[1] : uint16_t(0)};
        }
    }
    ScaleJob job{&dst,  &src,  vis,   srcX0,
                 srcX1, &cols, &rows, pairs.empty() ? nullptr : pairs.data()};
    const int height = vis.Height();
    // Every source byte in the covered area is read once; below a few megapixels a second
    // thread costs more to start than it saves.
    int64_t work = int64_t(srcX1 - srcX0) * (rows.First.back() + rows.Count.back() - rows.First[0]);
    const size_t spanBytes = size_t(srcX1 - srcX0) * BytesPerPixel;
    const size_t taps = size_t(*std::max_element(rows.Count.begin(), rows.Count.end()));
    RowBuffers mine(spanBytes, taps);
    if (work >= 2'000'000 && height >= 2 && std::thread::hardware_concurrency() >= 2) {
        const int half = height / 2;
        RowBuffers theirs(spanBytes, taps);
        std::thread helper;
        try {
            helper = std::thread(ScaleRows, std::cref(job), std::ref(theirs), half, height);
        } catch (const std::system_error&) {
            // No thread to be had: this one does all rows.
        }
        if (helper.joinable()) {
            ScaleRows(job, mine, 0, half);
            helper.join();
            return;
        }
    }
    ScaleRows(job, mine, 0, height);
}

} // namespace gfx
