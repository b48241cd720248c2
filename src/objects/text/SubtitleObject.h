#pragma once
// CSubtitleObject (class id 37): a subtitle track on the canvas. It holds a subtitle text in the
// numbered-block format (usually read from a subtitle file), turns it into timed items and draws,
// at every frame, the text of the item covering that frame in one font and colour, with an
// optional contour around the glyphs and an optional background fill. Every setting is a
// parameter of the object, stored by the object base; the object's own section holds the text.

#include <cstdint>
#include <string>

#include "model/objectbase/DrawableObject.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItem.h"
#include "objects/text/Subtitles.h"
#include "platform/text/StringLayout.h"
#include "platform/win/FontTypes.h"

class CObjectFactory;

inline constexpr int kClassSubtitleObject = 37;
// The text a new subtitle object starts with.
inline constexpr const char* kSampleSubtitleText =
    "1\r\n00:00:00,000 --> 00:00:01,000\r\nSample text\r\n";
// The largest subtitle file a reload reads.
inline constexpr std::uint64_t kMaxReloadedSubtitleBytes = 16u * 1024 * 1024;
// The format flags of the nine "SubTextFlag%d" parameters, in order.
inline constexpr std::uint32_t kSubtitleFlagValues[9] = {1,    2,    4,    32,   1024,
                                                         2048, 4096, 8192, 16384};

// The code page an encoding setting reads a file in: 0 and negative values the system page, 1
// UTF-8, 2 and above UTF-16 little-endian.
int SubtitleEncodingToCodePage(int encoding);
// The encoding setting of a code page (65001 UTF-8, 1200 UTF-16, any other the system page).
int SubtitleEncodingOfCodePage(int codePage);

class CSubtitleObject : public CDrawableObject {
public:
    static const ObjectClass kClass;
    CSubtitleObject();
    ~CSubtitleObject() override;

    const char* GetRuntimeClassName() const override { return "CSubtitleObject"; }
    bool IsKindOf(std::string_view className) const override;
    CSubtitleObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    void AssignDefaultName() override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    void PreparePreOwnBufferedImage() override;
    IAudioReader* ReOpenSourceFile(std::uint8_t flags) override;
    void ResetWaveformState() override;
    void ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) override;
    void ScaleTimings(int newValue, int oldValue) override;
    // The object's grid, then (without edit-group members) the fit button on "Text font" and
    // the reload button on the settings category.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    // The base handling, then the object's buttons: edit, reload, fit, font changes.
    int OnPropertyChanged(PropertyChange& change) override;
    // Forgets the grid's buttons.
    void ResetParameterCaches();

    // Runs the text editor dialog on the subtitles; on OK takes over path, encoding and a changed
    // text (parsed again). The dialog's result (0 without a dialog).
    int EditSubtitlesInDialog(bool redraw);
    // Sets "Text font" so that the shown item's text fills the object's width less the margins.
    void FitSubtitleFontToWidth();
    // Enables the reload button when the source path names an existing regular file.
    void UpdateReloadButton();
    IGridInplaceButton* GetReloadButton() const { return m_reloadButton; }
    IGridInplaceButton* GetFitButton() const { return m_fitButton; }

    // Rebuilds the items from the text with the project's frame rate; the largest end frame, or
    // -1 without items (also outside a container, scene or project).
    int ParseSubtitleItems();
    const textobj::SubtitleList& GetItems() const { return m_items; }
    const textobj::CSubtitle* GetShownItem() const { return m_shown; }

    // The font of "SubTextFont" for the current zoom (height scaled, Arial below 8 pixels).
    void CreateSubtitleFont();
    const LOGFONTW* GetSubtitleFont() const { return m_hasFont ? &m_font : nullptr; }
    double GetFontZoom() const { return m_fontZoom; }

    // The OR of the set "SubTextFlag%d" flags; setting it sets each flag's first key point.
    std::uint32_t GetTextFlags() const;
    void SetTextFlags(std::uint32_t flags);

    // Reads the source file again in the encoding's code page (line breaks as CR LF) and takes
    // the text over when it differs. A missing path or one that is not a regular file below
    // the cap shows "File not found!" and changes nothing; an unreadable file changes nothing.
    // True when the text changed.
    bool ReloadFromFile();
    // Whether the reload button is to be enabled: a source path naming an existing regular file.
    bool CanReload() const;

    // Merges a marker at every item's start into the object's markers (ordered by start; markers
    // already there stay) and shows them in the timeline. Nothing without items or without a
    // timeline window. True when a marker was added.
    bool AddItemMarkers();
    // One rich-text object per item with text, in the subtitles' font, colours, contour,
    // alignment and margins, timed like the item (never overlapping the one before) and placed
    // together on a new layer next to this object's. With recordUndo one undo step "Convert
    // subtitles to text" comes first. False (nothing done) without items with text or a
    // container.
    bool ConvertSubtitlesToText(bool recordUndo);

    // The stand-in of the object's contour width at the current zoom (pixels).
    double ContourWidthAtZoom() const;

    std::string m_sourcePath;
    std::int32_t m_encoding = 0;
    std::string m_text = kSampleSubtitleText;

private:
    void CreateParameters();
    std::int32_t LongAt(const qc::params::ParamDeclaration& row, int time) const;
    std::uint32_t ColorAt(const qc::params::ParamDeclaration& row, int time) const;
    LOGFONTW FontParameter() const;
    // The string format of the alignment, prefix, trimming and flag settings (at time 0).
    text::StringFormat StringFormatOf() const;
    void DrawItem(const RECT& pixels, const std::string& text, int time);

    textobj::SubtitleList m_items;
    const textobj::CSubtitle* m_shown = nullptr;
    bool m_hasFont = false;
    LOGFONTW m_font{};
    double m_fontZoom = 1.0;
    IGridInplaceButton* m_reloadButton = nullptr;
    IGridInplaceButton* m_fitButton = nullptr;
};
