// The Arabic forms and lam-alef tables against Python's Unicode database: each presentation form
// must decompose to its letter (or the lam and alef of its ligature) with the position of its
// column, and every form the database has for a letter of the table must be in the table (but for
// the Uighur initial and medial alef maksura: the letter joins on the right only).

#include <gtest/gtest.h>

#include <cstdio>

#include "TestEnvironment.h"
#include "objects/richtext/ArabicForms.h"

namespace richtext {
namespace {

const char* const kPython = "/usr/bin/python3";

// Reads "form letter position" lines (lam-alef ligatures: "form lam alef position"), and prints
// one line per disagreement.
const char* const kCheck = R"py(
import sys, unicodedata
bad = []
seen = set()
for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    form = int(f[0], 16)
    seen.add(form)
    want = ' '.join(['<' + f[-1] + '>'] + ['%04X' % int(x, 16) for x in f[1:-1]])
    got = unicodedata.decomposition(chr(form))
    if got != want:
        bad.append('U+%04X: table says %s, Unicode says %s' % (form, want, got or 'nothing'))
letters = {int(l.split()[1], 16) for l in open(sys.argv[1]) if len(l.split()) == 3}
for cp in list(range(0xFB50, 0xFE00)) + list(range(0xFE70, 0xFF00)):
    d = unicodedata.decomposition(chr(cp)).split()
    if len(d) == 2 and d[0] in ('<isolated>', '<initial>', '<medial>', '<final>') \
            and int(d[1], 16) in letters and cp not in seen and cp not in (0xFBE8, 0xFBE9):
        bad.append('U+%04X (%s of U+%s) is missing' % (cp, d[0], d[1]))
print('\n'.join(bad))
)py";

TEST(ArabicFormsOracle, FormsDecomposeToTheirLetterAndPosition) {
    QC_REQUIRE_TOOL(kPython);
    std::string lines;
    char buf[64];
    for (const ArabicForms& row : kArabicForms) {
        const std::pair<char16_t, const char*> columns[] = {{row.isolated, "isolated"},
                                                            {row.initial, "initial"},
                                                            {row.medial, "medial"},
                                                            {row.final, "final"}};
        for (auto [form, position] : columns) {
            // Tatweel has no presentation form: it stands for itself.
            if (!form || form == row.letter)
                continue;
            snprintf(buf, sizeof buf, "%04X %04X %s\n", unsigned(form), unsigned(row.letter),
                     position);
            lines += buf;
        }
    }
    for (const LamAlef& l : kLamAlef)
        for (auto [form, position] :
             {std::pair{l.isolated, "isolated"}, std::pair{l.final, "final"}}) {
            snprintf(buf, sizeof buf, "%04X %04X %04X %s\n", unsigned(form), unsigned(l.lam),
                     unsigned(l.alef), position);
            lines += buf;
        }
    const auto table = qc::test::TestRoot() / "arabic-forms.txt";
    qc::test::WriteFileBytes(table, lines);
    auto r = qc::test::RunCommand({kPython, "-c", kCheck, table.string()}, lines);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\n");
    // Letters with only isolated and final forms, and hamza with its isolated form only.
    for (char16_t c : {0x0622, 0x0623, 0x0624, 0x0625, 0x0627, 0x0629, 0x062F, 0x0630, 0x0631,
                       0x0632, 0x0648, 0x0649}) {
        const ArabicForms* f = FindArabicForms(c);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->isolated && f->final && !f->initial && !f->medial) << std::hex << int(c);
    }
    EXPECT_EQ(FindArabicForms(0x0621)->final, 0);
}

} // namespace
} // namespace richtext
