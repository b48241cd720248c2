/*
 * Tests output naming against real folders below the test root, with /sys as the folder that
 * refuses new files. The first cases cover cleaning and assembling names, the next ones the folder
 * probe and the existence test, and the last ones run ChooseOutputFileName with lambdas in place
 * of the user's answers. Within a case the order matters, because the list of used names and the
 * files written so far decide what the next call returns.
 */
#include "media/export/OutputNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestEnvironment.h"

namespace qc::exporting {
namespace {

namespace fs = std::filesystem;

// Returns the path with a trailing separator, so tests can append a file name directly. The folder
// is not emptied first, so the cases use different names to stay apart.
std::string Folder(const std::string& name) {
    fs::path folder = test::TestRoot() / name;
    fs::create_directories(folder);
    return folder.string() + "/";
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(OutputNames, GeneratedNamesLoseSeparatorsAndCollapseRuns) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a:b*c", "a_b_c"}, // two single replacements stay apart
        {"a<>b", "a_b"},    // a run collapses once more than one was replaced
        {"one\ntwo\n", "onetwo"}, {"a?b", "a_b"},
        {"a:?/b", "a_b"}, // a "?" of the text joins the run
        {"x/y", "x_y"},   // a lone replacement is not collapsed
        {"C:1", "C_1"},           {"plain name", "plain name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceInvalidFileNameChars(c.in), c.out) << c.in;
}

TEST(OutputNames, MarkerNamePartsAreCleanedAndCutByCharacters) {
    // The adjacent ">" and "&" give two underscores: unlike ReplaceInvalidFileNameChars, this
    // function does not collapse runs.
    EXPECT_EQ(SanitizeFileNamePart("a<b>&c\"d|e\\f:g*h?i/j", 100), "a_b__c_d_e_f_g_h_i_j");
    // U+FFAE and U+FFA7 are replaced, U+FFA0 is kept.
    EXPECT_EQ(SanitizeFileNamePart("x\xEF\xBE\xAEy\xEF\xBE\xA7z\xEF\xBE\xA0", 100),
              "x_y_z\xEF\xBE\xA0");
    EXPECT_EQ(SanitizeFileNamePart(std::string(70, 'm'), 64), std::string(64, 'm'));
    // 65 two-byte characters cut to 64 whole ones.
    std::string accents;
    for (int i = 0; i < 65; ++i)
        accents += "\xC3\xA9";
    // 64 characters of two bytes each make 128 bytes.
    EXPECT_EQ(SanitizeFileNamePart(accents, 64), accents.substr(0, 128));
}

TEST(OutputNames, OutputNamesFallBackWhenPartsCleanToNothing) {
    const std::string scene = "C:1";
    EXPECT_EQ(MakeOutputFileName("/o/", "Film", &scene, ".mp4"), "/o/Film - C_1.mp4");
    EXPECT_EQ(MakeOutputFileName("/o/", "Film", nullptr, ".mp4"), "/o/Film.mp4");
    const std::string blank = "??";
    EXPECT_EQ(MakeOutputFileName("/o/", "\n", &blank, ".mkv"), "/o/Video - Video.mkv");
    EXPECT_EQ(MakeOutputFileName("/o/", "<>", nullptr, ".mp4"), "/o/Video.mp4");
}

TEST(OutputNames, FolderWriteTestLeavesNothingBehind) {
    const std::string folder = Folder("writable");
    Write(folder + "keep.txt", "mine");
    EXPECT_TRUE(IsFolderWritable(folder));
    EXPECT_TRUE(IsFolderWritable(folder.substr(0, folder.size() - 1))); // without a separator
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The whole listing is compared, so a probe file left behind by either call would show up
    // here.
    EXPECT_EQ(names, std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(Read(folder + "keep.txt"), "mine");
    // sysfs refuses new files even to root.
    EXPECT_FALSE(IsFolderWritable("/sys/"));
    // Only a refusal counts: a missing folder is left to the writer's own error.
    EXPECT_TRUE(IsFolderWritable(folder + "missing/"));
}

TEST(OutputNames, DvdOutputsExistOnlyWithContent) {
    const std::string dvd = Folder("dvd");
    fs::create_directories(dvd + "VIDEO_TS");
    fs::create_directories(dvd + "AUDIO_TS");
    // Both subfolders are present but empty, which does not yet count as an output.
    EXPECT_FALSE(OutputExists(dvd, kOutputTypeDvd));
    Write(dvd + "AUDIO_TS/x.ifo", "x");
    EXPECT_TRUE(OutputExists(dvd, kOutputTypeDvd));
    // With a type other than DVD the path itself is tested, so the single file counts.
    EXPECT_TRUE(OutputExists(dvd + "AUDIO_TS/x.ifo", 8));
    EXPECT_FALSE(OutputExists(dvd + "none.mp4", 8));
}

TEST(OutputNames, SplitOutputsAreNumberedWithoutQuestions) {
    const std::string folder = Folder("split");
    std::vector<std::string> used;
    int questions = 0;
    OutputNameRequest request;
    request.outputName = folder + "clip.mp4";
    request.split = true;
    request.usedNames = &used;
    request.askOverwrite = [&](const std::string&) {
        ++questions;
        // Yes lets the run go on, so an unwanted question shows up in the counter and not as a
        // stop.
        return OverwriteAnswer::Yes;
    };
    for (const char* expected : {"clip.mp4", "clip_1.mp4", "clip_2.mp4"}) {
        OutputNameChoice choice = ChooseOutputFileName(request);
        EXPECT_EQ(choice.path, folder + expected);
        EXPECT_FALSE(choice.stop);
        // Putting the file on disk makes the next call meet the name twice, in the used list and
        // in the folder.
        Write(choice.path, "part");
    }
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(used.size(), 3u);
    // A split marker's name goes into the title.
    request.markerName = "Part/2";
    // The marker makes a new title, "clip_Part_2", which nothing has used yet, so no counter
    // follows. The 2 comes from the marker's own name.
    EXPECT_EQ(ChooseOutputFileName(request).path, folder + "clip_Part_2.mp4");
}

TEST(OutputNames, AnExistingOutputIsAskedAboutAndNeverDeleted) {
    const std::string folder = Folder("exists");
    Write(folder + "clip.mp4", "the user's file");
    std::vector<std::string> used;
    OutputNameRequest request;
    request.outputName = folder + "clip.mp4";
    request.usedNames = &used;

    // No one to ask: refused.
    OutputNameChoice refused = ChooseOutputFileName(request);
    EXPECT_TRUE(refused.stop);
    // The refused name was not recorded, so the calls below start from the same empty list.
    EXPECT_TRUE(used.empty());

    int questions = 0;
    // No ends like Cancel here because askSavePath is not set.
    for (OverwriteAnswer answer : {OverwriteAnswer::Cancel, OverwriteAnswer::No}) {
        request.askOverwrite = [&](const std::string&) {
            ++questions;
            return answer;
        };
        EXPECT_TRUE(ChooseOutputFileName(request).stop);
    }
    request.askOverwrite = [&](const std::string& path) {
        ++questions;
        EXPECT_EQ(path, folder + "clip.mp4");
        return OverwriteAnswer::Yes;
    };
    OutputNameChoice accepted = ChooseOutputFileName(request);
    EXPECT_FALSE(accepted.stop);
    EXPECT_TRUE(accepted.replaces);
    EXPECT_EQ(accepted.path, folder + "clip.mp4");
    // One question each for Cancel, No and Yes; the first call had no callback to count.
    EXPECT_EQ(questions, 3);
    // The writer replaces the file when its new one is complete; until then it stays.
    EXPECT_EQ(Read(folder + "clip.mp4"), "the user's file");
}

TEST(OutputNames, AnUnwritableFolderIsReplacedOrStopsTheRun) {
    OutputNameRequest request;
    request.outputName = "/sys/clip.mp4";
    OutputNameChoice stopped = ChooseOutputFileName(request);
    EXPECT_TRUE(stopped.stop);
    // The path is filled in even on a stop, so the caller can name it in a message.
    EXPECT_EQ(stopped.path, "/sys/clip.mp4");
    EXPECT_TRUE(stopped.folderRefused);

    const std::string videos = Folder("videos");
    request.askOtherFolder = [&](const std::string& path) {
        EXPECT_EQ(path, "/sys/clip.mp4");
        // Folder() already ends the path with a separator, as askOtherFolder requires.
        return videos;
    };
    OutputNameChoice moved = ChooseOutputFileName(request);
    EXPECT_FALSE(moved.stop);
    EXPECT_TRUE(moved.folderMoved);
    // Only the folder changes; the file name of the planned output is kept.
    EXPECT_EQ(moved.path, videos + "clip.mp4");
}

} // namespace
} // namespace qc::exporting
