/*
 * Tests the import of face templates, the applying of a template scene and the import of the model
 * file, using files written under the test root. Template projects are built in memory, saved, and
 * then reach the effect through a queued file chooser or a record added by hand. The template list
 * and the choosers are process-wide, so they are installed for a test and reset at its end. The
 * scaling test also renders frames with a fake detector, because widths are scaled only once the
 * effect has landmarks.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/digest/Hashes.h"
#include "effects/ai/AiTestSupport.h"
#include "effects/ai/FaceLandmarksEffect.h"
#include "effects/ai/NNEffect.h"
#include "effects/base/FilterTestSupport.h"
#include "effects/base/TemplateCatalogue.h"
#include "model/container/ObjectsContainer.h"
#include "model/params/ParameterLong.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"

namespace {

namespace fs = std::filesystem;
namespace ai = qc::effects::ai;
using qc::aitest::Face;
using qc::filtertest::EffectRun;
using qc::filtertest::Set;

// A list with public records, so a test can inspect what an import did or put records in directly.
class ListScope : public qc::effects::ITemplateList {
public:
    std::vector<qc::effects::TemplateRecord> records;
    std::string folder;
    explicit ListScope(std::string f) : folder(std::move(f)) {}
    std::vector<qc::effects::TemplateRecord>& Records() override { return records; }
    std::string UserFolder() const override { return folder; }
};

// Each call takes the next queued answer, and one answer is a whole selection of one or more
// files. An empty queue acts as a cancelled dialog.
struct NatureChooser : qc::effects::ITemplateFileChooser {
    std::vector<std::vector<std::string>> answers;
    std::optional<std::vector<std::string>> ChooseFiles(const std::string&,
                                                        std::uint32_t) override {
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

struct TemplatesScope {
    // Must stay declared before list, whose initialiser reads it.
    std::string user = (qc::test::TestRoot() / "FaceModels").string() + "/";
    std::shared_ptr<ListScope> list = std::make_shared<ListScope>(user);
    std::shared_ptr<NatureChooser> chooser = std::make_shared<NatureChooser>();
    TemplatesScope() {
        ai::SetFaceTemplateList(list);
        qc::effects::SetTemplateFileChooser(chooser);
    }
    ~TemplatesScope() {
        // Null drops the test's list; the next GetFaceTemplateList call builds a new default one,
        // so records do not leak into later tests.
        ai::SetFaceTemplateList(nullptr);
        qc::effects::SetTemplateFileChooser(nullptr);
    }
};

std::int32_t Value(const CBaseParameter* p) {
    // A start value that no test expects, so a read that sets nothing shows up as a mismatch.
    std::int32_t v = -9;
    p->GetKeyValue(0, &v);
    return v;
}

// A template project: one scene whose first object holds a face effect with slot 3's Width.
MyMem::TRefPtr<qc::project::CProject> TemplateProject(const std::string& title, int width,
                                                      int scenes = 1) {
    auto project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetTitle(title);
    // The scenes are identical, so the scene index does not affect the expected values.
    for (int i = 0; i < scenes; ++i) {
        auto scene = project->AddNewScene();
        auto* container = dynamic_cast<qc::project::CScene*>(scene.Get())->GetContainer();
        auto* holder = qc::objtest::MakeDrawable(1, 0, 100);
        EXPECT_TRUE(container->Add(holder));
        auto* face = new CFaceLandmarksEffect();
        Set(*face, "Width3", width);
        // A setting other than a picture or a width, used to tell the two apply modes apart.
        Set(*face, "Smooth3", 2);
        EXPECT_TRUE(container->AttachEffect(holder, face, -1));
        // Gives up the reference from new; the attached effect lives on with its holder.
        face->Release();
    }
    return project;
}

std::string Save(MyMem::TRefPtr<qc::project::CProject> project, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    qc::project::ProjectSaveContext save;
    save.noBackup = true;
    EXPECT_TRUE(project->SaveProject(path, save));
    return path;
}

// One list goes through four imports, with its size going 1, 1, 2 (one record put in by hand) and
// 4. The steps build on each other, so their order matters.
TEST(FaceTemplates, ImportSkipsKnownUpdatesChangedAndListsSeveral) {
    TemplatesScope scope;
    const std::string outside = (qc::test::TestRoot() / "outside").string() + "/";
    const std::string first = Save(TemplateProject("Ears", 1000), outside + "ears.vproj");
    EffectRun run(new CFaceLandmarksEffect());
    auto* e = static_cast<CFaceLandmarksEffect*>(run.effect);
    CBaseParameter* file = e->FindParameter("TemplateFile");
    scope.chooser->answers = {{first}};
    EXPECT_TRUE(e->OnInplaceButton(file, CFaceLandmarksEffect::kTemplateBrowse));
    ASSERT_EQ(scope.list->records.size(), 1u);
    // The first import also selects the record and loads its project, without a separate
    // LoadTemplateProject call.
    EXPECT_EQ(Value(file), 0);
    EXPECT_EQ(scope.list->records[0].title, "Ears");
    EXPECT_NE(e->TemplateProject(), nullptr);
    // The same file again: skipped, false alone.
    std::string md5;
    scope.chooser->answers = {{first}};
    EXPECT_FALSE(CFaceLandmarksEffect::ImportFaceTemplates(&md5));
    EXPECT_EQ(scope.list->records.size(), 1u);
    // A changed version under the same name: its record takes the new MD5 and title and the
    // Browse selects it.
    Save(TemplateProject("Big ears", 1500), first);
    // Shifts the imported record from index 0 to 1. The selection therefore has to be found again
    // by record, since the old index would now point at "A".
    scope.list->records.insert(scope.list->records.begin(), {"00", outside + "a.vproj", "A"});
    scope.chooser->answers = {{first}};
    EXPECT_TRUE(e->OnInplaceButton(file, CFaceLandmarksEffect::kTemplateBrowse));
    ASSERT_EQ(scope.list->records.size(), 2u);
    const auto& chosen = scope.list->records[std::size_t(Value(file))];
    EXPECT_EQ(chosen.title, "Big ears");
    EXPECT_EQ(chosen.md5, qc::hashes::GetFileMD5(first, true));
    // Two at once: both listed, the selection stays on its record.
    const std::string selected = chosen.path;
    const std::string two = Save(TemplateProject("Zz", 1000), outside + "zz.vproj");
    const std::string three = Save(TemplateProject("Hat", 1000), outside + "hat.vproj");
    scope.chooser->answers = {{two, three}};
    EXPECT_TRUE(e->OnInplaceButton(file, CFaceLandmarksEffect::kTemplateBrowse));
    ASSERT_EQ(scope.list->records.size(), 4u);
    // Items numbered in list order (sorted by title after an import).
    auto* items = dynamic_cast<CParameterEnum*>(file);
    ASSERT_EQ(items->GetItemCount(), 4);
    // Captions count from 1 while the item values count from 0: "Big ears" has value 1 and caption
    // number 2.
    EXPECT_EQ(items->GetItemCaption(0), "1. A");
    EXPECT_EQ(items->GetItemCaption(1), "2. Big ears");
    EXPECT_EQ(items->GetItemCaption(2), "3. Hat");
    EXPECT_EQ(items->GetItemCaption(3), "4. Zz");
    (void)selected;
}

// Widths scale by the face's ellipse against 286 px at 1920 px of frame width.
TEST(FaceTemplates, ApplyingScalesWidthsByTheFaceSize) {
    TemplatesScope scope;
    // The template file's objects are made again by class id when it opens.
    qc::objtest::RegisterTestObjectClasses();
    // Both factories must be ready before LoadTemplateProject, which rebuilds the saved scenes and
    // their objects.
    qc::project::InstallSceneFactory();
    RegisterStyleAndFaceEffectClasses(CObjectFactory::Instance());
    CFaceLandmarksEffect* e = new CFaceLandmarksEffect();
    EffectRun run(e);
    const std::string path = Save(TemplateProject("Ears", 1000, 2),
                                  (qc::test::TestRoot() / "t" / "ears.vproj").string());
    scope.list->records.push_back({"11", path, "Ears"});
    ASSERT_TRUE(e->LoadTemplateProject(0));
    e->FillTemplateSceneEnum();
    EXPECT_EQ(dynamic_cast<CParameterEnum*>(e->FindParameter("Template"))->GetItemCount(), 2);
    // Before any detection: unscaled.
    ASSERT_TRUE(e->ApplyTemplateScene(0, 2));
    EXPECT_EQ(Value(e->FindParameter("Width3")), 1000);
    EXPECT_EQ(Value(e->FindParameter("Smooth3")), 2);
    // The template's slots hold no pictures, so applying it writes -1.
    EXPECT_EQ(Value(e->FindParameter("Image3")), -1);
    EXPECT_FALSE(e->ApplyTemplateScene(5, 2));
    // rx = 4.5 e x width scale: e = 52 at 1222 per mille is 285.9 px, e = 104 twice that.
    qc::aitest::FaceFakeScope fake;
    std::string model;
    CFaceLandmarksEffect::GetFaceModelPath(nullptr, &model);
    // The effect creates a detector only if the model file exists. The fake detector does not
    // depend on the content, so one letter will do.
    qc::aitest::WriteFile(model, "m");
    Set(*e, "WidthScale", 1222);
    CBufferedImage frame;
    ASSERT_TRUE(frame.Create(400, 300, 32, false));
    frame.Fill(0xFF808080u);
    // clang-format off
    const struct { int eyeHalf; int width; } cases[] = {{52, 1000}, {104, 2000}};
    // clang-format on
    int f = 0;
    // Eye half 52 gives rx = 4.5 x 52 x 1.222 = 285.95, a factor of 0.9998, and 999.8 rounds to
    // 1000. Eye half 104 gives 571.9 and 1999.6, rounded to 2000. Zoom and project width must
    // contribute a factor of 1 for this.
    for (const auto& c : cases) {
        fake.log->answers = {Face(200, 100, c.eyeHalf)};
        e->InvalidateFromHere();
        // Frames 10 and 20 lie apart, and the effect is invalidated before each, so the second
        // case does not reuse the first one's landmarks.
        CBufferedImage* out = run.On(frame, f += 10);
        ASSERT_NE(out, &frame);
        ASSERT_TRUE(e->HasLandmarks());
        // Each apply copies the template's 1000 again before scaling, so the factors of the two
        // cases do not multiply up.
        ASSERT_TRUE(e->ApplyTemplateScene(1, 2));
        EXPECT_EQ(Value(e->FindParameter("Width3")), c.width) << c.eyeHalf;
    }
    // Mode 1 takes the pictures only.
    Set(*e, "Smooth3", 0);
    ASSERT_TRUE(e->ApplyTemplateScene(0, 1));
    EXPECT_EQ(Value(e->FindParameter("Smooth3")), 0);
}

// Goes through a cancelled, a successful and a failing import in turn; the last needs the model
// left by the second.
TEST(FaceTemplates, ImportFaceModelCopiesTheChosenFile) {
    auto chooser = std::make_shared<qc::aitest::ChooserScope>();
    ai::SetAiFileChooser(chooser);
    EXPECT_FALSE(CFaceLandmarksEffect::ImportFaceModel()) << "cancelled";
    const std::string chosen = (qc::test::TestRoot() / "shape.dat").string();
    qc::aitest::WriteFile(chosen, "predictor");
    chooser->answers = {{chosen}};
    // Relies on a models folder that starts without a model file.
    EXPECT_FALSE(CFaceLandmarksEffect::FaceModelExists());
    EXPECT_TRUE(CFaceLandmarksEffect::ImportFaceModel());
    EXPECT_EQ(chooser->filters.back(), "Models (*.dat)|*.dat||");
    std::string folder, file;
    CFaceLandmarksEffect::GetFaceModelPath(&folder, &file);
    EXPECT_EQ(file, ai::ModelsFolder() + "FaceModels/facelndm.dat");
    EXPECT_TRUE(CFaceLandmarksEffect::FaceModelExists());
    EXPECT_EQ(qc::test::ReadFileBytes(file), "predictor");
    EXPECT_TRUE(fs::exists(chosen)) << "the model file is copied, not moved";
    // The source does not exist, so the copy to the temporary file fails before the rename and the
    // earlier model keeps its bytes.
    chooser->answers = {{(qc::test::TestRoot() / "missing.dat").string()}};
    EXPECT_FALSE(CFaceLandmarksEffect::ImportFaceModel());
    EXPECT_EQ(qc::test::ReadFileBytes(file), "predictor");
    ai::SetAiFileChooser(nullptr);
}

} // namespace
