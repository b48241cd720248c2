/*
 * Checks the naming and numbering rules on plain strings, then the choice of a newer copy on real
 * files under the test root. The file test depends on Touch, which gives each file a set time, so
 * that the outcome follows from the order of the times and not from how fast the test runs.
 */
#include "model/project/ProjectFileChoice.h"

#include <sys/time.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qc::project {
namespace {

namespace fs = std::filesystem;

// Has to keep the shape of a GUID: the local folder and the offered copies expected below depend
// on it.
constexpr const char* kUid = "0f8fad5b-d9cb-469f-a165-70867728950e";

TEST(ProjectFileChoice, ProjectExtensionInAnyCase) {
    struct Case {
        const char* path;
        bool project;
    };
    // clang-format off
    const Case cases[] = {
        {"/a/b.vproj", true}, {"B.VPROJ", true},   {"/a/b.vProj", true}, {"/a/b.vproj.bak", false},
        {"/a.vproj/b", false}, {"/a/vproj", false}, {"", false},          {"/a/b.mproj", false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(HasProjectExtension(c.path), c.project) << c.path;
    EXPECT_EQ(BackupPath("/a/b.vproj"), "/a/b.vproj.bak");
}

TEST(ProjectFileChoice, AutoSaveNumbersNextCopyAndRotation) {
    struct NumberCase {
        const char* name;
        int number;
    };
    // "abcdefgh7x.vproj" shows that the first eight characters are skipped unchecked and that the
    // digits end at the first other character. "notes.txt" has nine characters, and its ninth is
    // no digit, hence 0 and not -1.
    for (const NumberCase& c : {NumberCase{"autosave12.vproj", 12},
                                {"autosave.vproj", 0},
                                {"autosave", -1},
                                {"notes.txt", 0},
                                {"abcdefgh7x.vproj", 7}})
        EXPECT_EQ(AutoSaveNumber(c.name), c.number) << c.name;
    EXPECT_EQ(NextAutoSaveNumber({}), 1);
    EXPECT_EQ(NextAutoSaveNumber({"autosave2.vproj", "autosave9.vproj"}), 10);

    const std::vector<std::string> five = {"autosave1.vproj", "autosave2.vproj", "autosave3.vproj",
                                           "autosave4.vproj", "autosave5.vproj"};
    // Five copies at a limit of 5 lose the oldest number, making room for the next copy; at a
    // limit of 6 there is room already.
    EXPECT_EQ(AutoSaveCopiesToDelete(five, 5), (std::vector<std::string>{"autosave1.vproj"}));
    EXPECT_EQ(AutoSaveCopiesToDelete(five, 6), std::vector<std::string>{});
    // A limit of 0 empties the list, and the result follows the numbers, not the order given.
    EXPECT_EQ(AutoSaveCopiesToDelete({"autosave9.vproj", "autosave2.vproj"}, 0),
              (std::vector<std::string>{"autosave2.vproj", "autosave9.vproj"}));
    // Names without a number are never deleted, whatever they are.
    EXPECT_EQ(AutoSaveCopiesToDelete({"a.vproj", "b.vproj"}, 1), std::vector<std::string>{});

    // Both ends of the valid range and the first value beyond each.
    EXPECT_EQ(AutoSavePeriodSeconds(1), 180);
    EXPECT_EQ(AutoSavePeriodSeconds(8), 3600);
    EXPECT_EQ(AutoSavePeriodSeconds(0), 0);
    EXPECT_EQ(AutoSavePeriodSeconds(9), 0);

    EXPECT_EQ(AutoSaveFolder("/p/a.vproj", kUid, "/data/"),
              std::string("/p/AutoSave/a/") + kUid + "/");
    // A UID that is not shaped like a GUID never names a folder.
    for (const char* uid : {"../../x", "", "not-a-guid"}) {
        // The path is hashed here, not the UID, so none of the UID's text can show up in the
        // folder.
        const std::string f = AutoSaveFolder("/p/a.vproj", uid, "/data/");
        EXPECT_EQ(f.rfind("/data/AutoSave/", 0), 0u) << uid;
        EXPECT_EQ(f.find(".."), std::string::npos) << uid;
    }
    // A well-formed UID is not enough: without a project path there is no folder to put the copies
    // beside.
    EXPECT_EQ(AutoSaveFolder("", kUid, "/data/").rfind("/data/AutoSave/", 0), 0u);
}

void Touch(const fs::path& path, std::time_t when) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "not a project";
    // Access and write time are set alike because ProjectFileTime takes the later of the two. The
    // stream above is a temporary, closed by the end of its statement, so its write cannot
    // overwrite these times.
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// The autosaved copy is offered only when it is newer than the file and its ".bak", and only
// from a folder named by a GUID. (These files hold no UID: the one copies folder there is names
// it, so the copy would be kept as a copy.)
TEST(ProjectFileChoice, NewerAutoSaveCopyIsOfferedOnlyWhenNewest) {
    const std::time_t now = std::time(nullptr);
    struct Case {
        const char* what;
        const char* folderName;
        std::time_t copy, backup; // 0: no .bak
        bool offered;
    };
    // The project file is always dated now - 1000. A copy at now - 10 beats it, one at now - 2000
    // does not, and a backup at now - 5 beats the copy at now - 10.
    const Case cases[] = {
        {"newer copy", kUid, now - 10, 0, true},
        {"older copy", kUid, now - 2000, 0, false},
        {"backup newer than the copy", kUid, now - 10, now - 5, false},
        {"backup older than the copy", kUid, now - 10, now - 500, true},
        {"folder not named by a GUID", "notaguid", now - 10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = test::TestRoot() / "choice";
        // Leftovers would change the next case: a second folder beside "notaguid", for example,
        // would mean there is no longer a single one to take the UID from.
        fs::remove_all(folder);
        const fs::path file = folder / "c.vproj";
        Touch(file, now - 1000);
        const fs::path copy = folder / "AutoSave" / "c" / c.folderName / "autosave3.vproj";
        Touch(copy, c.copy);
        if (c.backup)
            Touch(BackupPath(file.string()), c.backup);
        const std::optional<AutoSaveChoice> choice = FindNewerAutoSave(file.string());
        ASSERT_EQ(choice.has_value(), c.offered);
        if (choice) {
            EXPECT_EQ(choice->path, copy.string());
            EXPECT_FALSE(choice->ownUid);
        }
    }
    // A missing project file has time 0, which ends the search before any folder is looked at.
    EXPECT_FALSE(FindNewerAutoSave((test::TestRoot() / "missing.vproj").string()));
}

} // namespace
} // namespace qc::project
