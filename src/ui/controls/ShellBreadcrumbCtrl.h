#pragma once
// The output-path bar: the current folder as a row of clickable segments ("This PC", "/", one per
// folder level) with drop-down arrows, an editable name box, the fixed extension on a button, a
// split button that copies the full path (its arrow opens a small menu) and an optional browse
// button. A click on the free area at the right turns the bar into one edit holding the full path.
// When the path does not fit, the first segment shows ". . ." and the levels after it hide; the
// hidden ones are listed in its drop-down. The owner hears of every change the user makes through
// WM_NOTIFY (an NMBREADCRUMB) and reads GetFullPath.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/EditCommands.h"
#include "platform/window/core/ToolTips.h"
#include "platform/window/core/Wnd.h"
#include "ui/controls/BreadcrumbMenus.h"
#include "ui/controls/BreadcrumbPaths.h"
#include "ui/controls/RecentFolders.h"

namespace qc::ui {

struct PopupInfo;

constexpr UINT BCN_PATHCHANGED = 0x1000;
constexpr UINT BCN_SEGMENTCLICKED = 0x1001;
constexpr UINT BCN_BROWSE = 0x1004;
constexpr UINT kBreadcrumbRestoreSelection = wk::WM_USER + 1;
constexpr UINT kBreadcrumbThemeMessage = 10059;
constexpr INT_PTR kCopyTool = 10001, kBrowseTool = 10002;

struct NMBREADCRUMB {
    wk::NMHDR hdr;
    int reserved = 0;
    int item = -1;
};

class CShellBreadcrumbCtrl;

// The bar's in-place edit (child id 1): the name in name mode, the full path in full-path mode.
class CBreadcrumbEdit : public wk::Edit, public wk::EditCommandTarget {
public:
    CShellBreadcrumbCtrl* m_pOwner = nullptr;
    // The standard edit commands while it has the focus, as its keys.
    bool OnEditCommand(UINT id, int code, wk::MsgCall* call) override {
        return wk::RunPlainEditCommand(*this, id, code, call);
    }
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
};

// What the bar calls outside itself; tests put their own in.
struct BreadcrumbServices {
    std::function<bool(const std::string&)> copyText;
    std::function<void(const PopupInfo&)> showPopupInfo;
    std::function<void(const std::vector<std::string>&)> openFolder;
    // A message by language key with its flag word, owned by the window.
    std::function<void(const std::string&, DWORD, wk::Wnd*)> showMessage;
    // Shows a drop-down at a screen point and returns once it closed; a chosen entry reaches
    // OnMenuCommand meanwhile. Unset: the drawn popup bar of the window kit.
    std::function<void(CShellBreadcrumbCtrl&, const BreadcrumbMenu&, POINT)> trackMenu;
    IFolderView* view = nullptr;
};

class CShellBreadcrumbCtrl : public wk::Wnd, public wk::ToolTipSource {
public:
    static constexpr const char* kClassName = "CShellBreadcrumbCtrlClass";

    // One drawn element: a segment or a button. Rectangles are client coordinates.
    struct Element {
        std::string text, path;
        RECT area{}, arrow{};
        int measured = 0;
        bool picture = false, buttonLike = false, ellipsis = false, hidden = false;
    };

    CShellBreadcrumbCtrl();
    ~CShellBreadcrumbCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, wk::Wnd* parent, UINT id);
    // Takes the place of a template's placeholder control (id, rectangle, z-order).
    BOOL ReplacePlaceholder(wk::HWND placeholder);

    // Shows a full path from the owner (sends nothing). WM_SETTEXT does the same.
    void SetPath(const std::string& path);
    std::string GetFullPath() const;
    BOOL EnableWindow(BOOL enable);
    void SelectNameText();

    // Owner settings: the key (before Create), the prompt, whether drop-downs open (the popup-bar
    // class of the window kit stands behind this), where the recent folders live.
    void SetInstanceKey(const std::string& key) { m_Recent.SetKey(key); }
    const std::string& GetInstanceKey() const { return m_Recent.GetKey(); }
    void SetPrompt(const std::string& prompt);
    const std::string& GetPrompt() const { return m_strPrompt; }
    void SetMenusEnabled(bool on) { m_bMenus = on; }
    CRecentFolders& GetRecentFolderStore() { return m_Recent; }
    BreadcrumbServices& Services() { return m_Services; }
    void SetNameEditable(bool on) {
        m_bNameEditable = on;
        m_bLayoutValid = false;
    }
    void SetBrowseShown(bool on) {
        m_Browse.shown = on;
        m_bLayoutValid = false;
    }
    void SetSegmentClicksNavigate(bool on) { m_bSegmentClicksNavigate = on; }
    void SetRecentNamesInLastSegment(bool on) { m_bRecentNamesInLastSegment = on; }
    // Text widths (tests give fixed ones); unset: the edit's font.
    void SetMeasure(std::function<int(const std::string&)> measure) {
        m_Measure = std::move(measure);
    }

    // ---- state ----
    const std::string& GetFolder() const { return m_strFolder; }
    const std::string& GetName() const { return m_strName; }
    const std::string& GetExtension() const { return m_strExtension; }
    bool IsFolderMode() const { return m_bFolderMode; }
    bool IsEmpty() const { return m_bEmpty; }
    bool IsCompact() const { return m_bCompact; }
    bool IsEditingFullPath() const { return m_bEditingFullPath; }
    int GetMenuNesting() const { return m_nMenuNesting; }
    int GetHotSegment() const { return m_nHotSegment; }
    // The hover fade: 8 steps over 160 ms (a step of 8 is a finished fade).
    static constexpr int kFadeSteps = 8, kFadeMs = 160;
    static constexpr UINT_PTR kFadeTimer = 1;
    int GetFadeStep() const { return m_nFadeStep; }
    const std::vector<Element>& GetSegments() const { return m_Segments; }
    const Element& GetExtensionButton() const { return m_Extension.e; }
    const Element& GetCopyButton() const { return m_Copy.e; }
    const Element& GetBrowseButton() const { return m_Browse.e; }
    RECT GetNameBox() const { return m_rcName; }
    const std::vector<std::string>& GetRecentFolders() const { return m_Recent.Get(); }
    const std::vector<std::string>& GetRecentNames() const { return m_RecentNames; }
    CBreadcrumbEdit& GetEdit() { return m_Edit; }
    // The drop-down open now (null: none) and the texts of the last one built.
    const BreadcrumbMenu* GetOpenMenu() const { return m_nMenuNesting > 0 ? &m_Menu : nullptr; }
    const BreadcrumbMenu& GetLastMenu() const { return m_Menu; }
    // The tag of an entry of the drawn drop-down this bar opened (false: not one of its entries).
    bool GetMenuTag(const wk::BarControl* control, std::int64_t& tag) const {
        const auto it = m_MenuTags.find(control);
        if (it == m_MenuTags.end())
            return false;
        tag = it->second;
        return true;
    }
    int GetThemeCode() const { return m_nThemeCode; }
    const std::string& GetButtonThemeName() const { return m_strButtonTheme; }
    int GetCopyPictureLoads() const { return m_nCopyPictureLoads; }
    const std::string& GetToolTipText() const { return m_strToolTip; }

    // ---- operations ----
    void UpdateLayout();
    void RecalcLayout();
    void BeginPathEdit(bool selectAll);
    void EndPathEdit(bool apply);
    void ApplyTypedPath();
    void ApplyTypedPath(const std::string& typed);
    void CommitName();
    void PositionEdit();
    void AddRecentName(const std::string& name);
    void ShowSegmentMenu(int index);
    void ShowButtonMenu(const RECT& anchor);
    void ShowNameList(const std::string& typed);
    // A chosen entry by its tag; always handled.
    void OnMenuCommand(std::int64_t tag);
    // The colour a hot element is filled with over a background pixel.
    static COLORREF HoverFill(COLORREF background);
    // The button theme of a kit theme code.
    static const char* ButtonThemeForCode(int code);
    // Applies a kit theme code (the message 10059 does the same).
    void ApplyTheme(int code);
    // The theme suffix the copy picture is loaded for (the application's, unless set).
    void SetThemeSuffixSource(std::function<std::string()> source) {
        m_ThemeSuffix = std::move(source);
    }

    INT_PTR OnToolHitTest(POINT point, wk::ToolInfo* ti) override;
    wk::ToolTips& GetToolTips() { return m_ToolTips; }
    // The text a tool shows ("" for none).
    std::string ToolText(INT_PTR tool) const;

    BOOL PreTranslateMessage(wk::MSG* msg) override;
    // A key the edit received; true when the bar took it.
    bool OnEditKey(UINT key);
    void OnEditKillFocus();

protected:
    WK_DECLARE_MESSAGE_MAP()
    int OnCreate(wk::CREATESTRUCT* cs);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnEraseBkgnd() { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnMouseLeave();
    void OnTimer(UINT_PTR id);
    void OnSetFocus(wk::Wnd* old);
    void OnKillFocus(wk::Wnd* next);
    LRESULT OnThemeMessage(WPARAM w, LPARAM l);
    LRESULT OnRestoreSelection(WPARAM w, LPARAM l);
    BOOL OnCommand(WPARAM w, LPARAM l) override;
    BOOL OnNotify(WPARAM w, LPARAM l, LRESULT* result) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    struct Button {
        Element e;
        bool shown = false, withArrow = false, arrowOpensMenu = false, notify = true, hot = false,
             pressed = false;
    };
    void BuildSegments();
    void UpdateEmptyState();
    void ClearHover();
    // The hot areas now; a change of them starts the fade over their union.
    std::vector<RECT> HotAreas() const;
    void StartFade(const std::vector<RECT>& before);
    void UpdateHover(POINT pt);
    void GoToFolder(const std::string& folder);
    void NotifyOwner(UINT code, int item = -1);
    void ShowMessage(const std::string& key);
    void TrackMenu(const BreadcrumbMenu& menu, POINT screen);
    void DrawElement(gfx::Canvas& dc, const Element& e, bool hot, bool withArrow, COLORREF text);
    // The fill of an element under the fade: the hover colour reached by the fade's step (hot), or
    // left by it (an area that was hot).
    void FillHover(gfx::Canvas& dc, const RECT& area, bool hot);
    void LoadCopyPicture();
    // The name the edit holds (its shown form of the current name stands for the name's bytes).
    std::string EditText() const;
    int Width(const std::string& text) const;
    int FontHeight() const;
    std::string Lang(const char* key, const char* fallback) const;
    IFolderView& View() const;
    int Dx(int n) const;
    int Dy(int n) const;

    bool m_bMenus = true;
    bool m_bFolderMode = false;
    std::string m_strFolder, m_strName, m_strExtension;
    std::vector<KnownPlace> m_ExtraPlaces;
    std::vector<Element> m_Segments;
    CBreadcrumbEdit m_Edit;
    RECT m_rcName{};
    bool m_bNameEditable = true;
    Button m_Extension, m_Copy, m_Browse;
    bool m_bRecentNamesInLastSegment = false;
    bool m_bSegmentClicksNavigate = true;
    int m_nHotSegment = -1;
    int m_nFadeStep = kFadeSteps;
    std::vector<RECT> m_FadingOut; // areas that were hot when the fade began
    bool m_bTracking = false;
    bool m_bTextGuard = false;
    bool m_bLayoutValid = false;
    bool m_bCompact = false;
    int m_nPreferredName = 0;
    std::vector<std::string> m_RecentNames;
    std::string m_strNameBeforeTyping;
    bool m_bNameBeforeTypingSaved = false;
    std::string m_strPrompt = "Select a folder or file";
    bool m_bEmpty = false;
    std::string m_strCopyPicture, m_strThemeSuffix;
    bool m_bCopyPictureLoaded = false;
    int m_nCopyPictureLoads = 0;
    bool m_bHasComputerIcon = false;
    std::string m_strComputerIcon;
    int m_nMenuNesting = 0;
    int m_nSavedSelStart = -1, m_nSavedSelEnd = -1;
    bool m_bRestorePending = false;
    bool m_bEditingFullPath = false;
    std::string m_strTextBeforePathEdit;
    CRecentFolders m_Recent;
    std::string m_strToolTip;
    wk::ToolTips m_ToolTips;
    int m_nThemeCode = 0;
    std::string m_strButtonTheme = "CXTPButtonTheme";
    std::function<std::string()> m_ThemeSuffix;
    std::function<int(const std::string&)> m_Measure;
    BreadcrumbServices m_Services;
    BreadcrumbMenu m_Menu;
    // The drawn drop-down's bars and the tag of each of its entries.
    std::unique_ptr<wk::CommandBar> m_pMenuHolder;
    std::map<const wk::BarControl*, std::int64_t> m_MenuTags;
};

// The image-manager id of a drop-down entry's freedesktop icon at a size (0: the themes have none;
// a MIME icon falls back on its media type's generic one). Each name and size is converted once
// per process; the count of conversions tells how often that happened.
UINT BreadcrumbMenuIconId(const std::string& name, int size);
int BreadcrumbMenuIconConversions();

// Every bar alive now (the automation lists them).
const std::vector<CShellBreadcrumbCtrl*>& LiveBreadcrumbBars();

} // namespace qc::ui
