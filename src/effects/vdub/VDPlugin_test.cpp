/*
 * Runs the filter host against small test modules and checks result codes, buffers, script
 * parsing, scanning and the preset list. Most tests open the same module the host loads and reach
 * its control record: the test writes the answers the filter's procedures shall give, calls the
 * host, then reads back what the filter saw. This works because opening one shared object twice in
 * a process yields one image with one set of data. The record's holder is declared before the
 * host, so it is destroyed after it and the record stays readable while the host unloads.
 */
#include "effects/vdub/VDPlugin.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "effects/vdub/VDFilterPresets.h"
#include "effects/vdub/testfilter/TestFilterControl.h"

namespace vdPluginsLib {
namespace {

// The test module's steering record; the module stays loaded while the handle lives.
struct Module {
    // Holds its own reference to the image, so the control pointer survives the host's unloading
    // of the module.
    void* handle;
    // Points into the module's data; null when the module did not open or lacks the symbol.
    QcVdTestControl* control;
    explicit Module(const char* path)
        : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)),
          control(handle ? static_cast<QcVdTestControl*>(dlsym(handle, "qc_vdtest_control"))
                         : nullptr) {
        // The record belongs to the image, not to this object: counters and forced results could
        // carry over from earlier use if the image had stayed loaded.
        if (control)
            *control = {};
    }
    ~Module() {
        if (handle)
            dlclose(handle);
    }
};

// Rows are packed without padding, 4 bytes a pixel: a width of 8 gives a pitch of 32. The rate
// 25025 is 25 frames x 1001. The buffer pointers stay null until PrepareFilter fills them in.
VDFrameFormat Format(int w, int h) {
    VDFrameFormat f;
    f.inputWidth = f.outputWidth = w;
    f.inputHeight = f.outputHeight = h;
    f.inputPitch = f.outputPitch = w * 4;
    f.outputRate = f.sourceRate = 25025;
    return f;
}

// The temporary stream closes at the end of its statement, so the bytes are written out before the
// path is handed on.
std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = (qc::test::TestRoot() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(VDPlugin, ListsAndLoadsAModule) {
    Module m(QC_VDTEST_FILTER0);
    ASSERT_NE(m.control, nullptr);
    {
        // The inner scope destroys the host while the module handle is still open, so the deinit
        // count can be read afterwards.
        CVDPlugin host;
        int version = 0;
        ASSERT_EQ(host.LoadModule(QC_VDTEST_FILTER0, &version, true), 0);
        EXPECT_EQ(version, 12);
        EXPECT_EQ(m.control->apiVersion, 12) << "the host offers version 12";
        EXPECT_EQ(host.GetNativeSwitch(), 1);
        ASSERT_EQ(host.GetFilterCount(), 3);
        EXPECT_EQ(host.GetFilterText(0, 0), "QC Invert");
        EXPECT_EQ(host.GetFilterText(1, 1), "Test maker");
        EXPECT_EQ(host.GetFilterText(2, 1), "Grows the frame");
        EXPECT_EQ(host.GetFilterText(0, 3), "");
        EXPECT_EQ(host.GetFilterText(0, -1), "");
        // Listing made no bitmaps: nothing can be prepared.
        VDFrameFormat f = Format(8, 4);
        EXPECT_EQ(host.PrepareFilter(nullptr, &f, 0), 3);
    }
    EXPECT_EQ(m.control->deinits, 1) << "destroying the host calls the module's deinit";
}

TEST(VDPlugin, RunsAnInPlaceFilterOverItsBuffers) {
    Module m(QC_VDTEST_FILTER0);
    CVDPlugin host;
    int version = 0;
    ASSERT_EQ(host.LoadModule(QC_VDTEST_FILTER0, &version, false), 0);
    VDFrameFormat f = Format(8, 4);
    VDParameterFlags flags;
    ASSERT_EQ(host.PrepareFilter(&flags, &f, 0), 0);
    EXPECT_TRUE(host.IsInPlace());
    EXPECT_EQ(f.output, f.input);
    EXPECT_EQ(f.last, nullptr);
    EXPECT_EQ(f.outputWidth, 8);
    // After C++ escaping the script itself holds two backslashes at each place. The missing space
    // after the comma is no matter: the second argument is taken from its quote to the closing
    // one.
    EXPECT_EQ(host.ApplyConfigScript("Config(128, \"C:\\\\filters\\\\a b\")"), 0);
    EXPECT_EQ(m.control->valueCount, 2);
    EXPECT_EQ(m.control->ints[0], 128);
    EXPECT_STREQ(m.control->strings[1], "C:\\filters\\a b") << "doubled backslashes collapse";
    // Starts at 1 so that the check below proves the host wrote 0.
    int changed = 1;
    EXPECT_EQ(host.UpdateOutputFormat(&f, &changed), 0);
    EXPECT_EQ(changed, 0);
    ASSERT_EQ(host.StartFilter(1), 0);
    EXPECT_EQ(m.control->starts, 1);
    for (int i = 0; i < 8 * 4; ++i)
        std::memcpy(f.input + 4 * i, "\x10\x20\x30\xFF", 4);
    // At 25 frames a second each frame lasts 40 ms, so frame 7 begins at 280 ms.
    ASSERT_EQ(host.RunFrame({7, 280, 7, 280}), 0);
    // Each colour byte becomes 0xFF minus itself: 0x10 gives 0xEF, 0x20 gives 0xDF, 0x30 gives
    // 0xCF. The output is the input buffer here, so the source pixels are overwritten.
    EXPECT_EQ(std::memcmp(f.output, "\xEF\xDF\xCF\x80", 4), 0) << "inverted, the filter's alpha";
    EXPECT_EQ(m.control->lastSourceFrame, 7);
    EXPECT_EQ(m.control->lastOutputMs, 280);
    EXPECT_EQ(m.control->lastBitmapFrame, 7);
    char script[512] = {};
    ASSERT_TRUE(host.GetConfigScript(script, sizeof script));
    // The filter's text comes back with single backslashes. Unquote collapses only doubled ones,
    // so applying this string again gives the same path.
    EXPECT_STREQ(script, "Config(128, \"C:\\filters\\a b\")");
    EXPECT_TRUE(host.HasConfigDialog());
    m.control->configResult = 1;
    int redraws = 0;
    host.SetRedoHandler([&](int32_t) { ++redraws; });
    EXPECT_EQ(host.ShowConfigDialog(), 0) << "any answer but -1 counts as success";
    EXPECT_EQ(redraws, 1) << "the dialog's preview reached the redo handler";
    // The handler refers to redraws, which is declared after the host and so is destroyed before
    // it; clearing it leaves the host no reference to a dead local.
    host.SetRedoHandler(nullptr);
    m.control->configResult = -1;
    EXPECT_EQ(host.ShowConfigDialog(), 9);
    ASSERT_EQ(host.StartFilter(0), 0);
    EXPECT_EQ(m.control->ends, 1);
}

TEST(VDPlugin, SeparateOutputGrowsAfterConfiguration) {
    Module m(QC_VDTEST_FILTER0);
    CVDPlugin host;
    ASSERT_EQ(host.LoadModule(QC_VDTEST_FILTER0, nullptr, false), 0);
    VDFrameFormat f = Format(10, 6);
    VDParameterFlags flags;
    ASSERT_EQ(host.PrepareFilter(&flags, &f, 1), 0);
    EXPECT_EQ(flags.separateOutput, 1);
    EXPECT_EQ(flags.needsLastFrame, 2) << "the masked bit";
    EXPECT_NE(f.output, f.input);
    EXPECT_NE(f.last, nullptr);
    // "Grow" declares "0iidl" in its last entry: no comma, so the arguments split at spaces.
    ASSERT_EQ(host.ApplyConfigScript("Grow(8 4)"), 0);
    // The leading "0" is dropped, leaving "iidl", which makes four values. The script supplies 8
    // and 4; the last two have no argument and become 0.0 and 0.
    ASSERT_EQ(m.control->valueCount, 4);
    EXPECT_EQ(m.control->valueTypes[2], kScriptDouble);
    EXPECT_EQ(m.control->valueTypes[3], kScriptInt) << "\"l\" passes a 32-bit integer";
    int changed = 0;
    // The script changes the frame size, so the format must be read again before a frame runs: 10
    // + 8 = 18 wide, 6 + 4 = 10 high, pitch 18 x 4 = 72. The output pointer is taken afresh from
    // the format too.
    ASSERT_EQ(host.UpdateOutputFormat(&f, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(f.outputWidth, 18);
    EXPECT_EQ(f.outputHeight, 10);
    EXPECT_EQ(f.outputPitch, 72);
    EXPECT_NE(f.output, nullptr);
    ASSERT_EQ(host.RunFrame({0, 0, 0, 0}), 0);
    uint32_t corner = 0;
    // The last pixel of the grown frame: row 9, column 17, byte offset 648 + 68 = 716 of 720.
    // Reaching it shows that the filter wrote the whole new size.
    std::memcpy(&corner, f.output + 9 * 72 + 17 * 4, 4);
    EXPECT_EQ(corner, 0x80402010u);
    // Shrinking keeps the buffer and still reports the change.
    uint8_t* grown = f.output;
    // With a comma present the arguments split there; the space left before the second 2 is
    // skipped by the number conversion. The width becomes 10 + 2 = 12.
    ASSERT_EQ(host.ApplyConfigScript("Grow(2, 2)"), 0);
    ASSERT_EQ(host.UpdateOutputFormat(&f, &changed), 0);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(f.output, grown);
    EXPECT_EQ(f.outputWidth, 12);
}

TEST(VDPlugin, OlderFiltersGetTheOlderBitmaps) {
    Module m(QC_VDTEST_FILTER4);
    CVDPlugin host;
    int version = 0;
    ASSERT_EQ(host.LoadModule(QC_VDTEST_FILTER4, &version, false), 0);
    EXPECT_EQ(version, 11);
    VDFrameFormat f = Format(4, 2);
    ASSERT_EQ(host.PrepareFilter(nullptr, &f, 0), 0);
    for (int i = 0; i < 8; ++i)
        std::memcpy(f.input + 4 * i, "\x00\x00\x00\x00", 4);
    ASSERT_EQ(host.RunFrame({1, 40, 1, 40}), 0);
    EXPECT_EQ(std::memcmp(f.output, "\xFF\xFF\xFF\xFF", 4), 0);
    // Older values take "i" and "s" only.
    ASSERT_EQ(host.ApplyConfigScript("Config(5, \"x\")"), 0);
    EXPECT_EQ(m.control->ints[0], 5);
}

TEST(VDPlugin, ResultCodes) {
    // The explicit length of 8 keeps the zero bytes, at which a plain C string would end.
    const std::string windows = WriteFile("filter.vdf", std::string("MZ\x90\0\3\0\0\0", 8) + "PE");
    struct Case {
        const char* what;
        std::string path;
        int code;
        int native;
    } cases[] = {
        {"no filter", QC_VDTEST_FILTER1, 5, 1},
        {"first filter without run", QC_VDTEST_FILTER2, 6, 1},
        {"no deinit entry", QC_VDTEST_FILTER3, 3, 1},
        {"a Windows module needs the wrapper", windows, 10, 0},
        {"a missing file", (qc::test::TestRoot() / "none.vdf").string(), 10, 0},
    };
    // The native switch tells only whether the module came into the process: it is 1 even where
    // loading then fails with 3, 5 or 6.
    for (const Case& c : cases) {
        CVDPlugin host;
        EXPECT_EQ(host.LoadModule(c.path, nullptr, true), c.code) << c.what;
        EXPECT_EQ(host.GetNativeSwitch(), c.native) << c.what;
    }
    EXPECT_FALSE(IsLoadableModuleFile(windows));

    Module m(QC_VDTEST_FILTER0);
    CVDPlugin host;
    VDFrameFormat f = Format(8, 4);
    EXPECT_EQ(host.StartFilter(1), 4) << "nothing loaded";
    EXPECT_EQ(host.RunFrame({}), 4);
    // The script's length is checked before the current filter, so only a script that is short
    // enough gets as far as answer 4.
    EXPECT_EQ(host.ApplyConfigScript("Config(1, \"a\")"), 4);
    EXPECT_EQ(host.ShowConfigDialog(), 7);
    ASSERT_EQ(host.LoadModule(QC_VDTEST_FILTER0, nullptr, false), 0);
    EXPECT_EQ(host.PrepareFilter(nullptr, &f, 3), 4);
    EXPECT_EQ(host.PrepareFilter(nullptr, &f, -1), 4);
    EXPECT_EQ(host.RunFrame({}), 4) << "not prepared";
    m.control->initResult = 2;
    EXPECT_EQ(host.PrepareFilter(nullptr, &f, 0), 8);
    m.control->initResult = 0;
    m.control->paramNotSupported = true;
    VDParameterFlags flags;
    // A stale value, to show that PrepareFilter overwrites the flags even when the filter reports
    // the format as not supported.
    flags.separateOutput = 5;
    ASSERT_EQ(host.PrepareFilter(&flags, &f, 0), 0);
    EXPECT_EQ(flags.notSupported, 1);
    EXPECT_EQ(flags.separateOutput, 0);
    EXPECT_EQ(f.outputWidth, 8);
    EXPECT_NE(f.input, nullptr) << "buffers still allocated";
    m.control->paramNotSupported = false;
    m.control->startResult = 3;
    EXPECT_EQ(host.StartFilter(1), 9);
    m.control->runResult = 1;
    EXPECT_EQ(host.RunFrame({}), 9);
    EXPECT_EQ(host.ApplyConfigScript(std::string(513, 'a').c_str()), 9);
    EXPECT_EQ(host.ApplyConfigScript(("Config(1, \"" + std::string(498, 'a') + "\")").c_str()), 0)
        << "512 characters are taken";
    // The idle filter: no script object, no dialog, no run procedure.
    ASSERT_EQ(host.PrepareFilter(nullptr, &f, 2), 0);
    EXPECT_EQ(host.ApplyConfigScript("Config(1)"), 7);
    EXPECT_EQ(host.ShowConfigDialog(), 7);
    EXPECT_FALSE(host.HasConfigDialog());
    // Loading demands a run procedure of the first filter only; for a later one its absence shows
    // up here, when a frame is run.
    EXPECT_EQ(host.RunFrame({}), 9);
    char buffer[16];
    EXPECT_FALSE(host.GetConfigScript(buffer, sizeof buffer));
    EXPECT_EQ(host.StartFilter(1), 0) << "a missing start procedure counts as success";
    EXPECT_EQ(host.ConnectEvents(), 0);
    EXPECT_EQ(host.DisconnectEvents(), 0);
}

TEST(VDPlugin, MalformedScriptsAreRefused) {
    Module m(QC_VDTEST_FILTER0);
    CVDPlugin host;
    ASSERT_EQ(host.LoadModule(QC_VDTEST_FILTER0, nullptr, false), 0);
    VDFrameFormat f = Format(8, 4);
    ASSERT_EQ(host.PrepareFilter(nullptr, &f, 0), 0);
    // Config takes a number, then a text. An unclosed quote fails in Split; "Config" and
    // "Config(\"" yield no arguments, so the text is found missing. With "q" and "r" the arguments
    // read as "iss", longer than the declared letters, and therefore replace them.
    struct Case {
        const char* script;
        int code;
        int calls; // values seen by the filter (-1: not called)
    } cases[] = {
        {"Other(1, \"a\")", 9, -1},           // no function name
        {"Config(1, \"never closed)", 9, -1}, // a missing closing quote
        {"Config(\"x\", \"y\")", 9, -1},      // a text where a number belongs
        {"Config(1, 2)", 9, -1},              // a number where a text belongs
        {"Config(\"", 9, -1},
        {"Config", 9, -1},
        {"", 9, -1},
        {"Config(7, \"q\" , \"r\")", 0, 3}, // more arguments than declared: all are passed
        {"Config(7, \"a, b\")", 0, 2},      // the comma inside the quotes stays
    };
    for (const Case& c : cases) {
        // Marks the filter as not called; the script function overwrites it with the number of
        // values it receives.
        m.control->valueCount = -1;
        EXPECT_EQ(host.ApplyConfigScript(c.script), c.code) << c.script;
        EXPECT_EQ(m.control->valueCount, c.calls) << c.script;
    }
    // Left by the last case, the only one with this text, so that case must stay at the end of the
    // table.
    EXPECT_STREQ(m.control->strings[1], "a, b");
    EXPECT_EQ(host.ApplyConfigScript(nullptr), 9);
}

TEST(VDPlugin, ScanListsEveryFilterOnceAndNoWindowsModule) {
    Module m(QC_VDTEST_FILTER0);
    // The copy keeps its ELF content under a ".vdf" name: the content decides whether a module
    // loads, not the extension.
    std::filesystem::copy_file(QC_VDTEST_FILTER0, qc::test::TestRoot() / "scan.vdf",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string windows = WriteFile("win.VDF", "MZ not an ELF image");
    std::vector<qc::VirtualDubFilterEntry> list;
    InstallVDPluginHost();
    const std::string path = (qc::test::TestRoot() / "scan.vdf").string();
    qc::AddVirtualDubFilters(path, list);
    // The repeated scan must add nothing, and the Windows file nothing either, so the list ends
    // with the module's three filters.
    qc::AddVirtualDubFilters(path, list);
    qc::AddVirtualDubFilters(windows, list);
    // The factory is shared by the whole process; resetting it keeps this host out of later tests.
    qc::SetVDPluginFactory(nullptr);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].name, "QC Grow");
    EXPECT_EQ(list[1].index, 1);
    EXPECT_EQ(list[1].x64Module, 1);
    EXPECT_NE(list[1].key.find("-1-QC Grow"), std::string::npos);
}

TEST(VDFilterPresets, FolderAndKeys) {
    CVDFilterPresets presets;
    VDFilterPreset p;
    p.key = "ABC-0-Name";
    p.name = "Name";
    presets.Append({p});
    // Keys match without regard to case, and the answer is the preset's position, or -1 for no
    // match or an empty key.
    EXPECT_EQ(presets.FindByKey("abc-0-name"), 0);
    EXPECT_EQ(presets.FindByKey("abc-1-name"), -1);
    EXPECT_EQ(presets.FindByKey(""), -1);
    presets.SetConfiguration(0, "Config(1)");
    EXPECT_EQ(presets.Get(0)->hasConfig, 1);
    EXPECT_FALSE(presets.Get(1));
    const std::string folder = GetVirtualDubFolder(true);
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Only direct children of the folder count: a step upwards and a subfolder are both refused.
    // None of these files is created by the test.
    EXPECT_TRUE(IsInVirtualDubFolder(folder + "a.vdf"));
    EXPECT_FALSE(IsInVirtualDubFolder(folder + "../a.vdf"));
    EXPECT_FALSE(IsInVirtualDubFolder(folder + "sub/a.vdf"));
    EXPECT_FALSE(IsInVirtualDubFolder("/tmp/a.vdf"));
}

} // namespace
} // namespace vdPluginsLib
