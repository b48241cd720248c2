#pragma once
// A drawn drop-down of a command bar, for pop-ups that hold more than menu items: galleries (their
// items drawn on the canvas, caption rows among them), sliders, bold labels, buttons, check boxes
// and sub-menus that open further drop-downs beside them. It shows at a screen point, holds the
// mouse while it is open, and closes with every drop-down it opened when an item runs, when the
// user clicks outside or presses Escape. A chosen control runs for the notify window as a ribbon
// control does (ExecuteControl); a gallery item first becomes the gallery's selection; a slider
// keeps the drop-down open and reports each new position.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/core/Wnd.h"

namespace wk {

// Where a gallery's items lie inside a gallery rectangle of the width: caption rows (when the
// gallery shows them) across the whole width, items of the set's size (or their own height) left
// to right in rows. Rectangles are relative to the gallery's top left, before scrolling.
struct GalleryCell {
    int index = -1; // item of the set
    RECT rect{};
};
std::vector<GalleryCell> LayoutGallery(const Gallery& gallery, int width);
// The height the laid-out items need.
int GalleryContentHeight(const std::vector<GalleryCell>& cells);

// Draws one item into its rectangle (captions as written, '&' included): colour cells with their
// gaps, grid lines and selection frames; font faces in their own face; caption rows; pictures with
// or without a caption.
// A gallery's text margins and text format apply to the item text.
void DrawGalleryItem(gfx::Canvas& dc, const GalleryItems& items, const GalleryItem& item,
                     const RECT& rect, bool selected, bool checked, bool hot,
                     const Gallery* gallery = nullptr);

// Where gallery pictures come from: the picture named in the set's image list, at the size.
// Unset, or when it returns an empty image, an item shows a plain tile with its initial.
using GalleryPictureSource = std::function<gfx::Image(const std::string& name, SIZE size)>;
void SetGalleryPictureSource(GalleryPictureSource source);

class PopupBar : public Wnd {
public:
    enum class RowKind { Button, Popup, Label, Slider, Gallery, Other };
    struct Row {
        BarControl* control = nullptr;
        RowKind kind = RowKind::Button;
        RECT rect{};            // client coordinates
        bool separator = false; // a line above the row
        int captionHeight = 0;  // a caption the control lays out itself
    };

    // The drop-down of bar; owner is the control it drops from (may be null).
    PopupBar(CommandBar& bar, BarControl* owner, HWND notify, PopupBar* parent = nullptr);
    ~PopupBar() override;

    // Whether a pop-up needs this drop-down rather than a plain menu: it holds a gallery, a
    // slider or a label.
    static bool NeedsDrawnPopup(const CommandBar& bar);
    // Opens the drop-down of the control at the screen point (its top left), closing any other
    // drop-down first. Null when the control has no pop-up or the window cannot be made.
    static PopupBar* Open(BarControl& control, POINT screen, HWND notify);
    // The outermost drop-down open now, or null.
    static PopupBar* GetOpen();
    // Closes every open drop-down.
    static void CloseAll();

    CommandBar& GetBar() const { return m_Bar; }
    BarControl* GetOwner() const { return m_Owner; }
    // The window its controls run for.
    HWND GetNotifyWindow() const { return m_hNotify; }
    PopupBar* GetChild() const { return m_Child.get(); }
    PopupBar* GetParentBar() const { return m_ParentBar; }
    const std::vector<Row>& GetRows() const { return m_Rows; }
    SIZE GetSize() const { return m_Size; }
    // The row under the client point, -1 none.
    int RowAt(POINT pt) const;
    // The gallery item under the client point of a gallery row, -1 none (labels count).
    int GalleryItemAt(int row, POINT pt) const;
    // Runs the row at the client point as a click would.
    void Click(POINT pt);

    // The number of paints (tests of redrawing).
    int m_nPaints = 0;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    LRESULT OnEraseBkgnd() { return TRUE; }
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);

private:
    void Layout();
    BOOL ShowAt(POINT screen);
    void OpenChild(int row);
    void CloseChild();
    // Ends the whole chain, then runs the control for the notify window (null: none).
    void Finish(BarControl* control);
    void SetSliderFrom(int row, POINT pt);
    // The drop-down of the chain (this or a child) whose window holds the screen point.
    PopupBar* BarAtScreen(POINT screen);
    // The same for a client point of this one, with the point in that drop-down's client.
    PopupBar* ChainBarAt(POINT pt, POINT& local);
    RECT GalleryView(int row) const; // the gallery's items area of a row (client)
    void DrawRow(gfx::Canvas& dc, int index);
    int Gutter() const; // the picture and check-mark column of item rows

    CommandBar& m_Bar;
    BarControl* m_Owner;
    HWND m_hNotify;
    PopupBar* m_ParentBar;
    std::unique_ptr<PopupBar> m_Child;
    int m_ChildRow = -1;
    std::vector<Row> m_Rows;
    std::vector<std::vector<GalleryCell>> m_Cells; // per row, gallery rows only
    std::vector<int> m_Scroll;                     // per row, gallery scroll offset
    SIZE m_Size{0, 0};
    int m_nIconSize = 16; // the pictures of item rows (the owner's choice, else the parent's)
    int m_Hot = -1, m_HotItem = -1;
    int m_Pressed = -1;
    bool m_Sliding = false;
};

} // namespace wk
