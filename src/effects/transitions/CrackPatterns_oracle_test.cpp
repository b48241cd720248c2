// The crack patterns against an independent float32 model (numpy, the legacy Mersenne Twister
// seeding): radial points bit for bit, Voronoi cells against half-plane intersections, and the
// reduction curves bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>

#include "TestEnvironment.h"
#include "effects/transitions/ShatteredEffect.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

using namespace qc::effects::shattered;

namespace {

// Writes the bit pattern as a decimal integer, so a float crosses the JSON text without rounding:
// 1.0f becomes 1065353216.
std::string Bits(float v) {
    return std::to_string(std::bit_cast<std::uint32_t>(v));
}

// Gives each key point the same value, so the parameter does not change over time. Parameters that
// are not complex doubles take the value cut to an integer.
void SetConstant(CBaseParameter* p, double v) {
    for (int k = 0; k < p->GetKeyPointCount(); ++k) {
        if (dynamic_cast<CParameterComplexDouble*>(p))
            p->SetKeyValue(k, v);
        else
            p->SetKeyValue(k, std::int32_t(v));
    }
}

// With asBits the corners are exact bit patterns; otherwise nine significant digits are printed,
// enough to restore a float. Either form of a corner fits the 64-byte buffer.
std::string PolygonsJson(const CrackPolygonList& list, bool asBits) {
    std::string s = "[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        s += i ? ",[" : "[";
        for (std::size_t k = 0; k < list[i].size(); ++k) {
            char buf[64];
            if (asBits)
                std::snprintf(buf, sizeof buf, "%s[%s,%s]", k ? "," : "",
                              Bits(list[i][k].x).c_str(), Bits(list[i][k].y).c_str());
            else
                std::snprintf(buf, sizeof buf, "%s[%.9g,%.9g]", k ? "," : "", double(list[i][k].x),
                              double(list[i][k].y));
            s += buf;
        }
        s += "]";
    }
    return s + "]";
}

bool NumpyPresent() {
    // A missing module makes the import exit with a non-zero code, which the test turns into a
    // skip instead of a failure.
    return qc::test::RunCommand({"/usr/bin/python3", "-c", "import numpy"}).exitCode == 0;
}

} // namespace

// Collects every case with its inputs and the C++ results in one JSON array, then runs the Python
// script once over the file. A failure in the script therefore shows up only in the last two
// checks.
TEST(CrackPatternsOracle, PatternsAndCurvesMatchTheFloatModel) {
    QC_REQUIRE_TOOL("python3");
    if (!NumpyPresent())
        GTEST_SKIP() << "python3-numpy is not installed";
    std::string json = "[";
    int cases = 0;
    // Puts the separator before each case but the first, and counts the cases for the final
    // comparison.
    auto add = [&](const std::string& c) { json += (cases++ ? ",\n" : "\n") + c; };
    // Radial: both variants, two seeds, ray and crack counts, multipliers, deltas, centres.
    const std::pair<int, int> counts[] = {{3, 7}, {11, 7}, {40, 7}, {11, 3}, {11, 40}};
    // The loops give 2 x 2 x 5 x 2 x 2 x 2 = 160 radial cases.
    for (bool random : {false, true})
        for (int seed : {100, 1234})
            for (auto [rays, cracks] : counts)
                for (int incr : {0, 300})
                    for (int delta : {0, 400})
                        for (auto [cx, cy] : {std::pair{50.0, 50.0}, std::pair{150.0, -20.0}}) {
                            CShatteredEffect e;
                            e.SetStartAndDuration(0, 100);
                            e.SetSeed(seed);
                            e.FindParameter("SH_SamePoint")->SetKeyValue(0, std::int32_t(random));
                            SetConstant(e.FindParameter("SH_RadialFissuresMin"), rays);
                            SetConstant(e.FindParameter("SH_CracksAmount"), cracks);
                            SetConstant(e.FindParameter("SH_CrackOffsetIncr"), incr);
                            SetConstant(e.FindParameter("SH_CrackOffsetDelta"), delta);
                            // One delta drives three settings: 400 also sets the shift angle delta
                            // to 40 and the shift angle to 20, while 0 leaves the rays without any
                            // shift.
                            SetConstant(e.FindParameter("SH_RadialShiftAngleD"), delta / 10);
                            SetConstant(e.FindParameter("SH_RadialShiftAngle"), delta / 20);
                            const auto in = e.MakePatternInputs(e.ValuesAt(0), e.ValuesAt(0),
                                                                cx / 100, cy / 100, 16.f / 9.f, 0);
                            CrackPolygonList list;
                            CShatteredEffect::GeneratePattern(in, seed, list);
                            // The inputs are recorded after the effect has converted its
                            // parameters, so the model starts from the very floats the generator
                            // received and the comparison covers the generator alone.
                            const RadialInputs& r = in.radial;
                            add(std::string("{\"kind\":\"radial\",\"random\":") +
                                (random ? "true" : "false") + ",\"seed\":" + std::to_string(seed) +
                                ",\"count\":" + std::to_string(r.cracks) + ",\"inputs\":{" +
                                "\"cx\":" + Bits(r.cx) + ",\"cy\":" + Bits(r.cy) +
                                ",\"angleStep\":" + Bits(r.angleStep) + ",\"startShift\":" +
                                Bits(r.startShift) + ",\"shiftDelta\":" + Bits(r.shiftDelta) +
                                ",\"offsetDelta\":" + Bits(r.offsetDelta) + ",\"multiplier\":" +
                                Bits(r.multiplier) + ",\"aspect\":" + Bits(r.aspect) +
                                "},\"polygons\":" + PolygonsJson(list, true) + "}");
                        }
    // Grid cells: regular and jittered grids, and a grid jittered onto the border (duplicates).
    struct Grid {
        // A jitter of 1.5 moves a site by up to three pitches. On the 1 x 1 grid the pitch is 1,
        // so many draws would end on the border.
        int m, n;
        float jitter;
    } grids[] = {{1, 1, 0},    {2, 3, 0},      {15, 15, 0}, {1, 1, 1.5f},
                 {2, 3, 1.5f}, {15, 15, 1.5f}, {4, 4, 2.0f}};
    for (const Grid& g : grids) {
        // Dividing by one more than the count leaves a full pitch free at both borders: 15 columns
        // give 0.125 and unjittered sites from -0.875 to 0.875.
        const float px = float(2.0 / (g.m + 1)), py = float(2.0 / (g.n + 1));
        CrackPolygonList list;
        GenerateGridCells(list, g.m, g.n, px, py, g.jitter, g.jitter, 100);
        // The sites are not written, only the seed, pitches and jitter they follow from. The cells
        // go out as decimals, not bits.
        add("{\"kind\":\"grid\",\"seed\":100,\"columns\":" + std::to_string(g.m) +
            ",\"rows\":" + std::to_string(g.n) + ",\"pitch\":[" + Bits(px) + "," + Bits(py) +
            "],\"jitter\":[" + Bits(g.jitter) + "," + Bits(g.jitter) +
            "],\"cells\":" + PolygonsJson(list, false) + "}");
    }
    // The reduction curves over distances and thresholds.
    std::string rows;
    for (int curve = 0; curve < 8; ++curve)
        for (float d : {0.f, 0.1f, 0.37f, 0.5f, 0.93f, 1.f})
            for (float t : {-0.99f, -0.5f, 0.f, 0.25f, 0.7f, 0.99f}) {
                // Eight curves, six distances and six thresholds make 288 rows, which count as one
                // case. Negative thresholds exercise the absolute value.
                const WeightPair w = ReductionWeights(curve, d, t);
                rows += (rows.empty() ? "[" : ",[") + std::to_string(curve) + "," + Bits(d) + "," +
                        Bits(t) + "," + Bits(w.near) + "," + Bits(w.far) + "]";
            }
    add("{\"kind\":\"curves\",\"rows\":[" + rows + "]}");
    json += "\n]\n";
    const auto path = qc::test::TestRoot() / "shattered_cases.json";
    qc::test::WriteFileBytes(path, json);
    const auto run = qc::test::RunCommand(
        {"/usr/bin/python3",
         (qc::test::SourceDir() / "src/effects/transitions/shattered_oracle.py").string(),
         path.string()});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The count guards against a script that succeeds after reading only part of the file: 160
    // radial, 7 grid and 1 curve case make the expected text "ok 168".
    EXPECT_EQ(run.out, "ok " + std::to_string(cases) + "\n") << run.err;
}
