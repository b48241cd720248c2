/*
 * Exercises the VirtualDub effect from import to rendered frame, using real test modules loaded
 * from disk. The fixture empties the shared preset list and the module folder, then installs
 * FakeServices so that file choices and messages need no user. Most tests first import a module,
 * which fills the preset list, then build an effect that picks a preset by its index and render it
 * through EffectRun. Control opens the same module file to read the counters and set the results
 * of the filter inside it. The presets and the services pointer are process-wide, so the tests
 * rely on SetUp and TearDown to keep them apart.
 */
#include "effects/signal/VirtualDubEffect.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "effects/base/FilterTestSupport.h"
#include "effects/vdub/VDFilterPresets.h"
#include "effects/vdub/testfilter/TestFilterControl.h"
#include "model/params/ParameterLong.h"

using namespace qc::filtertest;
namespace fs = std::filesystem;

namespace {

struct FakeServices : IVirtualDubServices {
    // Unset stands for a cancelled file dialog, which is also the state each test starts with.
    std::optional<std::vector<std::string>> files;
    std::vector<int> messages;
    int refreshes = 0;
    bool showsEffect = true;
    std::optional<std::vector<std::string>> ChooseModuleFiles(const std::string& filter) override {
        EXPECT_EQ(filter, "VirtualDub filters (*.vdf)|*.vdf|Any files (*.*)|*.*||");
        return files;
    }
    int MessageBoxId(int id, unsigned flags) override {
        EXPECT_EQ(flags, 513u);
        messages.push_back(id);
        return 1;
    }
    bool PropertiesShowVirtualDubEffect() override { return showsEffect; }
    void UpdatePropertiesWindow(int mode) override {
        EXPECT_EQ(mode, -2);
        ++refreshes;
    }
};

// A module file to import: the test filter (variant 0) copied under a name.
std::string Pick(const char* folder, const char* name, const char* module = QC_VDTEST_FILTER0) {
    const fs::path dir = qc::test::TestRoot() / folder;
    fs::create_directories(dir);
    // Import picks the same name more than once in a test; without overwriting, the second copy
    // would throw because the target exists.
    fs::copy_file(module, dir / name, fs::copy_options::overwrite_existing);
    return (dir / name).string();
}

// The steering record of the module copy in the "VirtualDub" folder.
struct Control {
    void* handle = nullptr;
    QcVdTestControl* c = nullptr;
    explicit Control(const std::string& path) {
        // Opening a file that is already loaded gives the same library, not a second copy, so this
        // record is the one the effect's filter works with. If the open or the symbol lookup
        // fails, c stays null.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            c = static_cast<QcVdTestControl*>(dlsym(handle, "qc_vdtest_control"));
    }
    // Gives back this reference to the module; c must not be used afterwards. The tests declare
    // the Control before the EffectRun, so it is destroyed later and the counters stay readable
    // while the effect lets go of its instance.
    ~Control() {
        if (handle)
            dlclose(handle);
    }
};

class VirtualDubEffectTest : public ::testing::Test {
protected:
    FakeServices services;
    void SetUp() override {
        vdPluginsLib::GetVDFilterPresets().Clear();
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing out of SetUp.
        fs::remove_all(vdPluginsLib::GetVirtualDubFolder(false), ec);
        SetVirtualDubServices(&services);
    }
    void TearDown() override {
        // The services live in the fixture, so the global pointer has to be cleared before the
        // fixture is destroyed.
        SetVirtualDubServices(nullptr);
        vdPluginsLib::GetVDFilterPresets().Clear();
    }
    // Imports the test module; the path of its copy.
    std::string Import() {
        services.files = std::vector<std::string>{Pick("pick", "QcTest.vdf")};
        std::string key;
        // Success and a key are expected even when the module was imported before: the first test
        // calls Import twice and the second call adds no preset.
        EXPECT_TRUE(CVirtualDubEffect::ImportVirtualDubFilters(nullptr, true, &key));
        EXPECT_FALSE(key.empty());
        return vdPluginsLib::GetVirtualDubFolder(false) + "QcTest.vdf";
    }
    // The filter is a zero-based preset index; after Import, 1 is "QC Grow" and 2 is "QC Idle".
    // With an empty config the effect gets no text of its own here. The tests hand the pointer to
    // an EffectRun and do not delete it themselves.
    static CVirtualDubEffect* Make(int filter, const std::string& config = {}) {
        auto* e = new CVirtualDubEffect();
        Set(*e, "Filter", filter);
        if (!config.empty())
            e->SetConfigurationText(config);
        return e;
    }
};

TEST_F(VirtualDubEffectTest, ImportAddsEachFilterOnceAndReportsShortfalls) {
    EXPECT_FALSE(CVirtualDubEffect::ImportVirtualDubFilters(nullptr, true, nullptr)) << "cancelled";
    const std::string copy = Import();
    auto& presets = vdPluginsLib::GetVDFilterPresets();
    // One module file holds three filters, and each becomes a preset of its own.
    ASSERT_EQ(presets.GetCount(), 3);
    EXPECT_EQ(presets.Get(1)->name, "QC Grow");
    EXPECT_EQ(presets.Get(1)->path, copy);
    EXPECT_TRUE(fs::exists(copy));
    // The list is saved once for the whole import, not once per filter.
    EXPECT_EQ(presets.GetSaveCount(), 1);
    EXPECT_EQ(services.refreshes, 1);
    EXPECT_TRUE(services.messages.empty());
    // The same module again: nothing added, nothing said.
    Import();
    EXPECT_EQ(presets.GetCount(), 3);
    EXPECT_TRUE(services.messages.empty());
    // Another module under a name the folder holds already, and a Windows module.
    std::ofstream(qc::test::TestRoot() / "win.vdf", std::ios::binary) << "MZ\x90";
    // The first path has a name that is taken but different contents, the second starts with the
    // "MZ" mark of a Windows executable. Neither may add a preset, and each must give exactly one
    // message.
    for (const std::string& path :
         std::vector<std::string>{Pick("other", "QcTest.vdf", QC_VDTEST_FILTER4),
                                  (qc::test::TestRoot() / "win.vdf").string()}) {
        services.messages.clear();
        services.files = std::vector<std::string>{path};
        // The result is true although nothing was added, so it does not tell whether the list
        // grew; a cancelled dialog is what gives false.
        EXPECT_TRUE(CVirtualDubEffect::ImportVirtualDubFilters(nullptr, true, nullptr));
        EXPECT_EQ(presets.GetCount(), 3) << path;
        EXPECT_EQ(services.messages, std::vector<int>{24112}) << path;
    }
    // The grid's list gets an item per new preset.
    presets.Clear();
    // With the presets cleared and the copied file gone, the same module counts as new again.
    fs::remove(copy);
    CVirtualDubEffect e;
    services.files = std::vector<std::string>{Pick("pick", "QcTest.vdf")};
    auto* filter = dynamic_cast<CParameterEnum*>(e.FindParameter("Filter"));
    ASSERT_TRUE(CVirtualDubEffect::ImportVirtualDubFilters(filter, false, nullptr));
    ASSERT_EQ(filter->GetItemCount(), 3);
    // The caption counts from one while the value is the zero-based preset index, so the third
    // filter reads "3." and has the value 2.
    EXPECT_EQ(filter->GetItemCaption(2), "3. QC Idle");
    EXPECT_EQ(filter->GetItemValue(2), 2);
}

TEST_F(VirtualDubEffectTest, BrowseButtonImportsAndSelectsTheFirstNewFilter) {
    Import(); // a preset already there: the new module's first filter becomes number 4
    CVirtualDubEffect e;
    // Set beforehand so that the later check can show that choosing a new filter drops it.
    e.SetConfigurationText("Config(1, \"x\")");
    services.files = std::vector<std::string>{Pick("other", "Second.vdf", QC_VDTEST_FILTER4)};
    // The same button id on another row is not handled and must not start an import.
    EXPECT_FALSE(e.OnInplaceButton(e.FindParameter("FillAlfaChannel"), 1002));
    EXPECT_TRUE(e.OnInplaceButton(e.FindParameter("Filter"), 1002));
    EXPECT_EQ(vdPluginsLib::GetVDFilterPresets().GetCount(), 6);
    // Import left presets 0 to 2, so the second module's filters are 3 to 5 and the first of them
    // is selected.
    EXPECT_EQ(e.FilterIndex(), 3);
    EXPECT_EQ(e.CurrentKey(), vdPluginsLib::GetVDFilterPresets().Get(3)->key);
    EXPECT_FALSE(e.HasConfiguration()) << "a new filter starts without the old configuration";
    EXPECT_FALSE(e.RowsHidden().at("VDReset"));
    EXPECT_TRUE(e.RowsHidden().at("UseTransperency")) << "while the alpha is filled";
    EXPECT_TRUE(services.messages.empty());
    // Cancelled: nothing changes.
    services.files.reset();
    // A cancelled dialog still counts as a handled button, hence true.
    EXPECT_TRUE(e.OnInplaceButton(e.FindParameter("Filter"), 1002));
    EXPECT_EQ(e.FilterIndex(), 3);
}

TEST_F(VirtualDubEffectTest, UnknownKeyShowsNoFilterAndPassesThrough) {
    // Presets are present on purpose: an effect that fell back to the first one would show an
    // index of 0 here instead of -1.
    Import();
    auto* e = new CVirtualDubEffect();
    ASSERT_TRUE(qc::effecttest::LoadWithSection(
        *e, {0x3B399480, 0x77ED, 0x49C5, {0x91, 0xEA, 0x75, 0xE8, 0x42, 0x9F, 0x54, 0x3C}},
        [](CPropertiesWriter& w) { w.WriteString("CurrentMD5", "0123-0-Elsewhere"); }));
    EXPECT_EQ(e->FilterIndex(), -1);
    for (const auto& [key, hidden] : e->RowsHidden())
        EXPECT_TRUE(hidden) << key;
    EffectRun run(e);
    CBufferedImage image;
    Pattern(image, 16, 8);
    // Compares addresses: the input image itself comes back, not a copy of it.
    EXPECT_EQ(run.On(image), &image);
    EXPECT_FALSE(e->HasInstance());
}

TEST_F(VirtualDubEffectTest, FilterOutputWithLevelAndAlphaRules) {
    const std::string copy = Import();
    Control control(copy);
    ASSERT_NE(control.c, nullptr);
    // The configuration makes the filter write alpha 128, which is 0x80. Filling replaces it with
    // 255 and gives an opaque result; using transparency keeps 0x80 and clears the opaque flag.
    // With both off the alpha is still 0x80 but the flag follows the input.
    struct Case {
        int strength, fill, transparency;
        int alpha;
        bool opaque;
    } cases[] = {
        // clang-format off
        {100, 1, 0, 255,  true},
        {100, 0, 1, 0x80, false},
        {100, 0, 0, 0x80, true},  // the input's flag
        {50,  0, 1, 0x80, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        CVirtualDubEffect* e = Make(0, "Config(128, \"n\")");
        Set(*e, "FillAlfaChannel", c.fill);
        Set(*e, "UseTransperency", c.transparency);
        EffectRun run(e, c.strength);
        // Both get the same pattern; only image goes through the effect, so source stays as the
        // reference for the expected colours.
        CBufferedImage image, source;
        Pattern(image, 16, 8, true);
        Pattern(source, 16, 8, true);
        CBufferedImage* out = run.On(image, 3);
        ASSERT_NE(out, &image) << c.strength;
        EXPECT_EQ(out->IsOpaque(), c.opaque);
        const int level = e->KernelContext().opacity8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                // The strength does not touch alpha: at 50 it is still the filter's 0x80.
                EXPECT_EQ(At(*out, x, y)[3], c.alpha);
                for (int ch = 0; ch < 3; ++ch) {
                    const int inverted = 255 - At(source, x, y)[ch];
                    // Below full strength the inverted colour is mixed with the source by level
                    // out of 255, and 127 is added for rounding. With a level of 128 and a source
                    // value of 200 this gives (55 * 128 + 200 * 127 + 127) / 255 = 127. The
                    // tolerance of 1 allows for other rounding in the effect.
                    const int expected =
                        c.strength == 100
                            ? inverted
                            : (inverted * level + At(source, x, y)[ch] * (255 - level) + 127) / 255;
                    EXPECT_NEAR(At(*out, x, y)[ch], expected, 1) << x << "," << y;
                }
            }
        EXPECT_EQ(control.c->lastOutputFrame, 3);
        EXPECT_EQ(control.c->lastOutputMs, 120) << "3 frames at 25 fps";
    }
}

TEST_F(VirtualDubEffectTest, ChangedFrameSizeStaysCentred) {
    Import();
    // The configuration adds 8 columns and 4 rows, so a 20 x 10 input becomes 28 x 14.
    CVirtualDubEffect* e = Make(1, "Grow(8 4)");
    EffectRun run(e);
    CBufferedImage image;
    Pattern(image, 20, 10, true);
    CBufferedImage* out = run.On(image, 1);
    ASSERT_NE(out, &image);
    EXPECT_EQ(out->Width(), 28);
    EXPECT_EQ(out->Height(), 14);
    // Half of the added size goes to the left and half above, which moves the origin by -4 and -2
    // pixels. Positions are held in 1/4096 of a pixel.
    EXPECT_EQ(run.result.X, -4 * 4096);
    EXPECT_EQ(run.result.Y, -2 * 4096);
    EXPECT_EQ(run.result.Width, 28 * 4096);
    // The filter copies the source to the top left; the rest is its fill colour.
    EXPECT_EQ(std::memcmp(At(*out, 0, 0), At(image, 0, 0), 4), 0);
    EXPECT_EQ(At(*out, 27, 13)[0], 0x10);
    // A new input size re-initialises the instance in place.
    CBufferedImage bigger;
    Pattern(bigger, 30, 12, true);
    out = run.On(bigger, 2);
    EXPECT_EQ(out->Width(), 38);
    EXPECT_EQ(e->FrameFormat().inputWidth, 30);
}

TEST_F(VirtualDubEffectTest, EffectsKeepTheirOwnInstancesAndCopiesTakeKeyAndConfiguration) {
    const std::string copy = Import();
    Control control(copy);
    CVirtualDubEffect* a = Make(0, "Config(16, \"a\")");
    CVirtualDubEffect* b = Make(0, "Config(32, \"b\")");
    EffectRun ra(a), rb(b);
    // Filling is off so that the filter's own alpha, the first number of its configuration, can be
    // read from the output.
    Set(*a, "FillAlfaChannel", 0);
    Set(*b, "FillAlfaChannel", 0);
    CBufferedImage x, y;
    Pattern(x, 8, 8, true);
    Pattern(y, 8, 8, true);
    // Rendering a, b and then a again shows that neither effect's configuration leaks into the
    // other.
    EXPECT_EQ(At(*ra.On(x, 1), 0, 0)[3], 16);
    EXPECT_EQ(At(*rb.On(y, 1), 0, 0)[3], 32);
    EXPECT_EQ(At(*ra.On(x, 2), 0, 0)[3], 16);
    EXPECT_NE(a->Instance(), b->Instance());

    // The index is still 0, but the notification alone is treated as a new choice: it stores the
    // key and drops the configuration.
    a->OnPropertyChanged(a->FindParameter("Filter")); // takes the selected preset's key
    const std::string key = a->CurrentKey();
    EXPECT_EQ(key, vdPluginsLib::GetVDFilterPresets().Get(0)->key);
    EXPECT_FALSE(a->HasConfiguration()) << "a new filter forgets the configuration";
    a->SetConfigurationText("Config(64, \"c\")");
    std::unique_ptr<CBaseObject> clone(a->Clone(0));
    auto* c = dynamic_cast<CVirtualDubEffect*>(clone.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->CurrentKey(), key);
    EXPECT_EQ(c->ConfigurationText(), "Config(64, \"c\")");
    // The running filter is not copied; the clone has only the key and the text until it renders.
    EXPECT_FALSE(c->HasInstance());

    // Saved and loaded: the key finds the preset again.
    const std::string path = (qc::test::TestRoot() / "vd.stg").string();
    {
        // The inner scope closes the writer before the same file is opened for reading.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(a->Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CVirtualDubEffect loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    ASSERT_TRUE(loaded.Load(root, nullptr));
    EXPECT_EQ(loaded.FilterIndex(), 0);
    EXPECT_EQ(loaded.ConfigurationText(), "Config(64, \"c\")");
    EXPECT_FALSE(loaded.RowsHidden().at("VDConfigure"));
}

TEST_F(VirtualDubEffectTest, ResetRuntimeStateRestartsTheFilter) {
    const std::string copy = Import();
    Control control(copy);
    CVirtualDubEffect* e = Make(0);
    EffectRun run(e);
    CBufferedImage image;
    Pattern(image, 8, 8, true);
    ASSERT_NE(run.On(image, 1), &image);
    // The first frame has already started the filter, so the reset is measured against these
    // counts instead of zero.
    const int starts = control.c->starts, ends = control.c->ends;
    const auto* instance = e->Instance();
    e->ResetRuntimeState();
    EXPECT_EQ(control.c->ends, ends + 1);
    EXPECT_EQ(control.c->starts, starts + 1);
    EXPECT_EQ(e->Instance(), instance) << "re-initialised in place";
    // A filter that fails to start leaves no instance: the picture passes through.
    control.c->startResult = 1;
    e->ResetRuntimeState();
    EXPECT_FALSE(e->HasInstance());
    EXPECT_EQ(run.On(image, 2), &image);
    // The record belongs to the loaded module, so a failing result left in it would outlast this
    // effect.
    control.c->startResult = 0;
}

TEST_F(VirtualDubEffectTest, ModulesOutsideTheVirtualDubFolderNeverLoad) {
    const std::string outside = Pick("elsewhere", "Stray.vdf");
    Control control(outside);
    std::vector<vdPluginsLib::VDFilterPreset> found;
    // Scanning the file directly skips the copy that an import makes, so the preset's path points
    // outside the folder and the refusal has to come at rendering.
    qc::AddVirtualDubFilters(outside, found,
                             [] { return std::make_unique<vdPluginsLib::CVDPlugin>(); });
    ASSERT_FALSE(found.empty());
    vdPluginsLib::GetVDFilterPresets().Append(found);
    EffectRun run(Make(0));
    CBufferedImage image;
    Pattern(image, 8, 8, true);
    EXPECT_EQ(run.On(image, 1), &image);
    // The filter was never started; the Control keeps the module's counter readable to prove it.
    EXPECT_EQ(control.c->starts, 0);
}

TEST_F(VirtualDubEffectTest, ConfigureAndReset) {
    const std::string copy = Import();
    Control control(copy);
    CVirtualDubEffect* e = Make(0);
    EffectRun run(e);
    // With this result the dialog counts as accepted, so the effect goes on to take the
    // configuration.
    control.c->configResult = 0;
    e->OnPropertyChanged(e->FindParameter("VDConfigure"));
    EXPECT_EQ(control.c->configs, 1);
    EXPECT_EQ(CVirtualDubEffect::ConfiguringEffect(), nullptr) << "released after the dialog";
    EXPECT_TRUE(e->HasConfiguration());
    EXPECT_EQ(e->ConfigurationText(), "Config(255, \"\")");
    auto& presets = vdPluginsLib::GetVDFilterPresets();
    EXPECT_EQ(presets.Get(0)->hasConfig, 1) << "the preset keeps the last configuration";
    // One save came from the import and one from storing the configuration in the preset.
    EXPECT_EQ(presets.GetSaveCount(), 2);
    EXPECT_FALSE(e->HasInstance()) << "the next frame loads it with the configuration";
    // A new effect takes the preset's configuration.
    CVirtualDubEffect* fresh = Make(0);
    EffectRun second(fresh);
    CBufferedImage image;
    Pattern(image, 8, 8, true);
    // The text is checked after a frame has been rendered, when the effect has taken it from the
    // preset.
    ASSERT_NE(second.On(image, 1), &image);
    EXPECT_EQ(fresh->ConfigurationText(), "Config(255, \"\")");
    e->OnPropertyChanged(e->FindParameter("VDReset"));
    EXPECT_FALSE(e->HasConfiguration());
    EXPECT_TRUE(services.messages.empty());
    // A filter without a dialog.
    CVirtualDubEffect* grow = Make(1);
    EffectRun third(grow);
    grow->OnPropertyChanged(grow->FindParameter("VDConfigure"));
    // "QC Grow" has no dialog, so the user gets a message instead.
    EXPECT_EQ(services.messages, std::vector<int>{24111});
}

} // namespace
