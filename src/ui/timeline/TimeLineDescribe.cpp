// What the timeline window tells the automation channel about itself.

#include <mutex>

#include "audio/reader/WaveformCache.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/ReportColumn.h"
#include "ui/automation/JsonWriter.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timeline/TimeCodeMaskEdit.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackMarker.h"

namespace qc::timeline {

using namespace wk;
using ui::CJsonWriter;

namespace {

// The ruler's time text: its box (track control coordinates), the text and the edit when open.
void DescribeTimeCode(CJsonWriter& w, CMyTrackHeader* header) {
    // Without a header nothing is written, so the "timeCode" key is then absent, not null; a
    // reader of the report has to allow for that.
    if (!header)
        return;
    CTimeCodeMaskEdit* edit = header->GetEdit();
    // The edit counts as open when it exists, has a window and that window carries WS_VISIBLE. The
    // handle is tested before the style because GetStyle needs a real window. A hidden edit is
    // reported as 0, the same as no edit.
    const bool open = edit && edit->GetSafeHwnd() && (edit->GetStyle() & WS_VISIBLE);
    w.Object("timeCode", [&] {
        w.Rect("rect", header->GetTextBox())
            .String("text", header->GetTimeCodeText())
            .Int("edit", open ? std::uintptr_t(edit->GetSafeHwnd()) : 0);
    });
}

// The ids of a bar's controls that pass the test.
template <class F> void DescribeControlIds(CJsonWriter& w, const wk::CommandBar* bar, F&& keep) {
    // The array is written without a name of its own, so the caller must have written its key with
    // Key just before. The ids keep the order of the controls on the bar, and a bar where nothing
    // passes gives an empty array.
    w.Array([&] {
        for (int k = 0; k < bar->GetControlCount(); ++k)
            if (keep(*bar->GetControl(k)))
                w.Int(bar->GetControl(k)->GetID());
    });
}

} // namespace

// Writes one JSON object from the live state of the window: opened by the first statement, closed
// by the last. The sections in between must leave their own objects and arrays balanced, or the
// later keys would land inside the wrong one.
void CTimeLineManager::Describe(CJsonWriter& w) {
    w.BeginObject()
        .Int("window", std::uintptr_t(GetSafeHwnd()))
        .Int("track", std::uintptr_t(m_TrackControl.GetSafeHwnd()));
    w.Array("tabs", [&] {
        for (int i = 0; i < m_LevelTabs.GetItemCount(); ++i) {
            TabItem* t = m_LevelTabs.GetItem(i);
            w.BeginObject()
                .String("caption", t->GetCaption())
                .Int("data", int(std::intptr_t(t->GetData())))
                .Bool("selected", t->IsSelected())
                .EndObject();
        }
    });
    auto* rows = m_TrackControl.GetRows();
    auto* selected = m_TrackControl.GetSelectedBlocks();
    w.Array("rows", [&] {
        // These are the rows the control shows, not its records. Rows with another record class
        // are skipped, so a place in the array need not equal the row index.
        for (int r = 0; r < rows->GetCount(); ++r) {
            auto* record = dynamic_cast<CMyReportRecord*>(rows->GetAt(r)->GetRecord());
            if (!record)
                continue;
            CLayerObject* layer = record->GetLayer();
            // A row without a layer is still listed, with layer -1 and an empty name, so its
            // rectangle and blocks are not lost.
            w.BeginObject()
                .Int("layer", layer ? layer->GetObjectId() : -1)
                .String("name", layer ? layer->GetTitle() : std::string())
                .Rect("rect", rows->GetAt(r)->GetRect());
            // The switch cells: icons of visibility, lock and waveform, the composition caption.
            const auto icon = [&](int column) {
                // A missing cell gives -1, so the three icon keys are present for every row that
                // is written.
                ReportItem* cell = record->GetCell(column);
                return cell ? cell->GetIconIndex() : -1;
            };
            ReportItem* composition = record->GetCell(kColumnComposition);
            w.Object("switches", [&] {
                w.Int("visibility", icon(kColumnVisibility))
                    .Int("lock", icon(kColumnLock))
                    .Int("waveform", icon(kColumnWaveform))
                    .String("composition",
                            composition ? composition->GetCaption(nullptr) : std::string());
            });
            TrackItem* item = record->GetTrackItem();
            w.Array("blocks", [&] {
                // The item is tested in the loop condition, so a row without a track item writes
                // an empty "blocks" array and not a missing one.
                for (int i = 0; item && i < item->GetBlockCount(); ++i) {
                    auto* b = dynamic_cast<CMyTrackBlock*>(item->GetBlock(i));
                    // Object blocks name their object; zone and marker marks the object they
                    // belong to.
                    CBaseObject* o = !b                ? nullptr
                                     : b->LinkedObject ? b->LinkedObject.Get()
                                                       : b->OwnerObject.Get();
                    // A block of another class, or one with neither a linked object nor an owner,
                    // has nothing to be named by and is left out.
                    if (!o)
                        continue;
                    // Where the block is drawn: its frames on the row, in the control's client
                    // pixels.
                    const RECT row = rows->GetAt(r)->GetRect();
                    // The right edge is where the frame after the last one starts: a block at
                    // position 100 with length 50 spans from the pixel of 100 to the pixel of 150.
                    // The end is added up as a double, so the sum cannot overflow an integer.
                    const RECT drawn{
                        m_TrackControl.PositionToTrack(b->GetPosition()), row.top,
                        m_TrackControl.PositionToTrack(double(b->GetPosition()) + b->GetLength()),
                        row.bottom};
                    // Position, length, marker type and card come from the block; id, title, kind
                    // and mixes come from the object. For a zone or marker mark these last four
                    // are therefore the owner's, and several entries can carry the same object id.
                    w.BeginObject()
                        .Int("object", o->GetObjectId())
                        .String("title", o->GetTitle())
                        .Int("kind", o->GetClassId())
                        .Int("markerType", b->MarkerType)
                        .Int("position", b->GetPosition())
                        .Int("length", b->GetLength())
                        .Rect("rect", drawn)
                        .Int("mixIn", o->GetLeftMix())
                        .Int("mixOut", o->GetRightMix())
                        .Bool("selected", selected->Contains(b))
                        .String("card", b->GetTooltipText());
                    // Video blocks: the thumbnail cells of the last paint, with pictures and
                    // placeholders.
                    if (const auto* cells = m_TrackControl.FindThumbnailCells(o->GetObjectId());
                        cells && b->LinkedObject)
                        w.Object("thumbnailCells", [&] {
                            // The cells are found by object id, which a mark shares with its
                            // owner. The test for a linked object keeps them on the object's own
                            // block.
                            w.Int("pictures", cells->Pictures)
                                .Int("placeholders", cells->Placeholders);
                        });
                    // Blocks with a waveform: whether its peaks are there to draw.
                    if (auto* wave = dynamic_cast<qc::audio::WaveformCache*>(o->GetWaveformCache());
                        wave && o->GetWaveform().Show) {
                        // The cache's lock covers the reading of Count and is let go straight
                        // after it. The key is missing when the object has no such cache or its
                        // waveform is not shown, so false means "shown, but no peaks yet".
                        std::lock_guard<std::recursive_mutex> lock(wave->DataLock);
                        w.Bool("waveformPeaks", wave->Count > 0);
                    }
                    w.EndObject();
                }
            });
            w.EndObject();
        }
    });
    // Where the switch columns lie (left and right in the track control).
    const std::pair<const char*, int> columns[] = {{"visibility", kColumnVisibility},
                                                   {"lock", kColumnLock},
                                                   {"composition", kColumnComposition},
                                                   {"waveform", kColumnWaveform}};
    w.Object("columns", [&] {
        for (const auto& [name, index] : columns)
            if (ReportColumn* column = m_TrackControl.GetColumns()->Find(index)) {
                // Just the horizontal extent is given, as a pair of left and right. A column the
                // control does not find leaves its name out of "columns".
                const RECT cr = column->GetRect();
                w.Array(name, [&] { w.Int(cr.left).Int(cr.right); });
            }
    });
    w.Array("markers", [&] {
        auto* markers = m_TrackControl.GetMarkers();
        for (int i = 0; i < markers->GetCount(); ++i) {
            TrackMarker* m = markers->GetAt(i);
            // The end marker sits in the same list as the others but has its own entry below, so
            // it is passed over here.
            if (m == m_pSceneEndMarker)
                continue;
            w.BeginObject()
                .String("caption", m->GetCaption())
                .Int("position", m->GetPosition())
                .Rect("rect", m->GetRect())
                .EndObject();
        }
    });
    // The key is written before the test, so "endMarker" is present either way and is null when
    // there is no marker.
    w.Key("endMarker");
    if (m_pSceneEndMarker)
        w.Object([&] {
            w.Int("position", m_pSceneEndMarker->GetPosition())
                .String("caption", m_pSceneEndMarker->GetCaption())
                .Bool("visible", m_pSceneEndMarker->IsVisibleMarker());
        });
    else
        w.Null();
    const double v0 = m_TrackControl.GetViewPortMin(), v1 = m_TrackControl.GetViewPortMax();
    const RECT track = m_TrackControl.GetTrackArea();
    // Width of the track area over the frames in view: 800 pixels for frames 0 to 400 give 2.0. An
    // empty or reversed view gives 0.0, which avoids a division by zero.
    const double ppf = v1 > v0 ? double(track.right - track.left) / (v1 - v0) : 0.0;
    w.Int("cursor", m_TrackControl.GetTimeLinePosition())
        .Array("range",
               [&] { w.Int(m_TrackControl.GetTimeLineMin()).Int(m_TrackControl.GetTimeLineMax()); })
        .Array("view", [&] { w.Double(v0).Double(v1); })
        .Array("workArea",
               [&] { w.Int(m_TrackControl.GetWorkAreaMin()).Int(m_TrackControl.GetWorkAreaMax()); })
        .Double("pixelsPerFrame", ppf)
        .Rect("trackRect", track)
        .Rect("rulerRect", m_TrackControl.GetRulerRect());
    DescribeTimeCode(w, m_TrackControl.GetMyHeader());
    w.Bool("timers", HasPendingTimer())
        .Int("zoomSlider", GetZoomSliderPos())
        .Rect("barBorders", m_rcBorders);
    // The tool bars in order with their controls' ids and states as the bars show them.
    w.Array("bars", [&] {
        // With no command bars the loop ends at once and "bars" is an empty array.
        for (int i = 0; m_pCommandBars && i < m_pCommandBars->GetCount(); ++i) {
            const wk::CommandBar* bar = m_pCommandBars->GetAt(i);
            w.BeginObject().Int("id", bar->GetBarID()).String("title", bar->GetTitle());
            // Each Key names the unnamed array that the next DescribeControlIds call writes, so
            // the two must stay together. The lists overlap: a disabled control's id stands in
            // "controls" and again in "disabled".
            w.Key("controls");
            DescribeControlIds(w, bar, [](const wk::BarControl&) { return true; });
            w.Key("disabled");
            DescribeControlIds(w, bar, [](const wk::BarControl& c) { return !c.GetEnabled(); });
            w.Key("checked");
            DescribeControlIds(w, bar, [](const wk::BarControl& c) { return c.GetChecked(); });
            w.EndObject();
        }
    });
    w.EndObject();
}

} // namespace qc::timeline
