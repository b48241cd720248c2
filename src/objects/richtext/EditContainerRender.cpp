// The engine's render context and the whole-text services around it: the font engine and glyph
// cache, the binding of the renderers to the caller's pixels, drawing the engine's bitmap, leaving
// in-place editing, the undo list, copies from another object, the clipboard and deletion.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "base/appparams/AppParameters.h"
#include "model/entities/SystemClipboard.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/EditContainerRaster.h"
#include "objects/richtext/TextConversionJob.h"
#include "platform/text/GlyphCache.h"
#include "platform/win/Log.h"

namespace richtext {

// Defined here rather than in the class header, because destroying the raster member needs CRaster
// as a complete type, and its definition is private to the engine's sources.
CEditContainer::~CEditContainer() = default;

// --- render context ---

void CEditContainer::RecreateRenderContext() {
    // The old cache holds on to the old font engine, so both go before a new engine is stored;
    // assigning the engine first would leave the cache referring to a destroyed one.
    ReleaseRenderContext();
    // The font engine stands in for the memory device context as well: it selects the fonts and
    // reads the glyph outlines. With no target attached the engine only measures.
    m_fontEngine = std::make_unique<text::GlyphEngine>();
    m_fontEngine->SetHinting(false);
    m_fontEngine->SetFlipY(true);
    m_glyphCache = std::make_unique<text::GlyphCache>(*m_fontEngine, text::kMaxCachedFonts);
    m_text.dc = m_fontEngine.get();
}

void CEditContainer::ReleaseRenderContext() {
    // Reverse order of creation: the cache was built over the engine and must not outlive it. The
    // dc is a bare pointer to that engine and is cleared for the same reason.
    m_glyphCache.reset();
    m_fontEngine.reset();
    m_text.dc = nullptr;
}

bool CEditContainer::HasRenderContext() const {
    return m_fontEngine && m_glyphCache;
}

// Keeps the pointer and copies no pixels, so the caller's memory must stay valid while the engine
// draws. The pointer names the top row and the stride may be negative: at height 60 and stride
// -400, CRaster::Attach starts AGG 23600 bytes lower.
void CEditContainer::SetRenderBuffer(std::uint8_t* pixels, int width, int height, int stride) {
    if (!m_raster)
        m_raster = std::make_unique<CRaster>();
    m_raster->pixels = pixels;
    // Null pixels force both sizes to 0, which makes the attach below unbind the renderers;
    // negative sizes also become 0, and CRaster::Fill then draws nothing.
    m_raster->width = pixels ? std::max(0, width) : 0;
    m_raster->height = pixels ? std::max(0, height) : 0;
    m_raster->stride = stride;
    AttachRenderBuffer();
}

void CEditContainer::AttachRenderBuffer(CBufferedImage& image) {
    // The raster's pixel format is 32-bit BGRA, so an image of another depth detaches the current
    // target instead of being bound with the wrong pixel size.
    if (image.BitsPerPixel() != 32) {
        SetRenderBuffer(nullptr, 0, 0, 0);
        return;
    }
    SetRenderBuffer(image.GetBits(), image.Width(), image.Height(), image.Stride());
}

void CEditContainer::AttachRenderBuffer() {
    if (!m_raster)
        m_raster = std::make_unique<CRaster>();
    // A buffer of width 0 keeps the previous binding.
    if (m_raster->width != 0 || !m_raster->pixels)
        m_raster->Attach();
}

bool CEditContainer::SetEditRect(void* ownerWnd, const RECT& rect, int /*kind*/) {
    (void)ownerWnd;
    // The bitmap does not survive a change of rectangle: Draw returns false until SetBitmap hands
    // over another.
    ReleaseBitmap();
    m_rcEdit = rect;
    return m_bitmap != nullptr;
}

void CEditContainer::ReleaseBitmap() {
    m_bitmap.reset();
}

void CEditContainer::SetBitmap(std::unique_ptr<CBufferedImage> bitmap) {
    // Draw holds the same lock while it reads the bitmap, so the picture cannot be replaced
    // halfway through a copy.
    std::lock_guard lock(GetObjectLock());
    m_bitmap = std::move(bitmap);
}

namespace {

// Copies or stretches (nearest pixel) a w x h area of the source from its origin onto the target
// at (x, y) scaled to dw x dh; clipped to both images.
bool CopyArea(const CBufferedImage& source, int w, int h, CBufferedImage& target, int x, int y,
              int dw, int dh) {
    // Positive target sizes keep the divisions below defined, and the depth check is what allows
    // pixels to be copied as four bytes.
    if (w <= 0 || h <= 0 || dw <= 0 || dh <= 0 || source.BitsPerPixel() != 32 ||
        target.BitsPerPixel() != 32 || !source.Pixels() || !target.Pixels())
        return false;
    // Clipping moves the start, not the mapping: with y = -10 the loop begins at row 0, which at
    // scale 1 reads source row 10.
    for (int ty = std::max(0, y); ty < std::min(target.Height(), y + dh); ++ty) {
        // Rounds down, so the result stays below h: for h = 60 and dh = 120, the last row 119
        // gives 119 * 60 / 120 = 59. The product is taken in 64 bits so that large sizes do not
        // overflow.
        const int sy = int(std::int64_t(ty - y) * h / dh);
        // The requested area may be larger than the source; the target pixels it cannot supply
        // keep their old content.
        if (sy >= source.Height())
            continue;
        const std::uint8_t* srow = source.Pixels() + std::ptrdiff_t(sy) * source.Stride();
        std::uint8_t* trow = target.Pixels() + std::ptrdiff_t(ty) * target.Stride();
        for (int tx = std::max(0, x); tx < std::min(target.Width(), x + dw); ++tx) {
            const int sx = int(std::int64_t(tx - x) * w / dw);
            if (sx < source.Width())
                std::memcpy(trow + tx * 4, srow + sx * 4, 4);
        }
    }
    return true;
}

} // namespace

bool CEditContainer::Draw(CBufferedImage& target, const RECT& destination) {
    std::lock_guard lock(GetObjectLock());
    if (!m_bitmap)
        return false;
    CBufferedImage& bitmap = *m_bitmap;
    // Puts the saved picture back into the bitmap's top left corner before copying. Saved rows are
    // packed at width * 4 bytes while the bitmap has its own stride, hence the copy row by row; a
    // saved picture larger than the bitmap is not restored.
    if (m_drawSaved && m_savedPixels && m_savedWidth > 0 && m_savedHeight > 0 && bitmap.Pixels() &&
        m_savedWidth <= bitmap.Width() && m_savedHeight <= bitmap.Height()) {
        for (int row = 0; row < m_savedHeight; ++row)
            std::memcpy(bitmap.Pixels() + std::ptrdiff_t(row) * bitmap.Stride(),
                        m_savedPixels + std::ptrdiff_t(row) * m_savedWidth * 4,
                        size_t(m_savedWidth) * 4);
    }
    const int dw = destination.right - destination.left;
    const int dh = destination.bottom - destination.top;
    if (m_editing) {
        // The saved size decides here, and only the destination's top left corner is used.
        if (m_drawSaved)
            return CopyArea(bitmap, m_savedWidth, m_savedHeight, target, destination.left,
                            destination.top, m_savedWidth, m_savedHeight);
        if (!m_designSizeEditing)
            return CopyArea(bitmap, dw, dh, target, destination.left, destination.top, dw, dh);
        // The bitmap holds the text at its unzoomed size and is stretched on the way out: a 200 x
        // 100 edit rectangle at zoom 1.5 covers 300 x 150 target pixels, whatever the
        // destination's size.
        const int w = m_rcEdit.right - m_rcEdit.left;
        const int h = m_rcEdit.bottom - m_rcEdit.top;
        const double zoom = GetZoom();
        return CopyArea(bitmap, w, h, target, destination.left, destination.top,
                        int(std::lround(w * zoom)), int(std::lround(h * zoom)));
    }
    return CopyArea(bitmap, dw, dh, target, destination.left, destination.top, dw, dh);
}

void CEditContainer::SetZoom(double zoom) {
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with zero and negative values; infinity needs the second test.
    if (!(zoom > 0) || !std::isfinite(zoom)) {
        QC_LOG_WARNING("zoom %g refused, %g kept", zoom, GetZoom());
        return;
    }
    CDrawableObject::SetZoom(zoom);
}

void CEditContainer::DrawSelectionMarkers(CBufferedImage& image, const RECT& rect) const {
    if (m_editing)
        DrawEditFrame(image, rect);
    else
        DrawSelectionFrame(image, rect);
}

bool CEditContainer::EndTextEditing() {
    std::lock_guard lock(GetObjectLock());
    // The flag is cleared before the layout runs because the result depends on it: outside editing
    // the selection is no longer painted and hidden overflow gets its ellipsis.
    if (m_editing) {
        m_editing = 0;
        m_deadKey = 0;
        RecalcLayout(LayoutRequest{});
    }
    return true;
}

// --- undo ---

bool CEditContainer::SaveUndoState() {
    // The newest state is at the front of the list and m_undoPos is the index of the one shown. A
    // return of false means that nothing was stored.
    std::lock_guard lock(GetObjectLock());
    std::u16string form = SaveToString(0, GetLength(), false);
    if (!m_undo.empty() && m_undoPos >= 0 && size_t(m_undoPos) < m_undo.size()) {
        const auto shown = std::next(m_undo.begin(), m_undoPos);
        // States are compared by hash alone; a match with the shown entry leaves the list and the
        // position as they are, so the redo entries survive.
        if (HashString(*shown) == HashString(form))
            return false;
    }
    // Entries in front of the shown one are the redo states, and a new state discards them: at
    // position 2 of 5, entries 0 and 1 go, and the new one makes 4.
    const int redo = std::clamp<int>(m_undoPos, 0, int(m_undo.size()));
    m_undo.erase(m_undo.begin(), std::next(m_undo.begin(), redo));
    m_undoPos = 0;
    m_undo.push_front(std::move(form));
    // At least one entry is kept, so a limit of zero or less cannot drop the state just pushed.
    const std::int32_t limit =
        std::max<std::int32_t>(1, qc::base::GetAppParameterInt("TextUndoRedoSize", 100));
    while (m_undo.size() > size_t(limit))
        m_undo.pop_back();
    return true;
}

// --- copies ---

void CEditContainer::Copy(const CDiagramEntity* source, int /*flags*/) {
    // The entity's copy flags (undo, duplicate) are not the text's: a copy takes everything.
    CopyFrom(source, 0, 0);
}

void CEditContainer::CopyFrom(const CDiagramEntity* source, int flags, int /*secondFlag*/) {
    if (!source || source == this)
        return;
    std::lock_guard lock(GetObjectLock());
    // The drawable part is copied from any entity; what follows needs a source that is itself a
    // text engine.
    CDrawableObject::Copy(source, 0);
    const auto* engine = dynamic_cast<const CEditContainer*>(source);
    if (!engine)
        return;
    m_drawSaved = engine->m_drawSaved;
    m_savedWidth = engine->m_savedWidth;
    m_savedHeight = engine->m_savedHeight;
    m_savedPixels = engine->m_savedPixels;
    // Non-zero flags carry the text over in its string form, with styles if bit 1 or 4 is set. An
    // empty form leaves the present text alone.
    if (flags != 0) {
        const std::u16string form =
            (flags & 5) ? engine->SaveToStringWithStyle() : engine->SaveToString(0, 0, true);
        if (!form.empty()) {
            LoadFromString(form, false, true);
            UpdateCurrentStyleFromCaret();
        }
        return;
    }
    CopyFrom(*engine);
}

// --- clipboard ---

void CEditContainer::CopySelectionToClipboard() {
    std::lock_guard lock(GetObjectLock());
    if (GetLength() == 0)
        return;
    std::u16string text;
    int first = -1;
    // Records and source text are parallel, one record per UTF-16 unit, so one index serves both.
    for (int i = 0; i < GetLength(); ++i)
        if (m_chars[size_t(i)].selected) {
            if (first < 0)
                first = i;
            text.push_back(m_text.sourceText[size_t(i)]);
        }
    if (text.empty())
        return;
    const auto& services = GetRichTextServices();
    IClipboard* clipboard = services.Clipboard ? services.Clipboard() : GetSystemClipboard();
    if (!clipboard || !clipboard->Open(static_cast<IHostWindow*>(m_pOwnerWnd)))
        return;
    if (clipboard->Empty()) {
        CopyStringToClipboardFormat(*clipboard, IClipboard::kUnicodeText, text);
        // Format 0 means there is none to write. The range passed on is the first selected index
        // and the number of selected units, which relies on the selection being one unbroken run.
        if (const unsigned format = GetClipboardFormat(); format != 0)
            CopyStringToClipboardFormat(*clipboard, format,
                                        SaveToString(first, int(text.size()), false));
    }
    clipboard->Close();
}

// --- deletion ---

bool CEditContainer::HasSelection() const {
    return std::any_of(m_chars.begin(), m_chars.end(),
                       [](const typeCharProperties& r) { return r.selected != 0; });
}

int CEditContainer::DeleteChar(int index, bool lastOnly) {
    // DeleteSelection and SaveUndoState take this lock again on the same thread, so it has to be
    // recursive.
    std::lock_guard lock(GetObjectLock());
    if (GetLength() == 0)
        return 0;
    // A selection takes precedence and the index is then ignored, even one out of range.
    if (HasSelection()) {
        DeleteSelection(true);
        return 0;
    }
    if (index < 0 || index >= GetLength())
        return 0;
    SaveUndoState();
    // A surrogate pair goes whole.
    const int pairStart = SplitsPair(index) ? index - 1 : SplitsPair(index + 1) ? index : -1;
    if (pairStart >= 0) {
        // The second half goes first, so that the first half's index is still right.
        DeleteCharAt(pairStart + 1);
        DeleteCharAt(pairStart);
        SpreadParagraphKey(pairStart);
        ClampCaret();
        return 0;
    }
    // The shaped text removes what its cluster covers: the records follow it.
    const size_t before = m_text.sourceText.size();
    const ShapedCluster* cluster = m_text.FindCluster(size_t(index));
    // Worked out before the shaped text is changed, since the cluster describes the text as it
    // stands now. Index 4 in a cluster of 3 gives 6 at most.
    const size_t last = cluster && !cluster->glyphs.empty() && cluster->count > 0
                            ? std::min<size_t>(cluster->glyphs.back().sourceIndex,
                                               size_t(index) + cluster->count - 1)
                            : size_t(index);
    const bool result = m_text.DeleteChar(size_t(index), lastOnly);
    const size_t removed = before - std::min(before, m_text.sourceText.size());
    // The records follow what the shaped text removed (the cluster's last character alone).
    const size_t first = result ? last : size_t(index);
    const size_t end = std::min(m_chars.size(), first + removed);
    if (first < end)
        m_chars.erase(m_chars.begin() + std::ptrdiff_t(first),
                      m_chars.begin() + std::ptrdiff_t(end));
    SpreadParagraphKey(index);
    ClampCaret();
    return result ? 1 : 0;
}

void CEditContainer::DeleteSelection(bool saveUndo) {
    std::lock_guard lock(GetObjectLock());
    if (saveUndo)
        SaveUndoState();
    int first = -1;
    size_t removed = 0;
    // The selection is one run: every selected record goes from the first selected index.
    for (size_t i = 0; i < m_chars.size();) {
        if (!m_chars[i].selected) {
            ++i;
            continue;
        }
        if (first < 0)
            first = int(i);
        // The index stays put after an erase because the next record has moved into it; the text
        // loses the same index to remain parallel.
        m_chars.erase(m_chars.begin() + std::ptrdiff_t(i));
        m_text.sourceText.erase(i, 1);
        ++removed;
    }
    m_text.Rebuild();
    if (removed == 0)
        return;
    // With the run gone, its first index is where the following text now begins.
    MoveCaret(first, false);
    for (auto& r : m_chars)
        r.selected = 0;
    ClampCaret();
    SpreadParagraphKey(m_caretIndex);
}

// --- fill colour ---

void CEditContainer::SetFillColor(ColorBytes color) {
    if (!m_raster)
        m_raster = std::make_unique<CRaster>();
    // The colour is kept in the raster as well as in the renderer, because Attach and Fill set the
    // renderer's colour from it again.
    m_raster->fill = ToAgg(color);
    m_raster->solid.color(m_raster->fill);
}

ColorBytes CEditContainer::FillColor() const {
    if (!m_raster)
        return {};
    return ColorBytes{m_raster->fill.r, m_raster->fill.g, m_raster->fill.b, m_raster->fill.a};
}

// --- conversion orders ---

void FillConversionOrders(TextConversionJob& job, int count) {
    count = std::max(0, count);
    // One generator serves both lists, start order first, so a fixed seed repeats both, and
    // shuffling the start order changes what the end order draws.
    std::mt19937 twister(job.seed ? *job.seed : std::random_device{}());
    auto fill = [count, &twister](std::vector<std::int32_t>& list, std::int32_t& kind) {
        list.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            list[size_t(i)] = i;
        // Kind 2 shuffles; other kinds leave the list in ascending order, 0, 1, 2 for a count of
        // 3.
        if (kind == 2)
            std::shuffle(list.begin(), list.end(), twister);
        if (list.size() != size_t(count) && kind == 2)
            kind = 1;
    };
    std::int32_t startKind = job.settings ? job.settings->startOrderKind : 0;
    std::int32_t endKind = job.settings ? job.settings->endOrderKind : 0;
    fill(job.startOrder, startKind);
    fill(job.endOrder, endKind);
    if (job.settings) {
        job.settings->startOrderKind = startKind;
        job.settings->endOrderKind = endKind;
    }
}

} // namespace richtext
