#pragma once
// CTextObject (class id 20): one block of plain text in one font and colour, with an optional
// background fill, drawn into the object's image through the string layer (text::StringLayout).
// The string-format settings (alignment, hotkey prefix, trimming, flags) and the rendering hint
// are the object's own fields, stored with the font fields in its properties section. In
// subtitle mode the text is read as SubRip blocks and the object shows, at each frame, the item
// whose time covers it. The callout (class 21) derives from it.
//
// The font is made from the font fields at the entity zoom and kept until a font field, the zoom
// or the stored state changes; the image is drawn again only when what it shows changed or its
// size differs from the object's image rectangle.

#include <array>
#include <cstdint>
#include <string>

#include "model/objectbase/DrawableObject.h"
#include "model/params/GridItem.h"
#include "objects/text/Subtitles.h"
#include "platform/win/FontTypes.h"

class CObjectFactory;

extern const FMTID FMTID_TextObject; // {4D63C018-B2AD-45DA-8D02-E71291E1F90C}

inline constexpr int kClassPlainText = 20;
inline constexpr int kClassCallout = 21;
inline constexpr std::uint64_t kPlainTextKindFlags = 0x100A;
// LOGFONTW holds 31 face-name units and the terminator.
inline constexpr size_t kMaxFaceNameUnits = 31;

class CTextObject : public CDrawableObject {
public:
    static const ObjectClass kClass;
    CTextObject();
    ~CTextObject() override;

    const char* GetRuntimeClassName() const override { return "CTextObject"; }
    bool IsKindOf(std::string_view className) const override;
    CTextObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void AssignDefaultName() override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    void PreparePreOwnBufferedImage() override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;
    void ScaleTimings(int newValue, int oldValue) override;
    virtual void ResetParameterCaches();

    // The object's grid: the common items, then the object's own settings; a change goes to the
    // common items first, then to the object's settings.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    // The grid rows of the object's settings (under "Text object settings"), and their changes.
    virtual void FillPropertyGrid(IGrid* grid);
    // The handling of one grid notification; true when the grid is to refresh its rows.
    virtual bool OnPropertyChanged(PropertyChangeNotice& notice);

    // The font description of the font fields (at zoom 1).
    LOGFONTW BuildLogFont() const;
    // Makes the font for the current zoom (Arial below 8 pixels).
    void CreateTextFont();
    // Takes a font description into the font fields (bold above weight 600) and makes the font.
    void ApplyLogFont(const LOGFONTW& font);
    const LOGFONTW* GetTextFont() const { return m_hasFont ? &m_font : nullptr; }
    double GetFontZoom() const { return m_fontZoom; }
    // Rebuilds the subtitle items from the text (subtitle mode inside a project only).
    void ParseSubtitles();
    const textobj::SubtitleList& GetSubtitles() const { return m_subtitles; }
    const textobj::CSubtitle* GetShownSubtitle() const { return m_shown; }
    // The string shown at the container's current frame (the item's text in subtitle mode).
    std::string GetShownText();
    // Changes "Height" so that the text's width fills the object's width less the margins.
    void FitFontSizeToWidth();
    // Runs the text editor dialog on the text and mode; the dialog's result.
    int EditTextInDialog(bool redraw);
    // The margins as one rectangle (left, top, right, bottom).
    RECT GetMargins() const { return {m_marginLeft, m_marginTop, m_marginRight, m_marginBottom}; }
    void SetMargins(const RECT& margins);
    // Drops the pictures of the object and of every member of its edit group, so that each draws
    // its changed values at the next frame.
    void InvalidateGroupCaches();

    // --- stored fields ---
    std::string m_text = "Enter text";
    std::uint32_t m_textColor = 0xFFFFFF;
    std::int32_t m_fillBackground = 0;
    std::uint32_t m_backgroundColor = 0;
    std::int32_t m_mode = 0;
    std::int32_t m_alignment = 0;
    std::int32_t m_layout = 0;
    std::int32_t m_hotkeyPrefix = 1;
    std::int32_t m_trimming = 0;
    std::int32_t m_textFlags = 0;
    std::int32_t m_renderingHint = 4;
    std::int32_t m_marginLeft = 0, m_marginTop = 0, m_marginRight = 0, m_marginBottom = 0;
    std::string m_faceName = "Tahoma";
    std::int32_t m_charset = 1;
    std::int32_t m_height = -37;
    std::int32_t m_orientation = 0;
    std::int32_t m_pitch = 0;
    std::int32_t m_bold = 0, m_italic = 0, m_underline = 0, m_strikeOut = 0;

    // The grid rows (owned by the grid), in the order they are made.
    enum GridRow {
        kRowCategory,
        kRowText,
        kRowMode,
        kRowFont,
        kRowFit,
        kRowTextColor,
        kRowBrush,
        kRowFill,
        kRowBackColor,
        kRowAlignment,
        kRowLayout,
        kRowAntialiasing,
        kRowHotkey,
        kRowTrimming,
        kRowFlags,
        kRowMargins,
        kRowCount,
    };
    IGridItem* GetGridRow(GridRow row) const { return m_rows[size_t(row)]; }

protected:
    // The text drawn into an image's pixels in the given layout box (whole pixels).
    void DrawTextInto(CBufferedImage& image, const RECT& box, const std::string& text);
    // Frame steps shared with the callout: clears the flags, releases the image for a rectangle
    // under a pixel, makes the font; false when there is nothing to draw. `redraw` is set when the
    // image must be drawn again, `pixels` receives the whole-pixel rectangle at the origin.
    bool BeginFrame(const FixedRect& rect, bool& redraw, RECT& pixels);
    // Keeps the old image when nothing changed; true when it was kept.
    bool KeepImage(bool redraw, const FixedRect& rect);
    // Makes the image of the rectangle (one pixel of border dropped) filled as asked.
    bool CreateFrameImage(const RECT& pixels, bool opaque, std::uint32_t argb);
    void PublishFrame(const FixedRect& rect);
    void FitFontSize(bool plainText);
    // The rows of the text settings; the callout leaves the brush category out.
    void AddTextRows(IGridItem* category, bool withBrush, bool expandFlags);
    // The "Text object settings" category with its rows; false (nothing added) outside a
    // container or when a member of the edit group has another class.
    bool AddTextCategory(IGrid* grid, bool callout);

    std::array<IGridItem*, kRowCount> m_rows{};

private:
    bool m_hasFont = false;
    LOGFONTW m_font{};
    double m_fontZoom = 1.0;
    textobj::SubtitleList m_subtitles;
    const textobj::CSubtitle* m_shown = nullptr;
};
