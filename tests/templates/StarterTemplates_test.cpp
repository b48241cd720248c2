// The starter templates the build puts beside the program ("Templates/" of the build tree's
// program folder): the catalogue's folders and templates, each one's project and picture, what a
// drop makes of each, and every transition played between two clips.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "app/kinds/ProgramKinds.h"
#include "model/container/ObjectsContainer.h"
#include "model/library/LibraryServices.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/Scene.h"
#include "model/project/TransitionsPool.h"
#include "objects/shapes/BaseShapeObject.h"
#include "pixel/image/BufferedImage.h"
#include "platform/imagekit/ImageKit.h"
#include "settings/catalogue/EffectTemplate.h"
#include "settings/catalogue/TemplateDrag.h"
#include "settings/catalogue/TemplateInstances.h"

namespace fs = std::filesystem;
using namespace qc::catalogue;
using qc::project::CScene;

namespace {

constexpr int kRichText = 36;

class StarterTemplates : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool once =
            (qc::app::RegisterProgramKinds(), qc::project::InstallEmbeddedTransitionsPool(), true);
        (void)once;
        // The pictures packed in the templates are unpacked into a cache of this run's own.
        qc::library::SetAppDataFolder((qc::test::TestRoot() / "appdata").string());
    }
    void SetUp() override {
        // A copy of what the build put beside the program: a project file is opened for this
        // process alone, so tests running at the same time each read their own.
        const fs::path copy = qc::test::TestRoot() / "program";
        if (!fs::exists(copy / "Templates")) {
            fs::create_directories(copy);
            fs::copy(qc::test::BinaryDir() / "src" / "app" / "Templates", copy / "Templates",
                     fs::copy_options::recursive);
        }
        program = copy.string() + "/";
        Environment().programFolder = program;
        root = CEffectTemplate::Create();
        ASSERT_TRUE(LoadCatalogue(*root, nullptr, program + "Templates/" + kCatalogueFile));
    }
    void TearDown() override { Environment().programFolder.clear(); }

    // The templates of the folder named, in order.
    std::vector<TemplateRef> Folder(const std::string& name) const {
        for (const TemplateRef& f : root->m_Children)
            if (f->GetName() == name)
                return f->m_Children;
        return {};
    }
    static std::vector<CBaseObject*> EffectsOf(CBaseObject& o) {
        std::vector<CBaseObject*> out;
        for (CBaseObject* c : o.GetChildren().GetObjects())
            if (c && c->HasKindFlag(kObjEffect))
                out.push_back(c);
        return out;
    }

    std::string program;
    TemplateRef root;
};

// The catalogue: four folders of their least sizes, every template present, with a project that
// opens and a picture of the gallery's kind; a drop makes of each what its folder says.
TEST_F(StarterTemplates, EachFolderHoldsTemplatesWithTheirProjectsAndPictures) {
    const struct {
        const char* folder;
        std::size_t least;
        DropRole role;
    } folders[] = {{"Effects", 12, DropRole::Effect},
                   {"Transitions", 12, DropRole::Transition},
                   {"Titles", 8, DropRole::Objects},
                   {"Backgrounds", 6, DropRole::Objects}};
    ASSERT_EQ(root->m_Children.size(), 4u);
    std::size_t total = 0;
    std::map<std::string, int> uids;
    for (const auto& f : folders) {
        SCOPED_TRACE(f.folder);
        const std::vector<TemplateRef> templates = Folder(f.folder);
        EXPECT_GE(templates.size(), f.least);
        total += templates.size();
        for (const TemplateRef& t : templates) {
            SCOPED_TRACE(t->GetName());
            EXPECT_FALSE(t->GetLocalizedName(true).empty());
            EXPECT_EQ(t->m_State, kStatePresent);
            EXPECT_EQ(t->m_PathType, 0);
            EXPECT_FALSE(t->m_User);
            EXPECT_EQ(++uids[t->m_SourceUid], 1) << "one template per scene";
            EXPECT_EQ(DropRoleOf(*t), f.role);
            // The gallery's picture: a JPEG of the preview tool's size.
            const std::string picture = program + "Templates/Thumbnails/" + t->m_SourceUid + ".jpg";
            EXPECT_EQ(FindThumbnailPath(t->m_SourceUid), picture);
            std::ifstream in(picture, std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            imgkit::Picture decoded;
            ASSERT_TRUE(imgkit::Decode(bytes.data(), bytes.size(), 0, decoded));
            EXPECT_EQ(decoded.width, 168);
            EXPECT_EQ(decoded.height, 96);

            TemplateScene opened = LoadTemplateScene(*t, 1);
            ASSERT_TRUE(opened.ok);
            auto* scene = dynamic_cast<CScene*>(opened.scene.Get());
            ASSERT_TRUE(scene);
            EXPECT_EQ(scene->GetTemplateType(), t->m_Type);
            const std::vector<CBaseObject*> top = TopLevelObjects(*scene);
            ASSERT_FALSE(top.empty());
            if (f.role == DropRole::Effect) {
                // The catalogue's class is the one effect the template gives its target.
                const std::vector<CBaseObject*> effects = EffectsOf(*top.front());
                ASSERT_EQ(effects.size(), 1u);
                EXPECT_EQ(effects.front()->GetClassId(), t->m_ClassId);
            } else if (f.role == DropRole::Transition) {
                ASSERT_EQ(top.size(), 2u);
                EXPECT_EQ(t->m_FadeIn, EffectsOf(*top[0]).size());
                EXPECT_EQ(t->m_FadeOut, EffectsOf(*top[1]).size());
            } else if (std::string(f.folder) == "Titles") {
                // Texts keep their own animation's timing.
                EXPECT_EQ(t->m_ClassId, kRichText);
                EXPECT_EQ(top.front()->GetClassId(), kRichText);
                EXPECT_FALSE(EffectsOf(*top.front()).empty());
                EXPECT_FALSE(t->m_Duration);
            } else {
                EXPECT_GE(top.size(), 2u);
            }
        }
    }
    EXPECT_GE(total, 38u);
}

// Every starter transition between a red clip and a blue one that overlap by 10 frames on one
// row, as two clips of a track that a transition is dropped between: red before the overlap, blue
// after it, both seen while it plays (each in part in its middle frame), and no frame of it darker
// than the two clips (no band that neither side covers).
TEST_F(StarterTemplates, TransitionsPassFromOneClipToTheOtherWithoutAGap) {
    const std::vector<TemplateRef> transitions = Folder("Transitions");
    ASSERT_FALSE(transitions.empty());
    for (const TemplateRef& t : transitions) {
        SCOPED_TRACE(t->GetName());
        TemplateObjectSpec a;
        a.classId = 11;
        a.duration = 60;
        TemplateProjectSpec spec;
        spec.width = 320, spec.height = 180, spec.frameRate = 25, spec.templateType = 3;
        spec.objects = {a};
        auto target = BuildTemplateProject(spec);
        auto* scene = dynamic_cast<CScene*>(target->GetScene(0).Get());
        CObjectsContainer& c = *scene->GetContainer();
        // The second clip goes on the first one's layer: a layer of its own would be another
        // track, drawn over the first whatever the transition.
        ObjectRef second;
        CreateObjectByClassIDInto(&second, 11);
        ASSERT_TRUE(second);
        second->SetRect(0, 0, 320, 180);
        second->SetStartAndDuration(50, 50, false);
        ASSERT_TRUE(c.Add(second.Get(), TopLevelObjects(*scene).front()->GetObjectId()));
        std::vector<CBaseObject*> objects = TopLevelObjects(*scene);
        ASSERT_EQ(objects.size(), 2u);
        MixNeighbours neighbours;
        ASSERT_TRUE(objects[0]->FindMixNeighbours(&neighbours));
        ASSERT_EQ(neighbours.Next, objects[1]) << "the clips overlap on one row";
        objects[0]->SetMix(0, 10);
        objects[1]->SetMix(10, 0);
        const std::uint32_t colours[] = {0x000000FF, 0x00FF0000}; // red, blue
        for (int i = 0; i < 2; ++i) {
            auto* shape = dynamic_cast<CBaseShapeObject*>(objects[i]);
            ASSERT_TRUE(shape);
            PropertyValue v = std::int32_t(colours[i]);
            shape->SetProperty("BackgroundColor", v);
        }
        std::vector<TemplateError> errors;
        ASSERT_TRUE(ApplyTransitionTemplate(objects[0], objects[1], *t, 1, false, nullptr, &errors)
                        .bothSides);
        c.SetContainerMode(2);
        // The shares of red and of blue in a frame.
        const auto shares = [&](int frame) {
            CBufferedImage image;
            EXPECT_TRUE(image.Create(320, 180, 32, true));
            c.SetCurrentTime(frame, false);
            c.PrepareObjects(&image, 1.0, -1, true, false, false, true, true);
            std::vector<std::uint8_t> pixels(std::size_t(320) * 180 * 4);
            EXPECT_GE(image.CopyRowsTo(pixels.data(), 320 * 4, false), 0);
            double red = 0, blue = 0;
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                blue += pixels[i] / 255.0;
                red += pixels[i + 2] / 255.0;
            }
            const double n = 320.0 * 180.0;
            return std::pair{red / n, blue / n};
        };
        EXPECT_GT(shares(48).first, 0.95);
        EXPECT_GT(shares(61).second, 0.95);
        bool red = false, blue = false;
        for (int frame = 51; frame < 60; ++frame) {
            SCOPED_TRACE(frame);
            const auto [r, bl] = shares(frame);
            EXPECT_GT(r + bl, 0.9) << "a gap between the clips";
            red = red || r > 0.05;
            blue = blue || bl > 0.05;
        }
        EXPECT_TRUE(red && blue) << "the overlap shows both clips";
        // Not a cut at the overlap's end: in its middle neither clip is whole.
        const auto [r, bl] = shares(55);
        EXPECT_TRUE(r > 0.1 && r < 0.9 && bl > 0.1 && bl < 0.9) << r << " " << bl;
    }
}

} // namespace
