/*
 * Checks both hint formatters with GoogleTest against whole strings: scaled and infinite bounds
 * for integers, then the part the description plays. The current value's text is taken from the
 * parameter itself, so only the text around it is pinned down.
 */
#include "model/params/RangeHints.h"

#include <gtest/gtest.h>

#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

TEST(RangeHints, IntegerRangesWithDividers) {
    struct Case {
        int divider, minimum, maximum;
        const char* bounds;
    };
    // The limit applies to the raw bound: 2097152 with divider 10 would scale to 209715.2, yet inf
    // is expected.
    for (Case c : {Case{1, 0, 100, "[0; 100]"}, Case{100, -250, 250, "[-2.5; 2.5]"},
                   Case{10, 0, 2097152, "[0; inf]"}, Case{1, -3000000, 5, "[-inf; 5]"}}) {
        CParameterComplexLong p(nullptr, 5, "Level");
        p.SetDivider(c.divider);
        p.SetRange(c.minimum, c.maximum);
        std::string out;
        FormatIntRangeHint(p, &out);
        EXPECT_EQ(out, "Default: " + p.FormatCurrentValue() + ", Range: " + c.bounds);
    }
}

TEST(RangeHints, DoubleRangeAndDescriptions) {
    CParameterComplexDouble p(nullptr, 1.5, "Angle", "Angle", "Turns the picture");
    p.SetRange(-1000000.0, 3000000.0);
    std::string out;
    FormatDoubleRangeHint(p, &out);
    EXPECT_EQ(out,
              "Turns the picture\nDefault: " + p.FormatCurrentValue() + ", Range: [-1000000; inf]");

    // Minimum = maximum: only the description; without one the output is left alone.
    p.SetRange(2.0, 2.0);
    FormatDoubleRangeHint(p, &out);
    EXPECT_EQ(out, "Turns the picture");
    CParameterComplexLong bare(nullptr, 0, "Bare");
    // Starts non-empty so that an unwanted write or clearing would show.
    std::string kept = "kept";
    FormatIntRangeHint(bare, &kept);
    EXPECT_EQ(kept, "kept");
}
