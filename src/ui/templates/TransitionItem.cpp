/*
 * Decides whether a template drag may land on a transition field, hands accepted drops to the
 * hosting pane and paints the field. The nested drop target only forwards drag events; each answer
 * comes from DragOverEffect, which needs the pane and drag source set by Activate. A drop repeats
 * that check before the pane is called. Picture and mark are independent state that OnPaint
 * combines, so the setters just store and invalidate.
 */
#include "ui/templates/TransitionItem.h"
#include "ui/templates/TemplateThumbnail.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/library/LibraryServices.h"
#include "model/objectbase/BaseObject.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/ReportControl.h"
#include "settings/catalogue/EffectTemplate.h"
#include "ui/icons/IconLoader.h"
#include "ui/timelinecore/MarkupText.h"

namespace qc::timeline {

namespace {

constexpr const char* kDefaultFadeOutPicture = "IDR_PNG_DEF_FADEOUT";

} // namespace

std::string GetTemplateThumbnailPath(const std::string& dataFolder, const std::string& id) {
    return catalogue::GetThumbnailCachePathIn(dataFolder, id);
}

class CTransitionItem::CDropTarget : public wk::DropTarget {
public:
    explicit CDropTarget(CTransitionItem& item) : m_Item(item) {}
    HRESULT DragEnter(wk::DataObject* data, DWORD, POINT, DWORD* effect) override {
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
    // DragOver brings no data object, so the one from DragEnter is kept until the drag leaves or
    // drops.
    wk::DataObject* m_pData = nullptr;
};

WK_BEGIN_MESSAGE_MAP(CTransitionItem, wk::Wnd)
WK_ON_WM_PAINT()
WK_ON_WM_RBUTTONUP()
WK_END_MESSAGE_MAP()

CTransitionItem::CTransitionItem()
    : m_pDropTarget(std::make_unique<CDropTarget>(*this)),
      m_DataFolder(library::GetAppDataFolder()) {}

// Registration was given a raw pointer to m_pDropTarget, so it is revoked here, before the members
// are destroyed.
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
        // A repeated Activate does not register twice. A failed registration leaves the flag
        // false, so the next Activate tries again.
        if (GetSafeHwnd() && !m_bRegistered)
            m_bRegistered = wk::RegisterDragDrop(GetSafeHwnd(), m_pDropTarget.get()) == 0;
        m_pDragSource = dragSource;
    }
}

// Clearing the pane is enough to make DragOverEffect refuse; the picture and the drag source stay
// as they were.
void CTransitionItem::Deactivate() {
    m_pPane = nullptr;
    m_bMarked = false;
    if (m_bRegistered && GetSafeHwnd())
        wk::RevokeDragDrop(GetSafeHwnd());
    m_bRegistered = false;
}

void CTransitionItem::SetTemplateThumbnail(const std::string& id) {
    m_Picture = ui::LoadTemplateThumbnail(GetTemplateThumbnailPath(m_DataFolder, id));
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CTransitionItem::SetMarked(bool marked, bool showFadePicture) {
    m_bMarked = marked;
    // Marking keeps a loaded picture, and that picture then hides the green field. Only unmarking
    // drops it, so a thumbnail must be set after this call.
    if (!marked) {
        m_Picture = gfx::Image();
        if (showFadePicture)
            m_Picture = ui::LoadPictureResource(kDefaultFadeOutPicture);
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

// Only the first dragged template decides. With m_bNeedsMixIn set, a transition over an object
// whose LeftMix is 0 is refused, while a LeftMix of 5 lets it in.
bool CTransitionItem::CanAcceptDraggedTemplates(CBaseObject* object) const {
    if (!m_pDragSource || !object)
        return false;
    const std::vector<DraggedTemplate> templates = m_pDragSource->GetDraggedTemplates();
    if (templates.empty())
        return false;
    const DraggedTemplate& first = templates.front();
    if (first.IsTransition())
        return !m_bNeedsMixIn || object->GetLeftMix() != 0;
    return first.fitsMixPoints;
}

bool CTransitionItem::IsOwnDrag(wk::DataObject* data) const {
    if (m_pDragSource && m_pDragSource->IsOwnTemplateDrag())
        return true;
    // Offering the format is not enough: the bytes must carry this process's token.
    std::string bytes;
    // A format of 0 means none was set, so the token comparison is skipped and the drag is
    // refused.
    return data && m_nFormat && data->GetBytes(m_nFormat, bytes) &&
           bytes == wk::ReportControl::ProcessDragToken();
}

DWORD CTransitionItem::DragOverEffect(wk::DataObject* data) const {
    CBaseObject* object = m_pPane ? m_pPane->GetCurrentObject() : nullptr;
    if (!object || !object->GetMixSettings() || !IsOwnDrag(data) ||
        !CanAcceptDraggedTemplates(object))
        return wk::DROPEFFECT_NONE;
    return wk::DROPEFFECT_COPY;
}

DWORD CTransitionItem::DropTemplates(wk::DataObject* data) {
    // Passing this check also proves m_pPane and m_pDragSource non-null, which the next call
    // relies on.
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
    // The order sets the priority: disabled hides the picture, and the picture hides the marked or
    // empty colour.
    if (!IsWindowEnabled())
        dc.FillSolidRect(c, kTransitionItemDisabled);
    else if (!m_Picture.IsNull())
        dc.DrawImage(c.left, c.top,
                     ui::StretchPictureHalftone(m_Picture, c.right - c.left, c.bottom - c.top));
    else
        dc.FillSolidRect(c, m_bMarked ? kTransitionItemMarked : kTransitionItemEmpty);
}

void CTransitionItem::OnRButtonUp(UINT /*flags*/, POINT pt) {
    if (m_pPane)
        m_pPane->OnItemRightClick(*this, pt);
}

} // namespace qc::timeline
