#pragma once
// The horizontal bands the time-line window stacks and draws: the time scale with ticks, labels,
// the selection band, markers, zone marks and a column of header buttons, and the preview line
// with one box per clip (or one strip that the owner draws). The scale line also handles the
// mouse: placing the position, selecting a range, dragging its ends, the cursor and markers,
// picking zone marks and pressing header buttons.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/ImageManager.h"

class CTimeLine;

// "mm:ss.t", with "hh:" in front from one hour on; negative times count as 0.
std::string FormatRulerTime(std::int64_t milliseconds);

// A font with its caption: face, height (pixels at 96 DPI, a cell height), style, margins (five
// pixels at the screen's DPI), colour, DrawText format and text.
struct CCaptionFont {
    CCaptionFont();
    std::string m_strFaceName = "Tahoma"; // fontconfig picks the nearest face
    int m_nHeight = 12;
    int m_bBold = 0;
    int m_bItalic = 0;
    int m_bStrikeOut = 0;
    int m_bUnderline = 0;
    int m_nLeftMargin, m_nTopMargin, m_nRightMargin, m_nBottomMargin;
    int m_bUseOwnerColor = 1;
    COLORREF m_clrColor = 0;
    UINT m_nFormat = gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS;
    std::string m_strText;

    // The font as drawing takes it (the height scaled to the screen's DPI above 96).
    gfx::Font GetFont() const;
    // Draws the text in a rectangle inset by the margins, transparent, in the owner's text colour
    // or the own one.
    void DrawCaption(gfx::Canvas& dc, RECT r, COLORREF ownerText) const;
};

// A clip as its owner hands it to the window: the window assigns the id and keeps the deleted
// time from the cut list.
struct TimeLineClip {
    int m_nKind = 1; // 0: the owner draws one strip for the line; 1: one framed box per clip
    int m_nId = -1;
    double m_dDuration = 0;
    double m_dDeletedTime = 0;
    gfx::Image m_Thumbnail; // may be empty
    CCaptionFont m_Caption;
};

class CBaseLine {
public:
    explicit CBaseLine(CTimeLine* owner, int height) : m_nHeight(height), m_pOwner(owner) {}
    virtual ~CBaseLine() = default;
    CBaseLine(const CBaseLine&) = delete;
    CBaseLine& operator=(const CBaseLine&) = delete;

    // band: the line's rectangle; scroll: the view's offset; right: the view's right end and
    // zoomedWidth the whole width, in zoomed pixels.
    virtual void Draw(gfx::Canvas& dc, RECT band, int scroll, std::int64_t right,
                      std::int64_t zoomedWidth);
    // Each returns whether the line handled the event; handled: whether an earlier line did.
    virtual bool OnMouseMove(UINT flags, POINT pt, bool handled);
    virtual bool OnLButtonDblClk(UINT flags, POINT pt, bool handled);
    virtual bool OnLButtonDown(UINT flags, POINT pt, bool handled);
    virtual bool OnLButtonUp(UINT flags, POINT pt, bool handled);
    virtual bool OnRButtonDown(UINT flags, POINT pt, bool handled);
    virtual bool OnRButtonUp(UINT flags, POINT pt, bool handled);

    int m_nId = -1;
    int m_nHeight = 20;
    int m_bLighten = 0;
    int m_bVisible = 1;
    int m_bGradient = 1;
    CTimeLine* m_pOwner = nullptr;

protected:
    // The window's background and fill colours, lightened by 100 for a lightened line.
    COLORREF Background() const;
    COLORREF Fill() const;
    bool GetRect(RECT* r) const;
};

class CPreviewLine : public CBaseLine {
public:
    explicit CPreviewLine(CTimeLine* owner) : CBaseLine(owner, 142) {}
    void Draw(gfx::Canvas& dc, RECT band, int scroll, std::int64_t right,
              std::int64_t zoomedWidth) override;

    std::vector<std::unique_ptr<TimeLineClip>> m_Clips;
    int m_nNextClipId = 0;

    // What the last paint drew of each box clip.
    struct DrawnClip {
        int id = -1;
        RECT box{};
        bool framed = false;
        bool thumbnail = false;
        bool caption = false;
    };
    const std::vector<DrawnClip>& GetDrawnClips() const { return m_Drawn; }

private:
    std::vector<DrawnClip> m_Drawn;
};

class CScaleLine : public CBaseLine {
public:
    explicit CScaleLine(CTimeLine* owner);
    void Draw(gfx::Canvas& dc, RECT band, int scroll, std::int64_t right,
              std::int64_t zoomedWidth) override;
    bool OnMouseMove(UINT flags, POINT pt, bool handled) override;
    bool OnLButtonDblClk(UINT flags, POINT pt, bool handled) override;
    bool OnLButtonDown(UINT flags, POINT pt, bool handled) override;
    bool OnLButtonUp(UINT flags, POINT pt, bool handled) override;

    // Takes the icon (a null one is ignored); id receives the button's id.
    void AddHeaderButton(std::unique_ptr<wk::Icon> icon, int* id);
    int GetHeaderButtonCount() const { return int(m_Buttons.size()); }
    // The button's frame rectangle (window coordinates).
    RECT GetHeaderButtonRect(int index) const;

    CCaptionFont m_LabelFont;
    bool m_bDragStart = false;
    bool m_bDragEnd = false;
    bool m_bDragCursor = false;
    int m_nDragMarker = -1; // index in the marker list
    int m_nHotButton = -1;
    int m_nButtonState = 0; // 0 none, 1 hot, 2 pressed

    // The labels of the last paint: centre x (window coordinates) and text.
    struct DrawnLabel {
        int x = 0;
        std::string text;
    };
    const std::vector<DrawnLabel>& GetDrawnLabels() const { return m_Labels; }

    // Hit flags of the line notifications.
    static constexpr int kHitHeader = 0x01;
    static constexpr int kHitTimeArea = 0x02;
    static constexpr int kHitStrip = 0x10;
    static constexpr int kHitMarker = 0x20;
    static constexpr int kHitZoneMark = 0x40;
    static constexpr int kHitSelectionEnd = 0x80;
    static constexpr int kStripHeight = 6;

private:
    struct HeaderButton {
        std::unique_ptr<wk::Icon> icon;
        int id = -1;
        gfx::Image picture; // the normal picture at the icon's size
    };
    bool Dragging() const {
        return m_bDragStart || m_bDragEnd || m_bDragCursor || m_nDragMarker >= 0;
    }
    int ButtonAt(POINT pt) const;
    int MarkerAt(int x) const;   // index of the first visible marker hit, or -1
    int ZoneMarkAt(int x) const; // index of the last zone mark hit, or -1
    bool OnCursorHandle(int x) const;
    int XOf(double time) const; // window x of a displayed time; INT_MIN outside any view
    void DrawTriangles(gfx::Canvas& dc, int x, int top, COLORREF outer, COLORREF inner) const;
    void ReleaseButtonState();

    std::vector<HeaderButton> m_Buttons;
    int m_nNextButtonId = 0;
    std::vector<DrawnLabel> m_Labels;
};
