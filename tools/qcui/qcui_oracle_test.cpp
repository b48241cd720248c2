// qcui as a reviewer runs it: one dialog per run, checked with jq.

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

// The tests start the built program as a child process, so what one run saves is visible to the
// next only through whatever the program stores outside itself.
std::string Qcui() {
    return (qc::test::BinaryDir() / "tools/qcui/qcui").string();
}

// With -e, jq exits with 0 only when its last output is neither false nor null, so a filter that
// yields a boolean works as an assertion. Text that is not JSON, or a filter with a syntax error,
// also gives a nonzero exit code and so counts as a failed check.
bool Jq(const std::string& json, const std::string& filter) {
    const auto r = qc::test::RunCommand({qc::test::FindTool("jq"), "-e", filter}, json);
    return r.exitCode == 0;
}

// The two runs must stay in this order: the first answers the dialog and thereby stores the type
// and the check box, the second passes the same filter without answers and must find them again.
TEST(Qcui, OpenFileDialogRemembersTheTypeBetweenRuns) {
    // Without jq each Jq() call would return false, so a machine that lacks the tool would report
    // failures in qcui; the test is skipped instead.
    if (qc::test::FindTool("jq").empty())
        GTEST_SKIP() << "jq is not installed";
    const std::string home = qc::test::TestRoot().string();
    // Pairs of description and pattern separated by bars, with a double bar at the end. The index
    // counts pairs from 1, so the answer's filter 2 selects "All (*.*)" although the chosen file
    // is an .mov.
    const std::string filter = "Movies (*.mov)|*.mov|All (*.*)|*.*||";
    auto first = qc::test::RunCommand(
        {Qcui(), "run", "COpenFileDialog", "--args", "{\"filter\":\"" + filter + "\"}", "--answers",
         "{\"file\":[\"" + home + "/x.mov\"],\"filter\":2,\"check\":true}", "--dump"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(Jq(first.out, ".result==1 and .members.filterIndex==2")) << first.out;
    auto second = qc::test::RunCommand(
        {Qcui(), "run", "COpenFileDialog", "--args", "{\"filter\":\"" + filter + "\"}", "--dump"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // Nobody answers the second dialog, so its result is 2 (IDCANCEL) where the first gave 1
    // (IDOK). Index and check box must still be the ones stored by the first run.
    EXPECT_TRUE(Jq(second.out, ".result==2 and .members.filterIndex==2 and .members.check"))
        << second.out;
}

TEST(Qcui, EveryDialogRunsAndRefusesBadArguments) {
    if (qc::test::FindTool("jq").empty())
        GTEST_SKIP() << "jq is not installed";
    const auto list = qc::test::RunCommand({Qcui(), "list"});
    ASSERT_EQ(list.exitCode, 0);
    std::istringstream names(list.out);
    int count = 0;
    // The list holds one name per line. The trailing newline adds no empty name, because
    // std::getline fails at the end of the stream.
    for (std::string name; std::getline(names, name); ++count) {
        // Neither arguments nor answers are passed, so each listed entry has to run on its
        // defaults and still dump a result and an object of members.
        const auto r = qc::test::RunCommand({Qcui(), "run", name, "--dump"});
        EXPECT_EQ(r.exitCode, 0) << name << ": " << r.err;
        EXPECT_TRUE(Jq(r.out, ".result != null and (.members|type)==\"object\"")) << name;
    }
    // A lower bound lets new dialogs join the list without a change here, and it also stops an
    // empty list from passing, since the loop above would then check nothing.
    EXPECT_GE(count, 11);
    const auto ok = qc::test::RunCommand(
        {Qcui(), "run", "CNormalizeSettings", "--answers", "{\"result\":1}", "--dump"});
    // The parentheses around the negation are needed: the pipe binds more loosely than "and" in
    // jq, so without them the whole condition would be negated.
    EXPECT_TRUE(Jq(ok.out, ".result==1 and .members.level==80 and (.members.withFilters|not)"))
        << ok.out;
    // An unknown name ends with exit code 1, while arguments that can't be parsed (the unclosed
    // "[1") and unknown options end with 2.
    EXPECT_EQ(qc::test::RunCommand({Qcui(), "run", "CNope", "--dump"}).exitCode, 1);
    EXPECT_EQ(qc::test::RunCommand({Qcui(), "run", "CNormalizeSettings", "--args", "[1"}).exitCode,
              2);
    EXPECT_EQ(qc::test::RunCommand({Qcui(), "run", "CNormalizeSettings", "--bogus"}).exitCode, 2);
}

TEST(Qcui, SpiderwebEntryBakesADraggedPoint) {
    if (qc::test::FindTool("jq").empty())
        GTEST_SKIP() << "jq is not installed";
    // Untouched, pure red stays pure red; the red ray's rim point dragged 40 px inward
    // desaturates it (still red, lightness kept).
    const auto plain =
        qc::test::RunCommand({Qcui(), "run", "Spiderweb", "--args", "{\"web\":8}", "--dump"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(Jq(plain.out, ".members.points==65 and .members.changed==0 and "
                              "(.members.red[0]-1|fabs)<1e-6 and (.members.red[1]|fabs)<1e-6"))
        << plain.out;
    const auto dragged = qc::test::RunCommand(
        {Qcui(), "run", "Spiderweb", "--args",
         "{\"web\":8,\"drag\":{\"ray\":0,\"point\":6,\"dx\":0,\"dy\":40}}", "--dump"});
    ASSERT_EQ(dragged.exitCode, 0) << dragged.err;
    // Equal green and blue keep the hue at red, and half the sum of the largest and smallest
    // channel is the HSL lightness. For example 0.9, 0.1, 0.1 is paler than 1, 0, 0, yet both give
    // 0.5.
    EXPECT_TRUE(Jq(dragged.out, ".members.changed>0 and .members.rebuilds==1 and "
                                ".members.red[0]<0.95 and .members.red[1]>0.05 and "
                                "(.members.red[1]-.members.red[2]|fabs)<1e-6 and "
                                "((.members.red[0]+.members.red[1])/2-0.5|fabs)<0.01"))
        << dragged.out;
}

TEST(Qcui, LutPageEntryBakesADraggedPointIntoTheSwatch) {
    if (qc::test::FindTool("jq").empty())
        GTEST_SKIP() << "jq is not installed";
    // The page's own timer bakes the web into the object's LUT: untouched, the swatch's red stays
    // red; the red ray's point dragged inward gives a paler red, the other samples unchanged.
    const auto plain =
        qc::test::RunCommand({Qcui(), "run", "LutPage", "--args", "{\"web\":8}", "--dump"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_TRUE(Jq(plain.out, ".members.points==65 and .members.swatch[0]==[1,0,0] and "
                              ".members.choices[0]==\"Don't use LUT\""))
        << plain.out;
    const auto dragged = qc::test::RunCommand(
        {Qcui(), "run", "LutPage", "--args",
         "{\"web\":8,\"drag\":{\"ray\":0,\"point\":6,\"dx\":0,\"dy\":40}}", "--dump"});
    ASSERT_EQ(dragged.exitCode, 0) << dragged.err;
    // The rebuild count is only bounded from below here, while the Spiderweb test demands exactly
    // one. Sample 2 is compared exactly, so a drag on the red ray that leaked into pure green
    // would fail.
    EXPECT_TRUE(Jq(dragged.out, ".members.rebuilds>=1 and .members.swatch[0][0]<0.95 and "
                                ".members.swatch[0][1]>0.05 and .members.swatch[2]==[0,1,0]"))
        << dragged.out;
    const auto chooser = qc::test::RunCommand({Qcui(), "run", "LutChooser", "--dump"});
    ASSERT_EQ(chooser.exitCode, 0) << chooser.err;
    // The ids are compared as one array, so the order of the menu entries counts as well as their
    // presence. Entry 101 is looked up by its id and has to be greyed when the chooser runs
    // without arguments.
    EXPECT_TRUE(Jq(chooser.out, ".members.choices[0]==\"Don't use LUT\" and "
                                "([.members.menu[].id]==[100,19,1,2,3,101,102]) and "
                                "([.members.menu[]|select(.id==101)][0].greyed)"))
        << chooser.out;
}

} // namespace

// The message box entry headless (extra buttons, the kind's title, the split texts) and the spline
// editor's double click in empty space.
TEST(Qcui, MessageBoxAndSplineEditorEntries) {
    if (qc::test::FindTool("jq").empty())
        GTEST_SKIP() << "jq is not installed";
    const auto m = qc::test::RunCommand(
        {Qcui(), "run", "MessageBox", "--args",
         "{\"flags\":\"0x506\",\"text\":\"Body\\nHead\",\"ids\":[20015,20016]}", "--answers",
         "{\"task\":20016}", "--dump"});
    ASSERT_EQ(m.exitCode, 0) << m.err;
    // The result is the id named by the answer. Buttons are sorted before the comparison, so their
    // order on screen is not tested; 6 and 7 are IDYES and IDNO, the other two come from "ids".
    // The text is split at the line break: the second line becomes the instruction, the first the
    // content.
    EXPECT_TRUE(Jq(m.out,
                   ".result==20016 and .members.shown.title==\"Confirmation\" and "
                   "([.members.shown.buttons[].id]|sort)==[6,7,20015,20016] and "
                   ".members.shown.instruction==\"Head\" and .members.shown.content==\"Body\""))
        << m.out;
    const auto s = qc::test::RunCommand({Qcui(), "run", "SplineEditor", "--args",
                                         "{\"case\":\"long\",\"dblclick\":[157,60]}", "--dump"});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    EXPECT_TRUE(Jq(s.out, ".members.doubleClick.index==-1 and (.members.keys|length)==6 and "
                          ".members.keys[2][0]==0.38"))
        << s.out;
}

// The key editor page entry: a key inserted at the cursor keeps the curve's value there, and the
// mode cycles 2 → 3 → 4.
TEST(Qcui, KeyEditorPageEntry) {
    if (qc::test::FindTool("jq").empty())
        GTEST_SKIP() << "jq is not installed";
    const auto s =
        qc::test::RunCommand({Qcui(), "run", "KeyEditorPage", "--args",
                              "{\"cursor\":70,\"commands\":[7220,7212,7212]}", "--dump"});
    ASSERT_EQ(s.exitCode, 0) << s.err;
    EXPECT_TRUE(Jq(s.out, ".members.mode==4 and (.members.keys|length)==6 and "
                          ".members.keys[3][1]==78 and .members.cursor==70"))
        << s.out;
}
