/*
 * Runs the cutting panel, the file information dialog and the screenshot settings dialog
 * headlessly and checks what they show, store and hand back. The dialog tests share one path:
 * inputs go into public members, h.OnModal registers a callback for the dialog's class, and
 * DoModal then runs the dialog with the callback working on the live window. The callback has to
 * end the dialog itself, because DoModal does not return before that. Results are read afterwards
 * from the panel, the descriptor, the settings and the stored window placement. The waveform peak
 * test stands apart: it opens no window and calls CombinedWaveformPeak on objects built by hand.
 */
#include "ui/converter/EditorPages.h"
#include "ui/converter/EditorPanel.h"

#include <gtest/gtest.h>

#include "audio/reader/WaveformCache.h"
#include "model/filedesc/DstFileDesc.h"
#include "model/filedesc/FileDesc.h"
#include "model/filedesc/MediaInfoText.h"
#include "objects/audio/AudioObject.h"
#include "objects/video/VideoObject.h"
#include "objects/video/VideoObjectHost.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/WindowPlacement.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/DialogKit.h"

namespace qc::ui {
namespace {

// googletest builds a new fixture for each test, so the harness and the callbacks registered on it
// do not carry over from one test to the next.
class EditorPanelTest : public ::testing::Test {
protected:
    // Sends the command straight to the panel with a zero notification code, as a button click or
    // menu choice would. The control itself is not involved, so a command also arrives when its
    // button is hidden, and key commands that have no button go the same way.
    static void Command(CTessalonQuillcut& d, UINT id) {
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, 0), 0);
    }
    // A line of the zones page's list or the markers page's.
    static std::string ListText(CTessalonQuillcut& d, UINT id, int row) {
        // The two page classes are siblings, so one branch is cast to their common base to give
        // the conditional a single type. Any id other than IDC_ZP_LIST reads the markers page.
        CEditorListPage* page = id == IDC_ZP_LIST ? static_cast<CEditorListPage*>(d.GetZonesPage())
                                                  : d.GetMarkersPage();
        // A missing page or a row past the end gives an empty string, so a wrong list shows up as
        // a failed text comparison instead of a bad access.
        if (!page || row >= page->List().GetCount())
            return {};
        return page->List().GetText(row);
    }
    static int ListCount(CTessalonQuillcut& d, UINT id) {
        // Returns -1 when the page does not exist, which keeps that case apart from a list that is
        // there but empty (0).
        CEditorListPage* page = id == IDC_ZP_LIST ? static_cast<CEditorListPage*>(d.GetZonesPage())
                                                  : d.GetMarkersPage();
        return page ? page->List().GetCount() : -1;
    }
    wk::test::Harness h;
};

// No callback is registered here: with m_pDstFileDesc left null the panel has to end on its own,
// and DoModal reports that as a cancel. GetOpen must be null again afterwards.
TEST_F(EditorPanelTest, WithoutADescriptorTheDialogCancelsItself) {
    CTessalonQuillcut panel;
    EXPECT_EQ(panel.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(CTessalonQuillcut::GetOpen(), nullptr);
}

// The head and tail trims become cut areas at the two ends of the ruler while the panel is open,
// and turn back into trims when it closes. The descriptor must not keep them as cut areas, or the
// same stretch would be removed twice, once as a zone and once as a trim.
TEST_F(EditorPanelTest, AnObjectsTrimsOpenAsEndAreasAndComeBackOnOk) {
    CDstFileDesc desc(nullptr, false);
    CTessalonQuillcut panel;
    panel.m_pDstFileDesc = &desc;
    panel.m_bObjectSetting = true;
    panel.m_dObjectFullDuration = 10000;
    panel.m_dObjectDuration = -1;
    panel.m_OpenHead = {true, 2000};
    panel.m_OpenTail = {true, 8000};
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        EXPECT_EQ(CTessalonQuillcut::GetOpen(), &d);
        // Of 10000 ms the head area removes 0 to 2000 and the tail area 8000 to 10000, which
        // leaves 6000.
        EXPECT_EQ(d.Cuts().GetOutputDuration(), 6000);
        EXPECT_EQ(ListText(d, IDC_ZP_LIST, 0), "00:00:00.000 - 00:00:02.000");
        EXPECT_EQ(ListText(d, IDC_ZP_LIST, 1), "00:00:08.000 - 00:00:10.000");
        Command(d, IDC_ED_APPLY);
    });
    EXPECT_EQ(panel.DoModal(), wk::IDOK);
    // The trims are plain members of the panel object, so they can still be read after DoModal has
    // returned and the window is gone.
    EXPECT_TRUE(panel.m_HeadTrim.set);
    EXPECT_EQ(panel.m_HeadTrim.ms, 2000);
    EXPECT_TRUE(panel.m_TailTrim.set);
    EXPECT_EQ(panel.m_TailTrim.ms, 8000);
    EXPECT_TRUE(desc.GetCutAreas().empty()); // the trims are not cut areas once closed
    wk::WindowPlacement stored;
    // The placement key depends on the mode: this one belongs to the panel with video, while audio
    // mode stores its own under CTessalonAudioEditor_0.
    EXPECT_TRUE(wk::LoadWindowPlacement("CTessalonQuillcut_0", stored));
}

// The panel edits a clone of the media object. It clears the clone's trims, loop mode and speed so
// that the ruler can show the full source, and the original must come through with its own values
// untouched.
TEST_F(EditorPanelTest, TheObjectsCopyPlaysTheWholeSourceAndTheObjectKeepsItsTiming) {
    CVideoObjectHost host;
    auto* object = static_cast<CVideoObject*>(host.AddTop(new CVideoObject()));
    object->GetSettings().Reframing = 200;
    object->GetSettings().LoopMode = 3;
    object->SetCuttedOffsets(1000.0, 8000.0);
    // The reference keeps the clone alive for the whole modal run; both copy and the panel's
    // m_pObject are plain pointers into it.
    ObjectRef clone;
    object->CloneInto(&clone, 9);
    auto* copy = dynamic_cast<CVideoObject*>(clone.Get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetCuttedOffset(), 1000); // the copy starts with the object's timing

    CDstFileDesc desc(nullptr, false);
    // The zone starts at 4000 ms and is 1000 ms long, so it covers 4000 to 5000 of the source. It
    // lies between the two trims and must stay distinct from the end areas made from them.
    const std::vector<TDeleteZone> cut{{4000, 1000, 0}};
    desc.SetZones(cut, cut);
    CTessalonQuillcut panel;
    panel.m_pDstFileDesc = &desc;
    panel.m_bObjectSetting = true;
    panel.m_pObject = copy;
    panel.m_dObjectFullDuration = 10000;
    panel.m_dObjectDuration = -1;
    panel.m_OpenHead = {true, 1000};
    panel.m_OpenTail = {true, 8000};
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        // By the time the callback runs the clone has already been reset: no head trim, an end
        // offset at or beyond kNoTrimEnd, loop mode 2 instead of 3, and speed 1.0 in place of the
        // Reframing of 200.
        EXPECT_EQ(copy->GetCuttedOffset(), 0);
        EXPECT_GE(copy->GetCuttedROffset(), kNoTrimEnd);
        EXPECT_EQ(copy->GetLoopMode(), 2);
        EXPECT_DOUBLE_EQ(copy->GetPlaybackSpeed(), 1.0);
        // The row is the whole source: the trims and the cut area are areas on it.
        ASSERT_EQ(d.Ruler().GetModel().GetClips().size(), 1u);
        EXPECT_DOUBLE_EQ(d.Ruler().GetModel().GetClips()[0].m_dDuration, 10.0);
        // The trims lie on the source less its cut area: 9 s less 1 s at each end.
        EXPECT_EQ(d.Cuts().GetOutputDuration(), 7000);
        EXPECT_EQ(copy->GetDuration(), 175); // 7 s at the host's 25 fps, at normal speed
        // Three lines are listed: the head area, the descriptor's own cut area and the tail area.
        EXPECT_EQ(ListCount(d, IDC_ZP_LIST), 3);
        Command(d, wk::IDCANCEL);
    });
    EXPECT_EQ(panel.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(object->GetCuttedOffset(), 1000);
    EXPECT_EQ(object->GetCuttedROffset(), 8000);
    EXPECT_EQ(object->GetLoopMode(), 3);
    EXPECT_EQ(object->GetSettings().Reframing, 200);
    ASSERT_EQ(desc.GetCutAreas().size(), 1u); // the descriptor's own cut area, as it was
    EXPECT_EQ(desc.GetCutAreas()[0].Start, 4000);
    EXPECT_EQ(desc.GetCutAreas()[0].Length, 1000);
    // Cancel hands the trims back as OK does. The tail is again 8000, counted on the source
    // without the cut second, so opening and closing the panel without an edit does not shift it.
    EXPECT_TRUE(panel.m_HeadTrim.set);
    EXPECT_EQ(panel.m_HeadTrim.ms, 1000);
    EXPECT_EQ(panel.m_TailTrim.ms, 8000);
}

// The audio counterpart of the clone test. Trims, loop mode and speed are reset on the copy, but
// the playing direction is kept, and the original object retains its values.
TEST_F(EditorPanelTest, AnAudioObjectsCopyPlaysOnceAtNormalSpeedAndKeepsItsDirection) {
    CVideoObjectHost host;
    auto* object = static_cast<CAudioObject*>(host.AddTop(new CAudioObject()));
    object->m_Reframing = 50;
    object->m_LoopMode = 3;
    object->m_PlayingBackwards = 1;
    object->m_CuttedOffset = 500;
    object->m_CuttedROffset = 3000;
    ObjectRef clone;
    object->CloneInto(&clone, 9);
    auto* copy = dynamic_cast<CAudioObject*>(clone.Get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->m_Reframing, 50);
    CDstFileDesc desc(nullptr, false);
    CTessalonQuillcut panel;
    panel.m_pDstFileDesc = &desc;
    panel.m_bObjectSetting = true;
    panel.m_bAudioMode = true;
    panel.m_pObject = copy;
    panel.m_dObjectFullDuration = 4000;
    panel.m_dObjectDuration = -1;
    panel.m_OpenHead = {true, 500};
    // The end areas take 0 to 500 and 3000 to 4000 of the 4000 ms source; the object has no other
    // cut areas.
    panel.m_OpenTail = {true, 3000};
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        EXPECT_EQ(copy->m_CuttedOffset, 0);
        EXPECT_GE(copy->m_CuttedROffset, kNoTrimEnd);
        EXPECT_EQ(copy->GetLoopMode(), 2);
        EXPECT_DOUBLE_EQ(copy->GetPlaybackSpeed(), 1.0);
        EXPECT_TRUE(copy->IsPlayingBackwards()); // only a visualisation is turned forwards
        Command(d, wk::IDCANCEL);
    });
    EXPECT_EQ(panel.DoModal(), wk::IDCANCEL);
    EXPECT_EQ(object->m_Reframing, 50);
    EXPECT_EQ(object->m_LoopMode, 3);
    EXPECT_EQ(object->m_CuttedOffset, 500);
    EXPECT_EQ(object->m_CuttedROffset, 3000);
}

// Checks the rules that choose which peaks take part in the scaling: the sign is dropped, hidden
// objects and those with a Count of 0 are skipped, and an audio effect object looks at its
// parent's children.
TEST(EditorWaveformPeak, TheLoudestOfTheObjectAndItsVisibleChildren) {
    // Writes a peak and a count directly into an object's waveform cache, so no audio has to be
    // read. A failed ASSERT leaves only this lambda, not the test.
    const auto give = [](CBaseObject& o, int peak, int count) {
        auto* wave = dynamic_cast<qc::audio::WaveformCache*>(o.GetWaveformCache());
        ASSERT_NE(wave, nullptr);
        wave->WaveformPeak = peak;
        wave->Count = count;
    };
    ObjectRef parent = ObjectRef::Attach(new CVideoObject());
    give(*parent, -1000, 10);
    // Adds a child in both directions: the parent pointer is set on the child and the raw pointer
    // is put into the parent's list. Both links have to be undone by hand at the end of the test.
    const auto child = [&](int peak, int count, bool visible) {
        auto* c = new CVideoObject();
        c->SetParentObject(parent.Get());
        c->SetVisible(visible ? 1 : 0);
        give(*c, peak, count);
        parent->GetChildren().GetObjects().push_back(c);
        return c;
    };
    EXPECT_EQ(CombinedWaveformPeak(*parent), 1000); // no children: its own, without the sign
    CVideoObject* loud = child(-20000, 10, true);
    child(30000, 10, false); // hidden
    child(32000, 0, true);   // not computed yet
    // The candidates are 1000 from the parent and 20000 from the loud child. The larger values
    // 30000 and 32000 belong to the hidden child and to the one with no computed peaks, so they
    // must not win.
    EXPECT_EQ(CombinedWaveformPeak(*parent), 20000);
    // An audio effect object is scaled with its parent's children (itself among them).
    loud->AddKindFlags(kObjAudioEffect);
    // Its own peak is lowered to 500, so a result of 9000 can only come from the sibling added
    // next and not from the object itself.
    give(*loud, 500, 10);
    CVideoObject* sibling = child(9000, 10, true);
    EXPECT_EQ(CombinedWaveformPeak(*loud), 9000);
    sibling->AddKindFlags(kObjAudioEffect);
    sibling->SetParentObject(nullptr); // without a parent: only its own
    EXPECT_EQ(CombinedWaveformPeak(*sibling), 9000);
    // The list holds raw pointers, so each child is unlinked and released here and the list is
    // then emptied. Otherwise the parent would be left with pointers to released objects. The
    // sibling is still in the list although its parent pointer was cleared above, so it is
    // released here too.
    for (CBaseObject* c : parent->GetChildren().GetObjects()) {
        c->SetParentObject(nullptr);
        c->Release();
    }
    parent->GetChildren().GetObjects().clear();
}

// Follows one cut and one marker from the key commands to the descriptor, and shows that Cancel
// writes the edited lists as OK does. The object setting is off, so no trims are involved.
TEST_F(EditorPanelTest, KeysAndButtonsCutAndMarkAndCancelStillWritesTheLists) {
    CDstFileDesc desc(nullptr, false);
    CTessalonQuillcut panel;
    panel.m_pDstFileDesc = &desc;
    panel.m_dObjectFullDuration = 10000; // one clip of 10 s
    std::string dump;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        // The cursor goes to 0 and then to 1 s, and the selection end moves on twice by a second,
        // from 1 to 3 s. The cut therefore takes 1000 to 3000.
        Command(d, kEdToBeginning);
        Command(d, kEdSecondForward);
        Command(d, kEdEndSecondLater);
        Command(d, kEdEndSecondLater);
        EXPECT_EQ(d.GetDlgItemText(IDC_ED_END_PANE), "End selection: 00:00:03.000");
        Command(d, IDC_ED_CUT);
        EXPECT_EQ(ListText(d, IDC_ZP_LIST, 0), "00:00:01.000 - 00:00:03.000");
        Command(d, kEdSecondForward); // display 2 s: source 4 s
        Command(d, IDC_ED_ADD_MARKER);
        EXPECT_EQ(ListText(d, IDC_MP_LIST, 0), "Marker at - 00:00:02.000");
        // "End selection" with no start pending changes nothing.
        Command(d, IDC_ED_END_SEL);
        // The selection still stands at the cursor, display 2 s, after the ignored command.
        EXPECT_EQ(d.Ruler().GetSelectionMin(), 2);
        CJsonWriter w;
        // Describe adds its editor_panel member to an object that is already open, so the caller
        // opens and closes the surrounding one. The text is taken while the panel is still
        // running.
        w.BeginObject();
        d.Describe(w);
        w.EndObject();
        dump = w.Take();
        Command(d, wk::IDCANCEL);
    });
    EXPECT_EQ(panel.DoModal(), wk::IDCANCEL);
    ASSERT_EQ(desc.GetCutAreas().size(), 1u);
    EXPECT_EQ(desc.GetCutAreas()[0].Start, 1000);
    EXPECT_EQ(desc.GetCutAreas()[0].Length, 2000);
    ASSERT_EQ(desc.GetAppliedZones().size(), 1u);
    // The marker is kept on both time scales. It was set at 2000 on the ruler, which no longer
    // shows the 2000 ms cut before it, so its source time is 2000 + 2000 = 4000.
    EXPECT_EQ(desc.GetSourceMarkers(), std::vector<double>{4000});
    EXPECT_EQ(desc.GetOutputMarkers(), std::vector<double>{2000});
    EXPECT_NE(dump.find("\"editor_panel\""), std::string::npos);
    // The output duration is the 10000 ms clip less the 2000 ms cut.
    EXPECT_NE(dump.find("\"output_duration\":8000"), std::string::npos) << dump;
}

// Works the buttons of the two list pages instead of the panel's own, and checks that the ruler,
// the lists and the descriptor stay in step while the panel is still open.
TEST_F(EditorPanelTest, ThePagesListCutAreasAndMarkersAndRunTheirCommands) {
    CDstFileDesc desc(nullptr, false);
    CTessalonQuillcut panel;
    panel.m_pDstFileDesc = &desc;
    panel.m_dObjectFullDuration = 30000;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        CDelZonesManager* zones = d.GetZonesPage();
        CMarkersManager* markers = d.GetMarkersPage();
        ASSERT_TRUE(zones && markers);
        // The page is the parent of its buttons, so the command goes to the page and not to the
        // panel as Command would send it.
        auto click = [](wk::Wnd* page, UINT id) {
            page->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(id, 0), 0);
        };
        // Two tabs; the cut areas show first, the other tab shows the markers instead.
        ASSERT_EQ(d.GetPageTabs().GetItemCount(), 2);
        EXPECT_EQ(d.GetPageTabs().GetItem(0)->GetCaption(), "Cut Areas");
        EXPECT_EQ(d.GetPageTabs().GetItem(1)->GetCaption(), "Markers");
        EXPECT_TRUE(zones->IsWindowVisible());
        EXPECT_FALSE(markers->IsWindowVisible());
        // Without a selection the add button cuts nothing.
        click(zones, IDC_ZP_ADD);
        EXPECT_EQ(ListCount(d, IDC_ZP_LIST), 0);
        // A selection 1.5 s long 2.25 s: its line; the selection collapses onto its start.
        d.Ruler().GetModel().SetSelection(1.5, 3.75);
        click(zones, IDC_ZP_ADD);
        ASSERT_EQ(ListCount(d, IDC_ZP_LIST), 1);
        EXPECT_EQ(ListText(d, IDC_ZP_LIST, 0), "00:00:01.500 - 00:00:03.750");
        EXPECT_EQ(d.Ruler().GetModel().GetSelectionMin(), d.Ruler().GetModel().GetSelectionMax());
        ASSERT_EQ(desc.GetCutAreas().size(), 1u); // stored in the descriptor
        // No zone current: removing removes nothing; the selected line makes it current.
        d.Ruler().GetModel().SelectDelZone(-1);
        click(zones, IDC_ZP_REMOVE);
        EXPECT_EQ(ListCount(d, IDC_ZP_LIST), 1);
        zones->List().SetCurSel(0);
        // The selection change is sent explicitly, as a list box notifies its parent when the user
        // picks a line. The page then makes that line's zone the ruler's current one, which the
        // remove button acts on.
        zones->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(IDC_ZP_LIST, wk::LBN_SELCHANGE), 0);
        click(zones, IDC_ZP_REMOVE);
        EXPECT_EQ(ListCount(d, IDC_ZP_LIST), 0);
        EXPECT_TRUE(desc.GetCutAreas().empty());
        // Remove all: the ruler's zones go and the descriptor's with them.
        for (double at : {2.0, 6.0}) {
            // Selections are in ruler time, where earlier cuts are collapsed. The first pass cuts
            // source seconds 2 to 3; the second selects 6 to 7 on the shortened ruler, which is 7
            // to 8 in the source.
            d.Ruler().GetModel().SetSelection(at, at + 1);
            click(zones, IDC_ZP_ADD);
        }
        ASSERT_EQ(ListCount(d, IDC_ZP_LIST), 2);
        click(zones, IDC_ZP_REMOVE_ALL);
        EXPECT_EQ(ListCount(d, IDC_ZP_LIST), 0);
        EXPECT_TRUE(desc.GetCutAreas().empty());
        // With both one-second cuts gone the output is the full 30000 again, up from 28000.
        EXPECT_EQ(d.Cuts().GetOutputDuration(), 30000);
        // Markers: one at the cursor at 0, two for a selection 10-20 s.
        d.Ruler().GetModel().SetSelection(0, 0);
        click(markers, IDC_MP_ADD);
        EXPECT_EQ(ListText(d, IDC_MP_LIST, 0), "Marker at - 00:00:00.000");
        d.Ruler().GetModel().SetSelection(10, 20);
        click(markers, IDC_MP_ADD);
        ASSERT_EQ(ListCount(d, IDC_MP_LIST), 3);
        EXPECT_EQ(ListText(d, IDC_MP_LIST, 1), "Marker at - 00:00:10.000");
        EXPECT_EQ(ListText(d, IDC_MP_LIST, 2), "Marker at - 00:00:20.000");
        // Rebuilding the zones list rebuilds the markers list.
        markers->List().ResetContent();
        zones->FillList();
        EXPECT_EQ(ListCount(d, IDC_MP_LIST), 3);
        click(markers, IDC_MP_DELETE_ALL);
        EXPECT_EQ(ListCount(d, IDC_MP_LIST), 0);
        // The shown page's buttons carry their tips.
        d.GetPageTabs().SetCurSel(1);
        EXPECT_FALSE(zones->IsWindowVisible());
        ASSERT_TRUE(markers->IsWindowVisible());
        RECT r{};
        // The button's rectangle comes in screen coordinates, but OnToolHitTest wants a client
        // point of the panel. The button sits inside the page, so the hit test has to look into
        // the shown page and not just at the panel's direct children.
        markers->GetDlgItem(IDC_MP_DELETE)->GetWindowRect(&r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        d.ScreenToClient(&p);
        wk::ToolInfo ti;
        EXPECT_GE(d.OnToolHitTest(p, &ti), 0);
        EXPECT_EQ(ti.text, "Information\nDelete marker");
        Command(d, wk::IDCANCEL);
    });
    panel.DoModal();
}

// A zone or marker command brings its own page to the front, so the user sees the line that was
// added. The same command ids are then tried with playback on and off.
TEST_F(EditorPanelTest, ZoneAndMarkerCommandsShowTheirPageAndTheKeysWaitWhilePlaying) {
    CDstFileDesc desc(nullptr, false);
    CTessalonQuillcut panel;
    panel.m_pDstFileDesc = &desc;
    panel.m_dObjectFullDuration = 10000;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        // The cut areas page shows first, so finding tab 1 selected proves that the marker command
        // switched it.
        Command(d, IDC_ED_ADD_MARKER);
        EXPECT_EQ(d.GetPageTabs().GetCurSel(), 1);
        EXPECT_TRUE(d.GetMarkersPage()->IsWindowVisible());
        d.Ruler().GetModel().SetSelection(1, 2);
        Command(d, kEdCutRegionKey); // Delete
        EXPECT_EQ(d.GetPageTabs().GetCurSel(), 0);
        EXPECT_EQ(ListCount(d, IDC_ZP_LIST), 1);
        // While playing the keys change nothing.
        d.Cuts().m_bPlaying = true;
        // The playing flag is set directly, which tests the lock without a player. The zone
        // surviving here and going with the same command once the flag is cleared shows that the
        // flag alone made the difference.
        Command(d, kEdRemoveAllZonesKey);
        EXPECT_EQ(ListCount(d, IDC_ZP_LIST), 1);
        d.Cuts().m_bPlaying = false;
        Command(d, kEdRemoveAllZonesKey); // Ctrl+S
        EXPECT_EQ(ListCount(d, IDC_ZP_LIST), 0);
        Command(d, wk::IDCANCEL);
    });
    panel.DoModal();
}

// Checks the reduced audio layout: fixed height, no video, pages or exports, and a ruler widened
// into the room that the pages leave.
TEST_F(EditorPanelTest, AudioModeIsLowAndShowsNoVideoPagesOrExports) {
    CDstFileDesc desc(nullptr, false);
    CTessalonQuillcut panel;
    panel.m_pDstFileDesc = &desc;
    panel.m_bAudioMode = true;
    panel.m_dObjectFullDuration = 10000;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        RECT r{};
        d.GetWindowRect(&r);
        // The height is 320 units scaled for the screen's DPI, so the expected value goes through
        // the same ScaleY as the layout.
        EXPECT_EQ(r.bottom - r.top, wk::ScaleY(320));
        // The two pages are child windows that carry their dialog ids as control ids, so they can
        // be looked up like ordinary controls.
        for (UINT id : {IDC_ED_VIDEO, IDC_ED_EXPORT_IMAGE, IDC_ED_EXPORT_AUDIO, IDC_ED_SCREENSHOT,
                        IDC_ED_TABS, IDD_EDITOR_ZONES_PAGE, IDD_EDITOR_MARKERS_PAGE})
            EXPECT_FALSE(d.GetDlgItem(id)->IsWindowVisible()) << id;
        EXPECT_TRUE(d.GetDlgItem(IDC_ED_CUT)->IsWindowVisible());
        EXPECT_EQ(d.GetPlayer(), nullptr);
        // The ruler takes the pages' room.
        RECT ruler{}, markers{};
        d.GetDlgItem(IDC_ED_RULER)->GetWindowRect(&ruler);
        // The tab control is hidden but still has its rectangle, and its right edge marks how far
        // the ruler must now reach.
        d.GetDlgItem(IDC_ED_TABS)->GetWindowRect(&markers);
        EXPECT_EQ(ruler.right, markers.right);
        Command(d, wk::IDCANCEL);
    });
    EXPECT_EQ(panel.DoModal(), wk::IDCANCEL);
    wk::WindowPlacement stored;
    EXPECT_TRUE(wk::LoadWindowPlacement("CTessalonAudioEditor_0", stored));
    // The stored placement has to carry the audio height as well, so that it matches the layout
    // the window had when it closed.
    EXPECT_EQ(stored.normal.bottom - stored.normal.top, wk::ScaleY(320));
}

// The hit test returns the control's id and fills in the text, a title line followed by the tip,
// or returns -1 where there is no tip.
TEST_F(EditorPanelTest, ControlsCarryInformationTips) {
    CDstFileDesc desc(nullptr, false);
    CTessalonQuillcut panel;
    panel.m_pDstFileDesc = &desc;
    panel.m_dObjectFullDuration = 10000;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        auto centre = [&](UINT id) {
            RECT r{};
            d.GetDlgItem(id)->GetWindowRect(&r);
            POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            d.ScreenToClient(&p);
            return p;
        };
        wk::ToolInfo ti;
        EXPECT_EQ(d.OnToolHitTest(centre(IDC_ED_PLAY), &ti), INT_PTR(IDC_ED_PLAY));
        EXPECT_EQ(ti.text, "Information\nPlay the video");
        EXPECT_EQ(d.OnToolHitTest(centre(IDC_ED_CUT), &ti), INT_PTR(IDC_ED_CUT));
        EXPECT_EQ(ti.text, "Information\nCut the area from the video. The cut area will not "
                           "exist in the output video");
        EXPECT_EQ(d.OnToolHitTest(centre(IDC_ED_APPLY), &ti), -1); // no tip of its own
        // The ruler's zoom buttons: the first enlarges, the second reduces.
        const CScaleLine* scale = d.Ruler().GetScaleLine();
        ASSERT_GE(scale->GetHeaderButtonCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // The zoom buttons are drawn by the ruler and are not windows, so there is no control
            // to look up. Their rectangles are in the ruler's client coordinates and reach the
            // panel's by way of the screen. For them the test asks only for a result of 0 or more,
            // not for a particular id.
            const RECT b = scale->GetHeaderButtonRect(i);
            POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
            d.Ruler().ClientToScreen(&p);
            d.ScreenToClient(&p);
            EXPECT_GE(d.OnToolHitTest(p, &ti), 0) << i;
            EXPECT_EQ(ti.text, i == 0 ? "Information\nEnlarge standard in timeline"
                                      : "Information\nReduce standard in timeline");
        }
        Command(d, wk::IDCANCEL);
    });
    panel.DoModal();
}

// The button is hidden without an object row, yet its command still flips the setting, since the
// command is sent directly. The caption names what the next press does: with the setting at 0 it
// offers to show the storyboard, at 1 to hide it.
TEST_F(EditorPanelTest, TheStoryboardButtonFlipsTheSettingAndOnlyObjectsShowIt) {
    CDstFileDesc desc(nullptr, false);
    CTessalonQuillcut panel;
    panel.m_pDstFileDesc = &desc;
    panel.m_dObjectFullDuration = 10000;
    auto& p = settings::GetAppParams();
    // GetAppParams returns a reference to shared settings, so the starting value is set here and
    // not taken for granted.
    p.DrawStoryboardInTessalon = 1;
    h.OnModal<CTessalonQuillcut>([&](CTessalonQuillcut& d) {
        EXPECT_FALSE(d.GetDlgItem(IDC_ED_STORYBOARD)->IsWindowVisible()); // a converter file
        Command(d, IDC_ED_STORYBOARD);
        EXPECT_EQ(p.DrawStoryboardInTessalon, 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_ED_STORYBOARD), "Show storyboard for videos");
        Command(d, IDC_ED_STORYBOARD);
        EXPECT_EQ(p.DrawStoryboardInTessalon, 1);
        EXPECT_EQ(d.GetDlgItemText(IDC_ED_STORYBOARD), "Hide storyboard for videos");
        Command(d, wk::IDCANCEL);
    });
    panel.DoModal();
}

// The dialog is run twice, first with no source, which must give an empty text and not fail, then
// with a described file.
TEST_F(EditorPanelTest, FileInformationShowsTheSourcesTextOrNothing) {
    CFileInfo empty;
    h.OnModal<CFileInfo>([](CFileInfo& d) {
        EXPECT_EQ(d.GetWindowText(), "File information");
        EXPECT_EQ(d.GetDlgItemText(IDC_FILE_INFO_TEXT), "");
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDOK, 0), 0);
    });
    EXPECT_EQ(empty.DoModal(), wk::IDOK);

    TRef<CFileDesc> file = TRef<CFileDesc>::Adopt(new CFileDesc(nullptr));
    file->m_FileName = "/videos/a.mkv";
    TVideoStreamInfo video;
    video.Duration = 10000;
    video.FrameRate = 25;
    file->m_MediaInfo.VideoStreams.push_back(video);
    // The expected text comes from the same builder that the dialog uses, so this checks that the
    // dialog shows that text, not how it is worded. The check that it is not empty keeps this case
    // different from the first one.
    const std::string expected = BuildMediaInfoText(*file);
    ASSERT_FALSE(expected.empty());
    CFileInfo info;
    info.m_pFileDesc = file.Get();
    h.OnModal<CFileInfo>([&](CFileInfo& d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_FILE_INFO_TEXT), expected);
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDOK, 0), 0);
    });
    EXPECT_EQ(info.DoModal(), wk::IDOK);
}

// Two runs on the same settings: closing must discard the edits, and only the create button may
// store them.
TEST_F(EditorPanelTest, ScreenshotSettingsStoreOnCreateOnly) {
    auto& p = settings::GetAppParams();
    p.ScreenShotFolder = "/tmp/shots";
    p.ScreenShotFormat = 7; // unknown: BMP checked
    CScreenShotManager close;
    h.OnModal<CScreenShotManager>([](CScreenShotManager& d) {
        EXPECT_TRUE(dlg::IsChecked(d, IDC_SHOT_BMP));
        EXPECT_EQ(d.GetDlgItemText(IDC_SHOT_FOLDER), "/tmp/shots");
        // BMP is cleared and GIF set one by one, so that exactly one format is checked whether or
        // not setting one button clears the others.
        dlg::SetChecked(d, IDC_SHOT_BMP, false);
        dlg::SetChecked(d, IDC_SHOT_GIF, true);
        d.SetDlgItemText(IDC_SHOT_FOLDER, "/tmp/other");
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDOK, 0), 0);
    });
    EXPECT_EQ(close.DoModal(), wk::IDOK);
    // The stored value stays at the unknown 7. Showing BMP for it on opening must not write
    // anything back.
    EXPECT_EQ(p.ScreenShotFormat, 7);
    EXPECT_EQ(p.ScreenShotFolder, "/tmp/shots");

    CScreenShotManager create;
    h.OnModal<CScreenShotManager>([](CScreenShotManager& d) {
        d.SetDlgItemText(IDC_SHOT_FOLDER, "/tmp/typed"); // no separator: kept as typed
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(IDC_SHOT_CREATE, 0), 0);
    });
    EXPECT_EQ(create.DoModal(), wk::IDYES);
    // The format was still 7 when this dialog opened, so BMP was checked in its place; the
    // callback left that alone, and creating stores it as 0. IDYES lets the caller tell this
    // ending from Close, which gives IDOK.
    EXPECT_EQ(p.ScreenShotFormat, 0);
    EXPECT_EQ(p.ScreenShotFolder, "/tmp/typed");
}

} // namespace
} // namespace qc::ui
