#pragma once
// CAdvTextObject (class id 36): the scene's rich-text object. The content is the text engine it
// derives from; the object adds its settings (background brush, binding to one or two polylines,
// the fitting buttons), its stored section, the recovery of fonts missing on this machine, the
// reactions to resizing and editing, the frame rendering with path binding, the toolbar's query
// and apply operations, and the overflow bars shown while edited text overflows its box.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ScrollDrag.h"
#include "model/params/ParamTemplateSettings.h"
#include "objects/richtext/EditContainer.h"
#include "objects/richtext/TextOutlineConversion.h"

namespace qc::fonts {
class CFontFace;
class CFontFamily;
} // namespace qc::fonts

namespace qc::project {
struct ProjectLoadContext;
}

extern const FMTID FMTID_TextObject; // {4D63C018-B2AD-45DA-8D02-E71291E1F90C}

inline constexpr std::uint64_t kAdvTextKindFlags = 0x84000040ull;
// The kind flag of the text effects placed under a text object.
inline constexpr std::uint64_t kTextEffectKindFlag = 0x2000000ull;
inline constexpr int kClassCounterText = 38;
inline constexpr int kClassTelemetryText = 44;

class CAdvTextObject;

// What the text object asks of the layers above it; the program sets it at start-up, tools and
// tests set their own. Unset members give the behaviour without that service.
struct TextObjectServices {
    // The editor's removal of an empty auto-delete object, posted with the object's id.
    std::function<void(int objectId)> PostDeleteRequest;
    // Whether the scene window has its canvas window.
    std::function<bool()> HasCanvas;
    // The cursor in the canvas window's client coordinates.
    std::function<POINT()> CursorInCanvas;
    // Redraws the canvas window.
    std::function<void()> RedrawCanvas;
    // Runs the text editor dialog on a plain text's text and mode; returns the dialog's result
    // (1 for OK) with the edited text and mode.
    std::function<int(std::string& text, int& mode)> EditPlainText;
    // Runs the text editor dialog in subtitle mode on a subtitle object's text, encoding and
    // source path; returns the dialog's result (1 for OK) with the edited values.
    std::function<int(std::string& text, int& encoding, std::string& path)> EditSubtitles;
    // Redraws the object's editor window at once (invalidate, erase, update).
    std::function<void(CBaseObject* object)> RedrawEditor;
    // Whether a timeline window is open, and showing an object's markers again in it.
    std::function<bool()> HasTimeline;
    std::function<void(CBaseObject* object)> ShowObjectMarkers;
    // Refreshes the main window's command bars.
    std::function<void()> UpdateCommandBars;
};
void SetTextObjectServices(const TextObjectServices& services);
const TextObjectServices& GetTextObjectServices();

// The 64-bit identity of a font description that the font lists of saving and recovery use.
std::uint64_t HashLogFont(const LOGFONTW& font);

// The overflow bar geometry of one axis.
struct ScrollBarMetrics {
    double thumb = 0, margin = 0, travel = 0, ratio = 0;
};

class CAdvTextObject : public richtext::CEditContainer, public qc::model::IScrollDragTarget {
public:
    static const ObjectClass kClass;
    CAdvTextObject();
    ~CAdvTextObject() override;

    const char* GetRuntimeClassName() const override { return "CAdvTextObject"; }
    bool IsKindOf(std::string_view className) const override;
    CAdvTextObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void AssignDefaultName() override;
    void Select(int selected) override;

    // --- storage ---
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // Gives every character whose font is not installed the installed face (force, or the
    // context's replace flag) or lists the font as missing and the object as waiting.
    void RecoverFont(bool force, qc::project::ProjectLoadContext* context);
    std::optional<TextConvertSettings>& ConvertSettings(int slot) {
        return m_convertSettings[size_t(slot)];
    }

    // --- settings ---
    void SetFillBackground(std::int32_t value);
    std::vector<std::int32_t> GetSubSelection(bool empty) const override;
    void SetSubSelection(const std::vector<std::int32_t>& ids, bool keep) override;
    // Rebuilds the binding lists from the scene's polylines, then shows or hides the binding rows.
    void FillBindingItems();
    void UpdateBindingItems();
    // Reacts to the changed parameters (the fitting buttons, the binding).
    virtual void OnPropertyChanged();
    // The property grid: the binding choices are the scene's polylines, and the binding rows show
    // only while the text is bound; an edit of the grid is read back, then handled as above.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;
    void SetProperty(const std::string& name, PropertyValue& value) override;
    void CollectUsedFeatures(int type, std::uint64_t* features, int flags) override;
    bool IsTextEditedInPlace() const override { return m_editing != 0; }

    // --- fitting ---
    // Fits the rectangle to the text (nothing with auto-size 0).
    void FitRectToText();
    void SetOptimalSize(std::int32_t autoSize);

    // --- editing ---
    bool BeginTextEditing() override;
    bool EndTextEditing() override;
    int OnKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned keyFlags) override;
    // The typing undone (or redone) while editing, as Ctrl+Z (Ctrl+Y) does in the text.
    void UndoTyping(bool redo);
    bool OnLButtonDown(unsigned flags, POINT point) override;
    bool OnMouseMove(unsigned flags, POINT point) override;
    bool OnLButtonUp() override;
    bool OnLButtonDblClk(unsigned flags, POINT point);
    unsigned GetClipboardFormat() const override;
    void RegisterTextClipboardFormat() override {}
    bool SaveUndoState() override;
    void IncreaseFontSize() override;
    void DecreaseFontSize() override;

    // --- rendering ---
    void PreparePreOwnBufferedImage() override;
    void PrepareFrame(const FixedRect& frameRect);
    void RecalcLayout(const richtext::LayoutRequest& request) override;
    // The layout of a conversion job with its settings: notifications and the window's redrawing
    // suspended, the text active for tracking points bound to an effect, its layer hidden when
    // asked, and the window's lists, timeline and canvas refreshed.
    void LayOutForConversion(const richtext::LayoutRequest& request,
                             richtext::TextConversionJob& job);
    // Converts the text into objects of its container as the filled job asks (free shapes,
    // polylines, tracking points or text pieces), hiding the text afterwards when asked. A text
    // of more units than maxUnits is refused before anything is made, with a log line.
    // False when nothing was converted.
    bool ConvertToObjects(richtext::TextConversionJob& job, bool hideText,
                          int maxUnits = richtext::kMaxConversionUnits);
    void PostDrawServiceInRect(void* context, const CRectD& rect) override;
    // Draws onto a target image: the overflow bars while editing, else the faint straight copy
    // of a path-bound text.
    void DrawServiceOverlay(CBufferedImage& target, const CRectD& drawRect);
    int CollectTextEffects(std::vector<CBaseObject*>& list);
    virtual int GetRedrawFlags();

    // --- toolbar queries (mixed: set when the characters in scope differ) ---
    const qc::fonts::CFontFamily* GetSelectionFontFamily(bool& mixed);
    const qc::fonts::CFontFace* GetSelectionFontFace(const qc::fonts::CFontFamily* family,
                                                     bool& mixed);
    LOGFONTW GetSelectionCharset(const qc::fonts::CFontFace* face, bool& mixed);
    std::int32_t GetSelectionFontSize(bool& mixed);
    int GetSelectionFlag(int type, bool& mixed);
    richtext::typeParagraph GetSelectionParagraph(int kind, bool& mixed);
    std::uint32_t GetSelectionTextColor(bool& mixed);
    std::uint32_t GetSelectionBackColor(bool& mixed);
    std::uint32_t GetSelectionOutlineColor(bool& mixed);
    int GetSelectionTextAlpha(bool& mixed);
    int GetSelectionBackAlpha(bool& mixed);
    int GetSelectionOutlineAlpha(bool& mixed);
    std::int32_t GetSelectionOutlineWidth(bool& mixed);
    std::uint32_t GetSelectionDashStyle(bool& mixed);
    std::uint32_t GetSelectionDashCap(bool& mixed);
    std::int32_t GetSelectionThicken(bool& mixed);
    std::int32_t GetSelectionSkew(bool& mixed);
    std::int32_t GetSelectionScalePercent(bool vertical, bool& mixed);
    std::int32_t GetSelectionScript(bool superscript, bool& mixed);
    std::int32_t GetSelectionLetterSpacing(bool& mixed);
    std::int32_t GetSelectionBaselineShift(bool& mixed);
    std::int32_t GetSelectionOverflowMode(bool& mixed);
    bool GetSelectionLineMode(bool& mixed);
    int GetCharUnderline(int index) const;
    int GetCharStrikeOut(int index) const;

    // --- toolbar apply operations ---
    void SetSelectionFontFamily(const qc::fonts::CFontFamily* family);
    void SetSelectionFontFace(const qc::fonts::CFontFace* face);
    void SetSelectionCharset(BYTE charSet);
    void SetSelectionFontSize(std::int32_t size);
    void SetSelectionFlag(int type, bool on);
    void SetSelectionParagraphValue(int kind, std::int32_t value);
    void SetSelectionOverflowMode(int mode);
    void SetSelectionLineMode(bool on);
    void SetSelectionTextColor(std::uint32_t color);
    void SetSelectionBackColor(std::uint32_t color);
    void SetSelectionOutlineColor(std::uint32_t color);
    void SetSelectionTextAlpha(int alpha);
    void SetSelectionBackAlpha(int alpha);
    void SetSelectionOutlineAlpha(int alpha);
    void SetSelectionOutlineWidth(std::int32_t width);
    void SetSelectionOutlineDashed(bool on);
    void SetSelectionDashStyle(std::uint32_t style);
    void SetSelectionDashCap(std::uint32_t cap);
    void SetSelectionThicken(std::int32_t value);
    void SetSelectionSkew(std::int32_t value);
    void SetSelectionScalePercent(bool vertical, std::int32_t percent);
    void SetSelectionScript(std::int32_t value);
    void SetSelectionLetterSpacing(std::int32_t value);
    void SetSelectionBaselineShift(std::int32_t value);

    // --- overflow bars ---
    ScrollBarMetrics GetScrollBarMetrics(const RECT& bar, double range, bool horizontal) const;
    RECT GetScrollThumbRect(const RECT& bar, bool horizontal) const;
    double ScrollRange(bool horizontal) const;
    void ScrollDragTo(int delta);
    void OnScrollDrag(int offset) override { ScrollDragTo(offset); }
    void OnScrollDragEnd() override { OnLButtonUp(); }
    // Whether the bars are active: editing, "ScrollTextBehindCursor" on and a drag host present.
    bool OverflowBarsActive() const;

    std::int32_t m_needAutoDelete = 0;
    std::int32_t m_stretchQuality = 2;
    std::uint8_t m_suppressUndo = 0;
    std::uint8_t m_renderOptions = 0;
    std::int32_t m_scrollDrag = -1;
    std::int32_t m_scrollDragOrigin = 0;
    // Set while a conversion places the object's rectangle: the resizing reaction is suppressed.
    bool m_suppressResize = false;

protected:
    // The characters an operation covers: every one outside editing, the selected ones while
    // editing.
    bool InScope(int index) const;
    // Records one scene snapshot per toolbar operation.
    class OperationScope {
    public:
        explicit OperationScope(CAdvTextObject& object) : m_object(object) {
            if (m_object.m_operationDepth++ == 0)
                m_object.m_snapshotTaken = false;
        }
        ~OperationScope() {
            if (--m_object.m_operationDepth == 0)
                m_object.m_snapshotTaken = false;
        }

    private:
        CAdvTextObject& m_object;
    };
    void EndToolbarChange(bool scroll, bool fit);
    // Gives the characters in scope and the current style a base font made from their own.
    void ApplyFontChange(const std::function<bool(const LOGFONTW&, LOGFONTW&)>& make);
    std::int32_t EvaluateLong(const qc::params::ParamDeclaration& row) const;
    std::uint32_t EvaluateColor(const qc::params::ParamDeclaration& row) const;
    CBaseObject* FindPolyline(int id) const;
    void NotifyObserver();
    // What a handled key leaves to the object (the rectangle refitted, the document told): the
    // key handler's result, passed on.
    int AfterKey(int result);

private:
    void CreateParameters();
    void ChangeFontSize(int step);

    std::array<std::optional<TextConvertSettings>, 4> m_convertSettings;
    std::uint32_t m_dummyPixel = 0;
    bool m_snapshotTaken = false;
    int m_operationDepth = 0;
    bool m_measured = false;
};
