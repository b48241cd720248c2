#pragma once
// CEditContainer: the rich-text engine, a canvas object that holds a text in which every character
// carries its own style. The text (`m_text`) and the character records (`m_chars`) always have the
// same length; fonts and paragraphs are interned in two maps under keys derived from their values,
// and records refer to them by key. The whole content travels as one UTF-16 string, the stored
// form (EditContainerForm.cpp).
//
// Index convention of the accessors: 0..length-1 addresses a character's record; -1 and any index
// outside the text address the current style (what the next typed character receives).

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/objectbase/DrawableObject.h"
#include "objects/richtext/RichTextRecords.h"
#include "objects/richtext/ShapedText.h"
#include "objects/richtext/TextEffectHook.h"
#include "objects/richtext/TextPathTransformer.h"

namespace qc::fonts {
class CFontFamilyDesc;
}
namespace text {
class GlyphCache;
class GlyphEngine;
struct GlyphRecord;
} // namespace text
class IClipboard;

namespace richtext {
class IKeyboardLayout;

// The side of an overflow bar at 96 DPI.
inline constexpr int kOverflowBarSize = 8;

// What the engine takes from the program, asked when needed: the installed font list (for the
// default font; none keeps the face name as given) and the clipboard format id of the stored form
// ("ZarnikEditContainer"). Tests set their own.
struct RichTextServices {
    std::function<const qc::fonts::CFontFamilyDesc*()> FontList;
    std::function<unsigned()> ClipboardFormat;
    // The system clipboard; none: the model's installed one.
    std::function<IClipboard*()> Clipboard;
    // The keyboard's state and layout; none: no key is held and no key gives a character.
    std::function<IKeyboardLayout*()> Keyboard;
    // The time in seconds (dead-key accents expire by it); none: the system clock.
    std::function<std::int64_t()> Clock;
};
void SetRichTextServices(RichTextServices services);
const RichTextServices& GetRichTextServices();

// Vertical alignment of the text in its box.
enum : std::int32_t { kVAlignTop = 20, kVAlignBottom = 21, kVAlignCenter = 22 };

inline constexpr char kEditContainerType[] = "ZarnikEditContainer";
inline constexpr std::uint64_t kEditContainerKindFlags = 0x100A;

// A run of one script of a text, in UTF-16 units [start, end), and whether a font lacks some of
// its glyphs.
struct TextRun {
    size_t start = 0;
    size_t end = 0;
    bool rightToLeft = false;
    bool uncovered = false;
};
inline constexpr size_t kCoverageChunk = 100;
// Whether the font lacks a glyph of the text; with runs, every run of every chunk is listed
// (without, the search stops at the first uncovered run).
bool FindUncoveredTextRuns(text::GlyphEngine& font, std::u16string_view text,
                           std::vector<TextRun>* runs);

class CEditContainer : public CDrawableObject {
public:
    using FontMap = std::map<std::uint32_t, LOGFONTW>;
    using ParagraphMap = std::map<std::uint32_t, typeParagraph>;

    explicit CEditContainer(void* ownerWnd = nullptr);
    ~CEditContainer() override;

    const char* GetRuntimeClassName() const override { return "CEditContainer"; }
    CEditContainer* Clone(int flags) override;
    // The drawable object's copy, then the whole engine state of another engine.
    void Copy(const CDiagramEntity* source, int flags) override;
    // The drawable object's state; from another text also its text: with flags, through the
    // stored form (bit 0 or 2: the combined form, else the settings form), without, member by
    // member with the undo list.
    void CopyFrom(const CDiagramEntity* source, int flags, int secondFlag);
    void CopyFrom(const CEditContainer& source);

    // --- layout and rendering ---
    // Lays the text out and, unless the request only measures, draws it into the attached render
    // buffer. Holds the object's lock for the whole call.
    virtual void RecalcLayout(const LayoutRequest& request);
    void AlignLines(const LayoutRequest& request);
    void FillCellRect(double left, double bottom, double right, double top, ColorBytes color,
                      unsigned cover, const double* offset = nullptr);

    // --- render context ---
    void RecreateRenderContext();
    // A reload of the object's content or of its source gives it a new font engine and glyph
    // cache (fonts changed meanwhile are read again).
    void RefreshRenderResources() override { RecreateRenderContext(); }
    IAudioReader* ReOpenSourceFile(std::uint8_t /*flags*/) override {
        RecreateRenderContext();
        return nullptr;
    }
    void ReleaseRenderContext();
    bool HasRenderContext() const;
    text::GlyphCache* GlyphCache() const { return m_glyphCache.get(); }
    // The pixels the render pass draws into (32-bit straight-alpha B, G, R, A), given by their top
    // row and the signed distance between rows; width 0 measures only. AttachRenderBuffer rebinds
    // the renderers to them.
    void SetRenderBuffer(std::uint8_t* pixels, int width, int height, int stride);
    void AttachRenderBuffer(CBufferedImage& image);
    void AttachRenderBuffer();
    // Releases the bitmap and stores the rectangle; whether a bitmap exists (never after it).
    bool SetEditRect(void* ownerWnd, const RECT& rect, int kind);
    void ReleaseBitmap();
    // The bitmap Draw shows, given by the host.
    void SetBitmap(std::unique_ptr<CBufferedImage> bitmap);
    CBufferedImage* Bitmap() const { return m_bitmap.get(); }
    // Copies the bitmap onto the target at the destination, unscaled or stretched (see the
    // implementation); false when there is nothing to copy.
    bool Draw(CBufferedImage& target, const RECT& destination);
    // The entity's zoom; zero, negative and NaN zooms are refused and the previous one kept.
    void SetZoom(double zoom) override;
    // Outside editing the object's selection frame with its handles; while editing the edit
    // frame (the outline without handles).
    using CDrawableObject::DrawSelectionMarkers;
    void DrawSelectionMarkers(CBufferedImage& image, const RECT& rect) const override;
    virtual bool EndTextEditing();
    // Pushes the stored form of the whole text when it differs from the state shown; whether it
    // was pushed.
    virtual bool SaveUndoState();
    void CopySelectionToClipboard();
    int DeleteChar(int index, bool lastOnly);
    void DeleteSelection(bool saveUndo);
    bool HasSelection() const;

    // --- geometry the layout uses ---
    int FindWordStart(int index) const;
    int FindWordEnd(int index) const;
    RECT GetCharCellRect(int index) const;
    bool IsLastLineOfParagraph(int index) const;

    // --- editing geometry ---
    // The character boundary nearest a point in layout pixels (view: the point is in view
    // coordinates); bias -1 when the button goes down, 0 while it moves. Sets the affinity.
    int CharIndexAtPoint(int x, int y, int bias, bool view);
    // Moves the caret by delta characters, or to target when it is not -1; with updateSelection
    // and Shift held the characters passed over toggle their selection, else it is cleared.
    void MoveCaret(int delta, int target, bool updateSelection);
    // Targets of Ctrl+Right, Ctrl+Left and End (line -1: the caret's); -1 when there is none.
    int NextWordStart(int index);
    int PrevWordStart(int index);
    int LineEndIndex(int line);
    bool BreakLeavesLine(int index, int step, int value) const;
    // 1 inside the rectangle, +2 on the horizontal overflow bar, +4 on the vertical one.
    int HitTestOverflowBarsInRect(const RECT& rect, POINT point) const;
    int HitTestOverflowBars(POINT point, bool zoomed) const;
    // While editing any point of the rectangle hits the body.
    int GetHitCodeInRect(POINT point, const RECT& rect,
                         const IDiagramEditor* editor) const override;
    // --- keyboard and mouse editing ---
    // The key handler while editing: bit 0 used (redraw), bit 1 editing could not end, bit 2 the
    // content was replaced by undo or redo; 0 when not editing.
    virtual int OnKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned keyFlags);
    virtual bool OnLButtonDown(unsigned flags, POINT point);
    virtual bool OnMouseMove(unsigned flags, POINT point);
    virtual bool OnLButtonUp();
    bool SelectWordAt(POINT point, bool relayout);
    void PasteFromClipboard();
    // The plain-text paste: runs the current font cannot display take the first installed
    // family that can (without a render context the text goes in as it is).
    void PastePlainText(std::u16string_view text);
    // The base font of the current style and, for target -2, of the selected characters (or of
    // the character at target).
    void SetFont(const LOGFONTW& font, int target, bool force);
    // Inserts plain text at the caret in the current style: tabs become four spaces, line feeds
    // are dropped, at most kMaxPastedChars characters are taken.
    void InsertPlainText(std::u16string_view text, bool deleteSelection);
    void Undo();
    void Redo();
    bool CanRedo() const;
    void ClearUndo();
    virtual bool BeginTextEditing();
    POINT ToLocalPoint(POINT point) const;
    void ClearSelection();
    void SelectAll();
    // The text object's font size steps; the bare engine has none.
    virtual void DecreaseFontSize() {}
    virtual void IncreaseFontSize() {}
    int MoveCaretVertically(int index, int step);

    // --- style and paragraph commands ---
    // Target: a character index, -1 the current style, -2 the selection (else the word around
    // the caret, else the current style); value -1 toggles.
    void SetBold(int target, int value, bool layout);
    void SetItalic(int target, int value, bool layout);
    void SetUnderline(int target, int value, bool layout);
    void SetStrikeOut(int target, int value, bool layout);
    // The case flags change only a character or the selection (-2 without one: nothing); setting
    // one clears the other.
    void SetUpperCase(int target, int value, bool layout);
    void SetLowerCase(int target, int value, bool layout);
    // Value fields. Colours are engine words (0xAABBGGRR). Text and background colours: -1 and
    // other indexes outside the text the current style (text colour: below -2 nothing); outline
    // colour, width and style: other negative indexes the current style, indexes past the end
    // nothing; spacing, shift, thicken and skew: -1 the current style, other outside nothing.
    void SetTextColor(std::uint32_t color, int target, bool layout);
    void SetBackColor(std::uint32_t color, int target, bool layout);
    void SetOutlineColor(std::uint32_t color, int target, bool layout);
    void SetLetterSpacing(std::int32_t pixels, int target, bool layout);
    void SetBaselineShift(std::int32_t pixels, int target, bool layout);
    void SetThicken(int target, std::int32_t value, bool layout);
    void SetSkew(int target, std::int32_t value, bool layout);
    void SetOutlineWidth(int target, std::int32_t width, bool layout);
    void SetOutlineDashed(int target, std::uint32_t value, bool layout);
    void SetOutlineCap(int target, std::uint32_t value, bool layout);
    void SetOutlineDashPattern(int target, std::uint32_t value, bool layout);
    // A character's render font again; with a font, its underline and strike-out go into the
    // base font first. tidy: unused styles go and the current style follows the caret.
    void RecomputeRenderFont(int index, const LOGFONTW* baseChanges, bool tidy, bool layout);
    std::uint32_t RecomputeCurrentRenderFont();
    // The default face at a height fitted to a scene's frame height (a 1080-line frame gives 80),
    // given to the current style and a selection.
    void SetDefaultFontForScene(int frameHeight);
    static std::int32_t DefaultFontHeightFor(int frameHeight);
    // Every argument but 0xFFFF replaces its setting of the current paragraph, which then spreads
    // over the paragraph at the caret and those a selection joins to it.
    void SetParagraphProperties(int alignment, int leftIndent, int spaceBefore, int rightIndent,
                                int spaceAfter, int lineGap, int lineMode, int overflowMode,
                                int firstLineIndent, bool& changed, bool recordUndo = true);
    void SetParagraphDirection(int rightToLeft, bool& changed, bool recordUndo);
    std::uint32_t SetParagraph(const typeParagraph& paragraph, int index, bool acrossSelection,
                               bool onlyThisChar);
    // A piece of a text-to-objects conversion placed into the job's target text: one character
    // (its cell, wrapping off) or a group (the union of the cells collected so far).
    void PlaceConversionPiece(int index, bool grouped, TextConversionJob& job, bool addLast);
    static void AddToPieceBounds(TextConversionJob& job, const RECT& rect);

    // --- fitting and flow ---
    // Scale fonts, letter spacing and line gaps until the laid-out text fills the design width,
    // height or box (at most kFitIterations or kBoxFitIterations steps, never below 1 pixel).
    void FitTextToWidth();
    void FitTextToHeight();
    void FitTextToBox();
    void SetVerticalAlignment(std::int32_t value, bool recordUndo);
    // Nothing for an empty text; target -1 the current style, -2 the selection, else a character.
    void SetScale(float value, int target, bool height, bool layout);
    // Super- or subscript (0 off) of the current style, the selection or a character; the
    // current style's render font is half the base height while on and the base height after.
    void SetScript(std::int32_t value, int target, bool layout);
    // One part of the flow code of the paragraph at index (negative: at the caret).
    void SetOverflowMode(int mode, int index, bool layout);
    void SetLineMode(int mode, int index, bool layout);
    void SetFlowPartForAll(bool overflow, int mode);
    static constexpr int kFitIterations = 20;
    static constexpr int kBoxFitIterations = 10;
    // The factors of the scaling steps of the last fit.
    std::vector<double> m_fitSteps;

    static constexpr size_t kMaxPastedChars = 1000000;
    // Most characters typing and pasting make the text hold: each keystroke lays the whole text
    // out again, so 50,000 pastes or a script typing 10 MB ran for hours. A stored text that holds
    // more is kept whole; edits can then only shorten it.
    static constexpr int kMaxEditedCharacters = 8192;
    // The characters an edit may still add, the selection it replaces counted as room.
    int EditRoom() const;
    static constexpr std::int64_t kAccentLifetimeSeconds = 800;
    char16_t m_pendingAccent = 0;
    std::int64_t m_pendingAccentTime = 0;

    // Whether a virtual key is held on the keyboard of the services.
    bool KeyHeld(unsigned virtualKey) const;
    // Whether an index stands between the two units of a surrogate pair; the index moved off
    // the pair in a direction.
    bool SplitsPair(int index) const;
    int AvoidPairSplit(int index, int direction) const;
    void CaretXForEmptyLine(const typeParagraph& paragraph, std::int32_t x);

    // --- decoration lines and bars ---
    std::int32_t MirrorX(const typeParagraph& direction, std::int32_t x,
                         const text::GlyphRecord* glyph = nullptr) const;
    std::int32_t MirrorXScrolled(const typeParagraph& direction, std::int32_t x,
                                 const text::GlyphRecord* glyph = nullptr) const;
    // The metrics of the caret bar or the low line in the engine's current font.
    void MakeBarGlyph(text::GlyphRecord& bar, std::int32_t fontHeight, bool lowLine);
    // One segment: length >= 0 horizontal from (x, y), negative vertical from (x, y) to
    // (x, y + length).
    void DrawSolidLine(const typeParagraph& direction, double x, double y, double thickness,
                       double length, ColorBytes color, const double* origin, bool italic);
    void DrawTransformedLine(const typeParagraph& direction, double x, double y, double thickness,
                             double length, ColorBytes color, const double* origin, bool italic,
                             const TextCharTransform& transform);
    void DrawWarpedLine(const typeParagraph& direction, double x, double y, double thickness,
                        double length, ColorBytes color, const double* origin, bool italic,
                        const TextCharTransform& transform);

    virtual void RegisterTextClipboardFormat();
    virtual unsigned GetClipboardFormat() const { return m_clipboardFormat; }

    // --- the model ---
    // Inserts a character with a record built from the current style; index -1 appends.
    void InsertCharWithCurrentStyle(char16_t c, int index, std::int32_t letterSpacing, bool defer);
    // The record a character typed now receives (letter spacing -1: the current style's).
    typeCharProperties CurrentStyleRecord(std::int32_t letterSpacing) const;
    // Inserts a character with the given record; index -1 appends.
    void InsertCharRecord(char16_t c, const typeCharProperties& record, int index, bool defer);
    void DeleteCharAt(int index);
    void SpreadParagraphKey(int index);
    void ResetText();
    void ClearLayoutMarks();
    void ClampCaret(int length = -1);
    bool IsBlankAt(int index) const;
    bool IsWordBreakAt(int index) const;
    bool IsSoftLineStart(int index) const;
    bool IsSoftLineEnd(int index) const;
    int LineStartIndex(int line);
    std::uint32_t GetBackColorAt(int index) const;
    std::int32_t GetBaselineShiftAt(int index) const;
    // Removes the fonts and paragraphs that no character and no current style uses.
    void RemoveUnusedStyles();
    // Moves the caret (clamped to the text); without extend the selection is dropped.
    void MoveCaret(int index, bool extend);
    void ResetScroll();
    // The current style from the character before the caret (at it in overwrite mode); for an
    // empty text from the last font and paragraph of the maps.
    void UpdateCurrentStyleFromCaret();

    // --- current style ---
    void SetDefaultFont();
    LOGFONTW DefaultFont(std::int32_t height) const;
    void ResetParagraph();
    void SetCurrentFontHeight(std::int32_t height);
    void SetTextColor(std::uint32_t color);
    void ClearDefaultBackColor();
    // Grey glyph bitmaps (4) or outlines (2).
    void SetGlyphRendering(bool grey) { m_glyphRendering = grey ? 4 : 2; }
    // The edit rectangle {0, 0, 1, 1} of a new engine (the render buffer attaches with the layout).
    void InitEditSurface() { m_rcEdit = RECT{0, 0, 1, 1}; }
    // Style setters on one record (index in the text) or the current style (-1): each keeps the
    // record's render font in step.
    void SetUpperCaseAt(int index, bool on);
    void SetLowerCaseAt(int index, bool on);
    void SetScriptAt(int index, std::int32_t script);
    void SetScaleAt(int index, bool height, float scale);
    void SetBoldAt(int index, bool on);
    void SetItalicAt(int index, bool on);
    void SetParagraphAt(int index, const typeParagraph& paragraph);
    // The render font of a record, derived from its base font and style fields.
    LOGFONTW RenderFontOf(const typeCharProperties& record) const;
    void UpdateFontKey(typeCharProperties& record);

    // --- maps ---
    std::uint32_t AddFont(const LOGFONTW& font);
    std::uint32_t AddParagraph(const typeParagraph& paragraph);
    LOGFONTW GetFont(std::uint32_t key) const;
    std::int32_t GetFontHeight(std::uint32_t key) const;
    typeParagraph GetParagraph(std::uint32_t key) const;
    std::int32_t GetParagraphValue(std::uint32_t key, int kind) const;
    const FontMap& Fonts() const { return m_fonts; }
    const ParagraphMap& Paragraphs() const { return m_paragraphs; }

    // --- stored form ---
    std::u16string SaveToString(int first, int count, bool settingsOnly) const;
    std::u16string SaveToStringWithStyle() const;
    // The clipboard's form of a copy: the full form of as many characters as are selected, from
    // the first selected one; empty without a selection.
    std::u16string SaveSelectionToString() const;
    void LoadFromString(const std::u16string& form, bool relayout, bool reset);

    // --- accessors ---
    std::int32_t LetterSpacingAt(int index) const;
    std::int32_t ScriptAt(int index) const;
    std::uint32_t TextColorAt(int index) const;
    float ScaleAt(int index, bool height) const;
    std::int32_t FontHeightAt(int index) const;
    // The base font; valid is set when its height is not 0.
    LOGFONTW BaseFontAt(int index, bool* valid = nullptr) const;
    LOGFONTW DisplayFontAt(int index) const;
    LOGFONTW GetCurrentDisplayFont() const;
    typeParagraph ParagraphAt(int index) const;
    std::int32_t ParagraphValueAt(int kind, int index) const;
    int OverflowModeAt(int index, bool force) const;
    int LineModeAt(int index) const;
    char16_t DisplayCharAt(int index) const;
    std::int32_t ScriptRaiseAt(int index, std::int32_t fallback) const;
    static std::int32_t VerticalOffsetOf(const typeCharProperties& record) {
        return record.raise + record.baselineShift;
    }
    std::int32_t LineFontHeight(int line) const;
    std::int32_t LineAdvance(int line, int index) const;
    RECT GetTextExtent(bool relayout);

    // Text, records and state.
    int GetLength() const { return int(m_text.sourceText.size()); }
    const std::u16string& GetSourceText() const { return m_text.sourceText; }
    const typeCharProperties& CharAt(int index) const;
    typeCharProperties& CharAt(int index);
    const typeCharProperties& CurrentStyle() const { return m_curStyle; }
    typeCharProperties& CurrentStyle() { return m_curStyle; }

    void* m_pOwnerWnd = nullptr;
    RECT m_rcEdit{};

    // Current style (the persisted fields of a record), its render font and keys.
    typeCharProperties m_curStyle;
    LOGFONTW m_curFont{};
    std::uint32_t m_curFontKey = 0;
    std::uint32_t m_curBaseFontKey = 0;

    double m_offsetX = 0, m_offsetY = 0;
    std::int32_t m_kerning = 1;
    std::int32_t m_defaultRightToLeft = 0;
    char16_t m_deadKey = 48;
    std::uint32_t m_deadKeyTime = 0;
    std::int32_t m_autoSize = 1;

    int m_glyphRendering = 0; // 2 outline, 4 grey
    ColorBytes m_selectionColor{0, 162, 232, 255};

    std::int32_t m_verticalAlign = kVAlignTop;
    std::int32_t m_lineCount = 0;
    std::int32_t m_layoutPass = 0;
    std::int32_t m_caretVisible = 1;
    std::int32_t m_barThickness = 2;
    std::int32_t m_blockThickness = 14;
    typeParagraph m_curParagraph;
    std::uint32_t m_curParagraphKey = 0;

    bool m_drawSaved = false;
    std::int32_t m_overwrite = 0;
    const std::uint8_t* m_savedPixels = nullptr; // referenced, never freed
    std::int32_t m_savedWidth = -1, m_savedHeight = -1;

    std::int32_t m_pathMode = -1;
    std::int32_t m_contourWidth = 0;

    bool m_designSizeEditing = false;
    RECT m_textExtent{};
    RECT m_fitRect{};
    std::int32_t m_designWidth = 0, m_designHeight = 0;
    bool m_rememberedScrollValid = false;
    std::int32_t m_rememberedScrollX = 0, m_rememberedScrollY = 0;

    CShapedText m_text;
    std::vector<typeCharProperties> m_chars;
    FontMap m_fonts;
    ParagraphMap m_paragraphs;

    std::list<std::u16string> m_undo;
    std::int32_t m_undoPos = 0;

    std::int32_t m_caretX = 0, m_caretY = 0;
    std::int32_t m_caretIndex = 0;
    std::int32_t m_caretAtLineEnd = 0;
    std::int32_t m_pasteAnchor = 0;
    std::uint8_t m_editing = 0;
    std::int32_t m_selAnchor = -1;
    unsigned m_clipboardFormat = 0;
    std::int32_t m_scrollX = 0, m_scrollY = 0;
    // "ScrollTextBehindCursor" (read when the engine is made).
    std::int32_t m_scrollBehindCursor = 1;

    std::uint8_t m_effectsActive = 0;
    std::uint8_t m_scrollPending = 1;

    ObjectRef m_sharedRefs[4];
    std::int32_t m_lastState = -1;

    // Text on paths (set up by the text object) and the rectangle the last layout drew in.
    CTextPathTransformer m_pathTransformer;
    RECT m_textRect{};
    std::uint8_t m_pathBound = 0;

private:
    enum class ToggleField { Bold, Italic, Underline, StrikeOut, UpperCase, LowerCase };
    bool ScaleTextStep(double f);
    void FitTextToSide(bool width);
    void SetFlowPart(bool overflow, int mode, int index, bool layout);
    bool ToggleFlagOf(ToggleField field, int index) const;
    void SetToggleAt(ToggleField field, int index, bool on);
    void ToggleCurrentStyle(ToggleField field, int value);
    void ApplyToggle(ToggleField field, int target, int value, bool layout);
    bool SpreadParagraph(int position, std::uint32_t key, bool acrossSelection);
    void SpreadCurrentParagraph(bool& changed, bool recordUndo);
    int EnterCharacter(unsigned virtualKey, unsigned keyFlags);
    void MoveBackwards(bool word);
    void MoveForwards(bool word);
    void SetAlignmentCommand(int alignment);
    void SwapWithUndoEntry(int position);
    struct LayoutState;
    class CRaster;
    // The layout behind RecalcLayout's lock and its catch.
    void LayoutText(const LayoutRequest& request);
    bool SelectRenderFont(LayoutState& state, std::uint32_t fontKey, std::uint32_t baseFontKey,
                          std::int32_t script);
    void MeasureEmptyText(LayoutState& state);
    std::int32_t CurrentStyleRaise(LayoutState& state);
    void PrepareTextEffects(LayoutState& state, const LayoutRequest& request);
    void PrepareConversionRun(LayoutState& state);
    void CaretScroll(LayoutState& state);
    void DrawCaret(LayoutState& state);
    void RenderBackgrounds(LayoutState& state);
    void RenderCharacter(LayoutState& state, int index);
    void DrawDecoration(LayoutState& state, int index, bool strikeOut, double originX,
                        double originY);
    void DrawEffectBar(LayoutState& state, int index, double originX, double originY);
    void StrokeSegment(const typeParagraph& direction, double x, double y, double thickness,
                       double length, ColorBytes color, const double* origin, bool italic,
                       const TextCharTransform* transform, bool warp);
    void SetFillColor(ColorBytes color);
    ColorBytes FillColor() const;
    enum class OutsideRule { CurrentStyle, NegativeCurrent, OnlyMinusOne, NotBelowMinusTwo };
    template <typename F>
    void ApplyValue(int target, OutsideRule rule, const LayoutRequest* layout, F f);

    std::unique_ptr<text::GlyphEngine> m_fontEngine;
    std::unique_ptr<text::GlyphCache> m_glyphCache;
    std::unique_ptr<CRaster> m_raster;
    std::unique_ptr<CBufferedImage> m_bitmap;

    bool InText(int index) const { return index >= 0 && index < GetLength(); }
    // The record at an index inside the text; throws std::invalid_argument when the records and
    // the text disagree.
    const typeCharProperties& Record(int index) const;
    // Applies f to the record at index, or to the current style for an index outside the text.
    template <typename F> void Apply(int index, F f);
    void AfterCurrentStyleChange();
    int CaretParagraphIndex() const;
    void ReadSettingsFields(std::u16string_view text, int version);
    void ReadFontTable(std::u16string_view table, bool reset);
    std::unordered_map<std::uint32_t, std::uint32_t> ReadParagraphTable(std::u16string_view table,
                                                                        int version, bool reset);
    void ReadCharacterRecords(std::u16string_view text, int version, bool reset,
                              const std::unordered_map<std::uint32_t, std::uint32_t>& oldKeys);
};

} // namespace richtext
