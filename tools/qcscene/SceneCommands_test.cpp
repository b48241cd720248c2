// qcscene scene-roundtrip: a scene saved, read back with one class missing and saved again is
// the same file element for element, in both section encodings; the compound-file readers of
// olefile and libgsf see the same tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "TestEnvironment.h"

namespace {

std::string Tool(const char* folder, const char* name) {
    return (qc::test::BinaryDir() / "tools" / folder / name).string();
}

// The paths of every element below the root, "/"-separated, as olefile lists them (storages
// included).
std::set<std::string> OlefilePaths(const std::string& file) {
    const char* script = "import olefile,sys\n"
                         "f=olefile.OleFileIO(sys.argv[1])\n"
                         "for p in f.listdir(streams=True,storages=True):print('/'.join(p))\n";
    auto r = qc::test::RunCommand({"/usr/bin/python3", "-c", script, file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> paths;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        paths.insert(line);
    return paths;
}

// The same from "gsf list" (lines "d|f  [date]  size  path", the root left out).
std::set<std::string> GsfPaths(const std::string& file) {
    auto r = qc::test::RunCommand({"gsf", "list", file});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> paths;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 2 || (line[0] != 'd' && line[0] != 'f'))
            continue;
        const std::string path = line.substr(line.rfind(' ') + 1);
        if (path != "*root*")
            paths.insert(path);
    }
    return paths;
}

class SceneRoundtrip : public ::testing::TestWithParam<bool> {};

TEST_P(SceneRoundtrip, ResavedSceneIsTheSameFile) {
    const std::string c1 = (qc::test::TestRoot() / "c1.stg").string();
    const std::string c2 = (qc::test::TestRoot() / "c2.stg").string();
    std::vector<std::string> argv = {Tool("qcscene", "qcscene"),
                                     "scene-roundtrip",
                                     "--fixture",
                                     "f1",
                                     "--file",
                                     c1,
                                     "--resave",
                                     c2};
    if (GetParam())
        argv.push_back("--record-streams");
    auto run = qc::test::RunCommand(argv);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    auto d1 = qc::test::RunCommand({Tool("qcstore", "qcstore"), "dump", c1});
    auto d2 = qc::test::RunCommand({Tool("qcstore", "qcstore"), "dump", c2});
    ASSERT_EQ(d1.exitCode, 0) << d1.err;
    EXPECT_EQ(d1.out, d2.out);
    // The stored-only class came back as itself, at the top level and as a child.
    EXPECT_NE(d2.out.find("ClassID1 (0x0003) = 1203"), std::string::npos) << d2.out;

    const std::set<std::string> paths = OlefilePaths(c1);
    for (const char* expected : {"Layer0", "Layer1", "Object0/Effect0", "Object0/Effect1",
                                 "Object0/Marker0", "Object0/Param0", "Object1", "Marker0"})
        EXPECT_TRUE(paths.count(expected)) << expected;
    EXPECT_FALSE(paths.count("Layer2"));
    // Section streams: olefile keeps the leading control character of property-set names.
    std::set<std::string> storages;
    for (const std::string& p : paths)
        if (p.find('\x05') == std::string::npos)
            storages.insert(p);
    std::set<std::string> gsf = GsfPaths(c1);
    for (auto it = gsf.begin(); it != gsf.end();)
        it = it->find('\x05') != std::string::npos ? gsf.erase(it) : std::next(it);
    EXPECT_EQ(storages, gsf);
    EXPECT_EQ(OlefilePaths(c2), paths);
}

INSTANTIATE_TEST_SUITE_P(Encodings, SceneRoundtrip, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "RecordStreams" : "PropertySets";
                         });

} // namespace
