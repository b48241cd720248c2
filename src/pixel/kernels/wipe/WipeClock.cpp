// Clock wipes: one, two or three hands turning about every cell's centre; the picture shows in
// the angle they have swept, with a soft edge of an angular width behind each hand. Angles are
// single precision throughout, with a cubic in place of the arctangent.

#include <array>

#include "pixel/kernels/wipe/WipeKernels.h"
#include "pixel/kernels/wipe/WipeRows.h"

namespace qc::pixel::wipe {
namespace {

constexpr float kTwoPi = 6.2831855f, kPi = 3.1415927f, kHalfPi = 1.5707964f;
constexpr float kThirdTurn = 2.0943952f, kTwoThirdsTurn = 4.1887903f;
constexpr double kTwoPiD = 6.2831854820251465; // kTwoPi widened

// Direction of (dx, dy) from the centre, about atan2(dy, dx) in (-pi, pi].
float Direction(float dx, float dy) {
    const float a = std::fabs(dy) + 1e-10f;
    float q, b;
    if (dx < 0) {
        q = (a + dx) / (a - dx);
        b = 2.3561945f;
    } else {
        q = (dx - a) / (a + dx);
        b = 0.7853982f;
    }
    const float t = ((q * 0.1963f) * q - 0.9817f) * q + b;
    return dy < 0 ? -t : t;
}

// A hand: zero edge Z and full edge A; a forward hand covers the angles below it, a backward one
// those above it, the hard hand (A = Z) covering theta < Z forward and theta >= Z backward.
struct Hand {
    float zero = 0, full = 0, r = 0;
    bool forward = true;

    Hand() = default;
    Hand(float z, float a, bool fwd) : zero(z), full(a), forward(fwd) {
        const float w = std::fabs(a - z);
        r = w == 0 ? 0.0f : 1.0f / w;
    }
    float At(float theta) const {
        if (full == zero)
            return (forward ? theta < zero : theta >= zero) ? 1.0f : 0.0f;
        if (forward)
            return theta < full ? 1.0f : theta > zero ? 0.0f : (zero - theta) * r;
        return theta > full ? 1.0f : theta < zero ? 0.0f : (theta - zero) * r;
    }
};

enum class Split { None, Columns, Rows, Sectors };

// A mode: theta = sign * (phi + offset), its hands and which part of the cell each covers (hand
// 0 takes the right or upper part, hand 1 the rest; three hands by sector).
struct Clock {
    float sign, offset;
    Split split;
    std::array<Hand, 3> hands;
};

bool MakeClock(int32_t mode, double p, double d, Clock& c) {
    static constexpr int8_t kHandCount[] = {1, 1, 2, 1, 1, 2, 1, 1, 2, 1, 1, 2, 2, 2, 3, 3};
    if (mode < 1 || mode > 16)
        return false;
    const int32_t handCount = kHandCount[mode - 1];
    double wd = d * kTwoPiD;
    if (handCount == 2)
        wd = wd * 0.5;
    else if (handCount == 3)
        wd = wd / 3;
    const float W = float(wd);
    const float pW = float((p - 0.5) * double(W) + 0.5 * double(W));
    const float pf = float(p);
    const float pPi = pf * kPi, pTwoPi = pf * kTwoPi, pThird = (pf * kTwoPi) / 3;
    const auto forward = [&](float z) { return Hand(z, z - W, true); };
    const auto backward = [&](float z) { return Hand(z, z + W, false); };
    const Hand A = forward(pW + pPi), B = backward((kTwoPi - pPi) - pW);
    const Hand APlus = forward((pPi + kPi) + pW), BMinus = backward(((kTwoPi - pPi) - kPi) - pW);
    const auto three = [&](float z1, float a1, bool fwd) {
        return std::array<Hand, 3>{Hand(z1, a1, fwd), Hand(z1 + kThirdTurn, a1 + kThirdTurn, fwd),
                                   Hand(z1 + kTwoThirdsTurn, a1 + kTwoThirdsTurn, fwd)};
    };
    switch (mode) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 7:
    case 8:
    case 10:
    case 11: {
        static constexpr float kSign[] = {-1, 1, 0, -1, 1, 0, -1, 1, 0, -1, 1};
        static constexpr float kOffset[] = {kHalfPi, kHalfPi, 0, -kHalfPi, -kHalfPi, 0,
                                            -kPi,    -kPi,    0, 0,        0};
        c = Clock{kSign[mode - 1], kOffset[mode - 1], Split::None, {forward(pW + pTwoPi)}};
        return true;
    }
    case 3:
        c = Clock{1, kHalfPi, Split::Columns, {A, B}};
        return true;
    case 6:
        c = Clock{1, -kHalfPi, Split::Columns, {B, A}};
        return true;
    case 9:
        c = Clock{1, -kPi, Split::Rows, {B, A}};
        return true;
    case 12:
        c = Clock{1, -kPi, Split::Rows, {APlus, BMinus}};
        return true;
    case 13: {
        const float z2 = (kTwoPi - pPi) - pW, a2 = z2 + W;
        c = Clock{
            1, kHalfPi, Split::Columns, {Hand(z2 - kPi, a2 - kPi, false), Hand(z2, a2, false)}};
        return true;
    }
    case 14: {
        const float z1 = pW + pPi, a1 = z1 - W;
        c = Clock{1, kHalfPi, Split::Columns, {Hand(z1, a1, true), Hand(z1 + kPi, a1 + kPi, true)}};
        return true;
    }
    case 15: {
        const float z1 = (kThirdTurn - pThird) - pW;
        c = Clock{1, -kHalfPi, Split::Sectors, three(z1, z1 + W, false)};
        return true;
    }
    case 16: {
        const float z1 = pW + pThird;
        c = Clock{1, -kHalfPi, Split::Sectors, three(z1, z1 - W, true)};
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void WipeClockRows32(const Frame& f, int32_t mode) {
    Clock c;
    if (!MakeClock(mode, f.p, f.d, c))
        return;
    const float centreX = float(f.cw - 1) * 0.5f, centreY = float(f.ch - 1) * 0.5f;
    const double halfX = f.cw * 0.5, halfY = f.ch * 0.5;
    // Coverage depends only on the place in the cell: one value per column of a cell (those the
    // picture reaches) for every row, repeated across the row.
    const int32_t n = std::min(f.cw, f.width);
    std::vector<float> cells(static_cast<size_t>(n));
    ForCellRows(f, f.ch, [&](int32_t y, int32_t i) {
        const float dy = float(i) - centreY;
        const bool upper = i >= halfY;
        for (int32_t k = 0; k < n; ++k) {
            float theta = c.sign * (Direction(float(k) - centreX, dy) + c.offset);
            if (theta < 0)
                theta += kTwoPi;
            size_t hand = 0;
            switch (c.split) {
            case Split::None:
                break;
            case Split::Columns:
                hand = k >= halfX ? 0 : 1;
                break;
            case Split::Rows:
                hand = upper ? 0 : 1;
                break;
            case Split::Sectors:
                hand = theta > 0 && theta <= kThirdTurn                ? 0
                       : theta > kThirdTurn && theta <= kTwoThirdsTurn ? 1
                                                                       : 2;
                break;
            }
            cells[size_t(k)] = c.hands[hand].At(theta);
        }
        uint32_t* dst = f.Dst(y);
        const uint32_t* src = f.Src(y);
        for (int32_t x = 0; x < f.width; x += n)
            for (int32_t k = 0; k < n && x + k < f.width; ++k)
                dst[x + k] = Scaled(src[x + k], cells[size_t(k)]);
    });
}

} // namespace qc::pixel::wipe
