#pragma once
// The settings page of the text conversion window, one per target kind (free shapes, curve lines,
// tracking points, text blocks): how the text is cut, how the parts appear and disappear, the
// fade effects and their lengths, the light of tracking points, the presets, "Hide text
// afterwards", "Auto preview", Preview, OK, "Move to sprite" and Cancel. It edits one record and
// tells its host when to end, to preview or to show that the preview is out of date.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "settings/catalogue/EffectTemplate.h"
#include "ui/canvas/EditorConversions.h"
#include "ui/templates/TemplateThumbnail.h"

class CBaseObject;

namespace qc::ui {

// The page templates by kind.
constexpr UINT IDD_TEXT_CONVERT_FREESHAPE = 591, IDD_TEXT_CONVERT_CURVE = 595,
               IDD_TEXT_CONVERT_TRACKING = 596, IDD_TEXT_CONVERT_TEXT = 597;

// One preset of the preset list: its name and the record it sets (kind excepted).
struct TextConvertPreset {
    std::string Name;
    CText2MovementSettings Settings;
};

// What the page asks of the window that hosts it.
class IText2MovementHost {
public:
    virtual ~IText2MovementHost() = default;
    // The page ends the window: IDOK (OK and "Move to sprite") or IDCANCEL.
    virtual void EndFromPage(int result) = 0;
    // Runs the preview with the record read from the controls.
    virtual void PreviewFromPage(const CText2MovementSettings& settings) = 0;
    // The preview no longer shows the values: "Press Preview to update".
    virtual void PreviewOutdated() = 0;
    // True while the preview shows its message text instead of a picture.
    virtual bool IsPreviewMessageShown() const = 0;
    // The template dragged from the host's templates pane (null when none) and its parent there.
    virtual catalogue::TemplateRef DraggedTemplate() const { return {}; }
    virtual catalogue::TemplateRef ParentOf(const catalogue::TemplateRef&) const { return {}; }
    // Downloads the catalogue templates of these node names (their names shown while it runs)
    // and answers the node names whose files are there afterwards; none without a downloader.
    virtual std::vector<std::string> FetchTemplates(const std::vector<std::string>& nodes,
                                                    const std::vector<std::string>& names) {
        (void)nodes;
        (void)names;
        return {};
    }
};

class CText2MovementParams : public wk::Dialog {
public:
    CText2MovementParams();
    ~CText2MovementParams() override;

    // Set by the host before the page is created.
    void Setup(IText2MovementHost* host, int kind, const CText2MovementSettings& settings,
               std::int64_t durationMs);
    void SetPresets(std::vector<TextConvertPreset> presets) { m_Presets = std::move(presets); }
    // The effect templates offered on both sides (name shown, identifier kept).
    struct EffectTemplate {
        std::string Name;
        std::string Uid;
        bool FadeIn = true; // has a non-zero "fin"
        bool InList = true, OutList = true;
        bool Present = true;     // its file is there
        bool ByNode = false;     // identified by node name (fetched by it)
        std::string SourceUid{}; // the catalogue's uid (its cached thumbnail's name)
    };
    // The catalogue's templates for text conversion below the root, depth first: type-2 effects
    // with a fade-in go to the fade-in list and, unless fade-in only, to the fade-out list;
    // transitions to both; templates switched off for text or not present are left out. Labels
    // hold the parent's name before their own ("Parent::Name").
    static std::vector<EffectTemplate>
    CollectEffectTemplates(const catalogue::CEffectTemplate& root);
    // The identifier a record keeps for a template: its node name for a path of a type other
    // than 0, else its uid.
    static std::string TemplateIdOf(const catalogue::CEffectTemplate& t);
    void SetEffectTemplates(std::vector<EffectTemplate> templates) {
        m_Templates = std::move(templates);
    }
    static UINT TemplateIdOf(int kind);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The record as the controls give it, and the controls from a record.
    CText2MovementSettings ReadControls() const;
    void WriteControls(const CText2MovementSettings& settings, bool withEffects = true);
    const CText2MovementSettings& GetSettings() const { return m_Settings; }
    void SetLastPreviewed(const CText2MovementSettings& s) { m_LastPreviewed = s; }
    // Applies preset n of the list (1-based; 0 "None" changes nothing); false when out of range.
    bool ApplyPreset(int index);
    int GetPresetCount() const { return int(m_Presets.size()); }
    int GetKind() const { return m_nKind; }
    int GetSplitOffset() const { return m_nKind == 3 ? 1 : 0; }
    // The host is closing: no more previews, repaints or drops.
    void ClearInitialised();
    bool IsInitialised() const { return m_bInitialised; }
    // The values given by an automation answer (the record's stored key names).
    void ApplyAnswer(const std::string& json);
    // The enable rules, run after every change.
    void UpdateEnabling();
    // A change without auto preview: announces an out-of-date preview once per new set of values.
    void Compare();
    void OnPreview();

    // Shows a message by language key (tests record them).
    std::function<void(const std::string& key)> m_ShowMessage;

    // A template dropped on the page at a screen point: on the fade-in or fade-out box when it
    // fits there (the box's side list then chooses it); the drop effect (copy or none).
    DWORD DropTemplate(const catalogue::TemplateRef& t, POINT screen, bool drop);
    // The side (effect list id) of a box at a screen point, 0 outside both.
    UINT BoxAt(POINT screen) const;
    static bool FitsSide(const catalogue::CEffectTemplate& t, bool fadeIn);
    EffectTemplate EntryOf(const catalogue::TemplateRef& t) const;

    static bool SameRecord(const CText2MovementSettings& a, const CText2MovementSettings& b);
    // While a template is dragged from the host's pane: the boxes it does not fit look disabled.
    void SetUnfit(bool fadeIn, bool fadeOut);
    bool IsUnfit(UINT list) const { return m_bUnfit[list == kFadeInList ? 0 : 1]; }
    static constexpr UINT kFadeInList = 2256, kFadeOutList = 2257;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnAccept();
    void OnMoveToSprite();
    void OnListChanged();
    void OnFadeChanged();
    void OnEffectChanged();
    void CopySide(UINT from, UINT to);
    void UpdateBox(UINT list);
    void ShowMessage(const char* key, const char* fallback);
    void OnPresetChanged();
    void OnCopyFromFadeOut();
    void OnCopyFromFadeIn();
    void OnAutoPreview();
    // React: preview with auto preview, else compare.
    void React();
    void OnEditLeft();

private:
    std::int64_t DefaultDuration() const;
    int SourceRange() const;
    int FadeIndexOf(UINT list, int type, bool forward, std::int32_t duration) const;
    void SelectTemplate(UINT list, const std::string& uid);
    std::string ChosenTemplate(UINT list) const;
    const EffectTemplate* FindTemplate(const std::string& uid) const;
    std::vector<std::size_t>& Entries(UINT list);
    const std::vector<std::size_t>& Entries(UINT list) const;

    IText2MovementHost* m_pHost = nullptr;
    CText2MovementSettings m_Settings;
    CText2MovementSettings m_LastPreviewed;
    std::vector<TextConvertPreset> m_Presets;
    std::vector<EffectTemplate> m_Templates;
    // The templates of each effect list after its "None", by index into m_Templates.
    std::vector<std::size_t> m_InEntries, m_OutEntries;
    int m_nKind = 0;
    std::int64_t m_nDurationMs = -1;
    bool m_bSprite = false;
    bool m_bInitialised = false;
    class CDropTarget;
    std::unique_ptr<CDropTarget> m_pDropTarget;
    // The chosen templates' thumbnails over the drop boxes' texts (fade-in, fade-out).
    CTemplateThumbnailBox m_Thumbnails[2];
    bool m_bUnfit[2] = {false, false};
    std::string m_ThumbnailUids[2];

public:
    // For tests: the thumbnail box of a side (its list id), null on kinds without boxes.
    CTemplateThumbnailBox* GetThumbnailBox(UINT list);
};

} // namespace qc::ui
