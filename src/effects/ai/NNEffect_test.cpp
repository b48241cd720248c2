/*
 * Tests the style effect and its model catalogue with a spy in place of the style component; the
 * spy records creations, loads and run sizes and inverts the picture it is given. ModelsScope
 * supplies a catalogue, model files holding plain text, and a file chooser with prepared answers.
 * The tests follow a model from import through choice, saving and loading to the drawn frame, and
 * also check the file moves and the catalogue reader alone. The spy scope has to stand before the
 * first frame, because that is when the effect makes its component.
 */
#include "effects/ai/NNEffect.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "base/digest/Hashes.h"
#include "effects/ai/AiTestSupport.h"
#include "effects/base/FilterTestSupport.h"
#include "model/params/ParameterLong.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

namespace fs = std::filesystem;
namespace ai = qc::effects::ai;
using qc::filtertest::EffectRun;
using qc::filtertest::Set;

// The scope keeps hold of the same objects it hands over, so a test can change the records or the
// chooser's answers between steps and the code under test sees the change at once.
struct ModelsScope {
    std::shared_ptr<qc::aitest::CatalogueScope> catalogue =
        std::make_shared<qc::aitest::CatalogueScope>();
    std::shared_ptr<qc::aitest::ChooserScope> chooser =
        std::make_shared<qc::aitest::ChooserScope>();
    std::string folder = ai::ModelsFolder();
    ModelsScope() {
        fs::create_directories(folder);
        ai::SetStyleModels(catalogue);
        ai::SetAiFileChooser(chooser);
    }
    ~ModelsScope() {
        ai::SetStyleModels(nullptr);
        ai::SetAiFileChooser(nullptr);
    }
    // A model file in the folder, listed in the catalogue; its MD5.
    std::string Add(const std::string& name, const std::string& bytes) {
        qc::aitest::WriteFile(folder + name, bytes);
        const std::string md5 = qc::hashes::GetFileMD5(folder + name, true);
        // Entries stay in the order of the calls and are not sorted; tests count on these
        // positions.
        catalogue->records.push_back({md5, name});
        return md5;
    }
    // A file outside the folder, to be imported.
    std::string Outside(const std::string& name, const std::string& bytes) {
        // The separate folder lets a file carry the same name as one already among the models.
        const std::string path = (qc::test::TestRoot() / "chosen" / name).string();
        qc::aitest::WriteFile(path, bytes);
        return path;
    }
};

void Flat(CBufferedImage& image, int w, int h, std::uint32_t bgra = 0xFF204060u) {
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(image.Create(w, h, 32, false));
    image.Fill(bgra);
    image.SetOpaque(true);
}

std::int32_t Value(const CBaseParameter* p) {
    // No test expects -9, so a key that could not be read shows up as a mismatch.
    std::int32_t v = -9;
    p->GetKeyValue(0, &v);
    return v;
}

// Leaves the resolution at its default of 360P; tests that compare at the frame's own size set it
// to 0 themselves.
CNNEffect* Styled(const std::string& md5) {
    auto* e = new CNNEffect();
    e->SetModelMD5(md5);
    e->SelectModelByMD5(md5);
    return e;
}

TEST(NNEffect, SavedModelIsFoundByMD5AtAnotherPosition) {
    ModelsScope models;
    qc::aitest::StyleSpyScope spy;
    const std::string a = models.Add("a.t7", "model a");
    const std::string b = models.Add("b.t7", "model b");
    const std::string path = (qc::test::TestRoot() / "nn.stg").string();
    {
        CNNEffect e;
        e.SetModelMD5(b);
        e.SelectModelByMD5(b);
        // The catalogue lists a, then b, so b has position 1 when it is saved.
        EXPECT_EQ(Value(e.ModelParameter()), 1);
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(e.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    // The loading machine lists b first.
    std::swap(models.catalogue->records[0], models.catalogue->records[1]);
    // Made after the swap, so its list is filled in the new order and b has to be found at
    // position 0.
    auto* loaded = new CNNEffect();
    {
        CStorageReader root = CStorageReader::OpenFileStorage(path, false);
        ASSERT_TRUE(loaded->Load(root, nullptr));
    }
    EXPECT_EQ(loaded->ModelMD5(), b);
    EXPECT_EQ(Value(loaded->ModelParameter()), 0);
    EffectRun run(loaded);
    CBufferedImage frame;
    Flat(frame, 8, 6);
    run.On(frame);
    // One frame must cause one load; a second entry would mean that the loaded flag was not kept
    // or was cleared on the way.
    ASSERT_EQ(spy.log->loads.size(), 1u);
    EXPECT_EQ(spy.log->loads[0].first, models.folder + "b.t7");
    // A mode of 2 marks the first model given to a new component.
    EXPECT_EQ(spy.log->loads[0].second, 2);
    // The index of another entry with the MD5 elsewhere: the first entry with that MD5 is used.
    loaded->ModelParameter()->SetKeyValue(0, std::int32_t(1));
    // The key now points at a's record while the MD5 names b, so the draw has to fall back to the
    // search. Setting the MD5 also clears the loaded flag, which produces the second load that the
    // checks need.
    loaded->SetModelMD5(b);
    run.On(frame, 11);
    EXPECT_EQ(spy.log->loads.back().first, models.folder + "b.t7");
    EXPECT_EQ(spy.log->loads.back().second, 1) << "a model replacing another";
    (void)a;
}

TEST(NNEffect, RenderingResolutions) {
    ModelsScope models;
    qc::aitest::StyleSpyScope spy;
    const std::string md5 = models.Add("candy.t7", "x");
    // clang-format off
    const struct { std::int32_t resolution; int w, h; int runW, runH; } cases[] = {
        {0,                   1920, 1080, 1920, 1080},
        {360 * 65536 + 640,   1920, 1080,  640,  360},
        {360 * 65536 + 640,   1080, 1920,  360,  640},
        {180 * 65536 + 320,     64,   48,  320,  180},
        {0,                     33,   17,   33,   17},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Cleared for each case so that the single size checked below belongs to this frame. The
        // cases cover the frame's own size, a reduced one, the turned size of a portrait frame,
        // and a 64 x 48 frame that is enlarged to 320 x 180.
        spy.log->sizes.clear();
        EffectRun run(Styled(md5));
        run.effect->FindParameter("DNN_StyleGan_Resolution")->SetKeyValue(0, c.resolution);
        CBufferedImage frame;
        Flat(frame, c.w, c.h);
        CBufferedImage* out = run.On(frame);
        ASSERT_EQ(spy.log->sizes.size(), 1u);
        EXPECT_EQ(spy.log->sizes[0], std::make_pair(c.runW, c.runH)) << c.w << "x" << c.h;
        ASSERT_NE(out, &frame);
        // Whatever size the network ran at, the result must come back at the frame's width.
        ASSERT_EQ(out->Width(), c.w);
        // The spy inverts: the flat colour comes back inverted at every size.
        const std::uint8_t* p =
            out->GetBits() + std::int64_t(c.h / 2) * out->Stride() + 4 * (c.w / 2);
        // Flat's colour 0xFF204060 lies in memory as 60 40 20 FF, so the first byte becomes 255 -
        // 0x60 = 159 and the third 255 - 0x20 = 223.
        EXPECT_EQ(p[0], 255 - 0x60);
        EXPECT_EQ(p[2], 255 - 0x20);
    }
}

TEST(NNEffect, KernelOpacityMixesFrameAndStylisedPicture) {
    ModelsScope models;
    qc::aitest::StyleSpyScope spy;
    const std::string md5 = models.Add("candy.t7", "x");
    CBufferedImage frame;
    qc::filtertest::Pattern(frame, 40, 30, true);
    EffectRun full(Styled(md5), 100);
    // With the frame's own size nothing is resampled, so the inverted bytes can be compared
    // exactly.
    full.effect->FindParameter("DNN_StyleGan_Resolution")->SetKeyValue(0, std::int32_t(0));
    CBufferedImage* alone = full.On(frame);
    // At 255 Stylize skips the mix, which makes this picture the pure result of the spy.
    EXPECT_EQ(full.effect->KernelContext().opacity8, 255);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(alone->GetBits()[i], 255 - frame.GetBits()[i]);
    // Keyed 0 -> 100 over 101 frames: frame 50 mixes 127/255 of the frame with 128/255 of the
    // stylised picture; frame 0 is the frame itself.
    auto* keyed = Styled(md5);
    keyed->FindParameter("DNN_StyleGan_Resolution")->SetKeyValue(0, std::int32_t(0));
    EffectRun run(keyed);
    run.effect->SetStartAndDuration(0, 101);
    qc::effects::SetStartEndValues(run.effect->StrengthParameter(), 0, 100);
    CBufferedImage* mixed = run.On(frame, 50);
    // Half strength is 127.5 of 255 and arrives as 128; the weights in the expected value below
    // depend on it.
    ASSERT_EQ(run.effect->KernelContext().opacity8, 128);
    int worst = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c) {
                const int f = qc::filtertest::At(frame, x, y)[c];
                // For a frame byte of 100 the inverted one is 155, and the mix is 100 * 127 / 255
                // + 155 * 128 / 255, about 127.6.
                const double want = f * 127.0 / 255 + (255 - f) * 128.0 / 255;
                worst = std::max(
                    worst, int(std::ceil(std::fabs(qc::filtertest::At(*mixed, x, y)[c] - want))));
            }
    // A limit of 1 leaves room for rounding to whole bytes, but not for weights that are swapped
    // or off by several steps.
    EXPECT_LE(worst, 1);
    CBufferedImage* first = run.On(frame, 0);
    // Samples five rows and eight columns, 40 pixels in all, instead of the whole picture.
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 5)
            EXPECT_EQ(
                std::memcmp(qc::filtertest::At(*first, x, y), qc::filtertest::At(frame, x, y), 3),
                0);
}

// No component, or a model that does not load: the frame passes through, and every frame tries
// again.
TEST(NNEffect, FailuresPassTheFrameThroughAndRetry) {
    ModelsScope models;
    qc::aitest::StyleSpyScope spy;
    const std::string md5 = models.Add("candy.t7", "x");
    CNNEffect* effect = Styled(md5);
    EffectRun run(effect);
    CBufferedImage frame;
    Flat(frame, 8, 6);
    // The component cannot be made at first, so each of the two frames has to ask for it anew.
    spy.log->failCreate = true;
    EXPECT_EQ(run.On(frame, 1), &frame);
    EXPECT_EQ(run.On(frame, 2), &frame);
    EXPECT_EQ(spy.log->created, 2);
    spy.log->failCreate = false;
    // A result other than 0 counts as a failed load. The component itself is made on frame 3 and
    // kept for frame 4, hence three creations but two loads.
    spy.log->loadResult = 5;
    EXPECT_EQ(run.On(frame, 3), &frame);
    EXPECT_EQ(run.On(frame, 4), &frame);
    EXPECT_EQ(spy.log->created, 3) << "the component stays";
    EXPECT_EQ(spy.log->loads.size(), 2u);
    EXPECT_FALSE(effect->ModelLoaded());
    spy.log->loadResult = 0;
    // Works with no edit in between: the cleared loaded flag alone makes this frame load again.
    EXPECT_NE(run.On(frame, 5), &frame);
    EXPECT_TRUE(effect->ModelLoaded());
    // An MD5 no longer in the catalogue: unloaded, the frame passes through.
    models.catalogue->records.clear();
    // The records were emptied behind the effect's back, so the test itself has to mark the frames
    // as out of date.
    effect->InvalidateFromHere();
    EXPECT_EQ(run.On(frame, 6), &frame);
    // Once the MD5 is not found, the whole component is dropped, unlike after a failed load, where
    // it stays.
    EXPECT_FALSE(effect->HasComponent());
    // A zero-size frame draws nothing.
    models.Add("candy.t7", "x");
    // The entry is back under the same MD5, so the model can be found again and the size of the
    // frame is what stops the drawing.
    effect->SetModelMD5(md5);
    CBufferedImage empty;
    EXPECT_EQ(run.On(empty, 7), &empty);
}

TEST(NNEffect, ItemTextsAreFileNamesWithoutExtension) {
    // clang-format off
    const struct { const char* name; const char* text; } cases[] = {
        {"candy.t7", "Candy"}, {"la_muse.t7", "La_muse"}, {"plain", "Plain"},
        {"two.dots.t7", "Two.dots"}, {"Upper.T7", "Upper"}, {".t7", ""},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ai::ModelItemText(c.name), c.text) << c.name;
    ModelsScope models;
    models.Add("udnie.t7", "1");
    models.Add("candy.t7", "2");
    CNNEffect e;
    // The constructor has filled the list once already; a second filling must replace the items,
    // or the count below would be 4.
    e.FillModelEnum();
    ASSERT_EQ(e.ModelParameter()->GetItemCount(), 2);
    // Udnie comes before Candy because the list follows the catalogue's order and not the
    // alphabet.
    EXPECT_EQ(e.ModelParameter()->GetItemCaption(0), "Udnie");
    EXPECT_EQ(e.ModelParameter()->GetItemCaption(1), "Candy");
}

TEST(NNEffect, ImportMovesFilesAndKeepsOneEntryPerName) {
    ModelsScope models;
    const std::string catalogue = models.folder + "models.xml";
    const std::string known = models.Add("candy.t7", "candy 1");
    // The same file again: nothing imported, false, the catalogue still written.
    const std::string same = models.Outside("candy.t7", "candy 1");
    models.chooser->answers = {{same}};
    // Starts with a text so that the check for an empty string shows that the import cleared it.
    std::string md5 = "x";
    EXPECT_FALSE(ai::ImportStyleModels(false, &md5));
    EXPECT_TRUE(md5.empty());
    EXPECT_TRUE(fs::exists(catalogue));
    EXPECT_TRUE(fs::exists(same)) << "a skipped file stays where it was";
    EXPECT_EQ(models.chooser->filters.back(), "models (*.t7)|*.t7||");
    EXPECT_EQ(models.chooser->flags.back(), ai::kStyleModelDialogFlags);
    // A changed file under the known name: the entry takes the new MD5; the file is moved.
    const std::string changed = models.Outside("candy.t7", "candy 2");
    models.chooser->answers = {{changed}};
    ASSERT_TRUE(ai::ImportStyleModels(false, &md5));
    // Still one record: a known name is updated in place, not added a second time.
    ASSERT_EQ(models.catalogue->records.size(), 1u);
    EXPECT_EQ(models.catalogue->records[0].md5, md5);
    EXPECT_NE(md5, known);
    EXPECT_FALSE(fs::exists(changed));
    EXPECT_EQ(qc::test::ReadFileBytes(models.folder + "candy.t7"), "candy 2");
    // Two at once: both listed (sorted by name), no MD5 handed back.
    const std::string one = models.Outside("b.t7", "b"), two = models.Outside("a.t7", "a");
    // The inner list is what a single opening of the chooser gives back, here two files at once.
    models.chooser->answers = {{one, two}};
    ASSERT_TRUE(ai::ImportStyleModels(false, &md5));
    EXPECT_TRUE(md5.empty());
    ASSERT_EQ(models.catalogue->records.size(), 3u);
    // The files were chosen as b, then a, so finding a.t7 first shows the sorting.
    EXPECT_EQ(models.catalogue->records[0].fileName, "a.t7");
    EXPECT_FALSE(fs::exists(one));
    EXPECT_FALSE(fs::exists(two));
    // The catalogue file as written and read back.
    const std::string text = qc::test::ReadFileBytes(catalogue);
    EXPECT_EQ(
        text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<List>\r\n\t<description MD5=\"",
                   0),
        0u);
    // The closing tag is 7 characters long, and nothing, not even a line end, may follow it.
    EXPECT_EQ(text.substr(text.size() - 7), "</List>");
    const auto read = ai::LoadModelCatalogue(models.folder);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].fileName, "candy.t7");
    // The import of two files has left md5 empty, so the value read back is compared with the
    // record in memory.
    EXPECT_EQ(read[2].md5, md5.empty() ? models.catalogue->records[2].md5 : md5);
    // Cancelled: false, nothing written.
    fs::remove(catalogue);
    // The prepared answers are used up by now, which counts as cancelling the dialog.
    EXPECT_FALSE(ai::ImportStyleModels(false, &md5));
    EXPECT_FALSE(fs::exists(catalogue));
}

// Browse on the Model row: one changed file under a known name switches the effect to it; two
// files keep the effect's model.
TEST(NNEffect, BrowseSwitchesToASingleImportedModel) {
    ModelsScope models;
    const std::string first = models.Add("candy.t7", "candy 1");
    models.Add("mosaic.t7", "mosaic 1");
    CNNEffect e;
    e.SetModelMD5(first);
    e.SelectModelByMD5(first);
    // The file has new content under a name already listed, so the entry keeps position 1 and
    // takes a new MD5, which the effect must take over.
    models.chooser->answers = {{models.Outside("mosaic.t7", "mosaic 2")}};
    EXPECT_TRUE(e.OnInplaceButton(e.ModelParameter(), CNNEffect::kBrowse));
    EXPECT_EQ(e.ModelMD5(), models.catalogue->records[1].md5);
    EXPECT_EQ(Value(e.ModelParameter()), 1);
    const std::string chosen = e.ModelMD5();
    models.chooser->answers = {{models.Outside("wave.t7", "w"), models.Outside("udnie.t7", "u")}};
    EXPECT_TRUE(e.OnInplaceButton(e.ModelParameter(), CNNEffect::kBrowse));
    EXPECT_EQ(e.ModelMD5(), chosen);
    // Two models from the start and two imported ones; the replaced mosaic.t7 adds none.
    EXPECT_EQ(e.ModelParameter()->GetItemCount(), 4);
    // New names can shift positions, so the expected index is looked up and not written as a
    // number.
    EXPECT_EQ(Value(e.ModelParameter()), ai::FindModelByMD5(models.catalogue->records, chosen));
}

// A move across file systems is a copy checked against the source's MD5; a copy that cannot be
// made leaves the source.
TEST(NNEffect, CheckedMoveKeepsTheSourceOnFailure) {
    const std::string root = qc::test::TestRoot().string();
    qc::aitest::WriteFile(root + "/src/m.t7", "bytes");
    const std::string md5 = qc::hashes::GetFileMD5(root + "/src/m.t7", true);
    // The target's folder does not exist, so the move must report failure and leave the source
    // where it is.
    EXPECT_FALSE(ai::MoveFileChecked(root + "/src/m.t7", root + "/missing/dir/m.t7", md5));
    EXPECT_TRUE(fs::exists(root + "/src/m.t7"));
    fs::create_directories(root + "/dst");
    EXPECT_TRUE(ai::MoveFileChecked(root + "/src/m.t7", root + "/dst/m.t7", md5));
    EXPECT_FALSE(fs::exists(root + "/src/m.t7"));
    EXPECT_EQ(qc::test::ReadFileBytes(root + "/dst/m.t7"), "bytes");
}

// Across file systems (tmpfs to the test folder) the move is a checked copy; the source goes only
// once the copy is complete.
TEST(NNEffect, CheckedMoveAcrossFileSystems) {
    const fs::path shm = "/dev/shm";
    struct stat a {
    }, b{};
    // Differing device numbers prove that a plain rename cannot do the move; on one shared file
    // system the test would say nothing and is skipped.
    if (::stat(shm.c_str(), &a) != 0 || ::stat(qc::test::TestRoot().c_str(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    // The process id keeps test runs that happen at the same time from using the same file.
    const std::string from = (shm / ("qc-nn-" + std::to_string(::getpid()) + ".t7")).string();
    qc::test::WriteFileBytes(from, std::string(300000, 'm'));
    const std::string md5 = qc::hashes::GetFileMD5(from, true);
    const std::string to = (qc::test::TestRoot() / "moved.t7").string();
    // An MD5 written out has 32 digits, so this text cannot match, and the check has to reject the
    // copy.
    EXPECT_FALSE(ai::MoveFileChecked(from, to, "0123")) << "a copy that does not check";
    EXPECT_TRUE(fs::exists(from));
    EXPECT_FALSE(fs::exists(to));
    // A rejected copy must leave neither the target nor its temporary file behind.
    EXPECT_FALSE(fs::exists(to + ".part"));
    ASSERT_TRUE(ai::MoveFileChecked(from, to, md5));
    EXPECT_FALSE(fs::exists(from));
    EXPECT_EQ(qc::test::ReadFileBytes(to), std::string(300000, 'm'));
}

// Catalogue entries name plain files inside the folder only; unlisted ".t7" files are added.
TEST(NNEffect, CatalogueReadsOnlyPlainNamesAndAddsUnlistedFiles) {
    const std::string folder = ai::ModelsFolder();
    qc::aitest::WriteFile(folder + "listed.t7", "1");
    qc::aitest::WriteFile(folder + "extra.t7", "2");
    // Gives the catalogue a file outside the models folder, so the "../" entry is tested with more
    // than a name that was made up.
    qc::aitest::WriteFile(qc::test::TestRoot().string() + "/secret.t7", "3");
    qc::aitest::WriteFile(folder + "models.xml",
                          "<List><description MD5=\"AA\" fname=\"listed.t7\"/>"
                          "<description MD5=\"BB\" fname=\"../secret.t7\"/>"
                          "<description MD5=\"\" fname=\"extra.t7\"/>"
                          "<description MD5=\"CC\" fname=\"gone.t7\"/></List>");
    // Of the four entries, the one with a path and the one whose file is gone are dropped. The
    // first keeps its written "AA", which shows that its digest is not worked out again, while
    // extra.t7, listed with an empty MD5, comes back with the digest of its file.
    const auto records = ai::LoadModelCatalogue(folder);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].md5, "AA");
    EXPECT_EQ(records[1].fileName, "extra.t7");
    EXPECT_EQ(records[1].md5, qc::hashes::GetFileMD5(folder + "extra.t7", true));
    EXPECT_NE(qc::test::ReadFileBytes(folder + "models.xml").find("extra.t7"), std::string::npos);
}

} // namespace

namespace {

// Imports and model choices on one thread while frames render on another.
TEST(NNEffect, EditsWhileFramesRender) {
    ModelsScope models;
    qc::aitest::StyleSpyScope spy;
    const std::string md5 = models.Add("candy.t7", "x");
    models.Add("mosaic.t7", "y");
    CNNEffect* effect = Styled(md5);
    EffectRun run(effect);
    CBufferedImage frame;
    Flat(frame, 32, 18);
    // Written by the test's thread and read by the editor, so it has to be atomic.
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int i = 0; !stop; ++i) {
            // Seven names take turns while the content changes with i: m0.t7 holds "0" at first
            // and "7" on its second import, so both new entries and replaced ones occur during the
            // rendering.
            models.chooser->answers = {
                {models.Outside("m" + std::to_string(i % 7) + ".t7", std::to_string(i))}};
            effect->OnInplaceButton(effect->ModelParameter(), CNNEffect::kBrowse);
            // The key moves through the first three positions, and OnPropertyChanged then sets the
            // MD5 and clears the loaded flag, as an edit in the grid does.
            effect->ModelParameter()->SetKeyValue(0, std::int32_t(i % 3));
            effect->OnPropertyChanged(effect->ModelParameter());
        }
    });
    for (int f = 0; f < 200; ++f)
        (void)run.On(frame, f);
    stop = true;
    // The editor uses the effect, the scopes and the flag by reference, so it has to end before
    // they are destroyed.
    editor.join();
    // No picture is compared; the test passes if both threads come to an end without a crash or a
    // deadlock.
    SUCCEED();
}

} // namespace
