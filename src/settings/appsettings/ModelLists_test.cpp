/*
 * Loads template and model lists from a user and a program folder through a settings object and
 * checks that the effects work on those same lists. Each test lays out files below the fixture's
 * folders, with WriteList producing a binary plug-in list where one is needed, then starts the
 * loading and compares the records. Two tests also save the plug-in list and read the file back to
 * see what reached the disk. The catalogue environment is shared beyond a single test, so the
 * fixture keeps a copy and puts it back at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "TestEnvironment.h"
#include "effects/ai/FaceLandmarksEffect.h"
#include "effects/nature/ParticleTemplates.h"
#include "platform/media/core/PropertyBag.h"
#include "settings/appsettings/TemplateSetsFixture.h"

namespace qc::settings {
namespace {

namespace fs = std::filesystem;
using qc::test::ReadFileBytes;

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    qc::test::WriteFileBytes(path, bytes);
}

struct PresetLists : test::TemplateSetsFixture {
    // Copied while the fixture is being constructed, before SetUp or a test body can change the
    // shared environment.
    catalogue::CatalogueEnvironment savedEnvironment = catalogue::Environment();
    fs::path vdUser = user / "Plugins/VirtualDub", vdProgram = program / "Plugins/VirtualDub";

    void SetUp() override {
        fs::create_directories(program / "Templates");
        fs::create_directories(user);
    }
    void TearDown() override {
        // The settings object goes first, while the environment it worked with is still in place;
        // only then does the saved copy return.
        settings.reset();
        catalogue::Environment() = savedEnvironment;
    }
    struct Preset {
        std::string path;
        bool config;
        int configBytes; // -1: no "Config" value
    };
    // A plug-in list in the binary form.
    static void WriteList(const fs::path& folder, const std::vector<Preset>& presets) {
        fs::create_directories(folder);
        auto root = media::CreatePropertyBag();
        // Title and key carry the position in the list, so a loaded record can be traced to its
        // entry: entry 0 comes back with name F0 and key K0.
        for (std::size_t i = 0; i < presets.size(); ++i) {
            media::Ref<media::IPropertyBag> vd;
            // A failing ASSERT returns from WriteList only, not from the calling test, and it
            // compiles only in a function that returns void.
            ASSERT_TRUE(SUCCEEDED(root->AddChild("VD", -1, media::kChildElementList, vd)));
            (void)vd->PutString("Title", -1, "F" + std::to_string(i));
            (void)vd->PutString("Path", -1, presets[i].path);
            (void)vd->PutString("MD5", -1, "K" + std::to_string(i));
            (void)vd->PutInt("Index", -1, int(i));
            (void)vd->PutBool("X64Version", -1, true);
            (void)vd->PutBool("ConfigExist", -1, presets[i].config);
            // The flag and the block are written independently, so a list can claim a
            // configuration it does not carry: {"a.vdf", true, -1} sets ConfigExist and stores no
            // Config.
            if (presets[i].configBytes >= 0)
                (void)vd->PutBytes("Config", -1,
                                   media::Bytes(std::size_t(presets[i].configBytes), 0x41));
        }
        ASSERT_TRUE(SUCCEEDED(root->SaveToFileEx(folder / "plugins.vds")));
    }
};

TEST_F(PresetLists, VirtualDubPresetsLoadFromBothListsAndOnlyTheUsersAreWritten) {
    WriteFileBytes(vdUser / "a.vdf", "module");
    WriteFileBytes(vdProgram / "p.vdf", "module");
    WriteFileBytes(program / "outside.vdf", "module");
    WriteList(vdUser, {{"a.vdf", true, -1},     // flag without a block: cleared
                       {"a.vdf", true, 600},    // first 512 bytes kept
                       {"a.vdf", true, 10},     // start filled, rest zero
                       {"gone.vdf", false, -1}, // module missing: skipped
                       {"../../outside.vdf", false, -1},
                       {(program / "outside.vdf").string(), false, -1},
                       {"\\\\server\\share\\x.vdf", false, -1}});
    WriteList(vdProgram, {{"p.vdf", false, -1}});
    // Eight entries go in and four records come out: the three for a.vdf, then p.vdf from the
    // program's list. The absolute path names a file that exists, so that entry is dropped for
    // where it lies and not for a missing module.
    ASSERT_TRUE(settings->LoadVDTemplates());
    const auto& vds = settings->m_VDTemplates;
    ASSERT_EQ(vds.size(), 4u);
    EXPECT_EQ(vds[0].hasConfig, 0);
    // The list stores a path relative to its own folder; the record holds the full one.
    EXPECT_EQ(vds[0].path, (vdUser / "a.vdf").string());
    EXPECT_EQ(vds[0].name, "F0");
    EXPECT_EQ(vds[0].key, "K0");
    EXPECT_EQ(vds[0].x64Module, 1);
    // Views the block as single bytes, because the positions checked below are byte offsets.
    auto bytes = [](const structVDTemplate& p) {
        return reinterpret_cast<const std::uint8_t*>(p.config.data());
    };
    EXPECT_EQ(vds[1].hasConfig, 1);
    // Of the 600 stored bytes, number 511 is the last one taken over. Byte 512 still belongs to
    // the record's block but stays zero.
    EXPECT_EQ(bytes(vds[1])[511], 0x41);
    EXPECT_EQ(bytes(vds[1])[512], 0);
    // Ten bytes were stored, so byte 9 is the last from the file and byte 10 the first of the zero
    // fill.
    EXPECT_EQ(bytes(vds[2])[9], 0x41);
    EXPECT_EQ(bytes(vds[2])[10], 0);
    EXPECT_EQ(vds[3].path, (vdProgram / "p.vdf").string());

    // Written back: the user's three, in order, with the blocks; the program's never.
    ASSERT_TRUE(settings->SaveCustomVDs());
    auto doc = media::CreatePropertyBag();
    ASSERT_TRUE(SUCCEEDED(doc->LoadFromFileEx(vdUser / "plugins.vds")));
    ASSERT_EQ(doc->GetCount("VD"), 3);
    // A copy, not a reference like vds, so it can still be compared after NewSettings.
    const auto block = vds[1].config;
    NewSettings();
    // Only the user's folder is read this time, so three records come back and not four.
    ASSERT_TRUE(settings->FindVDTemplates(vdUser.string() + "/"));
    ASSERT_EQ(settings->m_VDTemplates.size(), 3u);
    EXPECT_EQ(settings->m_VDTemplates[1].config, block);
    EXPECT_EQ(settings->m_VDTemplates[2].index, 2);
    EXPECT_FALSE(fs::exists(vdUser / "plugins.vds.new"));

    // An empty list leaves the file as it is.
    const std::string before = ReadFileBytes(vdUser / "plugins.vds");
    settings->m_VDTemplates.clear();
    ASSERT_TRUE(settings->SaveCustomVDs());
    EXPECT_EQ(ReadFileBytes(vdUser / "plugins.vds"), before);
}

TEST_F(PresetLists, TheEffectsWorkOnTheSettingsListsAfterTheStart) {
    // A face model in both folders is listed twice, the program's first; models are found in the
    // user template folder.
    fs::create_directories(program / "Templates/FaceModels");
    fs::create_directories(user / "FaceModels");
    // The text is no project, yet both files must be listed: a readable project is not a condition
    // for a record.
    WriteFileBytes(program / "Templates/FaceModels/mask.vproj", "not a project");
    WriteFileBytes(user / "FaceModels/mask.vproj", "not a project");
    WriteFileBytes(user / "Particles/snow.vproj", "not a project");
    WriteFileBytes(user / "Models/Candy.t7", "weights");
    // Two files with the same stem make one model: person.sgfb1 and person.sgfb2 give the single
    // record "person".
    WriteFileBytes(user / "Segmentation/person.sgfb1", "1");
    WriteFileBytes(user / "Segmentation/person.sgfb2", "2");
    WriteFileBytes(vdUser / "a.vdf", "module");
    WriteList(vdUser, {{"a.vdf", false, -1}});
    ASSERT_TRUE(settings->InitTemplates(nullptr));
    ASSERT_EQ(settings->m_FaceModels.size(), 2u);
    EXPECT_EQ(settings->m_FaceModels[0].path,
              (program / "Templates/FaceModels/mask.vproj").string());
    EXPECT_EQ(settings->m_FaceModels[1].path, (user / "FaceModels/mask.vproj").string());
    ASSERT_EQ(settings->m_AIModels.size(), 1u);
    // The test body puts only Candy.t7 into this folder; the list file beside it must exist once
    // the start is done.
    EXPECT_TRUE(fs::exists(user / "Models/models.xml"));
    ASSERT_EQ(settings->m_SegmentationModels.size(), 1u);
    EXPECT_EQ(settings->m_SegmentationModels[0].name, "person");

    // Addresses are compared, not contents: the effects must use the settings' own vectors, so a
    // change on one side shows on the other without copying.
    EXPECT_EQ(&effects::ai::GetStyleModels().Records(), &settings->m_AIModels);
    EXPECT_EQ(effects::ai::ModelsFolder(), user.string() + "/Models/");
    EXPECT_EQ(&effects::ai::GetSegmentationCatalogue().Models(), &settings->m_SegmentationModels);
    EXPECT_EQ(&effects::ai::GetFaceTemplateList().Records(), &settings->m_FaceModels);
    EXPECT_EQ(effects::nature::GetParticleTemplateList().UserFolder(),
              user.string() + "/Particles/");
    EXPECT_EQ(effects::nature::GetParticleTemplateList().Records().size(), 1u);
    // The VirtualDub effect's presets are the settings' list, and its save writes the user list.
    auto& presets = vdPluginsLib::GetVDFilterPresets();
    ASSERT_EQ(presets.GetCount(), 1);
    // The entry was written with ConfigExist false, so the true flag read from the file below can
    // only come from this change and the save after it.
    presets.SetConfiguration(0, "script");
    presets.SaveCustomVDs();
    EXPECT_EQ(settings->m_VDTemplates[0].hasConfig, 1);
    auto doc = media::CreatePropertyBag();
    ASSERT_TRUE(SUCCEEDED(doc->LoadFromFileEx(vdUser / "plugins.vds")));
    media::Ref<media::IPropertyBag> vd;
    ASSERT_TRUE(SUCCEEDED(doc->GetChild("VD", 0, media::kChildElementList, vd)));
    EXPECT_TRUE(vd->GetBool("ConfigExist", 0, false));
    EXPECT_TRUE(vdPluginsLib::IsInVirtualDubFolder((vdUser / "a.vdf").string()));
    // Neither b.vdf nor its folder is created here, so the answer depends on the path and not on
    // an existing file.
    EXPECT_TRUE(vdPluginsLib::IsInVirtualDubFolder((vdProgram / "b.vdf").string()));
    EXPECT_FALSE(vdPluginsLib::IsInVirtualDubFolder((user / "a.vdf").string()));

    // The settings object gone, the effects have lists of their own again.
    settings.reset();
    // The reference taken before the reset stays usable and now shows an empty list.
    EXPECT_EQ(presets.GetCount(), 0);
    EXPECT_NE(effects::ai::ModelsFolder(), user.string() + "/Models/");
}

TEST_F(PresetLists, AThrowingModelLoaderLeavesTheRestOfTheStart) {
    std::vector<std::string> texts;
    settings->SetSplashTextHandler(
        [&](IAppWindow*, const std::string& text) { texts.push_back(text); });
    int calls = 0;
    // Throws on every call, so the count tells whether the loader is asked again after its first
    // failure.
    settings->SetModelListLoader([&](int) -> bool {
        ++calls;
        throw std::runtime_error("model reader");
    });
    WriteFileBytes(user / "Particles/snow.vproj", "not a project");
    // An empty window object is enough, since the text handler above ignores its window argument.
    struct Splash : IAppWindow {
    } splash;
    ASSERT_TRUE(settings->InitTemplates(&splash));
    // The first exception does not keep the second model list from being tried, and the particle
    // templates and the last splash text show that the start went on after both.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(settings->m_ParticleTemplates.size(), 1u);
    EXPECT_EQ(texts.back(), "Loading timeline colors");
}

} // namespace
} // namespace qc::settings
