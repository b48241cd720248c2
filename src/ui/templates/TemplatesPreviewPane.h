#pragma once
// The templates preview pane: the template gallery under a quick-access toolbar. In the editor the
// gallery shows the tiles of the editor's templates pane and the toolbar's first button (Home)
// shows its whole list; every other button is a pinned catalogue folder or template whose tiles it
// shows. A button's menu changes its icon (a stock one or a picture file, kept as hexadecimal text
// in the list file) or removes it; the customise dialog reorders and removes buttons. The
// telemetry selection uses the pane with its own built-in and editable lists (gallery mode 3).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/ImageManager.h"
#include "settings/appsettings/TemplateRecords.h"
#include "ui/commands/CommandIds.h"
#include "ui/templates/TemplateGalleryCtrl.h"

namespace qc::ui {

constexpr UINT kTemplatesPreviewTemplate = 593;
constexpr UINT kQuickAccessBar = ID_VIEW_QUICKACCESS;
constexpr UINT ID_QA_BUTTON = 24614, ID_QA_PLACEHOLDER = 24615, ID_QA_CHANGE_ICON = 24616,
               ID_QA_REMOVE = 24617, ID_QA_LARGE_ICONS = 24618, ID_QA_CUSTOMIZE = 35001,
               ID_QA_RESET = 9123;
constexpr std::int32_t kQuickAccessHome = 1;
// The quick-access bar tells its pane that its commands ran (lParam 0).
constexpr UINT kQuickAccessBarUpdated = 10325;
// Icon texts longer than this (bytes of the picture file) are not kept.
constexpr std::size_t kMaxQuickAccessIconBytes = 102399;

class CTemplatesPreviewPane;

// The toolbar: one button per entry, drawn as a strip.
class CQuickAccessBar : public wk::Wnd {
public:
    struct Button {
        std::int32_t tag = 0; // entry id; 1 for Home
        UINT command = ID_QA_BUTTON;
        std::string caption;
        gfx::Image icon;
        RECT rect{};
    };
    explicit CQuickAccessBar(CTemplatesPreviewPane& pane) : m_Pane(pane) {}
    std::vector<Button> m_Buttons;
    int m_IconSize = 24;
    int PreferredHeight() const;
    void LayoutButtons();
    int HitButton(POINT p) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void Paint();
    CTemplatesPreviewPane& m_Pane;
};

class CTemplatesPreviewPane : public wk::Dialog {
public:
    CTemplatesPreviewPane();
    ~CTemplatesPreviewPane() override;

    // Set by the host before CreatePane. Mode 3 hosts give their lists and id counter.
    int m_nGalleryMode = 0;
    CTemplatesPane* m_pOwnerPane = nullptr;
    std::vector<settings::structQuickAccessItem>* m_pUserQuickAccess = nullptr;
    std::vector<settings::structQuickAccessItem>* m_pFixedQuickAccess = nullptr;
    std::int32_t* m_pNextQuickAccessId = nullptr;
    // The editor page's templates pane (mode 0) and whether the host is busy.
    std::function<CTemplatesPane*()> m_EditorPaneLookup;
    std::function<bool()> m_IsHostBusy;
    // Refreshes the main window's command bars (what message 10325 of the quick-access bar asks
    // for outside mode 3).
    std::function<void()> m_RefreshMainCommandBars;
    // Chooses a picture file for a button's icon (tests give their own); empty: cancelled.
    std::function<std::string()> m_ChooseIconFile;
    // Shows a message by string id and text (tests record them).
    std::function<void(UINT, const std::string&)> m_ShowMessage;
    // The customise dialog (tests give their own): the entries in their new order, or nothing
    // when it was cancelled.
    std::function<std::optional<std::vector<settings::structQuickAccessItem>>(
        const std::vector<settings::structQuickAccessItem>& entries,
        const std::vector<std::int32_t>& locked)>
        m_RunCustomizeDialog;

    BOOL CreatePane(wk::Wnd* parent);
    BOOL OnInitDialog() override;
    // Before the window goes: playback and workers stop, the toolbar layout is stored.
    void Done();
    void OnOK() override {}
    void OnCancel() override {}

    CTemplateGallery& GetGallery() { return m_Gallery; }
    CQuickAccessBar& GetQuickAccessBar() { return m_Bar; }
    wk::CommandBars& GetCommandBars() { return m_Bars; }
    SIZE GetToolbarIconSize() const;
    // "Large icons": the toolbar's icon size flips, kept in the registry.
    void ToggleLargeIcons();

    // ---- the quick-access toolbar
    void RebuildQuickAccessBar(bool redraw);
    void RefreshQuickAccessIcons();
    // A button clicked (its tag): that entry's tiles, or the whole list for Home.
    void OnQuickAccessButton(std::int32_t tag);
    bool RemoveQuickAccessEntry(std::int32_t tag);
    // A stock icon id, or (icon -1) a picture file; true when the entry changed.
    bool ChangeQuickAccessIcon(std::int32_t tag, std::int32_t stockIcon);
    bool ChangeQuickAccessIconFromFile(std::int32_t tag, const std::string& path);
    // The button's context menu at a screen point (its commands run).
    void ShowQuickAccessMenu(std::int32_t tag, POINT screen);
    std::optional<wk::Menu> BuildQuickAccessMenu(std::int32_t tag);
    void CustomizeQuickAccess();
    void ResetQuickAccess();
    bool IsBuiltInEntry(std::int32_t tag) const;

    // "previewPane" {window, gallery window, large, buttons [{tag, caption, rect, icon}]}.
    void Describe(CJsonWriter& w) const;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    void LayoutChildren();
    std::vector<settings::structQuickAccessItem>& EditableList();
    settings::structQuickAccessItem* FindEntry(std::int32_t tag);
    catalogue::CEffectTemplate* Catalogue() const;
    bool SaveEditableList();
    gfx::Image IconOf(settings::structQuickAccessItem& entry);

    CTemplateGallery m_Gallery;
    CQuickAccessBar m_Bar{*this};
    wk::CommandBars m_Bars{this};
    bool m_bInitialized = false;
    bool m_bDone = false;
};

// The icon gallery of the quick-access menu ("From gallery"): the stock icons of the program's
// image set as 32 x 32 pictures in a grid of 340 x 216 pixels that scrolls by rows; a click (or
// Enter on the hot item) chooses one, Escape closes it without a choice.
class CIconGalleryDlg : public wk::Dialog {
public:
    CIconGalleryDlg(wk::Wnd* parent, std::vector<std::int32_t> ids, std::int32_t current);
    BOOL OnInitDialog() override;
    // {"icon": id}: that icon is chosen (when the gallery holds it).
    void OnAutomationAnswer(const std::string& json) override;
    std::int32_t GetChosen() const { return m_Chosen; }
    const std::vector<std::int32_t>& GetIds() const { return m_Ids; }
    wk::Wnd& GetGrid() { return m_Grid; }
    // Item rectangles and hits in the grid's client coordinates (scrolled rows included).
    RECT GetItemRect(int index) const;
    int HitItem(POINT p) const;
    int GetColumns() const;
    int GetTopRow() const { return m_TopRow; }
    void Scroll(int rows);
    void Choose(int index);

private:
    class Grid : public wk::Wnd {
    public:
        explicit Grid(CIconGalleryDlg& owner) : m_Owner(owner) {}

    protected:
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

    private:
        void Paint();
        CIconGalleryDlg& m_Owner;
    };
    std::vector<std::int32_t> m_Ids;
    std::int32_t m_Current;
    std::int32_t m_Chosen = -1;
    int m_Hot = -1;
    int m_TopRow = 0;
    Grid m_Grid{*this};
};
// The stock icons the gallery offers, in order.
std::vector<std::int32_t> QuickAccessStockIcons();
// Where the gallery's pictures come from: the program's image set, filled with the template row,
// telemetry and placeholder pictures that it lacks.
const wk::Icon* QuickAccessStockIcon(std::int32_t id, int size);

// Decodes a quick-access icon text (even-length hexadecimal) into a picture; empty when the text
// is odd, not hexadecimal, too long or not a picture.
gfx::Image DecodeQuickAccessIcon(const std::string& hex);
std::string EncodeHex(const std::string& bytes);

// The editor's preview pane (pane 121's window), for the host and the automation requests.
CTemplatesPreviewPane* GetEditorPreviewPane();
void SetEditorPreviewPane(CTemplatesPreviewPane* pane);

} // namespace qc::ui
