#pragma once
// The picture of one side's transition of the object the transitions pane shows (the pane keeps
// one item for the start and one for the end). It takes dragged templates: only a drag of the
// program's own templates (the pane's own-drag flag, or the process token under the drag format)
// whose first template fits the side is accepted and handed to the pane.

#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Wnd.h"
#include "ui/timelineports/TransitionPorts.h"

namespace qc::timeline {

class CTransitionItem;

// What the item needs of the pane that hosts it.
class ITransitionItemPane {
public:
    virtual ~ITransitionItemPane() = default;
    // The object whose transitions the pane shows (null: none).
    virtual CBaseObject* GetCurrentObject() const = 0;
    // The pane applies the dropped templates to the item's side; its result is the drop's.
    virtual bool ApplyDroppedTemplates(CTransitionItem& item,
                                       const std::vector<DraggedTemplate>& templates) = 0;
    // A right click on the item: the pane's transition menu for its side.
    virtual void OnItemRightClick(CTransitionItem& /*item*/, POINT /*pt*/) {}
};

// Colours of the item (COLORREF).
constexpr COLORREF kTransitionItemDisabled = 0x333333;
constexpr COLORREF kTransitionItemMarked = 0x00FF00;
constexpr COLORREF kTransitionItemEmpty = 0x777777;

// The thumbnail file of a template id below the data folder ("FileCache/Templates/Thumbnails/
// <id>.jpg"); empty for an id that is not of the catalogue's form, so that no path can leave the
// folder.
std::string GetTemplateThumbnailPath(const std::string& dataFolder, const std::string& id);

class CTransitionItem : public wk::Wnd {
public:
    CTransitionItem();
    ~CTransitionItem() override;
    static constexpr const char* kClassName = "CTransitionItem";

    // The pane shows an object: the item takes drops of the drag format through the templates
    // port (the drag source); needsMixIn: a transition template is taken only when the object
    // has a mix-in.
    void Activate(ITransitionItemPane* pane, ITemplateDropPort* dragSource, UINT format,
                  bool needsMixIn);
    void Deactivate();
    // The template's thumbnail below the data folder, else the default transition picture.
    void SetTemplateThumbnail(const std::string& id);
    // marked: a green field while no picture is loaded; clearing it drops the picture and, when
    // asked, shows the default fade-out picture.
    void SetMarked(bool marked, bool showFadePicture);
    bool CanAcceptDraggedTemplates(CBaseObject* object) const;

    bool HasPicture() const { return !m_Picture.IsNull(); }
    const gfx::Image& GetPicture() const { return m_Picture; }
    bool IsMarked() const { return m_bMarked; }
    ITransitionItemPane* GetPane() const { return m_pPane; }
    // The data folder the thumbnails lie below (the application's by default).
    void SetDataFolder(std::string folder) { m_DataFolder = std::move(folder); }

    // The drop target's decisions (the drop effect: DROPEFFECT_COPY or DROPEFFECT_NONE).
    DWORD DragOverEffect(wk::DataObject* data) const;
    DWORD DropTemplates(wk::DataObject* data);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnRButtonUp(UINT flags, POINT pt);

private:
    class CDropTarget;
    bool IsOwnDrag(wk::DataObject* data) const;

    UINT m_nFormat = 0;
    ITransitionItemPane* m_pPane = nullptr;
    ITemplateDropPort* m_pDragSource = nullptr;
    gfx::Image m_Picture;
    bool m_bNeedsMixIn = false;
    std::unique_ptr<CDropTarget> m_pDropTarget;
    bool m_bMarked = false;
    bool m_bRegistered = false;
    std::string m_DataFolder;
};

} // namespace qc::timeline
