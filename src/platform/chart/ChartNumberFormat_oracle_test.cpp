// Number and date-time formats in "C"/en-US against Python's formatting of the same values and
// date fields.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestEnvironment.h"
#include "platform/chart/ChartKit.h"

namespace chartkit {
namespace {

// Turns a calendar date and time into an OLE date, with whole days before the point and the time
// of day after it. The test passes the result to FormatDateTime, while the script gets the
// separate fields.
double OleDate(int y, int m, int d, int h, int min, int s) {
    // Days from 1899-12-30 to the date (proleptic Gregorian), then the time.
    const auto days = [](int year, int month, int day) {
        // Years are counted from March, so a leap day falls at the very end of its year and
        // 2000-02-29 belongs to the counted year 1999.
        year -= month <= 2;
        // Taking 399 off a negative year makes the integer division round down, which keeps yoe
        // within 0..399.
        const int era = (year >= 0 ? year : year - 399) / 400;
        const int yoe = year - era * 400;
        // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0 for March, 31
        // for April, 61 for May.
        const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // An era of 400 years has 146097 days. The last constant only moves day zero and cancels
        // in the subtraction below.
        return era * 146097 + doe - 719468;
    };
    // Dividing by 86400.0 keeps the fraction: 12:30:00 is 45000 seconds, or about 0.5208 of a day.
    return days(y, m, d) - days(1899, 12, 30) + (h * 3600 + min * 60 + s) / 86400.0;
}

TEST(ChartNumberFormatOracle, NumbersAndDatesAgreeWithPython) {
    QC_REQUIRE_TOOL("python3");
    std::ostringstream lines;
    const double values[] = {0,         1,           -1,     0.5,
                             1234.5678, -98765.4321, 1e6,    123456789.125,
                             0.000123,  42.0049,     -0.004, 7.25e-5};
    for (int category = 0; category <= 4; ++category)
        for (int decimals = -1; decimals <= 9; ++decimals)
            for (int separator = 0; separator <= 1; ++separator)
                for (double v : values) {
                    // Among the values only 7.25e-5 is dropped here; 0.000123 lies above the
                    // limit.
                    if (category <= 1 && decimals < 0 && std::fabs(v) > 0 && std::fabs(v) < 1e-4)
                        continue; // the general form turns scientific there
                    if (category == 4 && decimals < 0)
                        continue;
                    NumberFormat f;
                    f.Set("Category", category);
                    f.Set("DecimalPlaces", decimals);
                    f.Set("UseThousandSeparator", Value(separator == 1));
                    f.RefreshNumberFormats();
                    std::ostringstream value;
                    // Seventeen significant digits let the script read back exactly the same
                    // double.
                    value.precision(17);
                    value << v;
                    lines << "number\t" << category << "\t" << decimals << "\t" << separator << "\t"
                          << value.str() << "\t" << f.FormatNumber(v) << "\n";
                }
    struct When {
        int y, m, d, h, min, s;
    };
    const When whens[] = {{2024, 3, 7, 9, 5, 3},
                          {1999, 12, 31, 23, 59, 59},
                          {2000, 2, 29, 0, 0, 0},
                          {1901, 1, 1, 12, 30, 0},
                          {2031, 10, 15, 13, 4, 9}};
    const char* patterns[] = {
        "yyyy-MM-dd HH:mm:ss", "ddd, MMM d ''yy h:m:s tt", "dddd 'at' hh tt", "yyyy Q MM", "'open",
        "d/M/y H:mm"};
    for (const When& w : whens) {
        const double ole = OleDate(w.y, w.m, w.d, w.h, w.min, w.s);
        const auto fields = [&] {
            std::ostringstream o;
            o << w.y << "\t" << w.m << "\t" << w.d << "\t" << w.h << "\t" << w.min << "\t" << w.s;
            return o.str();
        }();
        for (int category = 0; category <= 6; ++category) {
            NumberFormat f;
            f.Set("DateTimeCategory", category);
            f.RefreshDateTimeFormat();
            lines << "date\t" << category << "\t" << fields << "\t" << f.FormatDateTime(ole)
                  << "\n";
        }
        for (const char* pattern : patterns) {
            NumberFormat f;
            f.Set("DateTimeCategory", int(kDtCustom));
            SetNumberFormatDateTimeFormat(f, pattern);
            lines << "date\t" << pattern << "\t" << fields << "\t" << f.FormatDateTime(ole) << "\n";
        }
    }
    // All cases go to the script in a single run, one tab-separated line each.
    const auto run = qc::test::RunCommand(
        {"/usr/bin/python3",
         (qc::test::SourceDir() / "src/platform/chart/oracle/number_formats.py").string()},
        lines.str());
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

} // namespace
} // namespace chartkit
