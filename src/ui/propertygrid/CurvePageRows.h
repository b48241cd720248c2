#pragma once
// Grid rows that host a whole window instead of a value: the RGB/YUV curves page and the HSL/HSV
// colour-point page of the editor, shared by every effect of their kind, and the empty rows that
// reserve room below a hosted page taller than one row. A hosting row attaches its page to its
// own object and data whenever it is laid out in the list, and detaches it when it leaves.

#include <functional>

#include "model/objectbase/BaseObject.h"
#include "ui/propertygrid/GridPageRowInfo.h"
#include "ui/propertygrid/GridRow.h"

namespace qc::ui {

// What a row needs of a hosted page.
class ICurvePage {
public:
    virtual ~ICurvePage() = default;
    virtual wk::Wnd* GetPageWindow() = 0;
    // Attaches the page to an object and its data, or detaches it with nulls.
    virtual void AttachObject(CBaseObject* object, void* data) = 0;
    virtual CBaseObject* GetAttachedObject() const = 0;
    // The page's height when it was created.
    virtual int GetPageHeight() const = 0;
    // Invalidates every direct child of the page without erasing.
    virtual void InvalidateChildWindows() = 0;
};

// The editor's pages by template (309, 310) and mode (0, 1); none while no source is set.
void SetCurvePageSource(std::function<ICurvePage*(int page, int mode)> source);
ICurvePage* FindCurvePage(int page, int mode);

class CCurvePageItem : public TGridRow<wk::PGItem>, public IGridPageRowInfo {
public:
    // rowHeight -1: the window's height, measured when first needed; windowHeight -1: the row's.
    CCurvePageItem(ICurvePage* page, const GridPageRowSpec& spec);
    ~CCurvePageItem() override;
    GridItemKind GetItemKind() const override { return GridItemKind::PageHost; }

    int GetPageTemplate() const override { return m_nPage; }
    int GetPageMode() const override { return m_nMode; }
    int GetPageWindowHeight() const override;
    int GetRowHeight() const { return m_nRowHeight; }
    CBaseObject* GetObject() const { return m_pEffect.Get(); }

    // Shows the page over the row attached to this row's object, or detaches and hides it.
    void UpdatePageWindow(bool show);

    RECT GetValueRect() const override;
    bool OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) override;
    void OnLayoutInList(bool shown, const RECT& rcRow) override;
    bool OnLButtonDown(UINT flags, POINT pt) override;

private:
    ICurvePage* m_pPage;
    void* m_pPageData;
    ObjectRef m_pEffect;
    int m_nPage;
    int m_nMode;
    int m_nWindowHeight;
    int m_nRowHeight;
    bool m_bShown = false;
};

// The Part's names for the two hosting rows.
class CCustomRGBItemDialog : public CCurvePageItem {
public:
    using CCurvePageItem::CCurvePageItem;
};
class CCustomHSLVItemDialog : public CCurvePageItem {
public:
    using CCurvePageItem::CCurvePageItem;
};

// An empty row of a given height.
class CNullItemDialog : public TGridRow<wk::PGItem> {
public:
    explicit CNullItemDialog(int rowHeight);
    GridItemKind GetItemKind() const override { return GridItemKind::PageNull; }
    RECT GetValueRect() const override;
    bool OnDrawItemValue(wk::PGDrawContext& ctx, const RECT& rcValue) override;
    bool OnLButtonDown(UINT flags, POINT pt) override;
};

} // namespace qc::ui
