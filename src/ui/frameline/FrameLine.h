#pragma once
// A scrolling, wrapping strip of frames: each frame stands for one object of the owner's list and
// shows its picture with a caption; after each frame comes an effect cell (the transition after
// it). The strip ends with an add cell that invites dropped media files, then empty cells to the
// bottom. The control keeps two selections (frames and effects) and tells its owner what the user
// did; it never changes the owner's items itself.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ToolTips.h"
#include "platform/window/core/Wnd.h"
#include "ui/controls/DragDrop.h"
#include "ui/controls/FrameLineLayout.h"

class CBaseObject;

namespace qc::ui {

// What the owner hears; every operation has an empty default.
class CFrameLineEvents {
public:
    virtual void OnFramesSelectionChanged() {}
    virtual void OnEffectsSelectionChanged() {}
    virtual void OnFrameClicked() {}
    virtual void OnEffectClicked() {}
    virtual void OnFrameDoubleClicked() {}
    virtual void OnEffectDoubleClicked() {}
    virtual void OnFrameRightClicked() {}
    virtual void OnEffectRightClicked() {}
    virtual void OnRemoveFrame() {}
    virtual void OnRemoveEffect() {}
    virtual void OnSelectAll() {}
    virtual void OnDeleteFrames() {}
    virtual void OnDeleteEffects() {}
    virtual void OnInsert() {}
    virtual void OnInsertFrames() {}
    virtual void OnInsertEffects() {}
    virtual void OnAddClicked() {}
    // The dropped local paths (absolute), in the sender's order.
    virtual void OnFilesDropped(const std::vector<std::string>& /*files*/) {}
    virtual void OnDropFilesAtIndex(const std::vector<std::string>& /*files*/) {}
    virtual void OnMoveFrames(CBaseObject* /*target*/) {}
    // Something that is not a file list was dropped at the client point (a drag of templates);
    // true when the owner took it.
    virtual bool OnDataDropped(POINT /*client*/) { return false; }

protected:
    ~CFrameLineEvents() = default;
};

struct FrameLineHit {
    CBaseObject* frame = nullptr;
    CBaseObject* effect = nullptr;
    bool remove = false; // a remove button; with neither frame nor effect: the add cell
};

class CFrameLine : public wk::Wnd, public wk::ToolTipSource, private CDragDropEventor {
public:
    using Items = std::vector<CBaseObject*>;
    static constexpr UINT kScrollBarId = 100;
    static constexpr COLORREF kSelectionColor = 0x927C6B;
    static constexpr COLORREF kInnerSelectionColor = 0x624C3B;

    CFrameLine();
    ~CFrameLine() override;

    // Takes the place of a dialog's placeholder control and creates the scroll bar.
    BOOL Attach(wk::HWND placeholder);
    // Creates the control as a child and its scroll bar.
    BOOL CreateControl(const RECT& r, wk::Wnd* parent, UINT id);

    void UpdateLayout();
    void UpdateScrollRange();
    void SetTextFont(const std::string& face, int height, int weight);
    CBaseObject* GetItem(int index) const;
    int IndexOf(const CBaseObject* object) const;
    RECT GetItemRect(int index, bool effect, bool scrolled) const;
    FrameLineHit HitTest(POINT pt) const;
    int RemoveItem(CBaseObject* object, bool repaint);
    void RemoveAll();
    void ReplaceItem(CBaseObject* oldObject, CBaseObject* newObject);
    void ForgetThumbnail(const CBaseObject* object);
    bool HasThumbnail(const CBaseObject* object) const { return m_Thumbnails.count(object) != 0; }
    // Renders the thumbnails of the items that have none yet (make thumbnails on): each object is
    // copied alone into the private preview scene at the frame size and drawn once.
    void GenerateThumbnails();
    // How many thumbnails were rendered so far.
    int GetRenderCount() const { return m_nRenders; }
    void LoadPictures(const std::string& suffix, bool withRemovePictures);

    void ClearSelection();
    CBaseObject* SelectFrame(CBaseObject* object);
    CBaseObject* SelectFrameAt(int index) { return SelectFrame(GetItem(index)); }
    CBaseObject* SelectEffect(CBaseObject* object);
    void SelectAllFrames();
    void SelectAllEffects();
    void InvertFrameSelection() { InvertSelection(m_SelectedFrames); }
    void InvertEffectSelection() { InvertSelection(m_SelectedEffects); }
    CBaseObject* GetLastSelectedFrame() const;
    CBaseObject* GetLastSelectedEffect() const;
    // Applies a click with the mouse-key flags to one selection list; returns the object, or the
    // new last element after a Ctrl toggle.
    CBaseObject* UpdateSelection(Items& list, CBaseObject* object, UINT flags);
    // Whether a selection changed from before to after (an unchanged list of two or more counts).
    static bool SelectionChanged(const Items& before, const Items& after);

    // The tooltip of a cell: title and description joined by a line break; empty outside cells.
    std::string TipText(POINT pt) const;
    INT_PTR OnToolHitTest(POINT point, wk::ToolInfo* ti) override;
    // The tooltips get the pointer and button messages from the handlers.
    const wk::ToolTips& GetToolTips() const { return m_ToolTips; }

    // The geometry (sizes scaled once by the constructor).
    FrameLineLayout m_Layout;

    CFrameLineEvents* m_pEvents = nullptr;
    Items m_Items;
    int m_nDropIndex = -1;
    int m_nScrollPos = 0;
    int m_nThumbnailInset = 5;
    int m_nCaptionOffset = 0;
    int m_nTextInset = 4;
    int m_nSelectionBorderWidth = 1;
    bool m_bInnerSelectionBorder = false;
    bool m_bOuterBorder = true;
    COLORREF m_clrText = 0;
    UINT m_nCaptionFormat = 0x8000; // text flags of the captions (end ellipsis)
    bool m_bUseParentColors = true;
    bool m_bShowCaptions = true;
    bool m_bMakeThumbnails = false;
    bool m_bEditable = true;
    bool m_bKeyboard = true;
    bool m_bDragToReorder = true;
    bool m_bMultiSelection = false;
    bool m_bBlendPictures = false;
    bool m_bBlendThumbnails = false; // own pictures over a checkerboard instead of copied
    CBaseObject* m_pPressedFrame = nullptr;
    CBaseObject* m_pPressedEffect = nullptr;
    Items m_SelectedFrames;
    Items m_SelectedEffects;
    CBaseObject* m_pRemoveTargetFrame = nullptr;
    CBaseObject* m_pRemoveTargetEffect = nullptr;
    int m_nInsertionMarker = -1;
    int m_nMarkerWidth = 10;
    int m_nMarkerHeight = 10;
    COLORREF m_clrSelection = kSelectionColor;
    COLORREF m_clrInnerSelection = kInnerSelectionColor;
    CBaseObject* m_pHoveredFrame = nullptr;
    bool m_bRubberBand = false;
    bool m_bPressed = false;
    bool m_bCaptured = false;
    wk::HCURSOR m_hLastCursor = 0;

    // Renders the strip into an image of the client size (what WM_PAINT shows).
    gfx::Image Render();
    // Sets the frames-only switch on the layout too.
    void SetFramesOnly(bool on) { m_Layout.framesOnly = on; }
    bool IsFramesOnly() const { return m_Layout.framesOnly; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    int OnCreate(wk::CREATESTRUCT* cs);
    void OnDestroy();
    void OnPaint();
    BOOL OnEraseBkgnd() { return TRUE; }
    LRESULT OnMoveMessage(WPARAM, LPARAM) {
        UpdateLayout();
        return 0;
    }
    void OnSize(UINT, int, int) { UpdateLayout(); }
    void OnVScroll(UINT code, UINT pos, wk::Wnd* bar);
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonDblClk(UINT flags, POINT pt);
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnRButtonDown(UINT flags, POINT pt);
    void OnRButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* wnd);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    LRESULT OnThemeChanged(WPARAM w, LPARAM);
    LRESULT OnInsertionMarker(WPARAM w, LPARAM l);

private:
    void OnDropFiles(DropInfo& info, DWORD keyState, DWORD* effect) override;
    void OnDropData(wk::DataObject* data, DWORD keyState, POINT screen, DWORD* effect) override;
    void SetCursorTo(wk::HCURSOR cursor);
    // The list becomes the items not in it, in item order; the pressed effect its last element.
    void InvertSelection(Items& list);
    void UpdateHover(POINT pt);
    void Repaint();
    void ApplyClick(CBaseObject* frame, CBaseObject* effect, UINT flags, bool bothToFrames);
    void DrawPicture(gfx::Canvas& dc, const gfx::Image& picture, const RECT& cell, COLORREF bk);
    void DrawStrip(gfx::Canvas& dc, const RECT& client);
    void DrawItemPicture(gfx::Canvas& dc, CBaseObject* item, const RECT& cell);
    std::string CaptionOf(const CBaseObject* item) const;
    bool HasTransitionAfter(const CBaseObject* item) const;
    RECT RemoveButtonRect(int index, bool pressed) const;

    wk::ScrollBar m_ScrollBar;
    wk::ToolTips m_ToolTips;
    CDragDropTarget m_DropTarget;
    gfx::Font m_Font;
    enum Picture {
        kEmptyFrame,
        kFullFrame,
        kEmptyEffect,
        kReadyEffect,
        kFullEffect,
        kTextFrame,
        kPictures
    };
    gfx::Image m_Pictures[kPictures];
    gfx::Image m_RemovePicture, m_GreyRemovePicture;
    wk::HCURSOR m_hHand = 0, m_hNo = 0, m_hDrag = 0;
    POINT m_ptPress{};
    POINT m_ptRubber{}; // y including the scroll offset
    POINT m_ptCursor{};
    std::map<const CBaseObject*, gfx::Image> m_Thumbnails;
    struct Preview;
    std::unique_ptr<Preview> m_pPreview; // made on the first thumbnail
    int m_nRenders = 0;
};

} // namespace qc::ui
