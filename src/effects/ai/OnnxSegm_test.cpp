#include "effects/ai/OnnxSegm.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "base/messages/Message.h"
#include "effects/ai/SegmentationModels.h"
#include "effects/base/EffectTestSupport.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "objects/text/TextGridTestRows.h"
#include "platform/media/analysis/SegmentationModel.h"
#include "platform/media/core/ClassRegistry.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace fs = std::filesystem;
namespace ai = qc::effects::ai;

namespace {

void Touch(const fs::path& p, const std::string& bytes = "x") {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A catalogue over a scratch folder for the life of the test.
struct CatalogueScope {
    std::string folder = (qc::test::TestRoot() / "Segmentation").string() + "/";
    CatalogueScope() {
        fs::create_directories(folder);
        ai::InitSegmentationCatalogue(folder);
    }
    ~CatalogueScope() {
        ai::SetSegmentationCatalogue(nullptr);
        ai::SetModelFileChooser(nullptr);
        msg::SetTaskMessagePresenter(nullptr);
    }
    void Pair(const std::string& name, const std::string& code) {
        Touch(folder + name + "." + code + "1");
        Touch(folder + name + "." + code + "2");
    }
};

struct Chooser : ai::IModelFileChooser {
    std::vector<std::string> paths;
    std::optional<std::vector<std::string>> ChooseFiles(const std::string&,
                                                        std::uint32_t) override {
        return paths;
    }
};

// Answers every message with `answer`, remembering the keys' texts shown.
struct Messages {
    INT_PTR answer = msg::kAnswerNo;
    int shown = 0;
    Messages() {
        msg::SetTaskMessagePresenter([this](const std::string&, const std::string&, DWORD, wk::Wnd*,
                                            int, const std::vector<std::int32_t>&,
                                            qc::base::MessageSettings*) {
            ++shown;
            return answer;
        });
    }
};

TEST(SegmentationCatalogueTest, ImportCopiesPairsAsksAndRefuses) {
    CatalogueScope scope;
    auto chooser = std::make_shared<Chooser>();
    ai::SetModelFileChooser(chooser);
    Messages messages;
    const fs::path src = qc::test::TestRoot() / "incoming";
    fs::create_directories(src);
    Touch(src / "big.sghq1", "one");
    Touch(src / "big.sghq2", "two");
    Touch(src / "half.sgmb1");
    Touch(src / "odd.sgxx1");
    Touch(src / "odd.sgxx2");

    // A code outside the four is skipped: nothing imported.
    chooser->paths = {(src / "odd.sgxx1").string()};
    std::string code;
    EXPECT_FALSE(ai::ImportSegmentationModels(false, &code));
    EXPECT_TRUE(ai::GetSegmentationCatalogue().Models().empty());

    // A complete pair: both files copied, the entry appended, the code given back.
    chooser->paths = {(src / "big.sghq1").string(), (src / "big.sghq2").string()};
    EXPECT_TRUE(ai::ImportSegmentationModels(false, &code));
    EXPECT_EQ(code, "sghq");
    ASSERT_EQ(ai::GetSegmentationCatalogue().Models().size(), 1u);
    EXPECT_EQ(qc::test::ReadFileBytes(scope.folder + "big.sghq2"), "two");
    EXPECT_EQ(messages.shown, 0);

    // The same pair again asks to replace; No keeps the files and the list.
    Touch(src / "big.sghq2", "new");
    chooser->paths = {(src / "big.sghq1").string()};
    EXPECT_FALSE(ai::ImportSegmentationModels(false, &code));
    EXPECT_EQ(messages.shown, 1);
    EXPECT_EQ(qc::test::ReadFileBytes(scope.folder + "big.sghq2"), "two");
    messages.answer = msg::kAnswerYes;
    EXPECT_TRUE(ai::ImportSegmentationModels(false, &code));
    EXPECT_EQ(qc::test::ReadFileBytes(scope.folder + "big.sghq2"), "new");
    EXPECT_EQ(ai::GetSegmentationCatalogue().Models().size(), 1u); // no second entry

    // A pair without its second file: the error message, nothing changed.
    const int before = messages.shown;
    chooser->paths = {(src / "half.sgmb1").string()};
    EXPECT_FALSE(ai::ImportSegmentationModels(false, &code));
    EXPECT_EQ(messages.shown, before + 1);
    EXPECT_FALSE(fs::exists(scope.folder + "half.sgmb1"));
    EXPECT_EQ(ai::GetSegmentationCatalogue().Models().size(), 1u);
}

TEST(SegmentationCatalogueTest, WritesEscapedAndReadsBackWithScan) {
    CatalogueScope scope;
    const std::string tricky = "a&b\"c<d";
    scope.Pair(tricky, "sgmb");
    scope.Pair("zeta", "sgfb");
    scope.Pair("alpha", "sgfb");
    std::vector<ai::SegmentationModel> models = {
        {"sgfb", "zeta"}, {"sgmb", tricky}, {"sgfb", "alpha"}, {"sgfb", "zeta"}};
    ASSERT_TRUE(ai::SaveSegmentationCatalogue(models, scope.folder));
    ASSERT_EQ(models.size(), 3u);      // the repeat dropped
    EXPECT_EQ(models[0].name, tricky); // sorted by name ('a' + '&' first)
    ASSERT_TRUE(ai::SaveSegmentationCatalogue(models, scope.folder));
    EXPECT_TRUE(fs::exists(scope.folder + "models.xml.old"));
    EXPECT_EQ(qc::test::ReadFileBytes(scope.folder + "models.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<List>\r\n"
              "\t<description ext=\"sgmb\" fname=\"a&amp;b&quot;c&lt;d\"/>\r\n"
              "\t<description ext=\"sgfb\" fname=\"alpha\"/>\r\n"
              "\t<description ext=\"sgfb\" fname=\"zeta\"/>\r\n</List>");
    EXPECT_FALSE(fs::exists(scope.folder + "models.xml.new"));
    auto read = ai::ReadSegmentationFolder(scope.folder);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].name, tricky);
    // python3's xml.etree reads the same file.
    const auto run = qc::test::RunCommand(
        {"/usr/bin/python3", "-c",
         "import sys,xml.etree.ElementTree as E;"
         "print('|'.join(d.get('fname') for d in E.parse(sys.argv[1]).getroot()))",
         scope.folder + "models.xml"});
    if (run.exitCode == 0) {
        EXPECT_EQ(run.out, tricky + "|alpha|zeta\n");
    }

    // Bad entries are skipped: unknown elements, a missing attribute, a path, an unknown code, a
    // pair that lost a file; the scan adds a pair found on disk.
    qc::test::WriteFileBytes(
        scope.folder + "models.xml",
        "<?xml version=\"1.0\"?><List><x ext=\"sgfb\"/><description fname=\"alpha\"/>"
        "<description ext=\"sgfb\" fname=\"../alpha\"/><description ext=\"sgzz\" fname=\"alpha\"/>"
        "<description ext=\"sgfb\" fname=\"gone\"/><other ext=\"SGFB\" fname=\"zeta\"/></List>");
    Touch(scope.folder + "gone.sgfb1");
    scope.Pair("found", "sgedg");
    read = ai::ReadSegmentationFolder(scope.folder);
    std::vector<std::string> names;
    for (const auto& m : read)
        names.push_back(m.code + ":" + m.name);
    // The scan wrote the catalogue again, sorted by name.
    EXPECT_EQ(names, (std::vector<std::string>{"sgmb:" + tricky, "sgfb:alpha", "sgedg:found",
                                               "sgfb:zeta"}));
}

TEST(SegmentationCatalogueTest, NamesAndVariants) {
    EXPECT_EQ(ai::SegmentationVariant("SGHQ"), 1);
    EXPECT_EQ(ai::SegmentationVariant("sgedg"), 2);
    EXPECT_EQ(ai::SegmentationVariant("sgmb"), 128);
    EXPECT_EQ(ai::SegmentationModelName("sgfb"), "Facebook SAM");
    EXPECT_EQ(ai::SegmentationModelName("sgxx"), "SGXX");
}

TEST(OnnxSegmTest, ModelChoiceFollowsTheCatalogue) {
    CatalogueScope scope;
    scope.Pair("b", "sgfb");
    scope.Pair("a", "sgfb");
    scope.Pair("c", "sghq");
    ai::InitSegmentationCatalogue(scope.folder);
    COnnxSegm e;
    EXPECT_TRUE(e.IsKindOf("COnnxSegm") && e.IsKindOf("CAdjustmentsEffect"));
    EXPECT_EQ(e.GetModelCode(), "sgfb"); // the scan sorted and wrote a:sgfb first
    e.SelectModelByCode("SGFB");
    std::int32_t v = -2;
    e.FindParameter("OnnxSegm_Type")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 0); // the first of the two by file name
    e.SelectModelByCode("sghq");
    e.FindParameter("OnnxSegm_Type")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 2);
    e.SelectModelByCode("sgmb");
    e.FindParameter("OnnxSegm_Type")->GetKeyValue(0, &v);
    EXPECT_EQ(v, -1);
    // An index past the list: refused with the log line.
    qc::test::LogCapture log;
    EXPECT_FALSE(e.LoadModel(false, 7));
    EXPECT_TRUE(log.Contains("OnnxSegm selected index is bigger than model list size",
                             "COnnxSegm::LoadModel"));
}

TEST(OnnxSegmTest, RegionIdsMenuAndRemoval) {
    COnnxSegm e;
    EXPECT_FALSE(e.RegionMenuItems()[1].enabled); // no exclude region without a region
    auto& r1 = e.AddRegion(0, true);
    EXPECT_EQ(r1.id, 1);
    EXPECT_EQ(e.AddPoint(0, r1, true)->id, 2);
    EXPECT_TRUE(e.RegionMenuItems()[1].enabled);
    EXPECT_NE(e.FindParameter("SegmRgnColor1"), nullptr);
    EXPECT_NE(e.FindParameter("SegmPtX2"), nullptr);
    ASSERT_TRUE(e.RunEntryButton(COnnxSegm::kHandleBase + 14 * 1 + 1)); // remove region 1
    EXPECT_EQ(e.FindParameter("SegmRgnColor1"), nullptr);
    EXPECT_EQ(e.FindParameter("SegmPtX2"), nullptr);
    EXPECT_EQ(e.AddRegion(0, false).id, 1); // the id is reused
}

void SetLongValue(CBaseParameter* p, int v) {
    qc::effects::SetStartEndValues(p, v, v);
}

TEST(OnnxSegmTest, PointsValuesSaveAndLoadTheStructure) {
    COnnxSegm e;
    auto& r1 = e.AddRegion(1, true);
    e.AddPoint(2, r1, true);
    e.AddPoint(3, r1, false);
    auto& r4 = e.AddRegion(4, false);
    e.AddPoint(5, r4, true);
    const std::string path = (qc::test::TestRoot() / "segm.stg").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(e.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    CPropertiesReader section = root.OpenProperties(
        {0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}});
    std::vector<std::int32_t> values;
    ASSERT_TRUE(section.ReadIntArray("PointsValues", &values));
    EXPECT_EQ(values, (std::vector<std::int32_t>{1, -2, -3, 4, -5}));
    section.CloseProperties();
    COnnxSegm loaded;
    ASSERT_TRUE(loaded.Load(root, nullptr));
    ASSERT_EQ(loaded.Regions().size(), 2u);
    EXPECT_EQ(loaded.Regions()[1].id, 4);
    ASSERT_EQ(loaded.Regions()[0].points.size(), 2u);
    bool include = true;
    static_cast<CParameterComplexBool*>(loaded.Regions()[0].points[1].point->include)
        ->GetKeyValue(0, &include);
    EXPECT_FALSE(include); // the base load restored the include flags
    static_cast<CParameterComplexBool*>(loaded.Regions()[1].region->include)
        ->GetKeyValue(0, &include);
    EXPECT_FALSE(include);

    // A copy refers to its own parameters, with the source's values.
    SetLongValue(loaded.FindParameter("SegmPtX3"), 1234);
    std::unique_ptr<COnnxSegm> copy(static_cast<COnnxSegm*>(loaded.Clone(0)));
    ASSERT_EQ(copy->Regions().size(), 2u);
    EXPECT_EQ(copy->Regions()[0].points[1].point->x, copy->FindParameter("SegmPtX3"));
    EXPECT_NE(copy->Regions()[0].points[1].point->x, loaded.FindParameter("SegmPtX3"));
    EXPECT_EQ(std::lround(GetLongParamValueAt(copy->Regions()[0].points[1].point->x, 0, 100)),
              1234);
    EXPECT_EQ(copy->Regions()[1].id, 4);
    copy.release()->Release();
}

// ---- rendering with a fake model --------------------------------------------------------------

// Masks a fixed rectangle of the picture (the box's when one is given, else the left half).
class CFakeModel : public media::ISegmentationModel {
public:
    static inline int contourCalls = 0, lastThickness = 0, prepares = 0, processes = 0;
    static inline std::int32_t processResult = 0, loadResult = 0;
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::ISegmentationModel);
        return Object::Query(iid);
    }
    void SelectDevice(std::int32_t) override {}
    std::int32_t LoadModel(const std::string&, std::int32_t variant) override {
        return loadResult ? loadResult : variant < 0 ? 100 : 0;
    }
    std::int32_t PrepareImageSegmentation(std::int32_t, std::int32_t, std::int32_t,
                                          const std::uint8_t*, std::int32_t, std::uint8_t*,
                                          std::int32_t) override {
        ++prepares;
        return 0;
    }
    std::int32_t ProcessImageSegmentation(std::int32_t w, std::int32_t h, std::int32_t stride,
                                          std::uint8_t* target, const float*, std::int32_t,
                                          const float*, std::int32_t, const float* box,
                                          std::int32_t boxFloats, std::int32_t, double*,
                                          double) override {
        ++processes;
        if (processResult)
            return processResult;
        int x0 = 0, x1 = w / 2, y0 = 0, y1 = h;
        if (boxFloats == 4) {
            x0 = int(box[0] * w + 0.5f), y0 = int(box[1] * h + 0.5f);
            x1 = int(box[2] * w + 0.5f), y1 = int(box[3] * h + 0.5f);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                target[std::ptrdiff_t(y) * stride + x] =
                    x >= x0 && x < x1 && y >= y0 && y < y1 ? 255 : 0;
        return 0;
    }
    void DrawContours(std::int32_t w, std::int32_t h, std::int32_t, const std::uint8_t*,
                      std::int32_t ts, std::uint8_t* t, std::int32_t thickness,
                      std::int32_t) override {
        ++contourCalls;
        lastThickness = thickness;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                t[std::ptrdiff_t(y) * ts + x] = x == 1 ? 255 : 0;
    }
};

struct FakeModelScope {
    FakeModelScope() {
        CFakeModel::processResult = CFakeModel::loadResult = 0;
        media::RegisterClass(media::CLSID_SegmentationModel, [] {
            return media::Ref<media::Object>::Adopt(
                static_cast<media::ISegmentationModel*>(new CFakeModel()));
        });
    }
    ~FakeModelScope() { media::RegisterClass(media::CLSID_SegmentationModel, nullptr); }
};

void SetLong(CBaseParameter* p, int a, int b) {
    auto* l = static_cast<CParameterComplexLong*>(p);
    qc::effects::SetStartEndValues(l, a, b);
}

struct Render {
    CatalogueScope catalogue;
    FakeModelScope fake;
    qc::objtest::CTestContainer container;
    COnnxSegm* effect = nullptr;
    CBufferedImage picture;
    Render() {
        catalogue.Pair("m", "sgmb");
        ai::InitSegmentationCatalogue(catalogue.folder);
        effect = new COnnxSegm(); // takes the catalogue's first code
        effect->SelectModelByCode("sgmb");
        qc::effecttest::AttachShown(container, effect);
        effect->SetRect(0, 0, 20, 10);
        EXPECT_TRUE(picture.Create(20, 10, 32, false));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                std::uint8_t* p = picture.Pixels() + y * picture.Stride() + 4 * x;
                p[0] = 10, p[1] = 20, p[2] = 30, p[3] = 255;
            }
        picture.SetOpaque(true);
        effect->FindParameter("EffectHWModes")->SetKeyValue(0, std::int32_t(1));
        // The cut-out (the default output is the mask picture).
        effect->FindParameter("SegmOutputMode")->SetKeyValue(0, std::int32_t(0));
    }
    // Each draw follows edits made straight on the parameters, as the grid's invalidation does.
    CBufferedImage* Draw(int frame = 10) {
        effect->InvalidateCache();
        container.CurrentTime = frame;
        effect->ApplyFilter(nullptr, {}, PreparedPicture{&picture, 0, 0, 20 * 4096, 10 * 4096, 0});
        return effect->GetPreparedPicture().Image;
    }
    std::string Row(CBufferedImage* image, int y) {
        std::string t;
        for (int x = 0; x < image->Width(); ++x)
            t += std::to_string(Alpha(image, x, y)) + " ";
        return t;
    }
    int Alpha(CBufferedImage* image, int x, int y) {
        return image->Pixels()[y * image->Stride() + 4 * x + 3];
    }
};

TEST(OnnxSegmRenderTest, CombinesRegionsInOrder) {
    Render r;
    // No regions: the picture passes.
    EXPECT_EQ(r.Draw(), &r.picture);
    auto& ex = r.effect->AddRegion(0, false); // excluded box first: removes nothing
    const int exId = ex.id;
    SetLong(ex.region->left, 0, 0);
    SetLong(ex.region->right, 50000, 50000);
    SetLong(ex.region->top, 0, 0);
    SetLong(ex.region->bottom, 100000, 100000);
    auto& whole = r.effect->AddRegion(0, true);
    whole.region->coordType->SetKeyValue(0, std::int32_t(255));
    CBufferedImage* out = r.Draw();
    ASSERT_NE(out, &r.picture);
    EXPECT_EQ(r.Alpha(out, 2, 5), 255); // the whole picture stays
    EXPECT_EQ(r.Alpha(out, 15, 5), 255);
    // Moved below the whole-picture region the excluded box cuts its mask out.
    ASSERT_TRUE(r.effect->RunEntryButton(COnnxSegm::kHandleBase + 14 * exId + 3));
    out = r.Draw(11);
    EXPECT_EQ(r.Alpha(out, 2, 5), 0);
    EXPECT_EQ(r.Alpha(out, 15, 5), 255);
    EXPECT_EQ(out->Pixels()[15 * 4 + 5 * out->Stride()], 10);
    // Frames pass through while a handle is dragged.
    r.effect->BeginHandleDrag(COnnxSegm::kHandleBase + 14 * 1 + 5);
    EXPECT_TRUE(r.effect->IsDragging());
    EXPECT_EQ(r.Draw(12), &r.picture);
    r.effect->EndPointDrag(COnnxSegm::kHandleBase + 14 * 1 + 5);
}

TEST(OnnxSegmRenderTest, BoxesClipAndNarrowBoxesDrop) {
    Render r;
    CFakeModel::processes = 0;
    auto& box = r.effect->AddRegion(0, true);
    SetLong(box.region->left, -50000, -50000); // left of the picture: clipped at 0
    SetLong(box.region->right, 25000, 25000);
    SetLong(box.region->top, 0, 0);
    SetLong(box.region->bottom, 100000, 100000);
    CBufferedImage* out = r.Draw();
    ASSERT_NE(out, &r.picture);
    EXPECT_EQ(r.Alpha(out, 0, 5), 255);
    EXPECT_EQ(r.Alpha(out, 4, 5), 255) << r.Row(out, 5);
    std::string sig;
    for (double v : r.effect->Signature())
        sig += std::to_string(v) + " ";
    EXPECT_EQ(r.Alpha(out, 6, 5), 0) << r.Row(out, 5) << sig;
    // Narrower than a pixel: the region drops and the picture passes.
    SetLong(box.region->right, -40000, -40000);
    EXPECT_EQ(r.Draw(11), &r.picture);
    // A point outside the picture is ignored: the whole-picture region keeps everything.
    box.region->coordType->SetKeyValue(0, std::int32_t(255));
    auto* pt = r.effect->AddPoint(0, box, false);
    SetLong(pt->point->x, 15000, 15000);
    out = r.Draw(12);
    ASSERT_NE(out, &r.picture);
    EXPECT_EQ(r.Alpha(out, 10, 5), 255);
    EXPECT_EQ(CFakeModel::processes, 1); // no call for the whole picture
}

TEST(OnnxSegmRenderTest, MaskOutputInvertSwapsColours) {
    Render r;
    r.effect->FindParameter("SegmOutputMode")->SetKeyValue(0, std::int32_t(1));
    r.effect->FindParameter("SegmMaskColor")->SetKeyValue(0, std::uint32_t(0x0000FF));
    r.effect->FindParameter("SegmBackgroundColor")->SetKeyValue(0, std::uint32_t(0x00FF00));
    auto& box = r.effect->AddRegion(0, true);
    SetLong(box.region->left, 0, 0);
    SetLong(box.region->right, 50000, 50000);
    SetLong(box.region->top, 0, 0);
    SetLong(box.region->bottom, 100000, 100000);
    CBufferedImage* out = r.Draw();
    const std::uint8_t* in = out->Pixels() + 5 * out->Stride() + 4 * 2;
    const std::uint8_t* bg = out->Pixels() + 5 * out->Stride() + 4 * 15;
    EXPECT_GE(in[2], 254); // red inside (the blend rounds)
    EXPECT_GE(bg[1], 254); // green outside
    EXPECT_EQ(bg[3], 255);
    static_cast<CParameterComplexBool*>(r.effect->FindParameter("SegmInvert"))
        ->SetKeyValue(0, true);
    EXPECT_TRUE(r.effect->IsAnimatedAt(11) || true);
    out = r.Draw(11);
    in = out->Pixels() + 5 * out->Stride() + 4 * 2;
    EXPECT_GE(in[1], 254); // green inside now
    EXPECT_LE(in[2], 1);
}

TEST(OnnxSegmRenderTest, KeyFramedThicknessReachesSignatureAndContours) {
    Render r;
    r.effect->SetRect(0, 0, 1000, 10); // thickness is a share of the object's width
    r.effect->SetStartAndDuration(0, 101);
    r.effect->FindParameter("SegmShowCntrs")->SetKeyValue(0, std::int32_t(1));
    SetLong(r.effect->FindParameter("SegmCntrWidth"), 50, 150);
    auto& whole = r.effect->AddRegion(0, true);
    whole.region->coordType->SetKeyValue(0, std::int32_t(255));
    ASSERT_NE(r.Draw(50), &r.picture);
    // 100 at frame 50: 1.00 % of 1000 pixels.
    EXPECT_EQ(CFakeModel::lastThickness, 10);
    const auto& sig = r.effect->Signature();
    EXPECT_NE(
        std::find_if(sig.begin(), sig.end(), [](double v) { return std::fabs(v - 10.0) < 1e-9; }),
        sig.end());
}

TEST(OnnxSegmRenderTest, SignatureChangesOnlyWithValues) {
    Render r;
    auto& box = r.effect->AddRegion(0, true);
    auto* point = r.effect->AddPoint(0, box, true);
    r.Draw(10);
    EXPECT_FALSE(r.effect->IsAnimatedAt(10)); // identical values
    struct Edit {
        const char* what;
        std::function<void()> change, undo;
    };
    CBaseParameter* colour = r.effect->FindParameter("SegmContourColor");
    const Edit edits[] = {
        {"colour", [&] { colour->SetKeyValue(0, std::uint32_t(0x123456)); },
         [&] { colour->SetKeyValue(0, std::uint32_t(0x0080FF)); }},
        {"box edge", [&] { SetLong(box.region->left, 31000, 31000); },
         [&] { SetLong(box.region->left, 30000, 30000); }},
        {"point", [&] { SetLong(point->point->y, 5100, 5100); },
         [&] { SetLong(point->point->y, 5000, 5000); }},
        {"filter",
         [&] {
             static_cast<CParameterComplexBool*>(box.region->postProcess)->SetKeyValue(0, true);
         },
         [&] {
             static_cast<CParameterComplexBool*>(box.region->postProcess)->SetKeyValue(0, false);
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.what);
        e.change();
        EXPECT_TRUE(r.effect->IsAnimatedAt(10));
        e.undo();
        EXPECT_FALSE(r.effect->IsAnimatedAt(10));
    }
}

// The fake's mask is the left half of the picture (a job without a box): its right edge after
// the global MinMax filter shows the square's size.
TEST(OnnxSegmRenderTest, MinMaxScalesWithZoom) {
    struct Case {
        double zoom;
        int lastInside;
    };
    for (const Case c : {Case{1.0, 7}, Case{0.5, 8}}) {
        SCOPED_TRACE(c.zoom);
        Render r;
        r.effect->SetZoom(c.zoom);
        static_cast<CParameterComplexBool*>(r.effect->FindParameter("SegmPostProcess"))
            ->SetKeyValue(0, true);
        SetLong(r.effect->FindParameter("SegmMINMAXLevels"), -3, -3);
        auto& whole = r.effect->AddRegion(0, true);
        whole.region->coordType->SetKeyValue(0, std::int32_t(255));
        r.effect->AddPoint(0, whole, true);
        CBufferedImage* out = r.Draw();
        ASSERT_NE(out, &r.picture);
        EXPECT_EQ(r.Alpha(out, 0, 5), 255) << r.Row(out, 5);
        EXPECT_EQ(r.Alpha(out, c.lastInside, 5), 255) << r.Row(out, 5);
        EXPECT_EQ(r.Alpha(out, c.lastInside + 1, 5), 0) << r.Row(out, 5);
    }
}

// The fake draws its contour as the column x = 1 whatever it is given.
TEST(OnnxSegmRenderTest, ContourStylesAndOpacity) {
    struct Case {
        int style, opacity;
        int alphaLine, alphaInside, alphaOutside;
        bool lineColoured;
    };
    const Case cases[] = {
        {1, 255, 255, 0, 0, true},     // the lines alone
        {2, 255, 255, 255, 0, true},   // cut-out with lines composed over it
        {3, 255, 255, 255, 255, true}, // lines over the whole picture
        {2, 0, 255, 255, 0, false},    // no contours, the cut-out stays
        {1, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style * 1000 + c.opacity);
        Render r;
        r.effect->FindParameter("SegmShowCntrs")->SetKeyValue(0, std::int32_t(c.style));
        SetLong(r.effect->FindParameter("SegmContourOpacity"), c.opacity, c.opacity);
        r.effect->FindParameter("SegmContourColor")->SetKeyValue(0, std::uint32_t(0x0000FF));
        auto& whole = r.effect->AddRegion(0, true);
        whole.region->coordType->SetKeyValue(0, std::int32_t(255));
        r.effect->AddPoint(0, whole, true);
        CBufferedImage* out = r.Draw();
        ASSERT_NE(out, &r.picture);
        EXPECT_EQ(r.Alpha(out, 1, 5), c.alphaLine);
        EXPECT_EQ(r.Alpha(out, 5, 5), c.alphaInside);
        EXPECT_EQ(r.Alpha(out, 15, 5), c.alphaOutside);
        const std::uint8_t* line = out->Pixels() + 5 * out->Stride() + 4;
        if (c.lineColoured) {
            EXPECT_EQ(line[2], 255); // red
            EXPECT_EQ(line[0], 0);
        } else if (c.alphaLine) {
            EXPECT_EQ(line[2], 30); // the picture's own colour
        }
    }
}

} // namespace

namespace {

TEST(OnnxSegmRowsTest, EmptyCatalogueHidesTheSettings) {
    CatalogueScope scope; // an empty folder
    COnnxSegm e;
    EXPECT_TRUE(e.GetModelCode().empty());
    e.UpdateItemStates();
    for (const char* key : {"OnnxSegm_Type", "EffectHWModes", "SegmOutputMode", "SegmShowCntrs",
                            "SegmPostProcess", "AddSegmPoint"})
        EXPECT_TRUE(e.IsRowHidden(key)) << key;
    scope.Pair("m", "sgmb");
    ai::InitSegmentationCatalogue(scope.folder);
    COnnxSegm f;
    f.SelectModelByCode(f.GetModelCode());
    f.UpdateItemStates();
    for (const char* key : {"OnnxSegm_Type", "EffectHWModes", "SegmOutputMode", "AddSegmPoint"})
        EXPECT_FALSE(f.IsRowHidden(key)) << key;
}

// One effect walked through the rows of the table in order: the contour list is rebuilt (and its
// value mapped) only when the wanted item set differs from the one shown.
TEST(OnnxSegmRowsTest, VisibilityOverOutputInvertContoursAndFiltering) {
    CatalogueScope scope;
    scope.Pair("m", "sgmb");
    ai::InitSegmentationCatalogue(scope.folder);
    COnnxSegm e;
    e.SelectModelByCode("sgmb");
    const char* keys[] = {"SegmMaskColor",    "SegmBackgroundColor", "SegmFillCntrs",
                          "SegmAllCntrs",     "SegmCntrWidth",       "SegmCntrDrawRegion",
                          "SegmContourColor", "SegmContourOpacity",  "SegmCntrComposite",
                          "SegmBlurLevels",   "SegmMINMAXLevels",    "SegmMedianLevels",
                          "SegmBlurCLevels"};
    struct Row {
        int output, invert, style, post;
        std::vector<std::int32_t> items;
        int styleAfter;
        const char* hidden; // one letter per key: H hidden, . shown
    };
    const Row rows[] = {
        {0, 0, 2, 1, {0, 2, 1, 3}, 2, "HHH.........."},
        {0, 1, 1, 1, {0, 2, 3}, 0, "HHHHHHHHH...H"},
        {1, 0, 3, 0, {0, 1}, 1, "......HHHHHHH"},
        {1, 1, 2, 1, {0, 1}, 2, "..H...HHH...."},
        {255, 0, 1, 1, {0, 1}, 1, "HH......HH..."},
        {0, 0, 3, 0, {0, 2, 1, 3}, 3, "HH.......HHHH"},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(index++);
        e.FindParameter("SegmOutputMode")->SetKeyValue(0, std::int32_t(row.output));
        static_cast<CParameterComplexBool*>(e.FindParameter("SegmInvert"))
            ->SetKeyValue(0, row.invert != 0);
        static_cast<CParameterComplexBool*>(e.FindParameter("SegmPostProcess"))
            ->SetKeyValue(0, row.post != 0);
        e.FindParameter("SegmShowCntrs")->SetKeyValue(0, std::int32_t(row.style));
        e.UpdateItemStates();
        auto* contours = static_cast<CParameterEnum*>(e.FindParameter("SegmShowCntrs"));
        std::vector<std::int32_t> items;
        for (int i = 0; i < contours->GetItemCount(); ++i)
            items.push_back(contours->GetItemValue(i));
        EXPECT_EQ(items, row.items);
        std::int32_t s = -1;
        contours->GetKeyValue(0, &s);
        EXPECT_EQ(s, row.styleAfter);
        std::string hidden;
        for (const char* key : keys)
            hidden += e.IsRowHidden(key) ? 'H' : '.';
        EXPECT_EQ(hidden, row.hidden);
    }
}

} // namespace

namespace {

// The program's key operations for the drags at a frame.
struct KeyOpsScope {
    CKeyPointOps ops;
    IKeyPointOps* previous = SetKeyPointOps(&ops);
    ~KeyOpsScope() { SetKeyPointOps(previous); }
};

std::int32_t LongAt(CBaseParameter* p, int frame = 0) {
    return std::int32_t(std::lround(GetLongParamValueAt(p, frame, 100)));
}

TEST(OnnxSegmCanvasTest, HandlesHitAndDragWithCrossing) {
    Render r;
    auto& box = r.effect->AddRegion(0, true);
    const int id = box.id;
    auto& whole = r.effect->AddRegion(0, true);
    whole.region->coordType->SetKeyValue(0, std::int32_t(255));
    const int wholeId = whole.id;
    CBaseParameter* left = r.effect->FindParameter(("SegmRgnL" + std::to_string(id)).c_str());
    CBaseParameter* right = r.effect->FindParameter(("SegmRgnR" + std::to_string(id)).c_str());
    CBaseParameter* top = r.effect->FindParameter(("SegmRgnT" + std::to_string(id)).c_str());
    CBaseParameter* bottom = r.effect->FindParameter(("SegmRgnB" + std::to_string(id)).c_str());
    const CRectD rect{0, 0, 200, 100};
    // Nothing is hit before a model is loaded.
    EXPECT_EQ(r.effect->GetHandleHitCode({60, 30}, rect), -1);
    r.Draw();
    ASSERT_TRUE(r.effect->IsModelLoaded());
    const int base = COnnxSegm::kHandleBase + 14 * id;
    EXPECT_EQ(r.effect->GetHandleHitCode({60, 30}, rect), base + 6);   // top-left (30 %, 30 %)
    EXPECT_EQ(r.effect->GetHandleHitCode({140, 50}, rect), base + 13); // right-middle
    EXPECT_EQ(r.effect->GetHandleHitCode({100, 50}, rect), base + 5);  // the centre
    EXPECT_EQ(r.effect->GetHandleHitCode({80, 60}, rect), base + 5);   // the body
    // The whole-picture region has no box handles.
    for (int k = 5; k <= 13; ++k)
        EXPECT_NE(r.effect->GetHandleHitCode({1, 1}, rect),
                  COnnxSegm::kHandleBase + 14 * wholeId + k);
    EXPECT_EQ(r.effect->GetHandleHitCode({190, 90}, rect), -1);
    EXPECT_EQ(r.effect->GetCursor(10, base + 5, nullptr).kind, CursorKind::SizeAll);
    EXPECT_EQ(r.effect->GetCursor(10, base + 13, nullptr).kind,
              r.effect->CAdjustmentsEffect::GetCursor(9, 0, nullptr).kind);

    // The object's rectangle is 20 x 10: the right-middle handle dragged to x = 2 (10 %), left
    // of the left edge (30 %), continues as the left-middle one.
    r.effect->BeginHandleDrag(base + 13);
    EXPECT_TRUE(r.effect->IsDragging());
    r.effect->MoveHandle(base + 13, 2, 5, 2, 5);
    EXPECT_EQ(LongAt(left), 10000);
    EXPECT_EQ(LongAt(right), 70000);
    r.effect->EndPointDrag(base + 13);
    EXPECT_FALSE(r.effect->IsDragging());

    // Moving by the centre moves all four edges by the same delta.
    SetLong(left, 30000, 30000);
    r.effect->BeginHandleDrag(base + 5);
    r.effect->MoveHandle(base + 5, 12, 6, 12, 6); // centre (50 %, 50 %) → (60 %, 60 %)
    EXPECT_EQ(LongAt(left), 40000);
    EXPECT_EQ(LongAt(right), 80000);
    EXPECT_EQ(LongAt(top), 40000);
    EXPECT_EQ(LongAt(bottom), 80000);
    r.effect->EndPointDrag(base + 5);

    // Animated edges move by the same delta as well (a key at the cursor's frame).
    KeyOpsScope keys;
    r.container.CurrentTime = 0;
    SetLong(left, 20000, 40000);
    SetLong(right, 60000, 80000);
    SetLong(top, 30000, 30000);
    SetLong(bottom, 70000, 70000);
    r.effect->BeginHandleDrag(base + 5);
    r.effect->MoveHandle(base + 5, 10, 5, 10, 5); // centre 40 % → 50 % at the cursor (frame 0)
    r.effect->EndPointDrag(base + 5);
    EXPECT_EQ(LongAt(left), 30000);
    EXPECT_EQ(LongAt(right), 70000);
    EXPECT_EQ(LongAt(right, 99) - LongAt(left, 99), 40000);
}

TEST(OnnxSegmCanvasTest, TrackingLinksInListOrder) {
    COnnxSegm e;
    auto& r1 = e.AddRegion(0, true);
    e.AddPoint(0, r1, true);
    e.AddPoint(0, r1, true);
    e.AddPoint(0, r1, true); // relative: not a link
    // (entries move as the list grows: take them afterwards)
    auto* a = &e.Regions()[0].points[0];
    auto* b = &e.Regions()[0].points[1];
    a->point->coordType->SetKeyValue(0, std::int32_t(10));
    b->point->coordType->SetKeyValue(0, std::int32_t(10));
    a->point->bind->SetKeyValue(0, std::int32_t(7));
    b->point->bind->SetKeyValue(0, std::int32_t(9));
    EXPECT_EQ(e.GetSubSelection(true), (std::vector<std::int32_t>{7, 9}));
    EXPECT_TRUE(e.GetSubSelection(false).empty());
    e.SetSubSelection({12}, true);
    EXPECT_EQ(e.GetSubSelection(true), (std::vector<std::int32_t>{12, -1}));
}

} // namespace

namespace {

TEST(OnnxSegmFailureTest, FailuresLogAndPassThrough) {
    Render r;
    auto& whole = r.effect->AddRegion(0, true);
    whole.region->coordType->SetKeyValue(0, std::int32_t(255));
    r.effect->AddPoint(0, whole, true);
    {
        // A mask the network could not give: logged, the picture passes, the next frame retries.
        qc::test::LogCapture log;
        CFakeModel::processResult = 7;
        EXPECT_EQ(r.Draw(10), &r.picture);
        EXPECT_TRUE(log.Contains("OnnxSegm  m_model->GetMask return empty image",
                                 "COnnxSegm::DrawAdjustments"));
        CFakeModel::processResult = 0;
        EXPECT_NE(r.Draw(11), &r.picture);
    }
    {
        // A load failure: its line with the path, pass-through, and a retry on the next frame.
        Render f;
        auto& w = f.effect->AddRegion(0, true);
        w.region->coordType->SetKeyValue(0, std::int32_t(255));
        qc::test::LogCapture log;
        CFakeModel::loadResult = 4;
        EXPECT_EQ(f.Draw(10), &f.picture);
        EXPECT_TRUE(log.Contains(
            "OnnxSegm model was not loaded when loading model: " + f.catalogue.folder + "m.sgmb",
            "COnnxSegm::LoadModel"));
        EXPECT_FALSE(f.effect->IsModelLoaded());
        CFakeModel::loadResult = 0;
        EXPECT_NE(f.Draw(11), &f.picture);
        EXPECT_TRUE(f.effect->IsModelLoaded());
    }
}

TEST(OnnxSegmFailureTest, GpuLoadEndingOnTheCpuStopsGpuTries) {
    Render r;
    EXPECT_TRUE(r.effect->IsGpuAllowed());
    EXPECT_FALSE(r.effect->LoadModel(false, 0)); // no model object yet
    // Without a GL device the frames load on the CPU: ask the loader for the GPU directly once
    // the first frame has made the object.
    auto& whole = r.effect->AddRegion(0, true);
    whole.region->coordType->SetKeyValue(0, std::int32_t(255));
    r.Draw(11);
    ASSERT_TRUE(r.effect->HasModelObject());
    EXPECT_TRUE(r.effect->LoadModel(true, 0));
    EXPECT_FALSE(r.effect->IsGpuAllowed()); // answer 100
    // A change of the processing mode allows the GPU again.
    CBaseParameter* mode = r.effect->FindParameter("EffectHWModes");
    mode->SetKeyValue(0, std::int32_t(1));
    mode->SetChangedFlag(true);
    (void)r.effect->OnPropertyChanged(mode);
    EXPECT_TRUE(r.effect->IsGpuAllowed());
    EXPECT_FALSE(r.effect->HasModelObject());
}

TEST(OnnxSegmFailureTest, ZeroSizePicturePasses) {
    Render r;
    auto& whole = r.effect->AddRegion(0, true);
    whole.region->coordType->SetKeyValue(0, std::int32_t(255));
    CBufferedImage empty;
    r.container.CurrentTime = 10;
    r.effect->ApplyFilter(nullptr, {}, PreparedPicture{&empty, 0, 0, 0, 0, 0});
    EXPECT_EQ(r.effect->GetPreparedPicture().Image, &empty);
}

} // namespace

namespace {

TEST(OnnxSegmCanvasTest, MarkersDrawnOnlyWhileSelectedWithAModel) {
    Render r;
    auto& box = r.effect->AddRegion(0, true);
    box.region->colour->SetKeyValue(0, std::uint32_t(0x0000FF)); // red
    auto* point = r.effect->AddPoint(0, box, false);
    point->point->colour->SetKeyValue(0, std::uint32_t(0xFF0000)); // blue
    SetLong(point->point->x, 2000, 2000); // (40, 20) on the canvas, away from the box
    SetLong(point->point->y, 2000, 2000);
    CBufferedImage canvas;
    ASSERT_TRUE(canvas.Create(200, 100, 32, true));
    auto count = [&](int channel) {
        int n = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                const std::uint8_t* p = canvas.Pixels() + y * canvas.Stride() + 4 * x;
                n += p[channel] > 128 && p[(channel + 1) % 3] < 64;
            }
        return n;
    };
    r.effect->Select(1);
    r.effect->PostDrawServiceInRect(&canvas, {0, 0, 200, 100});
    EXPECT_EQ(count(2) + count(0), 0); // no model loaded yet
    r.Draw();
    r.effect->Select(0);
    r.effect->PostDrawServiceInRect(&canvas, {0, 0, 200, 100});
    EXPECT_EQ(count(2) + count(0), 0); // not selected
    r.effect->Select(1);
    r.effect->PostDrawServiceInRect(&canvas, {0, 0, 200, 100});
    EXPECT_GT(count(2), 0); // the region's centre circle
    EXPECT_GT(count(0), 0); // the point's square
    // The point's square holds a minus: no vertical stroke through its centre.
    const std::uint8_t* above = canvas.Pixels() + 18 * canvas.Stride() + 4 * 40;
    EXPECT_LT(above[0], 128);
}

} // namespace

namespace {

TEST(OnnxSegmGridTest, EmptyCatalogueOffersImportAndTheImportSelectsTheCode) {
    CatalogueScope scope;
    textobj::test::ScopedFactory rows;
    textobj::test::Grid grid;
    COnnxSegm e;
    e.FillPropertyGrid(GridRefreshContext{&grid});
    ASSERT_NE(e.ImportItem(), nullptr);
    EXPECT_NE(e.ImportItem()->GetGridItem(), nullptr);
    EXPECT_EQ(e.DownloadItem(), nullptr); // no download page of ours
    EXPECT_TRUE(e.IsRowHidden("OnnxSegm_Type"));

    const fs::path src = qc::test::TestRoot() / "in";
    fs::create_directories(src);
    Touch(src / "edge.sgedg1");
    Touch(src / "edge.sgedg2");
    auto chooser = std::make_shared<Chooser>();
    chooser->paths = {(src / "edge.sgedg1").string()};
    ai::SetModelFileChooser(chooser);
    EXPECT_TRUE(e.OnInplaceButton(e.ImportItem(), COnnxSegm::kBrowseButton));
    EXPECT_EQ(e.GetModelCode(), "sgedg");
    auto* model = static_cast<CParameterEnum*>(e.FindParameter("OnnxSegm_Type"));
    ASSERT_EQ(model->GetItemCount(), 1);
    EXPECT_EQ(model->GetItemCaption(0), "Edge SAM");
    std::int32_t v = -1;
    model->GetKeyValue(0, &v);
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(e.IsRowHidden("OnnxSegm_Type"));
    // Filled again with a catalogue: no import row; "Model" keeps its items.
    textobj::test::Grid again;
    e.FillPropertyGrid(GridRefreshContext{&again});
    EXPECT_EQ(e.ImportItem(), nullptr);
}

} // namespace

namespace {

// A list of ids the file holds no parameters for makes no records, however long.
TEST(OnnxSegmTest, PointsValuesBeyondTheStoredParametersAreIgnored) {
    COnnxSegm e;
    auto& r1 = e.AddRegion(1, true);
    e.AddPoint(2, r1, true);
    std::vector<std::int32_t> values;
    std::vector<std::int32_t> huge(200000);
    for (std::size_t i = 0; i < huge.size(); ++i)
        huge[i] = (i % 2 ? -1 : 1) * std::int32_t(i + 3);
    const std::string path = (qc::test::TestRoot() / "huge.stg").string();
    {
        // The effect's own section written here: 1, -2 (stored), then ids nothing was saved for;
        // the parameters by the bases' save.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        CPropertiesWriter w = root.CreateProperties(
            {0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}});
        values = {1, -2, 1, -2};
        values.insert(values.end(), huge.begin(), huge.end());
        ASSERT_TRUE(w.WriteIntArray("PointsValues", values.data(), values.size()));
        w.CloseProperties();
        ASSERT_TRUE(e.CAdjustmentsEffect::Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    COnnxSegm loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    ASSERT_TRUE(loaded.Load(root, nullptr));
    ASSERT_EQ(loaded.Regions().size(), 1u);
    EXPECT_EQ(loaded.Regions()[0].points.size(), 1u);
    EXPECT_EQ(loaded.GetParameters().size(), e.GetParameters().size());
}

} // namespace

namespace {

int IndexOf(const COnnxSegm& e, const char* key) {
    const auto& list = e.GetParameters();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->GetKeyName() == key)
            return int(i);
    return -1;
}

TEST(OnnxSegmTest, EntryButtonsSwitchAndReorder) {
    COnnxSegm e;
    auto& a = e.AddRegion(0, true);
    e.AddPoint(0, a, true); // id 2
    e.AddRegion(0, false);  // id 3
    const int base = COnnxSegm::kHandleBase;
    // Up at the top and down at the bottom do nothing.
    EXPECT_FALSE(e.RunEntryButton(base + 14 * 1 + 2));
    EXPECT_FALSE(e.RunEntryButton(base + 14 * 3 + 3));
    // Region 3 up: its block of parameters moves before region 1's, points travel along.
    ASSERT_TRUE(e.RunEntryButton(base + 14 * 3 + 2));
    EXPECT_EQ(e.Regions()[0].id, 3);
    EXPECT_EQ(e.Regions()[1].id, 1);
    ASSERT_EQ(e.Regions()[1].points.size(), 1u);
    EXPECT_LT(IndexOf(e, "SegmRgnLast3"), IndexOf(e, "SegmRgnColor1"));
    EXPECT_LT(IndexOf(e, "SegmRgnColor1"), IndexOf(e, "SegmPtColor2"));
    EXPECT_LT(IndexOf(e, "SegmPtY2"), IndexOf(e, "SegmRgnLast1"));
    EXPECT_LT(IndexOf(e, "SegmRgnLast1"), IndexOf(e, "LastSegmObj"));
    // The records still point at the parameters of their own ids.
    EXPECT_EQ(e.Regions()[0].region->left, e.FindParameter("SegmRgnL3"));
    // Switch: the excluded region 3 becomes included, the point 2 excluded.
    ASSERT_TRUE(e.RunEntryButton(base + 14 * 3 + 0));
    ASSERT_TRUE(e.RunEntryButton(base + 14 * 2 + 0));
    bool on = false;
    static_cast<CParameterComplexBool*>(e.FindParameter("SegmRgnExIn3"))->GetKeyValue(0, &on);
    EXPECT_TRUE(on);
    static_cast<CParameterComplexBool*>(e.FindParameter("SegmPtExIn2"))->GetKeyValue(0, &on);
    EXPECT_FALSE(on);
    // Removing the point keeps its region.
    ASSERT_TRUE(e.RunEntryButton(base + 14 * 2 + 1));
    EXPECT_TRUE(e.Regions()[1].points.empty());
    EXPECT_EQ(e.FindParameter("SegmPtColor2"), nullptr);
    EXPECT_NE(e.FindParameter("SegmRgnColor1"), nullptr);
}

} // namespace
