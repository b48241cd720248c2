// The compositor's entry, dispatch, source-over operators, mask mode and default blend, checked
// against worked rows and the reference model.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

#include "pixel/blend/MaskMode.h"
#include "pixel/compositor/Compositor.h"
#include "pixel/compositor/LayerLayout.h"
#include "pixel/compositor/MaskOps.h"
#include "pixel/compositor/modes/Plus.h"
#include "pixel/compositor/modes/SrcOver.h"
#include "pixel/compositor/ref/LayerReference.h"
#include "pixel/compositor/ref/RandomCases.h"
#include "pixel/compositor/ref/SeparableReference.h"
#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel {
namespace {

constexpr uint32_t kScalar = 0, kSse2 = CPU_SSE2, kSsse3 = CPU_SSE2 | CPU_SSSE3,
                   kAvx2 = CPU_SSE2 | CPU_SSSE3 | CPU_AVX2;

struct Image {
    int32_t w, h;
    std::vector<uint8_t> px;
    Image(int32_t w_, int32_t h_, uint32_t bgra) : w(w_), h(h_), px(size_t(w_) * h_ * 4) {
        for (size_t i = 0; i < px.size(); i += 4)
            std::memcpy(&px[i], &bgra, 4);
    }
    uint8_t* At(int32_t x, int32_t y) { return &px[(size_t(y) * w + x) * 4]; }
    ImageView View() { return {px.data(), w, h, w * 4}; }
    ConstImageView View() const { return {px.data(), w, h, w * 4}; }
    uint8_t Alpha(int32_t x, int32_t y) { return At(x, y)[3]; }
};

void Compose(Image& target, bool targetOpaque, const Image& source, bool sourceOpaque, double x,
             double y, int32_t code, int32_t opacity, uint32_t features, int32_t subMode = 0,
             int32_t alfa = 0, int32_t invert = 0) {
    CompositeLayer(target.View(), source.View(),
                   {x, y, targetOpaque, sourceOpaque, code, subMode, alfa != 0, invert != 0,
                    opacity, features});
}

// The feature words a test runs, leaving out those the processor lacks.
std::vector<uint32_t> Available(std::initializer_list<uint32_t> words) {
    const uint32_t host = uint32_t(GetPixelEngineContext()->features) | CPU_SSE2 | CPU_SSE;
    std::vector<uint32_t> out;
    for (uint32_t w : words)
        if ((w & ~host) == 0)
            out.push_back(w);
    return out;
}

std::vector<uint8_t> RandomBytes(size_t n, std::mt19937& rng) {
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// ---------------------------------------------------------------------------------------------
// Dispatch

TEST(CompositorDispatch, CodesWithoutOperatorsReachSourceOverOfTheSameVariantAndKind) {
    for (int32_t slot = 0; slot < 32; ++slot) {
        const LayerMember& srcOver = SimdMember(slot, 3);
        EXPECT_EQ(srcOver.code, 3);
        EXPECT_EQ(srcOver.variant, slot / 4);
        for (int32_t code : {33, -1, 102, 100, 101, 0x7fffffff, int32_t(0x80000000)}) {
            const LayerMember& m = SimdMember(slot, code);
            EXPECT_EQ(m.loop, srcOver.loop) << slot << " " << code;
            EXPECT_EQ(m.ops, srcOver.ops) << slot << " " << code;
        }
    }
    EXPECT_EQ(ScalarLayerMember(-1).ops, ScalarLayerMember(3).ops);
    EXPECT_EQ(ScalarLayerMember(100).ops, ScalarLayerMember(3).ops);
}

TEST(CompositorDispatch, SlotsFollowVariantKindAndFeatureWord) {
    // The two integer slots of a variant reach the same switcher.
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(kLayerHandlerTable[4 * v], kLayerHandlerTable[4 * v + 1]) << v;
    EXPECT_NE(kLayerHandlerTable[2], kLayerHandlerTable[3]);
    EXPECT_EQ(SimdMember(2, 3).kind, LoopKind::Sse2);
    EXPECT_EQ(SimdMember(3, 3).kind, LoopKind::Ssse3);
    EXPECT_EQ(SimdMember(1, 3).kind, LoopKind::Int);

    struct Case {
        CompositeSettings settings; // x, y, opaque flags, code, mask sub-mode and flags, opacity,
                                    // features
        LayerPath path;
        int32_t slot;
    };
    const Case cases[] = {
        // code 3 at opacity 200 over alpha images: variant 0
        {{2.0, 3.0, 0, 0, 3, 0, 0, 0, 200, kSse2}, LayerPath::Simd, 0},
        {{2.5, 3.0, 0, 0, 3, 0, 0, 0, 200, kSse2}, LayerPath::Simd, 2},
        {{2.5, 3.0, 0, 0, 3, 0, 0, 0, 200, kSsse3}, LayerPath::Simd, 3},
        {{2.0, 3.0, 1, 1, 3, 0, 0, 0, 255, kSsse3}, LayerPath::Simd, 29},
        // opacity 254 is below full opacity even with both images opaque: variant 3
        {{2.0, 3.0, 1, 1, 3, 0, 0, 0, 254, kSsse3}, LayerPath::Simd, 13},
        // code 100: AVX2 takes the fast blend, slot 2v + fractional
        {{2.0, 3.0, 1, 1, 100, 0, 0, 0, 255, kAvx2}, LayerPath::FastBlend, 14},
        {{0.5, 0.0, 0, 0, 100, 0, 0, 0, 100, kAvx2}, LayerPath::FastBlend, 1},
        {{0.5, 0.0, 0, 0, 100, 0, 0, 0, 100, kSsse3}, LayerPath::Simd, 3},
        {{0.5, 0.0, 0, 0, 3, 0, 0, 0, 100, kAvx2}, LayerPath::Simd, 3},
        // AVX2 without SSE2 is the scalar switch
        {{0.5, 0.0, 0, 0, 100, 0, 0, 0, 100, CPU_AVX2}, LayerPath::Scalar, -1},
        {{0.5, 0.0, 0, 0, 3, 0, 0, 0, 100, kScalar}, LayerPath::Scalar, -1},
        // mask: block 0 scalar, 18 + i SSE2, 36 + i SSSE3; sub-mode 4 ignores the alpha flag
        {{0.5, 0.0, 0, 0, 101, 2, 1, 1, 100, kScalar}, LayerPath::Mask, 11},
        {{0.5, 0.0, 0, 0, 101, 4, 1, 0, 100, kSse2}, LayerPath::Mask, 34},
        {{0.5, 0.0, 0, 0, 101, 4, 0, 1, 100, kSsse3}, LayerPath::Mask, 53},
        {{0.5, 0.0, 0, 0, 101, 5, 0, 0, 100, kSsse3}, LayerPath::None, -1},
        {{0.5, 0.0, 0, 0, 101, -1, 0, 0, 100, kScalar}, LayerPath::None, -1},
    };
    for (const Case& c : cases) {
        const LayerRoute r = SelectLayerRoute(c.settings);
        EXPECT_EQ(r.path, c.path) << c.settings.code << " " << c.settings.features << " " << c.slot;
        EXPECT_EQ(r.slot, c.slot) << c.settings.code << " " << c.settings.features;
    }
    for (int32_t slot = 0; slot < 54; ++slot) {
        EXPECT_EQ(MaskMember(slot, false).maskIndex, slot % 18);
        EXPECT_EQ(MaskMember(slot, true).kind,
                  slot < 18 ? LoopKind::Scalar : (slot < 36 ? LoopKind::Sse2 : LoopKind::Ssse3));
    }
    for (int32_t slot = 0; slot < 16; ++slot) {
        EXPECT_EQ(FastBlendMember(slot).variant, slot / 2);
        EXPECT_EQ(FastBlendMember(slot).kind, slot & 1 ? LoopKind::Avx2 : LoopKind::Int);
    }
}

TEST(CompositorDispatch, EmptyImagesAndOutOfRangeSubModesDrawNothing) {
    const Image source(4, 4, 0xff000000u);
    for (uint32_t features : Available({kScalar, kSse2, kSsse3, kAvx2})) {
        for (int32_t code : {3, 100, 101}) {
            Image target(8, 8, 0xff808080u);
            const auto before = target.px;
            const CompositeSettings s{1.5, 1.5, true, true, code, 0, false, false, 255, features};
            CompositeLayer({target.px.data(), 8, 8, 32}, {source.px.data(), 0, 4, 16}, s);
            CompositeLayer({target.px.data(), 8, 8, 32}, {source.px.data(), 4, 0, 16}, s);
            CompositeLayer({target.px.data(), 0, 8, 32}, {source.px.data(), 4, 4, 16}, s);
            EXPECT_EQ(target.px, before);
        }
        Image target(8, 8, 0xff808080u);
        const auto before = target.px;
        for (int32_t sub : {-1, 5, 1000})
            Compose(target, true, source, true, 1.0, 1.0, 101, 255, features, sub);
        EXPECT_EQ(target.px, before);
    }
}

// Opacity outside 0..255 is clamped at the entry: 300 draws as 255, -5 as 0.
TEST(CompositorDispatch, OpacityIsClamped) {
    std::mt19937 rng(3);
    Image source(6, 5, 0);
    source.px = RandomBytes(source.px.size(), rng);
    Image base(12, 9, 0);
    base.px = RandomBytes(base.px.size(), rng);
    for (uint32_t features : {kScalar, kSse2}) {
        Image a = base, b = base, c = base, d = base;
        Compose(a, false, source, false, 2.25, 1.5, 3, 300, features);
        Compose(b, false, source, false, 2.25, 1.5, 3, 255, features);
        EXPECT_EQ(a.px, b.px);
        Compose(c, false, source, false, 2.25, 1.5, 3, -5, features);
        Compose(d, false, source, false, 2.25, 1.5, 3, 0, features);
        EXPECT_EQ(c.px, d.px);
    }
}

// ---------------------------------------------------------------------------------------------
// Source over

void RunOp(RowOp op, std::vector<uint8_t>& row, const std::vector<uint8_t>& src, uint32_t n,
           uint32_t first, uint32_t last, uint32_t inner) {
    const TargetView view{row.data(), uint32_t(row.size() / 4), 1, int32_t(row.size())};
    op(view, 0, 0, n, src.data(), RowWeights{first, last, inner, inner});
}

std::vector<uint8_t> Fill(uint32_t n, std::array<uint8_t, 4> px) {
    std::vector<uint8_t> v(size_t(n) * 4 + 16);
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(&v[4 * i], px.data(), 4);
    return v;
}

TEST(SourceOver, WorkedRowsOfVariant4) {
    const RowOp op = layer::srcover::kOps[4].main;
    struct Case {
        std::array<uint8_t, 4> s, d, edge, block, tail;
        uint32_t n;
    };
    // clang-format off
    const Case cases[] = {
        // opaque blue under half red: every class agrees
        {{0, 0, 255, 128}, {255, 0, 0, 255}, {127, 0, 128, 255}, {127, 0, 128, 255}, {127, 0, 128, 255}, 8},
        // the two alpha forms: 254 at the edges and in the tail, 255 in blocks
        {{10, 20, 30, 253}, {40, 50, 60, 170}, {11, 21, 31, 254}, {11, 21, 30, 255}, {11, 21, 31, 254}, 8},
        // black alpha 128 over transparent white: the edges keep the stored colour's share
        {{0, 0, 0, 128}, {255, 255, 255, 0}, {127, 127, 127, 128}, {0, 0, 0, 128}, {0, 0, 0, 128}, 8},
        {{0, 0, 0, 128}, {255, 255, 255, 128}, {127, 127, 127, 192}, {85, 85, 85, 192}, {85, 85, 85, 192}, 8},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto src = Fill(c.n, c.s);
        auto row = Fill(c.n, c.d);
        RunOp(op, row, src, c.n, 200, 200, 200); // variant 4 reads no weight
        const auto classes = ref::WalkClasses(c.n, 4);
        for (uint32_t i = 0; i < c.n; ++i) {
            const auto& want = classes[i] == ref::Class::Block
                                   ? c.block
                                   : (classes[i] == ref::Class::Tail ? c.tail : c.edge);
            EXPECT_EQ(std::vector<uint8_t>(row.begin() + 4 * i, row.begin() + 4 * i + 4),
                      std::vector<uint8_t>(want.begin(), want.end()))
                << "pixel " << i;
        }
    }
}

// Each operator against the reference on random rows of every length 0..17 and 1920, with
// weights 0, 1, 254, 255 forced into a share of the cases.
TEST(SourceOver, OperatorsMatchTheReferenceModel) {
    using layer::srcover::kOps;
    using ref::srcover::Op;
    struct Entry {
        const char* what;
        RowOp op;
        Op ref;
        uint32_t group;
        bool opaqueTarget;
        bool opaqueSource;
    };
    const Entry entries[] = {
        {"vector 0", kOps[0].main, Op::AlphaWeighted, 4, false, false},
        {"scalar 0", kOps[0].narrow, Op::AlphaWeighted, 0, false, false},
        {"vector 1", kOps[1].main, Op::OpaqueWeighted, 4, true, false},
        {"scalar 1", kOps[1].narrow, Op::OpaqueWeighted, 0, true, false},
        {"vector 2", kOps[2].main, Op::AlphaWeighted, 4, false, true},
        {"vector 3", kOps[3].main, Op::Variant3, 4, true, true},
        {"vector 4", kOps[4].main, Op::AlphaPlain, 4, false, false},
        {"scalar 4", kOps[4].narrow, Op::AlphaPlain, 0, false, false},
        {"vector 5", kOps[5].main, Op::OpaquePlain, 4, true, false},
        {"scalar 5", kOps[5].narrow, Op::OpaquePlain, 0, true, false},
        {"second 6", kOps[6].full, Op::AlphaPlain, 4, false, true},
        {"vector 7", kOps[7].main, Op::OpaquePlain, 4, true, true},
        {"second 7", kOps[7].full, Op::Second7, 4, true, true},
        {"path without SSE2", layer::srcover::kScalarOps.main, Op::AlphaWeighted, 0, false, false},
    };
    std::mt19937 rng(17);
    for (const Entry& e : entries) {
        const auto reference = [&](uint8_t* d, const uint8_t* s, uint32_t n, uint32_t first,
                                   uint32_t last, uint32_t inner) {
            ref::srcover::Row(e.ref, e.group, d, s, n, first, last, inner);
        };
        ASSERT_NO_FATAL_FAILURE(ref::ExpectRowsMatchReference(
            {e.what, e.op, e.opaqueTarget, e.opaqueSource}, reference, {1920, 12}, rng));
    }
}

// Processors with AVX2: the operators that stand in at whole-pixel positions for source over's
// alpha-target variants and plus's opaque-target ones (blocks eight pixels a step), and the
// default blend's wide alpha-target rows, give the bytes of the reference model and of the
// four-pixel operators they replace, on rows of every length 0..17 and on long rows whose blocks
// end in a whole or a lone group, with corner bytes (alpha 0 and 255 among them) and corner
// weights.
TEST(SourceOver, WideOperatorsMatchTheFourPixelOnes) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    using layer::srcover::kOps;
    using ref::srcover::Op;
    auto wide = [](int variant) {
        const LayerMember& m = SimdMember(LayerSlot(variant, false, false), 3);
        const LayerOps* ops = WideIntegralOps(m);
        EXPECT_NE(ops, nullptr) << "variant " << variant;
        return ops ? *ops : LayerOps{};
    };
    auto widePlus = [](int variant) {
        const LayerOps* ops = WideIntegralOps(SimdMember(LayerSlot(variant, false, false), 12));
        EXPECT_NE(ops, nullptr) << "plus variant " << variant;
        return ops ? *ops : LayerOps{};
    };
    struct Entry {
        const char* what;
        RowOp op;
        RowOp four; // the operator it stands for
        bool opaqueTarget, opaqueSource;
    };
    const Entry entries[] = {
        {"wide 0", wide(0).main, kOps[0].main, false, false},
        {"wide 2", wide(2).main, kOps[2].main, false, true},
        {"wide 2 second", wide(2).full, kOps[2].full, false, true},
        {"wide 4", wide(4).main, kOps[4].main, false, false},
        {"wide 6", wide(6).main, kOps[6].main, false, true},
        {"wide 6 second", wide(6).full, kOps[6].full, false, true},
        {"plus wide 0", widePlus(0).main, layer::plus::kOps[0].main, false, false},
        {"plus wide 2", widePlus(2).main, layer::plus::kOps[2].main, false, true},
        {"plus wide 4", widePlus(4).main, layer::plus::kOps[4].main, false, false},
        {"plus wide 6", widePlus(6).main, layer::plus::kOps[6].main, false, true},
        {"plus wide 1", widePlus(1).main, layer::plus::kOps[1].main, true, false},
        {"plus wide 3", widePlus(3).main, layer::plus::kOps[3].main, true, true},
        {"plus wide 5", widePlus(5).main, layer::plus::kOps[5].main, true, false},
        {"plus wide 7", widePlus(7).main, layer::plus::kOps[7].main, true, true},
        {"plus wide 7 second", widePlus(7).full, layer::plus::kOps[7].full, true, true},
    };
    std::mt19937 rng(29);
    for (const Entry& e : entries) {
        ASSERT_NE(e.op, nullptr) << e.what;
        const auto four = [&](uint8_t* d, const uint8_t* s, uint32_t n, uint32_t first,
                              uint32_t last, uint32_t inner) {
            const TargetView view{d, std::max(n, 1u), 1, int32_t(std::max(n, 1u) * 4)};
            e.four(view, 0, 0, n, s, RowWeights{first, last, inner, inner});
        };
        for (uint32_t longRow : {1920u, 39u, 42u})
            ASSERT_NO_FATAL_FAILURE(ref::ExpectRowsMatchReference(
                {e.what, e.op, e.opaqueTarget, e.opaqueSource}, four, {longRow, 12}, rng));
    }
    // Against the model: the weighted and plain alpha-target rows, grouped by four and by eight.
    struct Modelled {
        const char* what;
        RowOp op;
        Op ref;
        uint32_t group;
    };
    const Modelled modelled[] = {
        {"wide 0", wide(0).main, Op::AlphaWeighted, 4},
        {"wide 4", wide(4).main, Op::AlphaPlain, 4},
        {"default blend 0", FastBlendOps(0).main, Op::AlphaWeighted, 8},
        {"default blend 4", FastBlendOps(4).main, Op::AlphaPlain, 8},
        {"default blend 6 second", FastBlendOps(6).full, Op::AlphaPlain, 8},
    };
    for (const Modelled& e : modelled) {
        const auto reference = [&](uint8_t* d, const uint8_t* s, uint32_t n, uint32_t first,
                                   uint32_t last, uint32_t inner) {
            ref::srcover::Row(e.ref, e.group, d, s, n, first, last, inner);
        };
        for (uint32_t longRow : {1920u, 43u, 46u})
            ASSERT_NO_FATAL_FAILURE(ref::ExpectRowsMatchReference({e.what, e.op, false, false},
                                                                  reference, {longRow, 12}, rng));
    }
    // Whole frames: a random 1919 x 40 layer at whole-pixel positions (inside, clipped at either
    // side) over a random 1920 x 48 target, every variant, the AVX2 path against the SSE2 one.
    Image target(1920, 48, 0), layer(1919, 40, 0);
    for (auto& b : target.px)
        b = uint8_t(rng());
    for (auto& b : layer.px)
        b = uint8_t(rng());
    for (int v = 0; v < 8; ++v)
        for (const auto& [x, y] :
             {std::pair{0.0, 0.0}, std::pair{3.0, 5.0}, std::pair{-7.0, 11.0}}) {
            const bool targetOpaque = v & 1, layerOpaque = v & 2;
            Image base = target, source = layer;
            for (size_t i = 3; i < base.px.size(); i += 4)
                base.px[i] = targetOpaque ? 255 : base.px[i];
            for (size_t i = 3; i < source.px.size(); i += 4)
                source.px[i] = layerOpaque ? 255 : source.px[i];
            const int32_t opacity = (v & 4) ? 255 : 131;
            for (int32_t code : {3, 12}) {
                Image sse2 = base, avx2 = base;
                Compose(sse2, targetOpaque, source, layerOpaque, x, y, code, opacity, kSse2);
                Compose(avx2, targetOpaque, source, layerOpaque, x, y, code, opacity, kAvx2);
                ASSERT_EQ(avx2.px, sse2.px)
                    << "code " << code << " variant " << v << " at " << x << "," << y;
            }
        }
    // The other variants and codes keep their own operators.
    for (int v : {1, 3, 5, 7})
        EXPECT_EQ(WideIntegralOps(SimdMember(LayerSlot(v, false, false), 3)), nullptr);
    EXPECT_EQ(WideIntegralOps(SimdMember(LayerSlot(0, true, false), 3)), nullptr);
    EXPECT_EQ(WideIntegralOps(SimdMember(LayerSlot(0, false, false), 14)), nullptr);
    EXPECT_EQ(WideIntegralOps(SimdMember(LayerSlot(0, true, false), 12)), nullptr);
}

// Processors with AVX2: plus's stand-in operators on opaque targets against the four-pixel ones
// for every pair of source byte and source alpha (each on the three colour bytes of a block pixel,
// in rows of 66 pixels whose 64 inner ones are whole groups), at corner and random weights, over
// random target bytes (alpha too: the formulas agree on any stored bytes).
TEST(Plus, WideOperatorsMatchTheFourPixelOnesForEverySourceByteAndAlpha) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(31);
    constexpr uint32_t n = 66;
    for (int v : {1, 3, 5, 7}) {
        const LayerOps* wide = WideIntegralOps(SimdMember(LayerSlot(v, false, false), 12));
        ASSERT_NE(wide, nullptr) << "variant " << v;
        for (uint32_t w : {0u, 1u, 128u, 254u, 255u, 93u}) {
            int wrong = 0;
            for (uint32_t first = 0; first < 65536; first += n - 2) {
                std::vector<uint8_t> src(size_t(n) * 4 + 16), row(size_t(n) * 4 + 16);
                for (auto& b : src)
                    b = uint8_t(rng());
                for (auto& b : row)
                    b = uint8_t(rng());
                for (uint32_t i = 1; i + 1 < n; ++i) {
                    const uint32_t pair = (first + i - 1) & 0xFFFF;
                    std::memset(&src[4 * i], int(pair & 255), 3);
                    src[4 * i + 3] = uint8_t(pair >> 8);
                }
                if (v & 2)
                    for (uint32_t i = 0; i < n; ++i)
                        src[4 * i + 3] = 255;
                std::vector<uint8_t> four = row;
                RunOp(wide->main, row, src, n, w, w, w);
                RunOp(layer::plus::kOps[v].main, four, src, n, w, w, w);
                for (size_t i = 0; i < 4 * size_t(n); ++i)
                    if (row[i] != four[i] && ++wrong <= 5)
                        ADD_FAILURE()
                            << "variant " << v << " w " << w << " pixel " << i / 4 << " byte "
                            << i % 4 << ": " << int(row[i]) << " want " << int(four[i]);
            }
            EXPECT_EQ(wrong, 0) << "variant " << v << " w " << w;
        }
    }
}

// Processors with AVX2: plus's stand-in operators on targets with alpha (groups of eight whose
// divide back is left out where every alpha reaches 255) against the reference model and the
// four-pixel operators, for every pair of target byte and target alpha in the groups, over random
// sources at corner and random weights; then over rows of covering pixels (target or source
// alpha near 255, so whole groups and groups with one pixel short of 255), rows of whole groups
// of target alpha 255, of alpha 0, of source alpha 0 and of source alpha 255, and rows of every
// length with transparent and opaque pixels among them.
TEST(Plus, WideAlphaTargetOperatorsMatchTheModelForEveryTargetByteAndAlpha) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    using ref::sep1::Op;
    std::mt19937 rng(37);
    constexpr uint32_t n = 67; // 64 pixels in groups of eight, one tail pixel
    for (int v : {0, 2, 4, 6}) {
        const LayerOps* wide = WideIntegralOps(SimdMember(LayerSlot(v, false, false), 12));
        ASSERT_NE(wide, nullptr) << "variant " << v;
        const Op model = v < 4 ? Op::Vector02 : Op::Vector46;
        for (uint32_t w : {0u, 1u, 128u, 254u, 255u, 93u}) {
            int wrong = 0;
            auto check = [&](const std::vector<uint8_t>& src, const std::vector<uint8_t>& dst,
                             const char* what) {
                std::vector<uint8_t> mine = dst, four = dst, model8 = dst;
                RunOp(wide->main, mine, src, n, w, w, w);
                RunOp(layer::plus::kOps[v].main, four, src, n, w, w, w);
                ref::sep1::Row(12, model, model8.data(), src.data(), n, w, w, w);
                for (size_t i = 0; i < 4 * size_t(n); ++i)
                    if ((mine[i] != four[i] || mine[i] != model8[i]) && ++wrong <= 5)
                        ADD_FAILURE()
                            << what << " variant " << v << " w " << w << " pixel " << i / 4
                            << " byte " << i % 4 << ": " << int(mine[i]) << " want "
                            << int(model8[i]) << " (four " << int(four[i]) << ")";
            };
            auto randomRow = [&](std::vector<uint8_t>& row) {
                row.assign(size_t(n) * 4 + 16, 0);
                for (auto& b : row)
                    b = uint8_t(rng());
            };
            std::vector<uint8_t> src, dst;
            for (uint32_t first = 0; first < 65536; first += n - 3) {
                randomRow(src);
                randomRow(dst);
                for (uint32_t i = 1; i + 2 < n; ++i) {
                    const uint32_t pair = (first + i - 1) & 0xFFFF;
                    std::memset(&dst[4 * i], int(pair & 255), 3);
                    dst[4 * i + 3] = uint8_t(pair >> 8);
                }
                if (v & 2)
                    for (uint32_t i = 0; i < n; ++i)
                        src[4 * i + 3] = 255;
                check(src, dst, "pairs");
            }
            for (int trial = 0; trial < 200; ++trial) {
                randomRow(src);
                randomRow(dst);
                for (uint32_t i = 0; i < n; ++i) {
                    const bool cover = rng() % 2;
                    uint8_t& a = cover ? dst[4 * i + 3] : src[4 * i + 3];
                    a = uint8_t(255 - rng() % 3);
                    if (trial % 4 == 0 && rng() % 16 == 0)
                        a = 0; // one pixel short: the group is divided back
                    if (v & 2)
                        src[4 * i + 3] = 255;
                }
                check(src, dst, "covering");
            }
            // Whole groups of sixteen (pixels 1-16, 17-32, ...) of one kind each, the cases a
            // block could take a shortcut on: target alpha 255, target and source alpha 0, source
            // alpha 0 alone (the target still divided back by its alpha), source alpha 255.
            for (int trial = 0; trial < 100; ++trial) {
                randomRow(src);
                randomRow(dst);
                for (uint32_t g = 0; g < 4; ++g) {
                    const uint32_t kind = rng() % 5;
                    for (uint32_t i = 1 + 16 * g; i < 17 + 16 * g; ++i) {
                        uint8_t &da = dst[4 * i + 3], &sa = src[4 * i + 3];
                        if (kind == 1)
                            da = 255;
                        else if (kind == 2)
                            da = sa = 0;
                        else if (kind == 3)
                            sa = 0;
                        else if (kind == 4)
                            sa = 255;
                    }
                }
                if (v & 2)
                    for (uint32_t i = 0; i < n; ++i)
                        src[4 * i + 3] = 255;
                check(src, dst, "groups of one kind");
            }
            EXPECT_EQ(wrong, 0) << "variant " << v << " w " << w;
        }
        const auto reference = [&](uint8_t* d, const uint8_t* s, uint32_t len, uint32_t first,
                                   uint32_t last, uint32_t inner) {
            ref::sep1::Row(12, model, d, s, len, first, last, inner);
        };
        for (uint32_t longRow : {1920u, 45u, 50u})
            ASSERT_NO_FATAL_FAILURE(ref::ExpectRowsMatchReference(
                {"plus wide", wide->main, false, (v & 2) != 0}, reference, {longRow, 12}, rng));
    }
}

// Processors with AVX2: the rows of plus and of source over at fractional positions go to the
// wide operators (groups of sixteen where the processor has AVX-512): wide layers at fractional,
// one-axis and clipped positions give the bytes of the SSSE3 path (checked against the models by
// the separable and source-over tests), every variant.
TEST(Composite, WideFractionalRowsMatchTheSsse3Path) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    constexpr int32_t kW = 300, kH = 12;
    std::mt19937 rng(41);
    const std::pair<double, double> positions[] = {{0.25, 0.5}, {0.5, 0}, {-13.7, 7.25}, {3, 0.75}};
    for (int32_t code : {12, 3})
        for (int v = 0; v < 8; ++v)
            for (const auto& [x, y] : positions)
                for (int32_t lw : {293, 67, 17}) {
                    std::vector<uint8_t> layer(size_t(lw) * kH * 4), frame(size_t(kW) * kH * 4);
                    for (auto& b : layer)
                        b = uint8_t(rng());
                    for (auto& b : frame)
                        b = uint8_t(rng());
                    for (size_t i = 3; i < layer.size(); i += 4)
                        if (v & 2)
                            layer[i] = 255;
                    for (size_t i = 3; i < frame.size(); i += 4)
                        if (v & 1)
                            frame[i] = 255;
                    std::vector<uint8_t> wide = frame;
                    CompositeSettings s;
                    s.x = x;
                    s.y = y;
                    s.targetOpaque = v & 1;
                    s.sourceOpaque = v & 2;
                    s.code = code;
                    s.opacity = (v & 4) ? 255 : 200;
                    s.features = kSsse3 | CPU_SSE;
                    const ConstImageView source{layer.data(), lw, kH, lw * 4};
                    CompositeLayer({frame.data(), kW, kH, kW * 4}, source, s);
                    s.features |= CPU_AVX | CPU_AVX2;
                    CompositeLayer({wide.data(), kW, kH, kW * 4}, source, s);
                    ASSERT_EQ(wide, frame) << "code " << code << " variant " << v << " at (" << x
                                           << ", " << y << "), layer width " << lw;
                }
}

// ---------------------------------------------------------------------------------------------
// Mask mode

TEST(MaskMode, MaskValues) {
    struct Case {
        std::array<uint8_t, 4> px; // B, G, R, A
        bool alphaFlag;
        int32_t value;
    };
    const Case cases[] = {
        {{255, 255, 255, 255}, false, 255}, {{0, 0, 255, 255}, false, 53},
        {{0, 255, 0, 255}, false, 182},     {{255, 0, 0, 255}, false, 18},
        {{128, 128, 128, 255}, false, 128}, {{10, 200, 30, 0}, true, 255},
        {{0, 0, 0, 255}, true, 0},          {{0, 0, 0, 128}, true, 127},
    };
    for (const Case& c : cases) {
        const int32_t v =
            c.alphaFlag ? MaskValue<0, true>(c.px.data()) : MaskValue<0, false>(c.px.data());
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(uint32_t(v), ref::MaskValue(0, c.alphaFlag, ref::Load(c.px.data())));
    }
}

// A black layer 4 x 2 on an opaque 6 x 4 frame; the alpha rows 0..3, columns 0..5, on every path.
TEST(MaskMode, WorkedFrames) {
    struct Case {
        const char* what;
        double x, y;
        int32_t subMode, alfa, invert, opacity;
        uint32_t sourcePixel;
        std::array<std::array<uint8_t, 6>, 4> alpha;
        // The scalar loop scales pixel 0 of middle rows by Kn, not Kf: (x, y, alpha) there.
        std::array<int32_t, 3> scalarPixel0{-1, -1, 0};
    };
    // clang-format off
    const Case cases[] = {
        {"plain at (0.5, 0.5)", 0.5, 0.5, 0, 0, 0, 255, 0xff000000u,
         {{{127, 127, 127, 127, 128, 255}, {127, 0, 0, 0, 128, 255}, {127, 128, 128, 128, 128, 255}, {255, 255, 255, 255, 255, 255}}}},
        {"alpha channel at (0.5, 0.5)", 0.5, 0.5, 4, 0, 0, 255, 0xff000000u,
         {{{158, 190, 190, 190, 159, 255}, {191, 255, 255, 255, 191, 255}, {190, 191, 191, 191, 191, 255}, {255, 255, 255, 255, 255, 255}}},
         {0, 1, 190}},
        {"inverted at (0.5, 0.5)", 0.5, 0.5, 0, 0, 1, 255, 0xff000000u,
         {{{126, 126, 126, 126, 127, 255}, {126, 255, 255, 255, 127, 255}, {126, 127, 127, 127, 127, 255}, {255, 255, 255, 255, 255, 255}}}},
        {"inverted at opacity 128", 0.5, 0.5, 0, 0, 1, 128, 0xff000000u,
         {{{190, 190, 190, 190, 191, 255}, {190, 255, 255, 255, 191, 255}, {190, 191, 191, 191, 191, 255}, {255, 255, 255, 255, 255, 255}}}},
        {"inverted white layer", 0.5, 0.5, 0, 0, 1, 255, 0xffffffffu,
         {{{0, 0, 0, 0, 0, 255}, {0, 0, 0, 0, 0, 255}, {0, 0, 0, 0, 0, 255}, {255, 255, 255, 255, 255, 255}}}},
        // Inverted-mask edges lose one unit even under black (the bit-exact contract).
        {"inverted, integral (1, 1)", 1.0, 1.0, 0, 0, 1, 255, 0xff000000u,
         {{{255, 255, 255, 255, 255, 255}, {255, 254, 254, 254, 254, 255}, {255, 254, 255, 255, 254, 255}, {255, 255, 255, 255, 255, 255}}}},
        {"inverted, integral (1, 1), opacity 0", 1.0, 1.0, 0, 0, 1, 0, 0xff000000u,
         {{{255, 255, 255, 255, 255, 255}, {255, 254, 254, 254, 254, 255}, {255, 254, 255, 255, 254, 255}, {255, 255, 255, 255, 255, 255}}}},
        {"inverted, x integral (1, 1.5)", 1.0, 1.5, 0, 0, 1, 255, 0xff000000u,
         {{{255, 255, 255, 255, 255, 255}, {255, 254, 126, 126, 254, 255}, {255, 254, 255, 255, 254, 255}, {255, 254, 127, 127, 254, 255}}}},
        // The row below a layer at an integral y is outside the layer and stays unchanged.
        {"plain at (0.25, 0)", 0.25, 0.0, 0, 0, 0, 255, 0xff000000u,
         {{{63, 0, 0, 0, 192, 255}, {63, 0, 0, 0, 192, 255}, {255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255}}}},
        // The first row goes to the edge operator even with nothing uncovered: one unit lost.
        {"inverted, y integral (1.5, 1)", 1.5, 1.0, 0, 0, 1, 255, 0xff000000u,
         {{{255, 255, 255, 255, 255, 255}, {255, 126, 254, 254, 254, 127}, {255, 126, 255, 255, 255, 127}, {255, 255, 255, 255, 255, 255}}}},
        {"plain, opacity 0", 0.5, 0.5, 0, 0, 0, 0, 0xff000000u,
         {{{255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255}}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (uint32_t features : {kScalar, kSse2, kSsse3}) {
            Image frame(6, 4, 0xff336699u);
            const Image layerImage(4, 2, c.sourcePixel);
            Compose(frame, true, layerImage, true, c.x, c.y, 101, c.opacity, features, c.subMode,
                    c.alfa, c.invert);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 6; ++x) {
                    const bool scalarOwn =
                        features == kScalar && x == c.scalarPixel0[0] && y == c.scalarPixel0[1];
                    EXPECT_EQ(frame.Alpha(x, y),
                              scalarOwn ? c.scalarPixel0[2] : c.alpha[size_t(y)][size_t(x)])
                        << c.what << " features " << features << " at " << x << "," << y;
                    EXPECT_EQ(frame.At(x, y)[0], 0x99);
                    EXPECT_EQ(frame.At(x, y)[2], 0x33);
                }
        }
    }
}

// Every mask handler gives the same frame on the scalar and the vector paths.
TEST(MaskMode, PathsAgreeForEveryHandler) {
    std::mt19937 rng(23);
    const double positions[][2] = {{3.0, 2.0}, {-2.0, -1.0}, {9.0, 6.0}, {2.5, 1.5}, {-1.25, 0.75}};
    for (int32_t sub = 0; sub <= 4; ++sub)
        for (int32_t alfa = 0; alfa <= 1; ++alfa)
            for (int32_t invert = 0; invert <= 1; ++invert)
                for (const auto& pos : positions) {
                    Image source(7, 5, 0), base(12, 9, 0);
                    source.px = RandomBytes(source.px.size(), rng);
                    base.px = RandomBytes(base.px.size(), rng);
                    const int32_t opacity = int32_t(rng() % 256);
                    Image a = base, b = base, c = base;
                    Compose(a, false, source, false, pos[0], pos[1], 101, opacity, kSse2, sub, alfa,
                            invert);
                    Compose(b, false, source, false, pos[0], pos[1], 101, opacity, kSsse3, sub,
                            alfa, invert);
                    EXPECT_EQ(a.px, b.px) << sub << alfa << invert;
                    const bool integral = pos[0] == int(pos[0]) && pos[1] == int(pos[1]);
                    if (integral) { // fractional rows of the scalar path scale pixel 0 by Kn
                        Compose(c, false, source, false, pos[0], pos[1], 101, opacity, kScalar, sub,
                                alfa, invert);
                        EXPECT_EQ(a.px, c.px) << sub << alfa << invert;
                    }
                }
}

// ---------------------------------------------------------------------------------------------
// Default blend

TEST(DefaultBlend, WideRowsDifferFromSourceOverOnlyWhereTheGroupingDiffers) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(31);
    struct Case {
        uint32_t n;
        uint32_t from, to; // pixels that may differ
    };
    for (const Case& c : {Case{9, 1, 4}, Case{10, 1, 0}, Case{14, 9, 12}}) {
        int differing = 0;
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<uint8_t> src = RandomBytes(size_t(c.n) * 4 + 32, rng);
            std::vector<uint8_t> base = RandomBytes(size_t(c.n) * 4 + 32, rng);
            for (uint32_t i = 0; i < c.n; ++i)
                src[4 * i + 3] = uint8_t(1 + rng() % 8); // small alphas make the rules differ
            auto wide = base, narrow = base;
            RunOp(FastBlendOps(4).main, wide, src, c.n, 255, 255, 255);
            RunOp(layer::srcover::kOps[6].full, narrow, src, c.n, 255, 255, 255);
            for (uint32_t i = 0; i < c.n; ++i) {
                const bool same = std::memcmp(&wide[4 * i], &narrow[4 * i], 4) == 0;
                if (i >= c.from && i <= c.to)
                    differing += !same;
                else
                    EXPECT_TRUE(same) << "n " << c.n << " pixel " << i;
            }
        }
        if (c.from <= c.to) {
            EXPECT_GT(differing, 0) << c.n;
        }
    }
}

// The default blend on AVX2 draws what source over draws wherever the groupings agree: rows of
// ten pixels (one group of eight, one of four plus four) are identical in every variant.
TEST(DefaultBlend, FastBlendFramesMatchSourceOverOnRowsOfTen) {
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(37);
    for (int v = 0; v < 8; ++v)
        for (double x : {2.0, 2.5}) {
            const bool sourceOpaque = v & 2, targetOpaque = v & 1;
            const int32_t opacity = (v & 4) ? 255 : 180;
            Image source(x == 2.0 ? 10 : 9, 6, 0), base(16, 10, 0);
            source.px = RandomBytes(source.px.size(), rng);
            base.px = RandomBytes(base.px.size(), rng);
            for (size_t i = 3; i < base.px.size() && targetOpaque; i += 4)
                base.px[i] = 255;
            for (size_t i = 3; i < source.px.size() && sourceOpaque; i += 4)
                source.px[i] = 255;
            Image a = base, b = base;
            Compose(a, targetOpaque, source, sourceOpaque, x, 1.0, 100, opacity, kAvx2);
            Compose(b, targetOpaque, source, sourceOpaque, x, 1.0, 3, opacity, kSsse3);
            EXPECT_EQ(a.px, b.px) << "variant " << v << " x " << x;
        }
}

// With AVX2 the rows of every fractional position are built eight pixels at a time; every code,
// variant and mask draws the bytes of the SSE2 and SSSE3 builders. Widths 1..19 take the builder's
// pair steps and its lone group of four, with and without a clipped left edge.
TEST(Composite, WideRowBuilderDrawsTheSameBytesForEveryCodeAndMask) {
    EXPECT_TRUE(SelectLayerRoute({0.5, 0, 0, 0, 12, 0, 0, 0, 255, kAvx2}).wideRows);
    EXPECT_TRUE(SelectLayerRoute({0, 0.25, 0, 0, 101, 2, 0, 1, 255, kAvx2}).wideRows);
    EXPECT_FALSE(SelectLayerRoute({1, 2, 0, 0, 12, 0, 0, 0, 255, kAvx2}).wideRows);
    EXPECT_FALSE(SelectLayerRoute({0.5, 0, 0, 0, 12, 0, 0, 0, 255, kSsse3}).wideRows);
    if (!(GetPixelEngineContext()->features & CPU_AVX2))
        GTEST_SKIP() << "no AVX2";
    std::mt19937 rng(47);
    struct Draw {
        int32_t code, subMode, alfa, invert;
    };
    std::vector<Draw> draws;
    for (int32_t code = 0; code <= 32; ++code)
        draws.push_back({code, 0, 0, 0});
    for (int32_t sub = 0; sub <= 4; ++sub)
        for (int32_t flags = 0; flags < 4; ++flags)
            draws.push_back({101, sub, flags & 1, flags >> 1});
    const double positions[][2] = {{2.25, 1.5}, {3.0, 0.75}, {1.5, 2.0}, {-1.75, -0.5}, {0.3, 1.0}};
    for (const Draw& d : draws)
        for (int v = 0; v < 8; ++v)
            for (const auto& pos : positions) {
                const bool targetOpaque = v & 1, sourceOpaque = v & 2;
                const int32_t w = 1 + int32_t(rng() % 19), h = 1 + int32_t(rng() % 4);
                Image source(w, h, 0), base(w + 6, h + 4, 0);
                source.px = RandomBytes(source.px.size(), rng);
                base.px = RandomBytes(base.px.size(), rng);
                for (size_t i = 3; i < base.px.size() && targetOpaque; i += 4)
                    base.px[i] = 255;
                for (size_t i = 3; i < source.px.size() && sourceOpaque; i += 4)
                    source.px[i] = 255;
                const int32_t opacity = (v & 4) ? 255 : int32_t(rng() % 255);
                Image wide = base;
                Compose(wide, targetOpaque, source, sourceOpaque, pos[0], pos[1], d.code, opacity,
                        kAvx2, d.subMode, d.alfa, d.invert);
                for (uint32_t features : {kSse2, kSsse3}) {
                    Image narrow = base;
                    Compose(narrow, targetOpaque, source, sourceOpaque, pos[0], pos[1], d.code,
                            opacity, features, d.subMode, d.alfa, d.invert);
                    ASSERT_EQ(wide.px, narrow.px)
                        << "code " << d.code << " mask " << d.subMode << d.alfa << d.invert << " v"
                        << v << " width " << w << " at " << pos[0] << "," << pos[1] << " against "
                        << features;
                }
            }
}

// ---------------------------------------------------------------------------------------------
// Whole compositions

// An opaque layer at an integral position, opacity 255, over an opaque frame is a copy.
TEST(Composite, OpaqueOverOpaqueAtAWholePositionIsACopy) {
    std::mt19937 rng(41);
    for (uint32_t features : Available({kSse2, kSsse3, kAvx2})) {
        for (int32_t code : {3, 100}) {
            Image source(13, 7, 0), frame(20, 12, 0xff102030u);
            source.px = RandomBytes(source.px.size(), rng);
            for (size_t i = 3; i < source.px.size(); i += 4)
                source.px[i] = 255;
            Compose(frame, true, source, true, 4.0, 3.0, code, 255, features);
            for (int32_t y = 0; y < 12; ++y)
                for (int32_t x = 0; x < 20; ++x) {
                    const bool inside = x >= 4 && x < 17 && y >= 3 && y < 10;
                    const uint8_t* want =
                        inside ? &source.px[(size_t(y - 3) * 13 + (x - 4)) * 4] : nullptr;
                    if (inside)
                        EXPECT_EQ(std::memcmp(frame.At(x, y), want, 4), 0) << x << "," << y;
                    else
                        EXPECT_EQ(frame.At(x, y)[0], 0x30) << x << "," << y;
                }
        }
    }
}

// Pixels outside the layer never change, on any path, at any position.
TEST(Composite, PixelsOutsideTheLayerNeverChange) {
    std::mt19937 rng(43);
    const double positions[][2] = {{2.25, 3.0},   {3.0, 2.5}, {2.25, 1.5},
                                   {-1.5, -0.25}, {4.0, 2.0}, {9.5, 5.5}};
    for (uint32_t features : Available({kScalar, kSse2, kSsse3, kAvx2}))
        for (int32_t code : {3, 100})
            for (int v = 0; v < 8; ++v)
                for (const auto& pos : positions) {
                    Image source(5, 3, 0), frame(12, 8, 0);
                    source.px = RandomBytes(source.px.size(), rng);
                    frame.px = RandomBytes(frame.px.size(), rng);
                    const auto before = frame.px;
                    Compose(frame, v & 1, source, v & 2, pos[0], pos[1], code, (v & 4) ? 255 : 100,
                            features);
                    const int32_t x0 = int32_t(std::floor(pos[0])),
                                  y0 = int32_t(std::floor(pos[1]));
                    const int32_t x1 = int32_t(std::ceil(pos[0] + 5)),
                                  y1 = int32_t(std::ceil(pos[1] + 3));
                    for (int32_t y = 0; y < 8; ++y)
                        for (int32_t x = 0; x < 12; ++x)
                            if (x < x0 || x >= x1 || y < y0 || y >= y1) {
                                EXPECT_EQ(std::memcmp(frame.At(x, y),
                                                      &before[(size_t(y) * 12 + x) * 4], 4),
                                          0)
                                    << features << " code " << code << " v " << v << " at "
                                    << pos[0] << "," << pos[1] << " pixel " << x << "," << y;
                            }
                }
}

} // namespace
} // namespace qc::pixel

namespace qc::pixel {
namespace {

// An image composed onto itself draws as if from a copy of it, row by row.
TEST(Composite, ASourceSharingTheTargetsMemoryIsReadBeforeItIsDrawn) {
    std::mt19937 rng(47);
    for (uint32_t features : Available({kSse2, kAvx2})) {
        Image image(16, 6, 0);
        image.px = RandomBytes(image.px.size(), rng);
        for (size_t i = 3; i < image.px.size(); i += 4)
            image.px[i] = 255;
        Image expected = image;
        const Image copy = image;
        Compose(expected, true, copy, false, 1.0, 0.0, 100, 255, features);
        CompositeLayer(image.View(), image.View(),
                       {1.0, 0.0, true, false, 100, 0, false, false, 255, features});
        EXPECT_EQ(image.px, expected.px) << features;
    }
}

} // namespace
} // namespace qc::pixel

namespace qc::pixel {
namespace {

// Whole compositions against the reference model: random images, positions (whole, near-whole,
// fractional, clipped on every side, slivers), opacities and flags, on every path.
// An opaque picture at a position between pixels over an opaque target, against the coverage
// model: each target pixel takes the picture's pixels weighted by the share of the target pixel
// each covers, times the opacity. Its rows differ, so a column built from one source row where the
// model blends two is out by a share of their difference (the left edge column took its own row
// alone: 16 levels at half opacity in an exported clip). Clipped at the top, the first row below
// the skipped rows is a middle row too (its left pixel took no column share at full opacity).
// Left out: at full opacity the bottom corners weigh the smaller of their two shares, not their
// product, and the scalar loop (no SSE2) weighs its edges' share twice.
TEST(Composite, FractionalPositionsMatchTheCoverageModelOnEveryPath) {
    std::mt19937 rng(7);
    constexpr int32_t TW = 24, TH = 14;
    const struct {
        double x, y;
        int32_t w, h;
    } placements[] = {{5.5, 3.25, 9, 6},  {5.5, 3.25, 3, 5},  {2.25, 4.75, 4, 4},
                      {6.5, -2.25, 8, 7}, {4.75, -1.5, 3, 6}, {-2.5, 2.25, 9, 5},
                      {17.5, 9.25, 9, 8}};
    std::vector<std::pair<uint32_t, int32_t>> runs = {
        {kScalar, 3}, {kSse2, 3}, {kSsse3, 3}, {kSse2, 100}, {kSsse3, 100}};
    if (GetPixelEngineContext()->features & CPU_AVX2)
        runs.push_back({kAvx2, 100});
    // The part of target pixel i that source pixel k of a picture starting at `start` covers.
    auto share = [](double start, int32_t i, int32_t k) {
        const double lo = std::max(double(i), start + k), hi = std::min(i + 1.0, start + k + 1);
        return std::max(0.0, hi - lo);
    };
    for (const auto& pl : placements) {
        Image layer(pl.w, pl.h, 0);
        for (int32_t r = 0; r < pl.h; ++r) {
            const uint8_t level = uint8_t(rng());
            for (int32_t c = 0; c < pl.w; ++c) {
                uint8_t* px = layer.At(c, r);
                px[0] = level;
                px[1] = uint8_t(rng());
                px[2] = uint8_t(255 - level);
                px[3] = 255;
            }
        }
        Image base(TW, TH, 0);
        for (size_t i = 0; i < base.px.size(); ++i)
            base.px[i] = i % 4 == 3 ? 255 : uint8_t(rng());
        const int32_t bottom = int32_t(std::ceil(pl.y + pl.h)) - 1;
        const int32_t left = int32_t(std::floor(pl.x)), right = int32_t(std::ceil(pl.x + pl.w)) - 1;
        for (const int32_t opacity : {255, 128})
            for (const bool layerOpaque : {true, false})
                for (const auto& [features, code] : runs) {
                    if (opacity == 255 && features == kScalar)
                        continue;
                    SCOPED_TRACE(testing::Message()
                                 << "at " << pl.x << "," << pl.y << " " << pl.w << "x" << pl.h
                                 << " opacity " << opacity << " opaque " << layerOpaque
                                 << " features " << features << " code " << code);
                    Image got = base;
                    Compose(got, true, layer, layerOpaque, pl.x, pl.y, code, opacity, features);
                    for (int32_t ty = 0; ty < TH; ++ty)
                        for (int32_t tx = 0; tx < TW; ++tx) {
                            if (opacity == 255 && ty == bottom && (tx == left || tx == right))
                                continue;
                            for (int b = 0; b < 3; ++b) {
                                double covered = 0, sum = 0;
                                for (int32_t k = 0; k < pl.h; ++k)
                                    for (int32_t j = 0; j < pl.w; ++j) {
                                        const double w = share(pl.y, ty, k) * share(pl.x, tx, j);
                                        covered += w;
                                        sum += w * layer.At(j, k)[b];
                                    }
                                const double t = base.At(tx, ty)[b], a = opacity / 255.0;
                                ASSERT_NEAR(got.At(tx, ty)[b], t * (1 - a * covered) + a * sum, 2.5)
                                    << "pixel " << tx << "," << ty << " byte " << b;
                            }
                        }
                }
    }
}

TEST(Composite, SourceOverMatchesTheReferenceModelOnEveryPath) {
    std::mt19937 rng(53);
    const bool avx2 = GetPixelEngineContext()->features & CPU_AVX2;
    int compared = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const ref::RandomPlacement p = ref::MakeRandomPlacement(rng, 12, 7);
        const int32_t tw = p.targetWidth, th = p.targetHeight, lw = p.layerWidth,
                      lh = p.layerHeight;
        Image base(tw, th, 0), layerImage(lw, lh, 0);
        base.px = p.target;
        layerImage.px = p.layer;
        struct Run {
            uint32_t features;
            int32_t code;
            ref::Path path;
        };
        std::vector<Run> runs = {{kScalar, 3, ref::Path::Scalar},
                                 {kSse2, 3, ref::Path::Simd},
                                 {kSsse3, 100, ref::Path::Simd}};
        if (avx2) {
            runs.push_back({kAvx2, 100, ref::Path::Wide});
            runs.push_back({kAvx2, 3, ref::Path::Simd});
        }
        for (const Run& r : runs) {
            Image got = base, want = base;
            Compose(got, p.targetOpaque, layerImage, p.layerOpaque, p.x, p.y, r.code,
                    int32_t(p.opacity), r.features);
            ref::CompositeSourceOver(ref::Image{want.px.data(), tw, th, tw * 4}, p.targetOpaque,
                                     ref::Image{layerImage.px.data(), lw, lh, lw * 4},
                                     p.layerOpaque, p.x, p.y, p.opacity, r.path);
            ASSERT_EQ(got.px, want.px) << "trial " << trial << " features " << r.features
                                       << " code " << r.code << p.Describe();
            ++compared;
        }
    }
    EXPECT_GT(compared, 4000);
}

} // namespace
} // namespace qc::pixel

namespace qc::pixel {
namespace {

// The mask mode against the reference model on random placements, every handler and path.
TEST(MaskMode, MatchesTheReferenceModelOnEveryPath) {
    std::mt19937 rng(59);
    const double fractions[] = {0.0, 0.0002, -0.0003, 0.25, 0.5, 0.75, 0.3, 1.0 / 2048};
    for (int trial = 0; trial < 1200; ++trial) {
        const int32_t tw = 1 + int32_t(rng() % 20), th = 1 + int32_t(rng() % 10);
        const int32_t lw = 1 + int32_t(rng() % 12), lh = 1 + int32_t(rng() % 6);
        const double x =
            double(int32_t(rng() % uint32_t(tw + lw + 2)) - lw - 1) + fractions[rng() % 8];
        const double y =
            double(int32_t(rng() % uint32_t(th + lh + 2)) - lh - 1) + fractions[rng() % 8];
        const uint32_t op = (trial % 5 == 0) ? 255 : rng() % 256;
        const int sub = int(rng() % 5);
        const bool alfa = rng() & 1, invert = rng() & 1;
        Image base(tw, th, 0), layerImage(lw, lh, 0);
        base.px = RandomBytes(base.px.size(), rng);
        layerImage.px = RandomBytes(layerImage.px.size(), rng);
        for (uint32_t features : {kScalar, kSse2, kSsse3}) {
            Image got = base, want = base;
            Compose(got, false, layerImage, false, x, y, 101, int32_t(op), features, sub, alfa,
                    invert);
            ref::CompositeMask(ref::Image{want.px.data(), tw, th, tw * 4},
                               ref::Image{layerImage.px.data(), lw, lh, lw * 4}, x, y, op, sub,
                               alfa, invert, features == kScalar);
            ASSERT_EQ(got.px, want.px)
                << "trial " << trial << " features " << features << " target " << tw << "x" << th
                << " layer " << lw << "x" << lh << " at " << x << "," << y << " opacity " << op
                << " mask " << sub << alfa << invert;
        }
    }
}

} // namespace
} // namespace qc::pixel

namespace qc::pixel {
namespace {

// The vector and the scalar mask operators of every handler give the same row, whatever its
// length and weights.
TEST(MaskMode, VectorAndScalarOperatorsAgree) {
    std::mt19937 rng(61);
    for (int32_t index = 0; index < 18; ++index) {
        const LayerOps& vec = MaskOpsFor(index, true);
        const LayerOps& sca = MaskOpsFor(index, false);
        EXPECT_EQ(vec.edge, sca.edge);
        for (uint32_t n = 0; n <= 19; ++n) {
            const uint32_t count = std::max(n, 1u);
            const auto src = RandomBytes(size_t(count) * 4 + 16, rng);
            const auto base = RandomBytes(size_t(count) * 4 + 16, rng);
            const uint32_t w[3] = {uint32_t(rng() % 256), uint32_t(rng() % 256),
                                   n % 3 ? uint32_t(rng() % 256) : 255u};
            for (RowOp a : {vec.main, vec.narrow}) {
                auto x = base, y = base;
                RunOp(a, x, src, n, w[0], w[1], w[2]);
                RunOp(sca.main, y, src, n, w[0], w[1], w[2]);
                ASSERT_EQ(x, y) << "index " << index << " n " << n;
            }
        }
    }
}

} // namespace
} // namespace qc::pixel

namespace qc::pixel {
namespace {

// Images stored bottom-up (negative strides) draw the same pixels as the same images top-down.
TEST(Composite, NegativeStridesDrawTheSamePixels) {
    std::mt19937 rng(67);
    const int32_t tw = 17, th = 9, lw = 11, lh = 6;
    Image target(tw, th, 0), layerImage(lw, lh, 0);
    target.px = RandomBytes(target.px.size(), rng);
    layerImage.px = RandomBytes(layerImage.px.size(), rng);
    // Row r of a bottom-up copy is stored at (height - 1 - r) from the start.
    auto flip = [](const std::vector<uint8_t>& v, int32_t w, int32_t h) {
        std::vector<uint8_t> out(v.size());
        for (int32_t r = 0; r < h; ++r)
            std::memcpy(&out[size_t(h - 1 - r) * w * 4], &v[size_t(r) * w * 4], size_t(w) * 4);
        return out;
    };
    for (uint32_t features : Available({kScalar, kSse2, kSsse3, kAvx2}))
        for (int32_t code : {3, 100, 101})
            for (double x : {2.0, -1.25})
                for (double y : {1.0, 2.5}) {
                    Image top = target;
                    Compose(top, false, layerImage, false, x, y, code, 180, features, 0, 1, 1);
                    auto bottomTarget = flip(target.px, tw, th);
                    auto bottomLayer = flip(layerImage.px, lw, lh);
                    CompositeLayer({&bottomTarget[size_t(th - 1) * tw * 4], tw, th, -tw * 4},
                                   {&bottomLayer[size_t(lh - 1) * lw * 4], lw, lh, -lw * 4},
                                   {x, y, false, false, code, 0, true, true, 180, features});
                    EXPECT_EQ(flip(bottomTarget, tw, th), top.px)
                        << features << " code " << code << " at " << x << "," << y;
                }
}

} // namespace
} // namespace qc::pixel

namespace qc::pixel {
namespace {

// Sizes past the loops' maximum side draw nothing: no row buffer is sized from them.
// A layer drawn in 1, 2, 3 or 8 bands of target rows gives the bytes of the single call, at
// fractional and whole positions, partly outside the target, for the default blend, a separable
// code, source over and the mask mode, on every path.
TEST(Composite, RowBandsGiveTheBytesOfTheWholeCall) {
    std::mt19937 rng(41);
    Image source(37, 29, 0), opaqueSource(37, 29, 0);
    source.px = RandomBytes(source.px.size(), rng);
    opaqueSource.px = source.px;
    for (size_t i = 3; i < opaqueSource.px.size(); i += 4)
        opaqueSource.px[i] = 255;
    Image background(41, 33, 0);
    background.px = RandomBytes(background.px.size(), rng);
    const struct {
        double x, y;
        int32_t code, opacity, subMode;
        bool targetOpaque, sourceOpaque;
    } cases[] = {
        {0.5, 0.25, 100, 255, 0, true, false},   {3.75, 2.5, 100, 128, 0, false, false},
        {-4.3, -5.6, 14, 255, 0, true, false},   {6.1, 9.9, 3, 200, 0, false, true},
        {2.5, 1.125, 101, 255, 2, false, false}, {-0.5, 20.75, 100, 255, 0, true, true},
        {4, 3, 14, 255, 0, true, false},         {10.25, -2.0, 7, 90, 0, false, false},
    };
    for (uint32_t features : Available({kScalar, kSse2, kSsse3, kAvx2}))
        for (const auto& c : cases) {
            const Image& src = c.sourceOpaque ? opaqueSource : source;
            const CompositeSettings settings{c.x,       c.y,       c.targetOpaque, c.sourceOpaque,
                                             c.code,    c.subMode, false,          false,
                                             c.opacity, features};
            Image whole = background;
            CompositeLayer(whole.View(), src.View(), settings);
            for (int32_t bands : {1, 2, 3, 8}) {
                Image banded = background;
                const int32_t step = (banded.h + bands - 1) / bands;
                for (int32_t row = 0; row < banded.h; row += step)
                    CompositeLayerRows(banded.View(), src.View(), settings, row, step);
                EXPECT_EQ(banded.px, whole.px) << "x " << c.x << " y " << c.y << " code " << c.code
                                               << " features " << features << " bands " << bands;
            }
        }
}

TEST(Composite, OversizedImagesDrawNothing) {
    std::vector<uint8_t> target(64 * 4, 7), source(64 * 4, 200);
    const auto before = target;
    const int32_t huge = int32_t(kMaxLayerSide) + 1;
    for (uint32_t features : Available({kScalar, kSse2, kSsse3, kAvx2}))
        for (double x : {0.0, 0.5}) {
            CompositeLayer({target.data(), 8, 8, 32}, {source.data(), huge, 1, 32},
                           {x, 0, false, false, 3, 0, false, false, 255, features});
            CompositeLayer({target.data(), 8, 8, 32}, {source.data(), 1, huge, 4},
                           {x, 0, false, false, 100, 0, false, false, 255, features});
            CompositeLayer({target.data(), huge, 1, 32}, {source.data(), 4, 1, 16},
                           {x, 0, false, false, 101, 0, false, true, 255, features});
        }
    EXPECT_EQ(target, before);
}

// The integral frame of opaque sources hands each later row to the operators with its first
// n & ~3 pixels as they are and the others at alpha 255, whether it reads the row in place or
// from a copy: a source flagged opaque whose last columns are not is drawn as if they were.
TEST(Composite, OpaqueSourceRowsReadInPlaceOrCopiedGiveTheSameBytes) {
    std::mt19937 rng(31);
    for (int32_t width : {3, 6, 9}) {
        Image layer(width, 3, 0), fixed(width, 3, 0);
        for (auto& b : layer.px)
            b = uint8_t(rng());
        fixed.px = layer.px;
        const int32_t tail = width >= 4 ? (width & ~3) : 0;
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = y == 0 ? 0 : tail; x < width; ++x)
                fixed.At(x, y)[3] = 255;
        for (int32_t code : {3, 9, 14, 23})
            for (bool targetOpaque : {false, true})
                for (int32_t opacity : {200, 255}) {
                    Image a(12, 5, 0x80406080u), b = a;
                    Compose(a, targetOpaque, layer, true, 2, 1, code, opacity, kSse2);
                    Compose(b, targetOpaque, fixed, true, 2, 1, code, opacity, kSse2);
                    EXPECT_EQ(a.px, b.px)
                        << "width " << width << " code " << code << " opaque target "
                        << targetOpaque << " opacity " << opacity;
                }
    }
}

// A source that is the target itself, shifted along its rows, is read as each row was before
// that row was drawn.
TEST(Composite, OpaqueSourceInsideTheTargetReadsItsRowsBeforeDrawingThem) {
    std::mt19937 rng(32);
    Image target(12, 4, 0);
    for (auto& b : target.px)
        b = uint8_t(rng());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 12; ++x)
            target.At(x, y)[3] = 255;
    for (int32_t code : {3, 12, 14}) {
        Image expected = target, drawn = target;
        Image copy(8, 4, 0);
        for (int32_t y = 0; y < 4; ++y)
            std::memcpy(copy.At(0, y), target.At(0, y), 8 * 4);
        Compose(expected, true, copy, true, 1, 0, code, 200, kSse2);
        CompositeLayer({drawn.px.data(), 12, 4, 12 * 4}, {drawn.px.data(), 8, 4, 12 * 4},
                       {1, 0, true, true, code, 0, false, false, 200, kSse2});
        EXPECT_EQ(drawn.px, expected.px) << "code " << code;
    }
}

} // namespace
} // namespace qc::pixel
