// What the scene window and its canvas tell the automation channel about themselves.

#include <cstdlib>

#include "base/fonts/FontFamilyDesc.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/library/ResourceObject.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/TrackingPoint.h"
#include "objects/richtext/EditContainer.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/text/SubtitleObject.h"
#include "objects/text/TextObject.h"
#include "objects/text/TextObjectCommon.h"
#include "platform/win/Text.h"
#include "ui/automation/JsonWriter.h"
#include "ui/scene/SceneCanvasView.h"
#include "ui/scene/SceneDlg.h"

namespace qc::ui {

using namespace wk;

namespace {

// DescribeHit writes these names for both of its cursors. A kind the switch does not list leaves
// it without a match and is written as "None".
const char* CursorKindName(CursorKind kind) {
    switch (kind) {
    case CursorKind::None:
        return "None";
    case CursorKind::SizeAll:
        return "SizeAll";
    case CursorKind::SizeNWSE:
        return "SizeNWSE";
    case CursorKind::SizeNS:
        return "SizeNS";
    case CursorKind::SizeNESW:
        return "SizeNESW";
    case CursorKind::SizeWE:
        return "SizeWE";
    case CursorKind::Resource:
        return "Resource";
    case CursorKind::Arrow:
        return "Arrow";
    case CursorKind::AddPoint:
        return "AddPoint";
    }
    return "None";
}

// The formatting of a text's first character (its default style when it is empty).
void DescribeTextFormat(CJsonWriter& w, const richtext::CEditContainer& text) {
    // CharAt(0) has no character to read in an empty text, so the current style takes its place.
    // The reference points into the text, which must not change while the format is being written.
    const bool empty = text.GetLength() == 0;
    const richtext::typeCharProperties& r = empty ? text.CurrentStyle() : text.CharAt(0);
    // Two fonts are needed: the base font gives family, face and height, while the shown font
    // carries underline and strikeout.
    const LOGFONTW base = text.GetFont(r.baseFontKey);
    const LOGFONTW shown = text.GetFont(r.fontKey);
    std::string face;
    if (const fonts::CFontFamilyDesc* list = textobj::InstalledFonts())
        if (fonts::CFontFamily* family = list->ResolveFontFamily(base))
            if (const fonts::CFontStyle* style =
                    fonts::CFontFamilyDesc::FindStyleForFont(family, base, false))
                face = style->m_Name;
    const richtext::typeParagraph p = text.ParagraphAt(0);
    w.Object("format", [&] {
        // A LOGFONT height is negative when it means the character height and positive when it
        // means the cell height. The absolute value hides that difference: -32 is written as 32.
        // The face stays an empty string when the font list, the family or a matching style is not
        // found.
        w.String("family", qc::text::Utf16ToUtf8(richtext::FaceNameOf(base)))
            .String("face", face)
            .Int("heightPx", std::abs(base.lfHeight))
            .Int("thicken", r.thicken)
            .Int("skew", r.skew)
            .Object("flags",
                    [&] {
                        // The names differ from the style's fields: allCaps comes from upperCase
                        // and smallCaps from lowerCase.
                        w.Bool("underline", shown.lfUnderline != 0)
                            .Bool("strikeout", shown.lfStrikeOut != 0)
                            .Bool("allCaps", r.upperCase != 0)
                            .Bool("smallCaps", r.lowerCase != 0);
                    })
            .Int("script", r.script)
            .Object("outline",
                    [&] {
                        w.Int("width", r.outlineWidth)
                            .Int("style", std::int64_t(r.outlineStyle))
                            .Int("alpha", r.outlineColor.a);
                    })
            .Int("align", p.alignment)
            .Int("valign", text.m_verticalAlign)
            .Bool("wrap", text.LineModeAt(0) == 1);
    });
}

// The class, timing and medium of an object: its resource's file and duration in milliseconds,
// and the text of text objects.
void DescribeMedia(CJsonWriter& w, const CDiagramEntity* e) {
    // The keys are added to the object the caller has already opened. An entity that is not a
    // CBaseObject adds none of them, so a reader of the output has to allow for their absence.
    const auto* o = dynamic_cast<const CBaseObject*>(e);
    if (!o)
        return;
    w.Int("class", o->GetClassId())
        .Int("start", o->GetStartTime())
        .Int("duration", o->GetDuration())
        .Bool("visible", o->IsVisible());
    // The mix block: mix-in and mix-out frames and the audio fade bits.
    if (const MixSettings* mix = o->GetMixSettings())
        w.Array("mix", [&] { w.Int(mix->LeftMix).Int(mix->RightMix); })
            .Int("flagsMix", mix->FlagsMix)
            // The node ids of the templates its mix-in and mix-out came from.
            .Array("mixNames", [&] { w.String(mix->LeftName).String(mix->RightName); });
    // The preset it took its settings from (empty: its own).
    w.String("presetUid", o->GetPresetUID());
    // The classes of its children (effects), in order ("classId": the children are listed with
    // their own "class" among the objects too).
    w.Array("children", [&] {
        // Null children are skipped, so the array can be shorter than the child list and its
        // indexes need not match those of the children.
        for (const CBaseObject* child : o->GetChildren().GetObjects())
            if (child)
                w.BeginObject()
                    .Int("id", child->GetObjectId())
                    .Int("classId", child->GetClassId())
                    .Int("start", child->GetStartTime())
                    .Int("duration", child->GetDuration())
                    .EndObject();
    });
    // This local reference has to outlive the raw pointer taken from it on the next line. Of
    // several resources, just the first is described.
    const ResourceRef resource = o->GetResourceCount() > 0 ? o->GetResource(0) : ResourceRef();
    if (const auto* r = dynamic_cast<const CResourceObject*>(resource.Get()))
        w.String("resource", r->m_strSourceFile).Double("media_ms", r->GetDuration());
    // Media objects: their trims and the delete zones they play without (source ms).
    if (auto* media = dynamic_cast<editor::IMediaEditAccess*>(const_cast<CBaseObject*>(o))) {
        // The interface is asked for on a non-const object, hence the const_cast above. The code
        // here reads values through it and sets none, which keeps the promise of the const method
        // that called it.
        w.Double("in_point", media->GetInPoint()).Double("out_point", media->GetOutPoint());
        w.Array("delete_zones", [&] {
            for (const TDeleteZone& z : media->DeleteZones())
                w.BeginObject().Double("start", z.Start).Double("length", z.Length).EndObject();
        });
    }
    // Text objects (plain texts, callouts, rich texts, counters, subtitles): their text.
    if (const auto* rich = dynamic_cast<const richtext::CEditContainer*>(o)) {
        // The casts from here down form one chain, so an object gets the block of the first type
        // it matches. A type added to the chain that derives from one of the others must be tested
        // before its base.
        w.String("text", qc::text::Utf16ToUtf8(rich->GetSourceText()))
            .Bool("editing", rich->m_editing);
        // While editing: the caret's place in the text's own pixels (x, baseline y) and index.
        if (rich->m_editing)
            w.Array("caret", [&] {
                 w.Int(rich->m_caretX).Int(rich->m_caretY);
             }).Int("caretIndex", rich->m_caretIndex);
        // Written whether or not the text is being edited, after the caret keys, into the same
        // open object.
        DescribeTextFormat(w, *rich);
    } else if (const auto* shape = dynamic_cast<const CFreeShapeObject*>(o))
        w.Object("shape", [&] {
            // The point count is that of the approximated outline, as the getter gives it, and not
            // a count of service points.
            w.Bool("drawPath", shape->GetDrawPath())
                .Bool("clipBorders", shape->GetClipBorders())
                .Bool("showRect", shape->GetShapeSettings().ShowRect != 0)
                .Int("points", shape->GetApproximationPtCount());
        });
    else if (const auto* point = dynamic_cast<const CServicePoint*>(o))
        w.Object("point", [&] {
            w.Bool("trackStart", point->m_TrackStartPoint != 0)
                .Int("mode", point->m_Mode)
                .Bool("newShape", point->m_NewShapeStartPoint != 0)
                .Bool("cw", point->m_CWStartPoint != 0)
                .Int("prevPath", point->m_PointsNumberPrevPath)
                .Int("nextPath", point->m_PointsNumberNextPath)
                .Int("flags", point->m_PointFlags)
                .Bool("closed", point->IsClosedPolygon());
        });
    else if (const auto* plain = dynamic_cast<const CTextObject*>(o))
        w.String("text", plain->m_text);
    else if (const auto* subtitles = dynamic_cast<const CSubtitleObject*>(o))
        w.String("text", subtitles->m_text);
}

// ClientToScreen works on points, so the two corners are converted one by one and put together
// again. The rectangle must be in the client coordinates of the window passed in.
RECT ToScreen(const Wnd& wnd, RECT r) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    wnd.ClientToScreen(&a);
    wnd.ClientToScreen(&b);
    return RECT{a.x, a.y, b.x, b.y};
}

} // namespace

// Objects are written in container order, which is also the stacking order DescribeHit relies on:
// a later entry lies above an earlier one. The container is tested in the loop condition, so a
// view without one still writes a valid empty array.
void CSceneCanvasView::DescribeObjects(CJsonWriter& w) const {
    w.BeginArray();
    for (int i = 0; m_Container && i < m_Container->GetSize(); ++i) {
        const CDiagramEntity* e = m_Container->GetAt(i);
        if (!e)
            continue;
        // The same rectangle is written twice: "rect" keeps the canvas coordinates with their
        // fractions, and "client" is its place in the view in whole pixels, which is what a
        // simulated mouse click needs.
        const CRectD r = e->GetRectF();
        w.BeginObject()
            .Int("id", e->GetObjectId())
            .String("type", e->GetType())
            .String("title", e->GetTitle())
            .Array("rect", [&] { w.Double(r.left).Double(r.top).Double(r.right).Double(r.bottom); })
            .Rect("client", CanvasRectToClientInt(r))
            .Bool("selected", e->IsSelected())
            .Bool("visible", e->IsVisible())
            .Bool("locked", e->GetUserLock());
        // Writes into the object opened above, so it has to come before the EndObject below.
        DescribeMedia(w, e);
        // Entities that are not CBaseObject end with the common keys. The opacity written here is
        // in tenths of a percent: CSceneDlg::OnOpacityChanged stores 50 % as 500.
        if (const auto* object = dynamic_cast<const CBaseObject*>(e)) {
            const CBaseObject* parent = object->GetParentObject();
            // The class is written with the timing above.
            w.Int("BlendingOpacity", object->GetOwnBlending().Opacity);
            // The key is present on both paths. Null marks an object without a parent, which a
            // missing key could not tell from an entity that has no parent notion at all.
            if (parent)
                w.Int("parent", parent->GetObjectId());
            else
                w.Null("parent");
            // Objects without these parameters get neither the rotation and flip keys nor the
            // "baseEffects" block.
            if (const CBaseEffectsParams* params = object->GetBaseEffectsParams()) {
                w.Int("RotateAngle", params->GetRotateAngle100())
                    .Bool("HFlip", params->GetFlipHorizontal())
                    .Bool("VFlip", params->GetFlipVertical());
                // The basic corrections as the editor's pane edits them.
                const CBaseEffectsParams::Levels& l = params->GetLevels();
                // Angle and flips appear again here because this block holds the raw level fields,
                // while the keys above come from the parameters' getters.
                w.Key("baseEffects")
                    .BeginObject()
                    .Int("angle", l.RotateAngle)
                    .Bool("vflip", l.VFlip != 0)
                    .Bool("hflip", l.HFlip != 0)
                    .Int("brightness", l.BrightnessLevel)
                    .Int("contrast", l.ContrastLevel)
                    .Int("gamma", l.GammaLevel)
                    .Int("red", l.RedLevel)
                    .Int("green", l.GreenLevel)
                    .Int("blue", l.BlueLevel)
                    .Int("temperature", l.TemperatureLevel)
                    .Int("tint", l.TintLevel)
                    .Int("saturation", l.SaturationLevel)
                    .Int("sharpen", l.SharpenLevel)
                    .Int("blur", l.BlurLevel)
                    .EndObject();
            }
        }
        // Closes the object for entities of either sort, so it stays outside the cast above.
        w.EndObject();
    }
    w.EndArray();
}

// Works before the view's window exists too: the client size and the scroll values are then
// written as zeros, so the set of keys stays the same.
void CSceneCanvasView::Describe(CJsonWriter& w) const {
    RECT client{};
    if (IsWindow())
        GetClientRect(&client);
    const SIZE paper = GetPaperSize();
    // The canvas point 0,0 in client pixels. With the zoom it lets a reader map canvas coordinates
    // to the view without asking for each object.
    const POINT origin = CanvasToClient(0, 0);
    w.BeginObject()
        .Int("window", m_hWnd)
        .Double("zoom", GetZoom())
        .Array("client", [&] { w.Int(client.right - client.left).Int(client.bottom - client.top); })
        .Array("paper", [&] { w.Int(paper.cx).Int(paper.cy); })
        .Array("paper_origin", [&] { w.Int(origin.x).Int(origin.y); });
    // Each row ties a name in the output to the system's bar id and to the view's own scroll
    // origin. Writing both the bar's position and the origin makes it visible when the two
    // disagree.
    const struct {
        const char* name;
        int bar;
        LONG origin;
    } bars[] = {{"horz", SB_HORZ, m_ScrollOrigin.x}, {"vert", SB_VERT, m_ScrollOrigin.y}};
    for (const auto& b : bars) {
        // Declared inside the loop so that it starts at zero for each bar. Without a window
        // nothing fills it, and the values of the first bar must not show up under the second.
        SCROLLINFO si{};
        if (IsWindow())
            GetScrollInfo(b.bar, &si, SIF_ALL);
        // A view without a control for this bar gives null, which is written as window 0.
        const ScrollBar* control = GetScrollBarCtrl(b.bar);
        w.Object(b.name, [&] {
            w.Int("pos", si.nPos)
                .Int("min", si.nMin)
                .Int("max", si.nMax)
                .Int("page", si.nPage)
                .Int("origin", b.origin)
                .Bool("enabled", IsScrollBarActive(b.bar))
                .Int("control", control ? control->m_hWnd : 0);
        });
    }
    w.Bool("can_undo", m_Container && m_Container->CanUndo())
        .Bool("can_redo", m_Container && m_Container->CanRedo())
        .Array("selection",
               [&] {
                   // The ids come in container order, not in the order in which the objects were
                   // selected.
                   for (int i = 0; m_Container && i < m_Container->GetSize(); ++i)
                       if (const CDiagramEntity* e = m_Container->GetAt(i); e && e->IsSelected())
                           w.Int(e->GetObjectId());
               })
        .Int("mode", GetInteractMode())
        .Key("objects");
    // The key "objects" was written last in the chain above and still waits for its value. Nothing
    // may be written between the two, or it would become that value.
    DescribeObjects(w);
    w.EndObject();
}

// Writes bare keys, so the caller must have an object open. A point that hits nothing still gives
// the full set of keys, with a null id and code 0.
void CSceneCanvasView::DescribeHit(CJsonWriter& w, POINT client) const {
    const CDiagramEntity* hit = nullptr;
    int code = 0;
    // Selected objects first (their markers reach beyond their rectangles), then the topmost.
    for (int pass = 0; pass < 2 && !hit; ++pass) {
        // Runs from the end of the container because the last object is the topmost. Without a
        // container the index starts at -1 and the loop does not run.
        for (int i = m_Container ? m_Container->GetSize() - 1 : -1; i >= 0; --i) {
            const CDiagramEntity* e = m_Container->GetAt(i);
            // The first pass leaves out unselected objects. The second pass takes them all, which
            // tests the selected ones again without changing the result, since they have already
            // missed.
            if (!e || (pass == 0 && !e->IsSelected()))
                continue;
            // A code of 0 is a miss. Any other code ends the inner loop here, and the outer loop
            // then stops because a hit is set.
            if (const int c = HitTestEntity(e, client, CanvasRectToClientInt(e->GetRectF()))) {
                hit = e, code = c;
                break;
            }
        }
    }
    // The selection's cursor for the point; where it gives none, a selected object's own cursor
    // for its hit code (what the window shows over its body). Unselected objects give none.
    const EntityCursor editor = GetEntityCursorForPoint(client);
    // The editor's answer is kept apart and written as "editor_cursor". Comparing it with "cursor"
    // shows whether the object's own cursor replaced it.
    EntityCursor cursor = editor;
    if (cursor.kind == CursorKind::None && hit && hit->IsSelected())
        cursor = hit->GetCursor(code, -1, this);
    if (hit)
        w.Int("id", hit->GetObjectId());
    else
        w.Null("id");
    // The resource id belongs to the cursor finally chosen, not to the editor's first answer.
    w.Int("code", code)
        .String("cursor", CursorKindName(cursor.kind))
        .Int("resource", cursor.resourceId)
        .String("editor_cursor", CursorKindName(editor.kind));
}

// Adds one "scene_window" key to an object the caller has opened. Each part that may be missing,
// such as the view, the command bars or a bar's window, is written as zeros or as an empty array.
void CSceneDlg::Describe(CJsonWriter& w) const {
    RECT canvas{}, paper{};
    if (m_View.IsWindow()) {
        m_View.GetClientRect(&canvas);
        paper = m_View.GetPaperRect();
        canvas = ToScreen(m_View, canvas);
        // An empty paper stays as it is. Moving it to the screen would turn zeros into a position
        // that looks real.
        if (paper.right > paper.left)
            paper = ToScreen(m_View, paper);
    }
    w.Object("scene_window", [&] {
        w.Int("id", m_hWnd)
            .Bool("visible", IsWindow() && IsWindowVisible())
            .Bool("playing", IsPlaying())
            .Rect("canvas", canvas)
            .Rect("paper", paper)
            .Int("zoom", m_nZoom)
            .String("caption", m_TabCaption)
            .Array("toolbars", [&] {
                for (int i = 0; m_pCommandBars && i < m_pCommandBars->GetCount(); ++i) {
                    const CommandBar* bar = m_pCommandBars->GetAt(i);
                    // Null when the bar's window could not be created, since OnInitDialog keeps
                    // just the bars whose Create succeeded.
                    const CSceneToolBarWnd* strip = GetToolBarWnd(bar->GetBarID());
                    w.BeginObject()
                        .Int("id", bar->GetBarID())
                        .Int("window", strip ? strip->m_hWnd : 0)
                        .Bool("visible", bar->IsVisible())
                        .Array("buttons",
                               [&] {
                                   // "buttons" and "rects" are parallel arrays: entry j of one
                                   // belongs to entry j of the other. Both must walk the controls
                                   // in the same order and skip none.
                                   for (int j = 0; j < bar->GetControlCount(); ++j)
                                       w.Int(bar->GetControl(j)->GetID());
                               })
                        .Array("rects",
                               [&] {
                                   // A bar without a window gives an empty rectangle for each
                                   // control, which keeps the two arrays equally long.
                                   for (int j = 0; j < bar->GetControlCount(); ++j)
                                       w.Rect(strip ? strip->GetControlRect(j) : RECT{});
                               })
                        .EndObject();
                }
            });
    });
}

} // namespace qc::ui
