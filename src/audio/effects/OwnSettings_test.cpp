// Values kept in an effect's own settings section: what a section without a value, a value out of
// a bounded range and a save in table order give, read back by an outside property-set decoder;
// and the object base building no parameter for such rows.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "TestEnvironment.h"
#include "audio/effects/BaseAudioEffect.h"
#include "audio/effects/OwnSettings.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

using namespace qc::audio;
using qc::params::ParamDeclaration;

constexpr qc::params::ParamChoice kKinds[] = {qc::params::ChoiceText("One", 0),
                                              qc::params::ChoiceText("Two", 1)};
constexpr ParamDeclaration kRows[] = {
    OwnHeading("Settings"),
    OwnWhole("Count", 1).Range(1, 10).Clamped(),
    OwnChoice("Kind", 0).Choices(kKinds),
    OwnReal("Level", -5.0).Range(-100, 100),
    OwnTime("Offset", 200.0).Range(0, 2147483647),
    OwnButton("Dialog"),
};

// A storage file whose audio effect settings section holds the given whole and real values.
std::string WriteSection(const char* name, int count, double level) {
    const std::string path = (qc::test::TestRoot() / name).string();
    CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
    {
        CPropertiesWriter s = root.CreateProperties(FMTID_AudioEffectSettings);
        s.WriteInt("Count", count);
        s.WriteDouble("Level", level);
        s.CloseProperties();
    }
    EXPECT_TRUE(root.Commit());
    return path;
}

TEST(OwnSettings, LoadKeepsWhatTheSectionLacksAndBoundsBoundedValues) {
    struct Case {
        int stored;
        double expected;
    };
    for (const Case c : {Case{4, 4}, Case{0, 1}, Case{99, 10}, Case{-7, 1}}) {
        COwnSettings s(kRows);
        s.Set(kRows[2], 1);
        const std::string path = WriteSection("own.stg", c.stored, 12.5);
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        CPropertiesReader section = root.OpenProperties(FMTID_AudioEffectSettings);
        ASSERT_FALSE(section.IsPropertiesFailed());
        s.Load(section);
        EXPECT_EQ(s.Get(kRows[1]), c.expected) << c.stored;
        EXPECT_EQ(s.Get(kRows[2]), 1) << "a value the section lacks stays";
        EXPECT_EQ(s.Get(kRows[3]), 12.5);
        EXPECT_EQ(s.Get(kRows[4]), 200.0) << "the default stays";
    }
}

TEST(OwnSettings, SaveWritesEveryValueInTableOrderWithItsType) {
    COwnSettings s(kRows);
    s.Set(kRows[2], 1);
    s.Set(kRows[3], -42.25);
    const std::string path = (qc::test::TestRoot() / "own-save.stg").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CPropertiesWriter section = root.CreateProperties(FMTID_AudioEffectSettings);
        EXPECT_TRUE(s.Save(section));
        section.CloseProperties();
        EXPECT_TRUE(root.Commit());
    }
    const auto dump = qc::test::RunCommand(
        {"/usr/bin/python3", (qc::test::SourceDir() / "tools/qcstore/propsetdump.py").string(),
         path, "30AB2E9B-EC15-40FD-B32F-780E2CB00699"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    // The names in order, each with its type and value; headings and buttons write nothing.
    std::istringstream lines(dump.out);
    std::string written;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  ", 0) == 0)
            written += line.substr(line.find(' ', 2) + 1) + "\n";
    EXPECT_EQ(written, "Count 0x0003 1\nKind 0x0003 1\nLevel 0x0005 -42.25\nOffset 0x0005 200.0\n")
        << dump.out;
}

TEST(OwnSettings, TheObjectBaseBuildsNoParameterForRowsOfTheOwnSection) {
    static constexpr ParamDeclaration kMixed[] = {
        qc::params::Category("Mixed"),
        qc::params::Keyed("Kept", 3),
        OwnReal("Own", 1.0),
    };
    CBaseAudioEffect effect;
    const std::size_t before = effect.GetParameters().size();
    effect.DeclareParameters(kMixed);
    EXPECT_EQ(effect.GetParameters().size(), before + 2);
    EXPECT_NE(effect.Declared(kMixed[1]), nullptr);
    EXPECT_EQ(effect.Declared(kMixed[2]), nullptr);
    EXPECT_EQ(effect.FindParameter("Own"), nullptr);
}

} // namespace
