// The audio visualisations' categories in the headless property grid: the base's rows by source
// kind and edit group, the handler's stops, the source row's paths and the cut-and-split wizard;
// the spectrum's rows by render type, its mixing list, peak caps and gradient dialog; the
// abstraction's preset groups. Also the video object's cropping editor and its wizard's refusals.

#include <cmath>
#include <utility>

#include "base/timecode/TimeCode.h"
#include "model/library/MediaResource.h"
#include "model/library/MediaResourceRegistration.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "objects/audio/AudioTestSupport.h"
#include "objects/image/ImageTestSupport.h"
#include "objects/mediaedits/CroppingEditor.h"
#include "objects/mediaedits/CutSplitPanel.h"
#include "objects/mediaedits/CutSplitTestSupport.h"
#include "objects/video/VideoObject.h"
#include "objects/visualization/AudioAbstractionObject.h"
#include "objects/visualization/AudioBandsObject.h"
#include "objects/visualization/AudioBandsRows.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace {

using namespace qc::imagetest;
using namespace qc::objects;
using qc::objects::test::PanelDouble;
using qc::test::WriteWav;
using Services = qc::objects::test::WizardServices;
using qc::ui::test::GridFixture;
using Stop = qc::pixel::agg_ext::GradientStop;

// Drives the property pages and editors of the visualisation and video objects without a window.
// Sound writes a WAV and registers it in the host's library, Add puts an object on the host with
// that source opened, Fill builds its rows, and Change or Switch sends an edit to
// OnPropertyChanged as a row would. The results are then read from the object's members, its rows
// and the doubles standing in for dialogs and services. Those doubles are installed through
// process-wide setters, so SetUp must install the services before a test edits anything, and
// TearDown takes the pointers out before the fixture's members die.
class VisualizationGrid : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        qc::library::RegisterMediaResourceKinds();
        SetObjectGridServices(&services);
    }
    void TearDown() override {
        SetObjectGridServices(nullptr);
        SetCutSplitPanel(nullptr);
        qc::library::SetResourceFileChooser(nullptr);
        qc::visualization::SetSpectrumGradientDialog(nullptr);
    }
    // The library identifies the sound by its file, so tests that need separate resources pass
    // separate names. The defaults make a small stereo file.
    ResourceRef Sound(const std::string& name, double seconds, int channels = 2, int rate = 8000) {
        ResourceObjectRef added =
            host.Library->GetOrAddAudio(WriteWav(name, rate, channels, seconds));
        EXPECT_TRUE(added) << name;
        return ResourceRef(added.Get());
    }
    // The object lasts 100 frames from frame 0, which is 4 s at the 25 fps these tests reckon
    // with. A null resource is allowed and gives an object without an opened source, as the
    // refusal tests need. Otherwise the file is opened here, because the rows and the wizard read
    // their figures from its descriptor.
    template <class T = CAudioSpectrumObject> T* Add(const ResourceRef& resource) {
        auto* o = static_cast<T*>(host.AddTop(new T()));
        o->SetStartAndDuration(0, 100, false);
        o->SetRect(0, 0, 320, 240);
        if (resource) {
            EXPECT_TRUE(o->SetResource(0, resource));
            o->ReOpenSourceFile(1);
            EXPECT_NE(o->GetFileDesc(), nullptr);
        }
        return o;
    }
    // The grid is emptied first, so each fill is judged by the rows it makes itself. Read
    // GetGridRows again after a call instead of keeping rows from before it.
    void Fill(CBaseObject* o) {
        grid.ResetContent();
        o->FillPropertyGrid(Context());
    }
    // An empty value leaves the row as it is, for callers that have already set it through
    // SetEnum, SetNumber or SetCheck. A button of -1 stands for a plain edit; another number is
    // passed on as the command of the button pressed. The handler's own result is returned.
    int Change(CBaseObject* o, IGridItem* item, const std::string& value, int button = -1) {
        if (item && !value.empty())
            item->SetValue(value);
        PropertyChange c;
        c.notice.item = item;
        c.notice.kind = button;
        return o->OnPropertyChanged(c);
    }
    // A parameter changed as its row would change it.
    static int Switch(CBaseObject* o, const char* key, std::optional<std::int32_t> value) {
        // Without a value the parameter keeps the one it has and is only reported as changed,
        // which is how the tests press button rows such as AdvancedSettings and SetResolution.
        CBaseParameter* p = o->FindParameter(key);
        EXPECT_NE(p, nullptr) << key;
        if (value)
            p->SetKeyValue(0, *value);
        // The handler finds out what was edited from this flag, so it is raised just for the call.
        // Left up, it would make the next notification look like an edit of this parameter as
        // well.
        p->SetChangedFlag(true);
        PropertyChange change;
        change.parameterStep = 0;
        const int result = o->OnPropertyChanged(change);
        p->SetChangedFlag(false);
        return result;
    }
    // A row hidden through its parent counts as not shown, and so does a parameter that has no row
    // at all.
    static bool Shown(CBaseObject* o, const char* key) {
        IGridItem* row = GetParamGridItem(o->FindParameter(key));
        return row && !IsGridItemOrParentHidden(row);
    }
    // Gives false for a parameter without a row, so a false result alone does not prove that the
    // row exists.
    static bool Locked(CBaseObject* o, const char* key) {
        IGridItem* row = GetParamGridItem(o->FindParameter(key));
        return row && row->GetReadOnly();
    }
    // Looks at direct children only and keeps the grid's order, so comparing the result checks the
    // order of the rows along with their presence.
    static std::vector<std::string> TopCaptions(const GridItemRef& category) {
        std::vector<std::string> out;
        for (int i = 0; i < category->GetChildCount(); ++i)
            if (!category->GetChild(i)->IsHidden())
                out.push_back(category->GetChild(i)->GetCaption());
        return out;
    }

    MessageRecorder messages;
    // The default services for every test. A test that installs its own must put these back before
    // its local object goes out of scope.
    Services services;
    CImageHost host;
};

TEST_F(VisualizationGrid, RowsBySourceKindAndEditGroup) {
    auto* o = Add(Sound("v1.wav", 2.0));
    Fill(o);
    const auto& r = o->GetGridRows();
    ASSERT_TRUE(r.category);
    EXPECT_EQ(r.category->GetCaption(), "Audio object settings");
    // The whole list is compared, so a row added, dropped or moved in the category has to be
    // reflected here.
    EXPECT_EQ(TopCaptions(r.category),
              (std::vector<std::string>{"Audio source", "Audio", "Audio duration",
                                        "Cutting and splitting", "Stretch video", "Resize mode",
                                        "Loop mode", "Fill background", "Audio volume (dB)",
                                        "Audio track"}));
    EXPECT_TRUE(r.sourceObject->IsHidden()) << "the object list waits for source 1";
    // The duration row appears three times because it carries three buttons, 1007, 1010 and 1011,
    // and each must be found on it.
    for (auto [row, id] : {std::pair{r.audio.Get(), 1002},
                           {r.time.duration.Get(), 1007},
                           {r.time.duration.Get(), 1010},
                           {r.time.duration.Get(), 1011},
                           {r.time.startTrim.Get(), 1008},
                           {r.time.endTrim.Get(), 1009}})
        EXPECT_NE(row->FindInplaceButton(id), nullptr) << id;
    EXPECT_EQ(r.resizeMode->GetConstraintCount(), 5);
    EXPECT_EQ(r.loopMode->GetConstraintCount(), 4);
    EXPECT_EQ(r.fill->GetConstraintCount(), 2);
    EXPECT_TRUE(r.time.sourceDuration);
    // The end trim without one: the object's length (100 frames at 25 fps).
    EXPECT_EQ(dynamic_cast<IGridNumberItem*>(r.time.endFrames.Get())->GetNumber(), 100);

    // Partial frames count: 40 ms is one frame at 25 fps, 41 ms two.
    for (auto [ms, frames] : {std::pair{40.0, 1L}, {41.0, 2L}}) {
        // One frame lasts 40 ms at 25 fps, so 41 ms is 1.025 frames and has to be shown as 2.
        o->SetCuttedOffsets(ms, std::nullopt);
        Fill(o);
        EXPECT_EQ(
            dynamic_cast<IGridNumberItem*>(o->GetGridRows().time.startFrames.Get())->GetNumber(),
            frames)
            << ms;
    }

    // Following another object that is not chosen yet: the source rows only.
    o->m_AudioSource = 1;
    // With -1 no object is chosen, so there is no sound yet for the duration, trim and picture
    // rows to describe.
    o->m_SourceObjectID = -1;
    Fill(o);
    EXPECT_EQ(TopCaptions(o->GetGridRows().category),
              (std::vector<std::string>{"Audio source", "Audio"}));
    EXPECT_TRUE(o->GetGridRows().audio->IsHidden());
    EXPECT_FALSE(o->GetGridRows().sourceObject->IsHidden());
    // Back to the object's own sound, as the group checks below expect the full set of rows.
    o->m_AudioSource = 0;

    // Two visualisations: no trims, wizard or source-duration button; differing rows marked.
    auto* other = Add(Sound("v2.wav", 1.0));
    // The value differs from the first object's, so the loop row must be highlighted, while the
    // untouched resize mode agrees and must not be.
    other->m_LoopMode = 3;
    // The group lists the other selected objects; the one whose grid is filled is not in it.
    std::vector<CBaseObject*> group{other};
    o->SetEditGroup(&group);
    Fill(o);
    EXPECT_FALSE(o->GetGridRows().time.startTrim);
    EXPECT_FALSE(o->GetGridRows().cutting);
    EXPECT_FALSE(o->GetGridRows().time.sourceDuration);
    EXPECT_TRUE(o->GetGridRows().loopMode->GetHighlight());
    EXPECT_FALSE(o->GetGridRows().resizeMode->GetHighlight());
    // An edit reaches the member.
    Change(o, o->GetGridRows().loopMode.Get(), "Loop video");
    // This caption leaves the member at the 3 it already had, so it proves little alone. The next
    // edit has to bring both objects to 4, which shows that it reaches the group.
    EXPECT_EQ(other->m_LoopMode, 3);
    Change(o, o->GetGridRows().loopMode.Get(), "Play entire video");
    EXPECT_EQ(o->m_LoopMode, 4);
    EXPECT_EQ(other->m_LoopMode, 4);

    // Another class in the selection: no category.
    auto* abstraction = static_cast<CBaseObject*>(host.AddTop(new CAudioAbstractionObject()));
    std::vector<CBaseObject*> mixed{other, abstraction};
    o->SetEditGroup(&mixed);
    Fill(o);
    EXPECT_FALSE(o->GetGridRows().category);
    // The object keeps a pointer to the vector and outlives it, since the host belongs to the
    // fixture. The group must therefore be cleared before the vector goes out of scope.
    o->SetEditGroup(nullptr);
}

TEST_F(VisualizationGrid, StartTrimInFramesKeepsTheEnd) {
    auto* o = Add(Sound("trim.wav", 4.0));
    Fill(o);
    auto* frames = dynamic_cast<IGridNumberItem*>(o->GetGridRows().time.startFrames.Get());
    ASSERT_NE(frames, nullptr);
    // The number is set on the row directly, and Change then gets an empty text so that it does
    // not overwrite it.
    frames->SetNumber(25);
    Change(o, frames, "");
    EXPECT_EQ(o->m_CuttedOffset, 1000.0) << "25 frames at 25 fps";
    // Trimming 25 frames moves the start from 0 to 25 and shortens the object from 100 frames to
    // 75, so the end remains at 100.
    EXPECT_EQ(o->GetStartTime(), 25);
    EXPECT_EQ(o->GetStartTime() + o->GetDuration(), 100) << "the end stays";
}

TEST_F(VisualizationGrid, HandlerStopsWithoutSoundAndReadOnlyVolume) {
    auto* o = Add(Sound("h.wav", 1.0));
    Fill(o);
    // Choosing no track stores -1 and must lock the volume row at once, without the page being
    // filled again.
    Change(o, o->GetGridRows().audioTrack.Get(), "Don't use audio");
    EXPECT_EQ(o->m_AudioTrack, -1);
    EXPECT_TRUE(o->GetGridRows().volume->GetReadOnly());
    Change(o, o->GetGridRows().volume.Get(), "1e9");
    EXPECT_EQ(o->m_AudioVolume, 100.0);
    // Switching the sound off does not stop the picture rows: the source still has its audio
    // track, so the new mode is stored as 16.
    Change(o, o->GetGridRows().resizeMode.Get(), "Lanczos interpolation");
    EXPECT_EQ(o->m_ResizeMode, 16);

    // An open source without audio tracks: the picture rows are not applied.
    CFileDesc* silent = nullptr;
    // A bare descriptor marked as opened but holding no audio tracks. The handler must stop on
    // this state, so the 16 stored above has to survive the next edit.
    CreateFileDesc(&silent, nullptr);
    silent->m_bOpened = 1;
    o->ShareFileDesc(silent);
    // Drops the test's own reference; the object goes on using the descriptor it was given to
    // share.
    silent->Release();
    Change(o, o->GetGridRows().resizeMode.Get(), "Cubic interpolation");
    EXPECT_EQ(o->m_ResizeMode, 16);
}

TEST_F(VisualizationGrid, SourceRowLibraryAndDialogPaths) {
    auto chooser = std::make_shared<ScriptedChooser>();
    qc::library::SetResourceFileChooser(chooser);
    const ResourceRef first = Sound("a.wav", 1.0), second = Sound("b.wav", 3.0);
    auto* o = Add(first);
    // Both objects start on the same resource, so the later change can be seen to reach the whole
    // group.
    auto* other = Add(first);
    std::vector<CBaseObject*> group{other};
    o->SetEditGroup(&group);
    Fill(o);
    auto* audio = dynamic_cast<IGridEnumItem*>(o->GetGridRows().audio.Get());
    // One entry for each of the two sounds in the library.
    ASSERT_EQ(audio->GetConstraintCount(), 2);

    // The row already holds this ID. Choosing it again must neither open the chooser nor report a
    // change.
    audio->SetEnum(first->GetObjectID());
    EXPECT_EQ(Change(o, audio, ""), 0);
    EXPECT_TRUE(chooser->asked.empty()) << "the same resource again does nothing";

    // No answer has been scripted, so this acts as a cancelled file dialog: the handler returns 0
    // and the row goes back to the resource in use.
    EXPECT_EQ(Change(o, audio, "", kMediaBrowseCommand), 0);
    ASSERT_EQ(chooser->asked.size(), 1u) << "Browse always asks";
    EXPECT_EQ(chooser->asked[0].second, DWORD(0x1004));
    // The filter is a list of captions and patterns parted by bars. The combined video and audio
    // entry must come first, an audio-only one must follow somewhere, and a double bar must close
    // the list.
    EXPECT_EQ(chooser->asked[0].first.rfind("All Video and Audio Files|*.avi;", 0), 0u);
    EXPECT_NE(chooser->asked[0].first.find("|All Audio Files|*.mp3;"), std::string::npos);
    EXPECT_EQ(chooser->asked[0].first.substr(chooser->asked[0].first.size() - 2), "||");
    EXPECT_EQ(audio->GetEnum(), first->GetObjectID());

    // A file with an audio extension but no audio in it. The handler has to name the file in a
    // message, return 0 and keep the old resource.
    const std::string garbage = (qc::test::TestRoot() / "viz-noise.wav").string();
    qc::test::WriteFileBytes(garbage, std::string("garbage"));
    chooser->answers = {garbage};
    EXPECT_EQ(Change(o, audio, "", kMediaBrowseCommand), 0);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_NE(messages.shown.back().find(garbage), std::string::npos);
    EXPECT_EQ(o->GetResource(0).Get(), first.Get());

    // Another resource: both take it and last as long as it (3 s at 25 fps).
    audio->SetEnum(second->GetObjectID());
    EXPECT_EQ(Change(o, audio, ""), 1);
    EXPECT_EQ(o->GetResource(0).Get(), second.Get());
    EXPECT_EQ(other->GetResource(0).Get(), second.Get());
    // The new source lasts 3 s, so both objects go from 100 frames to 3 × 25 = 75.
    EXPECT_EQ(o->GetDuration(), 75);
    EXPECT_EQ(other->GetDuration(), 75);
    o->SetEditGroup(nullptr);
}

TEST_F(VisualizationGrid, CutAndSplitWizardTakesOverOrPutsBack) {
    // The double's replies and the expected outcome of one run. The settings are the reply to the
    // split choices, empty when cancelled; answer is the button pressed in the question, 6 for Yes
    // and 7 for No. taken says whether the zone and trim stay on the object, asked whether
    // question 24047 came up, and posted is the parameter of command 1208, or -1 if none is sent.
    struct Case {
        const char* what;
        bool ok;
        std::vector<double> markers;
        std::optional<unsigned> settings;
        int answer;
        bool backwards;
        bool taken, asked;
        // 4 s less 1 s cut out and 250 ms trimmed: 2.75 s, 69 frames at 25 fps.
        int duration, start, posted;
    };
    // The object starts at 10 and lasts 100 frames, so its end is 110. Re-timing to 69 frames
    // keeps the start at 10 when playing forwards; backwards it keeps the end, so the start
    // becomes 110 - 69 = 41. Question 24047 belongs to runs without markers. With markers the
    // settings decide: 13 keeps the length at 100, 9 fits it to 69.
    const Case cases[] = {
        {"trims, Yes: re-timed", true, {}, 13u, 6, false, true, true, 69, 10, -1},
        {"trims, No: kept", true, {}, 13u, 7, false, true, true, 100, 10, -1},
        {"trims, Yes, backwards: the end kept", true, {}, 13u, 6, true, true, true, 69, 41, -1},
        {"markers, defaults: split posted", true, {1000}, 13u, 6, false, true, false, 100, 10, 13},
        {"markers, keep the source, fit", true, {1000}, 9u, 6, false, true, false, 69, 10, 9},
        {"markers, settings cancelled",
         true,
         {1000},
         std::nullopt,
         6,
         false,
         false,
         false,
         100,
         10,
         -1},
        {"panel cancelled", false, {1000}, 13u, 6, false, false, false, 100, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Services s;
        s.answer = c.answer;
        // These services live for one pass only, so the end of the loop body puts the fixture's
        // back before they are destroyed.
        SetObjectGridServices(&s);
        auto panel = std::make_shared<PanelDouble>();
        panel->ok = c.ok;
        // The zone starts at 500 ms and is 1000 ms long, which is the 1 s missing from the
        // expected duration.
        panel->zones = {{500, 1000, 0}};
        panel->markers = c.markers;
        panel->settings = c.settings;
        panel->startTrim = 250.0;
        SetCutSplitPanel(panel);
        // The case's position in the array, taken from its address. It gives each pass a file name
        // and sample rate of its own.
        const int index = int(&c - cases);
        auto* o = Add(Sound("w" + std::to_string(index) + ".wav", 4.0, 2, 8000 + 10 * index));
        o->SetStartAndDuration(10, 100, false);
        o->m_PlayingBackwards = c.backwards ? 1 : 0;
        host.CurrentTime = 35;
        Fill(o);
        auto* cutting = dynamic_cast<IGridButtonItem*>(o->GetGridRows().cutting.Get());
        ASSERT_NE(cutting, nullptr);
        cutting->SetCheck(0);
        // The handler reports 1 even when the panel or its settings are cancelled, so the result
        // does not tell whether the cut was accepted.
        EXPECT_EQ(Change(o, cutting, ""), 1);
        ASSERT_EQ(panel->runs, 1);
        EXPECT_EQ(panel->seen.frameRate, 25.0);
        EXPECT_TRUE(panel->seen.audioMode);
        ASSERT_TRUE(panel->seen.startSeconds);
        // The current frame 35 lies 25 frames into the object, which is 1 s. Played backwards, the
        // same moment shows the source at 4 - 1 = 3 s.
        EXPECT_NEAR(*panel->seen.startSeconds, c.backwards ? 3.0 : 1.0, 1e-9);
        // The panel works on this descriptor directly. A run that is not taken must therefore
        // clear the zones, markers and trim from it as well as leave the object alone.
        CDstFileDesc* dst = o->GetFileDesc()->m_pDstFileDesc.get();
        if (c.taken) {
            EXPECT_EQ(o->m_DeleteZones.size(), 1u);
            EXPECT_EQ(o->m_CuttedOffset, 250.0);
        } else {
            EXPECT_TRUE(o->m_DeleteZones.empty());
            EXPECT_TRUE(dst->GetAppliedZones().empty());
            EXPECT_TRUE(dst->GetOutputMarkers().empty());
            EXPECT_EQ(dst->GetTrimStart(), 0.0);
            EXPECT_EQ(o->m_CuttedOffset, 0.0);
        }
        // Compares two truth values: the question must be the only one asked where it is expected,
        // and must not stand alone where it is not.
        EXPECT_EQ(s.asked == std::vector<int>{24047}, c.asked);
        EXPECT_EQ(o->GetDuration(), c.duration);
        EXPECT_EQ(o->GetStartTime(), c.start);
        if (c.posted < 0)
            EXPECT_TRUE(s.posted.empty());
        else
            EXPECT_EQ(s.posted, (std::vector<std::pair<int, int>>{{1208, c.posted}}));
        SetObjectGridServices(&services);
    }
}

TEST_F(VisualizationGrid, WizardRefusalsAndItsUndoStep) {
    auto panel = std::make_shared<PanelDouble>();
    SetCutSplitPanel(panel);
    // An object without a source is refused with message 24092 before the panel is started.
    auto* empty = Add(ResourceRef());
    EXPECT_FALSE(empty->ShowCutAndSplitWizard(false));
    EXPECT_EQ(services.asked, std::vector<int>{24092});
    EXPECT_EQ(panel->runs, 0);

    // Asked for an undo step: one snapshot for the accepted trim.
    auto* o = Add(Sound("u.wav", 2.0));
    // 7 declines the re-timing, yet the trim itself is still accepted, so there is a change to
    // undo.
    services.answer = 7;
    panel->startTrim = 100.0;
    const int before = host.Snapshots;
    EXPECT_TRUE(o->ShowCutAndSplitWizard(true));
    EXPECT_EQ(host.Snapshots, before + 1);
    EXPECT_EQ(o->m_CuttedOffset, 100.0);
}

TEST_F(VisualizationGrid, WizardPaintModeAndZonesBeyondTheSource) {
    // The canvas paints in mode 1 while the panel runs and in its own mode again after.
    struct PaintEditor : IObjectEditor {
        // Starts at 2 so that the wizard's mode 1 and the restored mode can be told apart. Each
        // swap returns the mode it replaces, which the caller needs to put it back.
        int mode = 2;
        int SwapPaintMode(int m) override { return std::exchange(mode, m); }
    } editor;
    // A host that has a canvas editor, so the wizard finds a paint mode to swap.
    struct EditorHost : CImageHost {
        IObjectEditor* editor = nullptr;
        IObjectEditor* GetEditor() const override { return editor; }
    } scene;
    scene.editor = &editor;
    struct ModePanel : PanelDouble {
        PaintEditor* editor = nullptr;
        int seenMode = -1;
        CutSplitPanelResult Run(const CutSplitPanelRequest& r) override {
            // Read during the run, since the mode is restored by the time the wizard returns.
            seenMode = editor->mode;
            return PanelDouble::Run(r);
        }
    };
    auto panel = std::make_shared<ModePanel>();
    panel->editor = &editor;
    // A zone that lies beyond the 2 s source, as a faulty panel might leave it.
    panel->zones = {{10000, 5000, 0}};
    SetCutSplitPanel(panel);
    // Built by hand because Sound and Add work on the fixture's host, and this test needs the one
    // with the editor.
    ResourceObjectRef sound = scene.Library->GetOrAddAudio(WriteWav("pm.wav", 8000, 2, 2.0));
    ASSERT_TRUE(sound);
    auto* o = static_cast<CAudioSpectrumObject*>(scene.AddTop(new CAudioSpectrumObject()));
    o->SetStartAndDuration(0, 50, false);
    ASSERT_TRUE(o->SetResource(0, ResourceRef(sound.Get())));
    o->ReOpenSourceFile(1);
    // Yes asks for the re-timing, so the duration really is worked out from the bad zone.
    services.answer = 6;
    EXPECT_TRUE(o->ShowCutAndSplitWizard(false));
    EXPECT_EQ(panel->seenMode, 1);
    EXPECT_EQ(editor.mode, 2);
    // The remaining source time may fall to zero but not below it, and the object must keep at
    // least one frame.
    EXPECT_GE(o->m_SourceDuration, 0.0);
    EXPECT_GE(o->GetDuration(), 1);
}

TEST_F(VisualizationGrid, SpectrumRowsByRenderType) {
    auto* o = Add(Sound("t.wav", 1.0));
    // The rows whose visibility depends on the render type. Each case names those that must be
    // visible, and the rest of this list must then be hidden.
    const char* listed[] = {"BarWidth",  "MiddleColor", "EndColor",     "AdvancedSettings",
                            "DashSizeY", "DashMargin",  "ContourWidth", "ContourColor",
                            "LineWidth", "MaskSize",    "BlurFade",     "BorderLineColor"};
    struct Case {
        int type;
        std::vector<const char*> shown; // of the listed rows
    };
    const Case cases[] = {
        {0, {"BarWidth"}},
        {1, {"BarWidth", "MiddleColor", "EndColor", "AdvancedSettings"}},
        {6,
         {"BarWidth", "MiddleColor", "EndColor", "AdvancedSettings", "DashSizeY", "DashMargin",
          "ContourWidth", "ContourColor"}},
        {3, {"MiddleColor", "EndColor", "AdvancedSettings", "LineWidth"}},
        {4,
         {"MiddleColor", "EndColor", "AdvancedSettings", "LineWidth", "MaskSize", "BlurFade",
          "BorderLineColor"}},
        {10, {}},
    };
    // The first round fills a new page for each type, the second changes the type on a page
    // already built. Both ways must show the same rows. The second round starts from type 10, so
    // its first step also checks that leaving waveform mode brings the spectrum rows back.
    for (bool byChange : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.type) + (byChange ? " changed" : " filled"));
            if (byChange) {
                Switch(o, "RenderType", c.type);
            } else {
                // Stored without a notification, so here the fill alone decides which rows appear.
                o->SetValue(qc::visualization::rows::kRenderType, c.type);
                Fill(o);
            }
            for (const char* key : listed) {
                // The keys are compared as text; comparing the bare pointers would depend on where
                // the literals are stored.
                const bool expected = std::find_if(c.shown.begin(), c.shown.end(), [&](auto k) {
                                          return std::string_view(k) == key;
                                      }) != c.shown.end();
                EXPECT_EQ(Shown(o, key), expected) << key;
            }
            // Waveform mode hides the spectrum's own rows too.
            for (const char* key : {"StartColor", "BandNumber", "FFTBlockSize", "PeakCap", "Scale"})
                EXPECT_EQ(Shown(o, key), c.type != 10) << key;
            EXPECT_EQ(o->m_WaveformMode, c.type == 10);
        }
}

TEST_F(VisualizationGrid, SpectrumMixingListAndPeakCaps) {
    auto* o = Add(Sound("m.wav", 1.0, 2));
    // A two-channel source has no such channel. The fill must replace the stored value with 256,
    // the first entry in the list.
    o->SetValue(qc::visualization::rows::kMixingMode, 5);
    Fill(o);
    auto* mixing = dynamic_cast<CParameterEnum*>(o->FindParameter("MixingMode"));
    ASSERT_EQ(mixing->GetItemCount(), 3);
    EXPECT_EQ(mixing->GetItemValue(0), 256);
    EXPECT_EQ(mixing->GetItemCaption(2), "Mono 1 channel");
    EXPECT_EQ(o->Value(qc::visualization::rows::kMixingMode), 256) << "a channel the source lacks";
    EXPECT_EQ(GetParamGridItem(mixing)->GetConstraintCount(), 3);
    // One channel leaves two entries instead of three, and the stored 0 is among them, so it must
    // not be replaced.
    auto* mono = Add<CAudioSpectrumObject>(Sound("m1.wav", 1.0, 1));
    mono->SetValue(qc::visualization::rows::kMixingMode, 0);
    Fill(mono);
    EXPECT_EQ(dynamic_cast<CParameterEnum*>(mono->FindParameter("MixingMode"))->GetItemCount(), 2);
    EXPECT_EQ(mono->Value(qc::visualization::rows::kMixingMode), 0);

    // Cap 0 locks all the cap rows. The two colour rows have a second condition: they are also
    // locked while PeakUseColor is 1, so 2/1 leaves the height and timing rows free but not the
    // colour.
    struct Case {
        int cap, useColor;
        bool capRowsLocked, colourLocked;
    };
    for (const Case& c : {Case{0, 0, true, true}, Case{1, 0, false, false}, Case{2, 1, false, true},
                          Case{0, 1, true, true}}) {
        SCOPED_TRACE(std::to_string(c.cap) + "/" + std::to_string(c.useColor));
        // Set without a notification; the PeakCap change that follows must make the handler read
        // both values again.
        o->SetValue(qc::visualization::rows::kPeakUseColor, c.useColor);
        Switch(o, "PeakCap", c.cap);
        for (const char* key : {"PeakUseColor", "PeakCapHeight", "PeakCapStartAcceleration",
                                "PeakCapAcceleration", "PeakCapTTL"})
            EXPECT_EQ(Locked(o, key), c.capRowsLocked) << key;
        EXPECT_EQ(Locked(o, "PeakCapColor"), c.colourLocked);
        EXPECT_EQ(Locked(o, "PeakCapColorOpacity"), c.colourLocked);
    }
}

TEST_F(VisualizationGrid, SpectrumGradientDialog) {
    struct Dialog : qc::visualization::ISpectrumGradientDialog {
        bool ok = false;
        qc::visualization::SpectrumGradientRequest seen;
        // Edits the caller's lists whatever it returns, so a cancelled run tests that the edits
        // are undone. The alpha stops are added in descending order, 9000 before 100, to show that
        // the caller sorts them after OK.
        bool Run(const qc::visualization::SpectrumGradientRequest& r) override {
            seen = r;
            r.colours->push_back(Stop{2500, 0x123456, 0});
            r.alphas->clear();
            r.alphas->push_back(Stop{9000, 0x80808080u, 0});
            r.alphas->push_back(Stop{100, 0xFFFFFFFFu, 0});
            return ok;
        }
    };
    auto dialog = std::make_shared<Dialog>();
    qc::visualization::SetSpectrumGradientDialog(dialog);
    auto* o = Add(Sound("g.wav", 1.0));
    Fill(o);
    // Copies taken before the dialog runs, for comparison after the cancel.
    const std::vector<Stop> colours = o->ColorStops(), alphas = o->AlphaStops();
    const std::int32_t start = o->Value(qc::visualization::rows::kStartColor);
    const int undo = host.Snapshots;
    Switch(o, "AdvancedSettings", std::nullopt);
    EXPECT_EQ(dialog->seen.mode, 0x131u);
    EXPECT_EQ(dialog->seen.colour[0], std::uint32_t(start));
    EXPECT_EQ(dialog->seen.opacity[2], 255);
    // Cancelled: stops, colours and the undo history as before.
    ASSERT_EQ(o->ColorStops().size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        EXPECT_EQ(o->ColorStops()[i].position, colours[i].position);
    EXPECT_EQ(o->AlphaStops().size(), alphas.size());
    EXPECT_EQ(o->Value(qc::visualization::rows::kStartColor), start);
    EXPECT_EQ(host.Snapshots, undo + 1) << "the step is taken before the dialog";
    // The snapshot taken before the dialog has to be withdrawn on cancel, or the user would get an
    // undo step that changes nothing.
    EXPECT_EQ(host.GetUndoCount(), 0);

    // OK: the edited lists ordered by position.
    dialog->ok = true;
    Switch(o, "AdvancedSettings", std::nullopt);
    // The dialog adds one colour stop to those already there, but replaces the alpha stops with
    // its own two.
    ASSERT_EQ(o->ColorStops().size(), colours.size() + 1);
    EXPECT_TRUE(std::is_sorted(o->ColorStops().begin(), o->ColorStops().end(),
                               qc::pixel::agg_ext::StopPositionLess));
    ASSERT_EQ(o->AlphaStops().size(), 2u);
    EXPECT_EQ(o->AlphaStops()[0].position, 100);
}

TEST_F(VisualizationGrid, AbstractionGroupChoosesItsFirstPreset) {
    using namespace qc::visualization;
    // The groups differ in size, two presets against three, so the preset list can be seen to
    // follow the chosen group.
    AbstractionPresetLibrary library;
    library.Folder = qc::test::TestRoot().string();
    library.Groups = {
        {"One", {{"a", "a.milk", "h1"}, {"b", "b.milk", "h2"}}},
        {"Two", {{"c", "c.milk", "h3"}, {"d", "d.milk", "h4"}, {"e", "e.milk", "h5"}}}};
    SetAbstractionPresets(library);
    // Opens the inherited renderer pointer to the test, so that it can be set and read from
    // outside.
    struct Abstraction : CAudioAbstractionObject {
        void*& Renderer() { return m_Renderer; }
    };
    auto* o = Add<Abstraction>(Sound("p.wav", 1.0));
    // Group 0, preset 1: the second preset. After the switch the index must be 0 again, which
    // shows that the old one is not carried into the new group.
    o->SetPresetValue(PresetValue(0, 1));
    Fill(o);
    int marker = 0;
    // Any address that is not null will do here; the test only watches for it to be cleared.
    o->Renderer() = &marker;
    EXPECT_EQ(Switch(o, "PresetGroups", 1), 1);
    EXPECT_EQ(o->GetPresetValue(), PresetValue(1, 0));
    EXPECT_EQ(o->Renderer(), nullptr) << "the renderer released";
    auto* presets = dynamic_cast<CParameterEnum*>(o->FindParameter("Presets"));
    // The parameter's own list and the row built earlier must both hold the new group's three
    // presets, without another fill.
    EXPECT_EQ(presets->GetItemCount(), 3);
    IGridItem* row = GetParamGridItem(presets);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetConstraintCount(), 3);
    EXPECT_EQ(dynamic_cast<IGridEnumItem*>(row)->GetEnum(), PresetValue(1, 0));

    // "Set the same size as the object has": whole pixels, then multiples of 32.
    o->SetRect(0, 0, 1919.6, 1080);
    Switch(o, "SetResolution", std::nullopt);
    EXPECT_EQ(GetLongParamIntAt(o->FindParameter("RenderWidth"), 0, 100), 1920);
    EXPECT_EQ(GetLongParamIntAt(o->FindParameter("RenderHeight"), 0, 100), 1056);
    // The preset library is shared by the whole process and TearDown does not reset it, so the
    // test empties it itself.
    SetAbstractionPresets({});
}

// ---- the video object's editors ----------------------------------------------------------------

struct CropDouble : ICroppingEditor {
    bool ok = true;
    // When empty, the region is returned as it came in.
    std::optional<RECT> answer;
    CroppingEditorRequest seen;
    int runs = 0;
    bool Edit(CroppingEditorRequest& r) override {
        ++runs;
        // Copied before the answer is written, so the tests see the region the object passed in
        // and not the one sent back.
        seen = r;
        if (answer)
            r.region = *answer;
        return ok;
    }
};

class VideoEditors : public VisualizationGrid {
protected:
    // Builds the resource by hand, so no media file is needed. The first size is the stored one,
    // the second the shape it is shown in, and 0 × 0 gives none. Without withFile the object has a
    // resource but no opened source, a state the wizard refuses.
    CVideoObject* AddVideo(int w, int h, int displayW, int displayH, bool withFile) {
        auto* video = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
        video->SetStartAndDuration(10, 100, false);
        // Attach takes over the reference that comes with new, so it must not be released a second
        // time.
        auto resource = VideoResourceRef::Attach(new CResourceVideo(nullptr));
        resource->m_nObjectType = IResource::kVideo;
        resource->m_nImageSizeCX = w, resource->m_nImageSizeCY = h;
        resource->m_nImageAspectCX = displayW, resource->m_nImageAspectCY = displayH;
        resource->m_nObjectID = 7;
        EXPECT_TRUE(video->SetResource(0, ResourceRef(resource.Get())));
        resources.push_back(resource);
        if (withFile) {
            CFileDesc* file = nullptr;
            CreateFileDesc(&file, nullptr);
            file->m_bOpened = 1;
            // The wizard keeps its zones, markers and trims in this destination part, so an opened
            // file needs one.
            file->m_pDstFileDesc = std::make_unique<CDstFileDesc>(nullptr, false);
            video->ShareFileDesc(file);
            file->Release();
        }
        return video;
    }
    // Holds a reference to each hand-made resource for as long as the fixture lives.
    std::vector<VideoResourceRef> resources;
};

TEST_F(VideoEditors, CroppingEditorRegionAndBorders) {
    auto editor = std::make_shared<CropDouble>();
    SetCroppingEditor(editor);
    // 720 × 576 shown 1024 × 576: the editor works on a height of 404.
    CVideoObject* v = AddVideo(720, 576, 1024, 576, false);
    // Four different values, so borders mixed up with each other would be noticed.
    v->GetSettings().CuttedBorders = RECT{10, 20, 30, 40};
    struct Case {
        const char* what;
        int now;
        bool ok;
        std::optional<RECT> answer;
        RECT borders;
        int snapshots;
    };
    // Borders are distances from the edges of a 720 × 404 frame. The region 100, 50, 700, 400
    // gives 100 and 50 at left and top, 720 - 700 = 20 at the right and 404 - 400 = 4 at the
    // bottom. The oversized region is cut to the full frame, which leaves no borders.
    const Case cases[] = {
        {"cancelled: nothing", 50, false, RECT{0, 0, 720, 404}, {10, 20, 30, 40}, 0},
        {"OK: borders from the region", 50, true, RECT{100, 50, 700, 400}, {100, 50, 20, 4}, 1},
        {"inverted region: put in order", 500, true, RECT{700, 400, 100, 50}, {100, 50, 20, 4}, 1},
        {"region beyond the frame: cut to it",
         -5,
         true,
         RECT{-40, -1, 9000, 9000},
         {0, 0, 0, 0},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases build on one another: the borders one leaves are what the next must offer as
        // its starting region.
        const RECT before = v->GetSettings().CuttedBorders;
        host.CurrentTime = c.now;
        editor->ok = c.ok;
        editor->answer = c.answer;
        const int snapshots = host.Snapshots;
        EXPECT_EQ(v->ShowCroppingEditor(), c.ok);
        EXPECT_EQ(editor->seen.width, 720);
        EXPECT_EQ(editor->seen.height, 404);
        EXPECT_EQ(editor->seen.region.left, before.left);
        EXPECT_EQ(editor->seen.region.right, 720 - before.right);
        EXPECT_EQ(editor->seen.region.bottom, 404 - before.bottom);
        // The object starts at 10, so time 50 is its frame 40. Times 500 and -5 fall outside it
        // and are held at 100 and 0.
        EXPECT_EQ(editor->seen.currentFrame, std::clamp(c.now - 10, 0, 100));
        const RECT& b = v->GetSettings().CuttedBorders;
        EXPECT_EQ(
            (std::vector<LONG>{b.left, b.top, b.right, b.bottom}),
            (std::vector<LONG>{c.borders.left, c.borders.top, c.borders.right, c.borders.bottom}));
        EXPECT_EQ(host.Snapshots - snapshots, c.snapshots);
    }

    // Without a resource: 24092, the editor not shown.
    auto* bare = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    const int runs = editor->runs;
    EXPECT_FALSE(bare->ShowCroppingEditor());
    EXPECT_EQ(services.asked.back(), 24092);
    EXPECT_EQ(editor->runs, runs);
    // TearDown does not remove the cropping editor, so it is taken out here.
    SetCroppingEditor(nullptr);
}

TEST_F(VideoEditors, CutAndSplitWizardRefusesAndReverts) {
    auto panel = std::make_shared<PanelDouble>();
    SetCutSplitPanel(panel);
    // It has a resource but no opened file, and that is enough for the refusal.
    CVideoObject* none = AddVideo(320, 240, 0, 0, false);
    EXPECT_FALSE(none->ShowCutAndSplitWizard(false));
    EXPECT_EQ(services.asked, std::vector<int>{24092});

    CVideoObject* v = AddVideo(320, 240, 0, 0, true);
    // A video in a transition is refused with a message of its own, again before the panel is
    // started. The mix is taken off afterwards so that the later runs get through.
    v->SetMix(5, std::nullopt);
    ASSERT_TRUE(v->HasMix());
    EXPECT_FALSE(v->ShowCutAndSplitWizard(false));
    EXPECT_EQ(services.keys, std::vector<std::string>{"Errors.EditContentWithTransition"});
    EXPECT_EQ(panel->runs, 0);
    v->SetMix(0, std::nullopt);
    ASSERT_FALSE(v->HasMix());

    // The panel cancelled: false, the descriptor as the object has it.
    panel->ok = false;
    // Set for the cancelled run and kept for the accepted one below, so the same zone is first
    // dropped and then stored.
    panel->zones = {{100, 200, 0}};
    panel->markers = {500};
    EXPECT_FALSE(v->ShowCutAndSplitWizard(false));
    CDstFileDesc* dst = v->GetFileDesc()->m_pDstFileDesc.get();
    ASSERT_NE(dst, nullptr);
    EXPECT_TRUE(dst->GetAppliedZones().empty());
    EXPECT_TRUE(dst->GetOutputMarkers().empty());
    EXPECT_TRUE(v->GetDeleteZones().empty());

    // Markers and the default choices: the split goes to the editor with 13, the duration kept;
    // from the menu the scene is marked modified, without an undo step.
    panel->ok = true;
    // Cleared first, so the flag checked afterwards can only come from the wizard.
    host.SetModified(0);
    const int snapshots = host.Snapshots;
    EXPECT_TRUE(v->ShowCutAndSplitWizard(true));
    EXPECT_TRUE(host.IsModified());
    EXPECT_EQ(host.Snapshots, snapshots);
    EXPECT_EQ(services.posted, (std::vector<std::pair<int, int>>{{1208, 13}}));
    EXPECT_EQ(v->GetDeleteZones().size(), 1u);
    EXPECT_EQ(v->GetDuration(), 100);
    // The split settings cancelled: still true, the descriptor restored.
    panel->settings = std::nullopt;
    EXPECT_TRUE(v->ShowCutAndSplitWizard(false));
    // Still the one command from the run before; cancelling the settings must not send a second.
    EXPECT_EQ(services.posted.size(), 1u);
}

} // namespace
