/*
 * Runs a small timeline window that shows a transition picture or a state colour, passes right
 * clicks to its pane and takes template drops. Activate must link the pane and the drag source
 * before clicks or drops have an effect, and Deactivate cuts the pane link again. The nested drop
 * target turns drag callbacks into DragOverEffect and DropTemplates, which share one acceptance
 * check before the pane applies anything. SetTemplateThumbnail and SetMarked change the stored
 * picture and mark, from which OnPaint draws.
 */
#include "ui/timeline/TransitionItem.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/library/LibraryServices.h"
#include "model/objectbase/BaseObject.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/ReportControl.h"
#include "settings/catalogue/EffectTemplate.h"
#include "ui/icons/IconLoader.h"
#include "ui/timelinecore/MarkupText.h"

namespace qc::timeline {

namespace {

constexpr const char* kDefaultTransitionPicture = "IDR_PNG_DEF_TRANSITION";
constexpr const char* kDefaultFadeOutPicture = "IDR_PNG_DEF_FADEOUT";

// A missing, empty or undecodable file gives a null image, which SetTemplateThumbnail tests to
// fall back to its default picture.
gfx::Image DecodeFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec))
        return {};
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    imgkit::Picture picture;
    gfx::Image image;
    if (bytes.empty() || !imgkit::Decode(bytes.data(), bytes.size(), 0, picture) ||
        !image.Create(picture.width, picture.height))
        return {};
    // The decoded rows are packed at width * 4 bytes while the image's rows lie Stride() bytes
    // apart, so each row is copied on its own. One block copy would skew the picture wherever the
    // two differ.
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.bgra.data() + std::size_t(y) * std::size_t(picture.width) * 4,
                    std::size_t(picture.width) * 4,
                    image.Bits() + std::ptrdiff_t(y) * image.Stride());
    return image;
}

// The picture stretched over the rectangle, each target pixel the average of the source pixels
// it covers (what a halftone stretch does).
void StretchPicture(wk::PaintCanvas& dc, const gfx::Image& src, const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    gfx::Image out;
    if (w <= 0 || h <= 0 || src.IsNull() || !out.Create(w, h))
        return;
    const int sw = src.Width(), sh = src.Height();
    for (int y = 0; y < h; ++y) {
        // Target row y covers source rows y0 up to, but not including, y1. Shrinking 10 rows to 4,
        // row 1 covers rows 2 to 4 (10 / 4 = 2, 20 / 4 = 5). Enlarging 2 rows to 5, row 1 gets 0
        // for both bounds; the max raises y1 to 1, so one row is still read and n cannot be 0.
        const int y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
            std::uint32_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint32_t p = src.GetPixel(sx, sy);
                    for (int k = 0; k < 4; ++k)
                        sum[k] += (p >> (8 * k)) & 0xFF;
                }
            const std::uint32_t n = std::uint32_t((y1 - y0) * (x1 - x0));
            std::uint32_t v = 0;
            // Adding n / 2 rounds to the nearest value: a channel sum of 5 over 2 pixels gives (5
            // + 1) / 2 = 3.
            for (int k = 0; k < 4; ++k)
                v |= ((sum[k] + n / 2) / n) << (8 * k);
            out.SetPixel(x, y, v | 0xFF000000u);
        }
    }
    dc.DrawImage(r.left, r.top, out);
}

} // namespace

std::string GetTemplateThumbnailPath(const std::string& dataFolder, const std::string& id) {
    return catalogue::GetThumbnailCachePathIn(dataFolder, id);
}

class CTransitionItem::CDropTarget : public wk::DropTarget {
public:
    explicit CDropTarget(CTransitionItem& item) : m_Item(item) {}
    HRESULT DragEnter(wk::DataObject* data, DWORD, POINT, DWORD* effect) override {
        // DragOver receives no data object, so the one from DragEnter is remembered without taking
        // a reference. DragLeave and Drop both clear it, because it is only meant for the drag in
        // progress.
        m_pData = data;
        *effect = m_Item.DragOverEffect(data);
        return 0;
    }
    HRESULT DragOver(DWORD, POINT, DWORD* effect) override {
        *effect = m_Item.DragOverEffect(m_pData);
        return 0;
    }
    HRESULT DragLeave() override {
        m_pData = nullptr;
        return 0;
    }
    HRESULT Drop(wk::DataObject* data, DWORD, POINT, DWORD* effect) override {
        m_pData = nullptr;
        *effect = m_Item.DropTemplates(data);
        return 0;
    }

private:
    CTransitionItem& m_Item;
    wk::DataObject* m_pData = nullptr;
};

WK_BEGIN_MESSAGE_MAP(CTransitionItem, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_RBUTTONUP()
WK_END_MESSAGE_MAP()

CTransitionItem::CTransitionItem()
    : m_pDropTarget(std::make_unique<CDropTarget>(*this)),
      m_DataFolder(library::GetAppDataFolder()) {}

CTransitionItem::~CTransitionItem() {
    if (m_bRegistered && GetSafeHwnd())
        wk::RevokeDragDrop(GetSafeHwnd());
}

void CTransitionItem::Activate(ITransitionItemPane* pane, ITemplateDropPort* dragSource,
                               UINT format, bool needsMixIn) {
    m_bNeedsMixIn = needsMixIn;
    m_pPane = pane;
    if (m_pDropTarget) {
        m_nFormat = format;
        // A repeated Activate keeps the existing registration and only swaps the pane, format and
        // source. The flag is set only when registration returned 0, so that a revoke is never
        // tried for a window that was not registered.
        if (GetSafeHwnd() && !m_bRegistered)
            m_bRegistered = wk::RegisterDragDrop(GetSafeHwnd(), m_pDropTarget.get()) == 0;
        m_pDragSource = dragSource;
    }
}

void CTransitionItem::Deactivate() {
    // Without a pane DragOverEffect answers NONE and right clicks are dropped, so the drag source
    // pointer may stay set.
    m_pPane = nullptr;
    m_bMarked = false;
    if (m_bRegistered && GetSafeHwnd())
        wk::RevokeDragDrop(GetSafeHwnd());
    m_bRegistered = false;
}

void CTransitionItem::SetTemplateThumbnail(const std::string& id) {
    m_Picture = DecodeFile(GetTemplateThumbnailPath(m_DataFolder, id));
    if (m_Picture.IsNull())
        m_Picture = ui::LoadPictureResource(kDefaultTransitionPicture);
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CTransitionItem::SetMarked(bool marked, bool showFadePicture) {
    m_bMarked = marked;
    // Marking keeps the current picture, and OnPaint prefers a picture to the mark colour.
    // Unmarking drops the picture or replaces it with the fade-out one.
    if (!marked) {
        m_Picture = gfx::Image();
        if (showFadePicture)
            m_Picture = ui::LoadPictureResource(kDefaultFadeOutPicture);
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

bool CTransitionItem::CanAcceptDraggedTemplates(CBaseObject* object) const {
    if (!m_pDragSource || !object)
        return false;
    const std::vector<DraggedTemplate> templates = m_pDragSource->GetDraggedTemplates();
    if (templates.empty())
        return false;
    // The first template decides for the whole drag. For type 2 with m_bNeedsMixIn set, an object
    // whose left mix is 0 is refused; with the flag clear the same object is accepted.
    const DraggedTemplate& first = templates.front();
    if (first.type == 2)
        return !m_bNeedsMixIn || object->GetLeftMix() != 0;
    return first.fitsMixPoints;
}

// The drag source's own flag settles the question first; otherwise the payload is compared. A
// format of 0 never matches.
bool CTransitionItem::IsOwnDrag(wk::DataObject* data) const {
    if (m_pDragSource && m_pDragSource->IsOwnTemplateDrag())
        return true;
    // Offering the format is not enough: the bytes must carry this process's token.
    std::string bytes;
    return data && m_nFormat && data->GetBytes(m_nFormat, bytes) &&
           bytes == wk::ReportControl::ProcessDragToken();
}

DWORD CTransitionItem::DragOverEffect(wk::DataObject* data) const {
    // The pane is asked anew on each call, so the answer follows a change of the current object
    // during the drag.
    CBaseObject* object = m_pPane ? m_pPane->GetCurrentObject() : nullptr;
    if (!object || !object->GetMixSettings() || !IsOwnDrag(data) ||
        !CanAcceptDraggedTemplates(object))
        return wk::DROPEFFECT_NONE;
    return wk::DROPEFFECT_COPY;
}

DWORD CTransitionItem::DropTemplates(wk::DataObject* data) {
    // The check runs again on the dropped data. Passing it also proves that m_pPane and
    // m_pDragSource are not null, which the call below relies on.
    if (DragOverEffect(data) == wk::DROPEFFECT_NONE)
        return wk::DROPEFFECT_NONE;
    return m_pPane->ApplyDroppedTemplates(*this, m_pDragSource->GetDraggedTemplates())
               ? wk::DROPEFFECT_COPY
               : wk::DROPEFFECT_NONE;
}

void CTransitionItem::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT c{};
    GetClientRect(&c);
    // The order sets the priority: the disabled colour hides even a loaded picture, and the mark
    // shows only where there is no picture.
    if (!IsWindowEnabled())
        dc.FillSolidRect(c, kTransitionItemDisabled);
    else if (!m_Picture.IsNull())
        StretchPicture(dc, m_Picture, c);
    else
        dc.FillSolidRect(c, m_bMarked ? kTransitionItemMarked : kTransitionItemEmpty);
}

void CTransitionItem::OnRButtonUp(UINT /*flags*/, POINT pt) {
    if (m_pPane)
        m_pPane->OnItemRightClick(*this, pt);
}

} // namespace qc::timeline
