#pragma once
// Fitting a picture whose rows arrive top to bottom, as a decoder hands them out: each row of
// the fitted picture is made as soon as the source rows under it are there, so a decoder on
// one core and the fitting on the other overlap, and the source never has to be whole in
// memory at once. The pixels are exactly those DrawScaled gives for the whole source drawn
// into the whole destination.

#include "gfx/Bitmap.h"

#include <cstdint>
#include <memory>

namespace gfx {

class RowScaler {
public:
    // Source row y, 3 bytes a pixel, srcWidth pixels.
    using RowAt = const uint8_t* (*)(const void* context, int y);

    // A srcWidth x srcHeight picture into a dstWidth x dstHeight one.
    RowScaler(int dstWidth, int dstHeight, int srcWidth, int srcHeight);
    ~RowScaler();
    RowScaler(const RowScaler&) = delete;
    RowScaler& operator=(const RowScaler&) = delete;

    int Rows() const; // of the destination
    // Making destination row r reads source rows below RowsNeeded(r) only; the value never
    // falls as r grows.
    int RowsNeeded(int r) const;
    // Destination rows from r on read no source row above FirstRead(r); never falls either.
    int FirstRead(int r) const;
    // The most source rows, from FirstRead(r) up to RowsNeeded(r), one step has to hold.
    int MaxSpan() const;

    // Makes rows [from, to) of dst, which has the destination's size. Allocates nothing, so
    // it cannot fail.
    void MakeRows(Bitmap& dst, int from, int to, RowAt row, const void* context);

private:
    struct Impl;
    std::unique_ptr<Impl> F;
};

} // namespace gfx
