/*
 * Tests two LUT effects through the pictures they draw: CLUTEffect2, whose table is a resource in
 * slot 0, and CLUTEffect, which finds its table in a user list by identifier. Most drawing tests
 * run the same ramp with processing mode 1 for the CPU and mode 2 for the GPU and compare the
 * bytes, reading the device's last program number to learn which path really ran. The other tests
 * cover storage, the browse button and ImportUserLUTs. The user list, the file chooser and the
 * editor hooks are global, so UserLutScope installs them for one test and resets them at its end.
 */
#include "effects/color/LutEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "LogCapture.h"
#include "TestEnvironment.h"
#include "effects/color/ColorEffectTestSupport.h"
#include "effects/color/LutTestSupport.h"
#include "formats/lut/ResourceLUT.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/library/LibraryTestSupport.h"
#include "model/objectbase/CubeLutTestResource.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::colortest;
using namespace qc::luttest;
using namespace qc::effects::color;

namespace {

ResourceRef Cube(const std::string& text) {
    auto* lut = new CubeLut(text);
    // A text that doesn't parse is reported here but the resource is still returned, so the
    // calling test goes on and may report further failures.
    EXPECT_TRUE(lut->Ok);
    return ResourceRef::Attach(static_cast<IResource*>(lut));
}

// The effect over the LUT drawn on the ramp with a strength, a processing mode and a 3-D
// interpolation.
Picture DrawLut2(const ResourceRef& lut, int strength, int mode, int interpolation = 1) {
    auto* e = new CLUTEffect2();
    // An empty reference has to be accepted as well: the first test passes one to draw without a
    // LUT.
    EXPECT_TRUE(e->SetResource(0, lut));
    Set(*e, "LUTInterop3D", interpolation);
    EffectRun run(e, strength, mode);
    CBufferedImage image;
    Ramp(image);
    return Bytes(run.On(image));
}

// The largest difference between two bytes at the same position. Bytes 10 and 200 against 11 and
// 198 give 2; two empty pictures give 0.
int Worst(const Picture& a, const Picture& b) {
    // Two bytes differ by 255 at most, so 256 marks pictures of unequal size and fails every
    // tolerance used here.
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Keeps the global list and chooser in place for one test. The destructor also clears the editor
// hooks, which the constructor doesn't set, because tests install hooks that capture their own
// locals by reference and these must not be called after the test.
struct UserLutScope {
    std::shared_ptr<TestUserLuts> list;
    // Starts without answers, and ScriptedChooser then returns nothing, so a request counts as
    // cancelled until a test fills Answers.
    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    explicit UserLutScope(const std::string& folder)
        : list(std::make_shared<TestUserLuts>(folder)) {
        SetUserLutList(list);
        SetLutFileChooser(chooser);
    }
    ~UserLutScope() {
        SetUserLutList(nullptr);
        SetLutFileChooser(nullptr);
        SetLutEditorHooks({});
    }
};

// The files go below "in", apart from the folders given to UserLutScope, so an import has to copy
// them. The name may carry a subfolder, as "copy/one.cube" does, which allows two files of the
// same name.
std::string WriteLut(const std::string& name, const std::string& text) {
    return qc::libtest::WriteFile(qc::test::TestRoot() / "in" / name, text);
}

} // namespace

TEST(LutEffect2, NoLutOtherKindsAndOneDimensionalTables) {
    // With no LUT in the slot the ramp must come back byte for byte, even at full strength.
    EXPECT_EQ(DrawLut2({}, 100, 1), RampBytes());
    CLUTEffect2 e;
    EXPECT_EQ(e.GetResourceCount(), 2);
    // A resource of another kind is refused, and the slot stays empty instead of holding something
    // without tables.
    EXPECT_FALSE(e.SetResource(0, ResourceRef::Attach(new PictureResource())));
    EXPECT_FALSE(e.GetResource(0));
    const ResourceRef cube = Cube(CubeText(9));
    EXPECT_TRUE(e.SetResource(0, cube));
    EXPECT_EQ(e.GetResource(0).Get(), cube.Get());
    EXPECT_TRUE(e.SetResource(0, {}));
    EXPECT_FALSE(e.GetResource(0));
    // Copies share the resource.
    e.SetResource(0, cube);
    // The clone must point at the very same resource, not at an equal one, hence the comparison of
    // addresses.
    std::unique_ptr<CBaseObject> clone(e.Clone(0));
    EXPECT_EQ(clone->GetResource(0).Get(), cube.Get());

    const ResourceRef curves = Cube(Cube1DText(17));
    // The CPU picture is made before the device is started, so it can serve as the reference for
    // the GPU request below.
    const Picture cpu = DrawLut2(curves, 100, 1);
    EXPECT_NE(cpu, RampBytes());
    // Red squared at 128: 64; blue through the square root.
    const Picture ramp = RampBytes();
    // Strength 0 must give the exact source, without rounding left over from the table.
    EXPECT_EQ(DrawLut2(curves, 0, 1), ramp);
    // Pixels are four bytes with alpha last, so starting at 3 and stepping by 4 visits the alpha
    // bytes alone.
    for (std::size_t i = 3; i < ramp.size(); i += 4)
        ASSERT_EQ(cpu[i], ramp[i]) << "alpha kept";
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    EXPECT_EQ(DrawLut2(curves, 100, 2), cpu) << "one-dimensional tables run on the CPU";
    // The next test shows that a three-dimensional LUT drawn on the device leaves 1012 as the last
    // program. Equal pictures alone would not prove that the shader stayed unused.
    EXPECT_NE(device.device->TestHooks().lastProgramId.load(), 1012);
}

TEST(LutEffect2, GpuAgreesWithTheCpuAndLargeCubesStayOnTheCpu) {
    const ResourceRef cube = Cube(CubeText(33));
    Picture cpu[3];
    // One CPU reference for each of the three interpolation values 0, 1 and 2, all taken before
    // the device starts.
    for (int m = 0; m < 3; ++m)
        cpu[m] = DrawLut2(cube, 100, 1, m);
    // If the interpolation parameter were ignored, these two pictures would be equal and the
    // comparisons in the loop below would prove little.
    EXPECT_NE(cpu[0], cpu[1]);
    const Picture half = DrawLut2(cube, 50, 1, 1);
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int m = 0; m < 3; ++m) {
        // The two paths may differ by one step of 255 in a byte, not more.
        EXPECT_LE(Worst(DrawLut2(cube, 100, 2, m), cpu[m]), 1) << "interpolation " << m;
        // A silent fall back to the CPU would pass the comparison above with a difference of 0, so
        // the program number has to confirm that the device drew.
        EXPECT_EQ(device.device->TestHooks().lastProgramId.load(), 1012);
    }
    EXPECT_LE(Worst(DrawLut2(cube, 50, 2, 1), half), 2);
    EXPECT_EQ(DrawLut2(cube, 0, 2, 1), RampBytes());
    // Edge 129 is too large for the device: the size line, then the CPU picture.
    const ResourceRef big = ResourceRef::Attach(static_cast<IResource*>(new CodeCubeLut(129)));
    // The capture has to begin before the draw, or the size line would be missed.
    qc::test::LogCapture capture;
    const Picture onGpu = DrawLut2(big, 100, 2, 1);
    const auto lines = capture.Lines();
    // The line is searched for among all captured lines, since its position is not what matters
    // here.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) {
                               return l.find("LUTEffect effect opengl 3D size fail: 66048") !=
                                      std::string::npos;
                           }),
              lines.end());
    qc::effecttest::GpuEffectsScope none;
    // Exact equality, not the tolerance used for GPU pictures: the request for mode 2 must have
    // ended in the same CPU code.
    EXPECT_EQ(onGpu, DrawLut2(big, 100, 1, 1));
}

// Saves an effect that uses a LUT of the library, then loads the file twice: once with the LUT
// still in the library and once after its removal.
TEST(LutEffect2, StoredResourceFollowsTheLibrary) {
    qc::libtest::UseTestDataFolder();
    qc::formats::RegisterLutResourceKind();
    qc::libtest::CTestProject project;
    project.Path = (qc::test::TestRoot() / "Film.vproj").string();
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    const std::string path = WriteLut("grade.cube", CubeText(9));
    ResourceObjectRef lut = library->GetOrAddLUT(path);
    ASSERT_TRUE(lut);
    const std::string file = (qc::test::TestRoot() / "lut2.stg").string();
    {
        LibraryContainer container;
        // The library is reached from the container through its scene and project, so it is set
        // before the effect is attached and loaded.
        container.OwnScene.Project.Library = library;
        auto* e = new CLUTEffect2();
        qc::effecttest::AttachShown(container, e);
        ASSERT_TRUE(e->SetResource(0, ResourceRef(lut.Get())));
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        EXPECT_TRUE(e->Save(root, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    // The order matters: both rounds share one library, and the second removes the LUT from it for
    // good.
    for (bool present : {true, false}) {
        LibraryContainer container;
        container.OwnScene.Project.Library = library;
        auto* e = new CLUTEffect2();
        qc::effecttest::AttachShown(container, e);
        if (!present)
            library->RemoveResource(lut);
        qc::test::LogCapture capture;
        CStorageReader root = CStorageReader::OpenFileStorage(file, false);
        EXPECT_TRUE(e->Load(root, nullptr));
        EXPECT_EQ(e->GetResource(0).Get() != nullptr, present);
        std::int32_t v = 0;
        e->FindParameter("LUT")->GetKeyValue(0, &v);
        // The parameter holds the object number of the LUT, or -1 when the stored one is no longer
        // found. The local reference keeps the removed LUT alive, so the test can still use it.
        EXPECT_EQ(v, present ? lut->GetObjectID() : -1);
        // A LUT missing from the library is an expected case and must not be logged as an error.
        for (const auto& entry : capture.Entries())
            EXPECT_NE(entry.level, qc::log::Error) << entry.message;
        if (present) {
            // The grid's choice: "Not assigned" clears the LUT.
            SetParamItemEnumValue(e->FindParameter("LUT"), -1);
            e->FindParameter("LUT")->SetKeyValue(0, std::int32_t(-1));
            // The value has been set by hand, so the notification is sent by hand too; the slot is
            // expected to be empty after it.
            e->OnPropertyChanged(e->FindParameter("LUT"));
            EXPECT_FALSE(e->GetResource(0));
        }
    }
}

// Presses the browse button three times on one effect: a good file, a cancelled choice and a file
// that can't be read. Only the first may change the LUT.
TEST(LutEffect2, BrowseAddsTheChosenFileOrKeepsTheChoice) {
    qc::libtest::UseTestDataFolder();
    qc::formats::RegisterLutResourceKind();
    qc::libtest::CTestProject project;
    project.Path = (qc::test::TestRoot() / "Film.vproj").string();
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    UserLutScope scope((qc::test::TestRoot() / "luts-browse/").string());
    LibraryContainer container;
    container.OwnScene.Project.Library = library;
    auto* e = new CLUTEffect2();
    qc::effecttest::AttachShown(container, e);
    std::vector<std::string> refused;
    // Only the third hook is given; it receives the path of a file that was refused. UserLutScope
    // resets it at the end.
    SetLutEditorHooks({nullptr, nullptr, [&](const std::string& p) { refused.push_back(p); }});
    const std::string good = WriteLut("browse.cube", CubeText(5));
    // An edge of 3 needs 27 rows of three numbers; this text has one row with two.
    const std::string bad = WriteLut("bad.cube", "LUT_3D_SIZE 3\n0 0\n");
    // One answer per press, taken from the front, so their order must match the presses below.
    scope.chooser->Answers = {std::vector<std::string>{good}, std::nullopt,
                              std::vector<std::string>{bad}};
    CBaseParameter* picker = e->FindParameter("LUT");
    EXPECT_TRUE(e->OnInplaceButton(picker, 1002));
    ASSERT_TRUE(e->GetResource(0));
    const int id = e->GetResource(0)->GetObjectID();
    std::int32_t v = 0;
    picker->GetKeyValue(0, &v);
    EXPECT_EQ(v, id);
    // The recorded filter proves that the button really reached the chooser, and with the LUT
    // filter.
    EXPECT_EQ(scope.chooser->Filters.front(), kLutFileFilter);
    e->OnInplaceButton(picker, 1002); // cancelled: the choice stays
    picker->GetKeyValue(0, &v);
    EXPECT_EQ(v, id);
    EXPECT_EQ(e->GetResource(0)->GetObjectID(), id);
    e->OnInplaceButton(picker, 1002); // unreadable: the message, the LUT stays
    // The refused list holds this one path, so neither the good file nor the cancelled choice
    // raised the message.
    EXPECT_EQ(refused, std::vector<std::string>{bad});
    EXPECT_EQ(e->GetResource(0)->GetObjectID(), id);
}

// CLUTEffect keeps an identifier, not a position in the list. The test also sets the size limit
// between two edges: 64 is still drawn by the device, 65 goes to the CPU.
TEST(UserLutEffect, ChoiceFollowsTheIdentifier) {
    UserLutScope scope((qc::test::TestRoot() / "luts-effect/").string());
    const std::string a = WriteLut("a.cube", CubeText(9, "A")),
                      small = WriteLut("c64.cube", CubeText(64, "C64")),
                      large = WriteLut("c65.cube", CubeText(65, "C65"));
    scope.chooser->Answers = {std::vector<std::string>{a, small, large}};
    ASSERT_TRUE(ImportUserLUTs(nullptr, false, nullptr, nullptr, nullptr));
    // Has to stop the test on failure, because the entries are read by index from here on.
    ASSERT_EQ(scope.list->List.size(), 3u);
    const std::string idA = scope.list->List[0].id;

    // An identifier not in the list: no table, both interpolation rows hidden, the source shown.
    auto* missing = new CLUTEffect();
    missing->SetCurrentMD5("0123456789abcdef0123456789abcdef");
    std::int32_t v = 0;
    missing->FindParameter("LUT")->GetKeyValue(0, &v);
    EXPECT_EQ(v, -1);
    {
        EffectRun run(missing);
        CBufferedImage image;
        Ramp(image);
        EXPECT_EQ(Bytes(run.On(image)), RampBytes());
    }
    // Makes a new effect for each draw, so the table is looked up again from the identifier and
    // nothing carries over from an earlier picture.
    auto draw = [&](const std::string& id, int mode) {
        auto* e = new CLUTEffect();
        e->SetCurrentMD5(id);
        Set(*e, "LUTInterop3D", 1);
        EffectRun run(e, 100, mode);
        CBufferedImage image;
        Ramp(image);
        return Bytes(run.On(image));
    };
    const Picture before = draw(idA, 1);
    EXPECT_NE(before, RampBytes());
    // Reordering the list keeps the table.
    std::swap(scope.list->List[0], scope.list->List[2]);
    EXPECT_EQ(draw(idA, 1), before);
    // The import order was edges 9, 64, 65; swapping the first and last entries moves the small
    // table from 0 to 2.
    EXPECT_EQ(FindUserLut(idA), 2);

    // After the swap the edge 64 is still at 1, while 65 has moved to 0.
    const std::string id64 = scope.list->List[1].id, id65 = scope.list->List[0].id;
    const Picture cpu64 = draw(id64, 1), cpu65 = draw(id65, 1);
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope gpu(device.device.get());
    EXPECT_LE(Worst(draw(idA, 2), before), 1);
    {
        // A capture of its own, so that messages from this draw can't be mistaken for the size
        // line expected below.
        qc::test::LogCapture capture;
        EXPECT_LE(Worst(draw(id64, 2), cpu64), 1);
        EXPECT_EQ(device.device->TestHooks().lastProgramId.load(), 1012);
        for (const auto& entry : capture.Entries())
            EXPECT_NE(entry.level, qc::log::Error) << entry.message;
    }
    qc::test::LogCapture capture;
    // Exact equality shows that the table of edge 65 was drawn by the CPU although mode 2 was
    // asked for.
    EXPECT_EQ(draw(id65, 2), cpu65);
    ASSERT_FALSE(capture.Lines().empty());
    EXPECT_NE(capture.Lines().front().find("LUTEffect effect opengl 3D size fail: 274944"),
              std::string::npos)
        << capture.Lines().front();
}

TEST(UserLutEffect, SavedIdentifierAndBrowse) {
    UserLutScope scope((qc::test::TestRoot() / "luts-save/").string());
    const std::string a = WriteLut("s1.cube", CubeText(5, "S1")),
                      b = WriteLut("s2.1dlut", Cube1DText(9));
    scope.chooser->Answers = {std::vector<std::string>{a}};
    CLUTEffect e;
    CBaseParameter* picker = e.FindParameter("LUT");
    e.OnInplaceButton(picker, 1002);
    ASSERT_EQ(scope.list->List.size(), 1u);
    // Importing a single file also selects it: the effect takes over the identifier of the new
    // entry.
    EXPECT_EQ(e.CurrentMD5(), scope.list->List[0].id);
    EXPECT_EQ(dynamic_cast<CParameterEnum*>(picker)->GetItemCount(), 1);
    // The caption is the position counted from 1 followed by the title in the cube text.
    EXPECT_EQ(dynamic_cast<CParameterEnum*>(picker)->GetItemCaption(0), "1. S1");
    const std::string file = (qc::test::TestRoot() / "lut1.stg").string();
    {
        CStorageWriter root = CStorageWriter::CreateFileStorage(file, false, false);
        EXPECT_TRUE(e.Save(root, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    // Importing two files leaves the choice as it was.
    const std::string c = WriteLut("s3.cube", CubeText(3, "S3"));
    scope.chooser->Answers = {std::vector<std::string>{b, c}};
    e.OnInplaceButton(picker, 1002);
    ASSERT_EQ(scope.list->List.size(), 3u);
    // The chosen order is kept, so the one-dimensional file comes right after S1 and is marked
    // with kind 1.
    EXPECT_EQ(scope.list->List[1].kind, 1);
    EXPECT_EQ(e.CurrentMD5(), scope.list->List[0].id);
    // Moves S1 from 0 to 1 after the effect was saved. Had the position been stored, the loaded
    // effect would now point at the wrong entry.
    std::swap(scope.list->List[0], scope.list->List[1]);
    CLUTEffect loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(file, false);
    EXPECT_TRUE(loaded.Load(root, nullptr));
    std::int32_t v = -1;
    loaded.FindParameter("LUT")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(loaded.CurrentMD5(), scope.list->List[1].id);
}

// Follows one list and one folder through several imports: cancelled, duplicates, already known,
// name taken, and new files behind existing entries. The steps build on each other, so their order
// can't change.
TEST(ImportUserLuts, CopiesNewFilesOnceAndNeverOverwrites) {
    const std::string folder = (qc::test::TestRoot() / "luts-import/").string();
    UserLutScope scope(folder);
    std::vector<int> refreshed;
    auto* current = new CLUTEffect();
    // The first hook supplies the current object, the second counts the refreshes, and the third
    // stays empty.
    SetLutEditorHooks({[&] { return static_cast<CBaseObject*>(current); },
                       [&] { refreshed.push_back(1); }, nullptr});
    const std::string one = WriteLut("one.cube", CubeText(5, "One"));
    // Same text and file name in another folder, so only the content can tell the import that it
    // is a duplicate.
    const std::string copy = WriteLut("copy/one.cube", CubeText(5, "One"));
    const std::string broken = WriteLut("broken.cube", "LUT_3D_SIZE 4\n1 2\n");
    // Cancelled: false, nothing changes.
    EXPECT_FALSE(ImportUserLUTs(nullptr, true, nullptr, nullptr, nullptr));
    // Two copies of one file and one that does not parse: one entry.
    scope.chooser->Answers = {std::vector<std::string>{one, copy, broken}};
    CParameterEnum picker(nullptr, 0, "LUT", "LUT");
    // A marker value, so the check below can tell an untouched output from one that was cleared.
    std::string id = "unset";
    EXPECT_TRUE(ImportUserLUTs(&picker, true, &id, nullptr, nullptr));
    EXPECT_EQ(id, "unset") << "several files: no identifier";
    ASSERT_EQ(scope.list->List.size(), 1u);
    EXPECT_TRUE(scope.list->List[0].copied);
    // The folder string ends with a slash, so the file name can simply be appended.
    EXPECT_EQ(scope.list->List[0].path, folder + "one.cube");
    EXPECT_TRUE(std::filesystem::exists(folder + "one.cube"));
    EXPECT_EQ(picker.GetItemCount(), 1);
    EXPECT_EQ(picker.GetItemCaption(0), "1. One");
    // Three files were chosen, but the list is saved once for the whole import.
    EXPECT_EQ(scope.list->Saves, 1);
    EXPECT_EQ(refreshed.size(), 1u);
    // Already in the list: nothing added, the outputs still set.
    scope.chooser->Answers = {std::vector<std::string>{one}};
    std::string again, hash;
    EXPECT_TRUE(ImportUserLUTs(nullptr, true, &again, &hash, nullptr));
    EXPECT_EQ(again, scope.list->List[0].id);
    EXPECT_FALSE(hash.empty());
    EXPECT_EQ(scope.list->List.size(), 1u);
    // Still 1 from the first import: an import that adds nothing must not refresh.
    EXPECT_EQ(refreshed.size(), 1u);
    // A different file whose name is taken in the folder: not copied, not added, not overwritten.
    const std::string other = WriteLut("other/one.cube", CubeText(7, "Other"));
    // The size is enough to notice an overwrite, since a cube of edge 7 has 343 rows and one of
    // edge 5 has 125.
    const auto before = std::filesystem::file_size(folder + "one.cube");
    scope.chooser->Answers = {std::vector<std::string>{other}};
    EXPECT_TRUE(ImportUserLUTs(nullptr, false, nullptr, nullptr, nullptr));
    EXPECT_EQ(scope.list->List.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(folder + "one.cube"), before);
    // With three entries and a parameter, two new files become items 4 and 5.
    scope.list->List.resize(3, scope.list->List[0]);
    // The two added entries are copies of the first, so they get identifiers of their own.
    scope.list->List[1].id = "x1";
    scope.list->List[2].id = "x2";
    CParameterEnum items(nullptr, 0, "LUT", "LUT");
    const std::string four = WriteLut("four.cube", CubeText(3, "Four"));
    const std::string five = WriteLut("five.cube", CubeText(4, "Five"));
    scope.chooser->Answers = {std::vector<std::string>{four, five}};
    EXPECT_TRUE(ImportUserLUTs(&items, false, nullptr, nullptr, nullptr));
    // The parameter began empty and receives only the new files, while their numbers go on from
    // the list: 3 entries, so 4 and 5.
    ASSERT_EQ(items.GetItemCount(), 2);
    EXPECT_EQ(items.GetItemCaption(0), "4. Four");
    EXPECT_EQ(items.GetItemCaption(1), "5. Five");
    EXPECT_EQ(scope.list->List.size(), 5u);
    current->Release();
}

// With a library given, the LUT goes there; the user list stays empty and its folder isn't even
// created.
TEST(ImportUserLuts, WithALibraryOnlyTheLibraryChanges) {
    qc::libtest::UseTestDataFolder();
    qc::formats::RegisterLutResourceKind();
    qc::libtest::CTestProject project;
    project.Path = (qc::test::TestRoot() / "Film.vproj").string();
    auto library = CResourceLibrary::Create(nullptr, &project, nullptr);
    const std::string folder = (qc::test::TestRoot() / "luts-library/").string();
    UserLutScope scope(folder);
    const std::string a = WriteLut("lib-a.cube", CubeText(5, "LibA"));
    scope.chooser->Answers = {std::vector<std::string>{a}};
    std::string hash;
    EXPECT_TRUE(ImportUserLUTs(nullptr, true, nullptr, &hash, library.get()));
    EXPECT_FALSE(hash.empty());
    EXPECT_TRUE(scope.list->List.empty());
    EXPECT_FALSE(std::filesystem::exists(folder));
    std::vector<CResourceLibrary::Constraint> luts;
    // Collects the LUTs the library offers; the imported one must be the only one.
    library->AddResourceConstraints(&luts, IResource::kLut);
    EXPECT_EQ(luts.size(), 1u);
}
