// The subtitle object's items turned into other things of the scene: markers at the items'
// starts, and one rich-text object per item on a new layer.

#include <algorithm>
#include <cmath>

#include "base/fonts/FontFamilyDesc.h"
#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/UndoItem.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MarkerObject.h"
#include "objects/richtext/RichTextRecords.h"
#include "objects/text/AdvTextObject.h"
#include "objects/text/AdvTextRows.h"
#include "objects/text/SubtitleObject.h"
#include "objects/text/SubtitleRows.h"
#include "platform/win/Text.h"

namespace {

// The container's change code for objects made by a conversion.
constexpr int kConvertedEvent = 13;
// The adding position "a new layer next to the layer with this id".
constexpr int kNewLayerNextTo = 0x40000000;
// The string-format flags of "Direction right to left" and "No wrap".
constexpr std::uint32_t kRightToLeftFlag = 1;
constexpr std::uint32_t kNoWrapFlag = 4096;

// The text engine's colour word of a COLORREF, opaque.
std::uint32_t Opaque(std::uint32_t colorref) {
    // The mask drops whatever the top byte holds before the alpha goes in. The channel order stays
    // that of a COLORREF, with red in the low byte: 0x000000FF becomes 0xFF0000FF.
    return (colorref & 0xFFFFFF) | 0xFF000000u;
}

// The font the converted texts use: a negative (character) height in points becomes a positive
// cell height in pixels, and the installed face gives its width ratio.
LOGFONTW ConvertedFont(LOGFONTW font) {
    // The default height of -37 gives 37 * 90 / 72 = 46.25, rounded to 46. A height that is
    // already positive is a cell height and passes unchanged.
    if (font.lfHeight < 0)
        font.lfHeight = std::int32_t(std::lround(double(-font.lfHeight) * 90.0 / 72.0));
    const auto& services = richtext::GetRichTextServices();
    const qc::fonts::CFontFamilyDesc* list = services.FontList ? services.FontList() : nullptr;
    qc::fonts::CFontFamily* family = list ? list->FindFamilyForFont(font) : nullptr;
    const qc::fonts::CFontStyle* style =
        family ? qc::fonts::CFontFamilyDesc::FindStyleForFont(family, font, true) : nullptr;
    // Each lookup above may end in null, and then the font keeps the width it came with. The width
    // uses the height converted above, so that step has to come first. The lower bound of 1
    // matters because an lfWidth of 0 asks for the font's default width.
    if (const qc::fonts::CFontFace* face =
            style ? qc::fonts::CFontFamilyDesc::PickFaceForCharset(style, font) : nullptr;
        face && face->m_HasRatio)
        font.lfWidth = std::max<std::int32_t>(
            1, std::int32_t(std::lround(font.lfHeight * face->m_WidthRatio)));
    return font;
}

} // namespace

// Returns true only when at least one marker was added, so a second run on unchanged items returns
// false.
bool CSubtitleObject::AddItemMarkers() {
    const TextObjectServices& services = GetTextObjectServices();
    if (m_items.empty() || !services.HasTimeline || !services.HasTimeline())
        return false;
    std::vector<MarkerRef>& markers = GetChildren().GetMarkers();
    bool added = false;
    for (const auto& item : m_items) {
        // Both numbers count frames from the object's own start, so no offset is needed. The
        // search also covers markers pushed earlier in this loop, which makes two items with the
        // same start share one marker.
        const bool present = std::any_of(markers.begin(), markers.end(), [&](const MarkerRef& m) {
            return m && m->m_StartTime == item->StartFrame;
        });
        if (present)
            continue;
        MarkerRef marker = MakeSharedMarker();
        marker->m_StartTime = item->StartFrame;
        marker->m_VisibleArea = 1;
        markers.push_back(std::move(marker));
        added = true;
    }
    // Null references sort as time 0. The stable sort keeps markers with equal times in their
    // former order.
    std::stable_sort(markers.begin(), markers.end(), [](const MarkerRef& a, const MarkerRef& b) {
        return (a ? a->m_StartTime : 0) < (b ? b->m_StartTime : 0);
    });
    if (services.ShowObjectMarkers)
        services.ShowObjectMarkers(this);
    return added;
}

// False means that nothing was touched: no item has text, or the object has no container or
// parent. A caller converting several objects passes recordUndo only until one of them returns
// true, so they share one snapshot.
bool CSubtitleObject::ConvertSubtitlesToText(bool recordUndo) {
    const auto withText = std::count_if(m_items.begin(), m_items.end(),
                                        [](const auto& item) { return !item->Text.empty(); });
    IObjectsContainer* container = GetContainer();
    CDiagramEntityContainer* entities = GetParent();
    if (withText == 0 || !container || !entities)
        return false;
    // Taken after the checks, so a refused conversion leaves no undo step, and before the first
    // change to the scene.
    if (recordUndo)
        entities->Snapshot(CUndoInfo("Convert subtitles to text", UNDO_GENERAL));

    const CRectD rect = GetRectF();
    // The first accepted text asks for a new layer next to this object's layer. The loop then
    // replaces the placement with that text's own layer id, so the later texts join it. Without a
    // layer the value stays -1.
    int placement = -1;
    if (const CLayerObject* layer = container->GetLayerOfObject(this))
        placement = layer->GetObjectId() | kNewLayerNextTo;
    // The value taken here goes back through SetNotify after the loop; an early return added in
    // between must restore it too.
    const bool notify = entities->TakeNotifyFlag();

    // From here to the loop, settings are read once at frame 0 and shared by all the texts.
    const LOGFONTW font = ConvertedFont(FontParameter());
    const bool background = LongAt(qc::subtitle::rows::kBrush, 0) != 0;
    const std::int32_t vertical = LongAt(qc::subtitle::rows::kVerticalAlign, 0);
    const std::int32_t verticalCode = vertical == 0 ? 20 : vertical == 1 ? 22 : 21;
    const std::uint32_t flags = GetTextFlags();
    const bool noWrap = (flags & kNoWrapFlag) != 0;
    const std::int32_t trim = LongAt(qc::subtitle::rows::kTrimMode, 0);
    // Trim mode 0 gives 0 without wrapping and 2 with it, modes 2 and 4 give 2, and other modes
    // keep 1.
    std::int32_t overflow = 1;
    if (trim == 0)
        overflow = noWrap ? 0 : 2;
    else if (trim == 2 || trim == 4)
        overflow = 2;
    richtext::typeParagraph paragraph;
    paragraph.lineGap = 0;
    paragraph.flowCode = richtext::PackFlowCode(noWrap ? 0 : 1, overflow);
    paragraph.firstLineIndent = 0;
    paragraph.rightToLeft = (flags & kRightToLeftFlag) != 0 ? 1 : 0;
    const std::int32_t horizontal = LongAt(qc::subtitle::rows::kHorizontalAlign, 0);
    paragraph.alignment = horizontal == 0 ? 1 : horizontal == 2 ? 2 : 3;
    const CBaseEffectsParams* colours = GetColorGradingSettings();
    const bool copyColours = colours && colours->IsInUse();

    const std::int64_t start = GetAbsoluteStartTime();
    std::int64_t lastEnd = start;
    bool first = true, any = false;
    for (const auto& item : m_items) {
        if (item->Text.empty())
            continue;
        // The animated settings at the frame where this text begins (local to this object).
        const int local = int(std::max<std::int64_t>(0, lastEnd - start));
        // Only a bare pointer holds the object until ObjectRef::Attach below, so an early continue
        // added before that point would leak it.
        auto* text = new CAdvTextObject();
        text->SetCreationLinks(0, 0);
        text->SetRectFromRect(rect, false);
        text->m_autoSize = 0;
        text->SetVerticalAlignment(verticalCode, false);
        text->SetFont(font, -1, true);
        text->SetTextColor(Opaque(ColorAt(qc::subtitle::rows::kTextColour, local)), -1, false);
        text->SetFillBackground(background ? 1 : 0);
        if (CBaseParameter* back = text->Declared(qc::advtext::rows::kBackColour))
            back->SetKeyValue(
                0, std::uint32_t(background ? ColorAt(qc::subtitle::rows::kBackColour, local) : 0));
        const std::int32_t left = LongAt(*qc::subtitle::rows::kMargins[0], local);
        const std::int32_t top = LongAt(*qc::subtitle::rows::kMargins[1], local);
        const std::int32_t right = LongAt(*qc::subtitle::rows::kMargins[2], local);
        const std::int32_t bottom = LongAt(*qc::subtitle::rows::kMargins[3], local);
        // Side margins become indents of every paragraph, set on a copy so that one item's margins
        // don't reach the next. Top and bottom margins are applied further down, once the text is
        // in.
        richtext::typeParagraph own = paragraph;
        own.leftIndent = left;
        own.rightIndent = right;
        text->SetParagraph(own, -1, false, false);
        // DrawItem shows only the outer half of its contour stroke, and the width is halved here
        // too: 6 becomes 3, while 1 would become 0 and is raised to 1.
        if (const std::int32_t contour = LongAt(qc::subtitle::rows::kContourWidth, local);
            contour > 0) {
            text->SetOutlineWidth(-1, std::max(1, contour / 2), false);
            text->SetOutlineColor(Opaque(ColorAt(qc::subtitle::rows::kContourColour, local)), -1,
                                  false);
        }
        text->InsertPlainText(qc::text::Utf8ToUtf16(item->Text), false);
        // The first paragraph gets the top margin before it, the last the bottom margin after
        // it (one paragraph both).
        if (top != 0) {
            richtext::typeParagraph record = text->ParagraphAt(0);
            record.spaceBefore = top;
            text->SetParagraphAt(0, record);
        }
        // The record is read back from the text, so with a single paragraph it already holds the
        // top margin set above and keeps it.
        if (const int last = std::max(0, text->GetLength() - 1); bottom != 0) {
            richtext::typeParagraph record = text->ParagraphAt(last);
            record.spaceAfter = bottom;
            text->SetParagraphAt(last, record);
        }

        // Texts on the shared layer must not overlap. With the object at 100, a first item at 0
        // lasting 50 ends at 150; a second at 40 would start at 140, so it moves to 150 and keeps
        // its full duration.
        std::int64_t itemStart = start + item->StartFrame;
        if (!first && itemStart < lastEnd)
            itemStart = lastEnd;
        text->SetStartAndDuration(int(itemStart), item->DurationFrames);
        first = false;
        // The container keeps a reference of its own; a refused object goes with this one.
        const ObjectRef hold = ObjectRef::Attach(text);
        // After a refusal, placement and lastEnd stay as they were, so the next item is placed as
        // if this one didn't exist.
        if (!entities->Add(text, placement))
            continue;
        any = true;
        if (const CLayerObject* layer = container->GetLayerOfObject(text))
            placement = layer->GetObjectId();
        lastEnd = itemStart + item->DurationFrames;
        if (copyColours)
            if (CBaseEffectsParams* target = text->GetColorGradingSettings())
                target->CopyFrom(*colours);
    }
    // The flag is back in place before the one notice that stands for the whole batch.
    entities->SetNotify(notify);
    if (any)
        entities->Notify(kConvertedEvent, nullptr, 0);
    return true;
}
