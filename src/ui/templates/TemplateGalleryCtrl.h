#pragma once
// The template gallery: a vertically scrolling window of collapsible groups, one per catalogue
// folder, each group a caption drawn by the gallery over one tile container window. Tiles show the
// template's picture from the file cache (fetched by the download workers when missing) and, under
// the pointer, its preview clip decoded at the picture size. The gallery keeps a multiple
// selection across its groups, the hovered tile and an anchor; it offers the tile menu over the
// templates pane it serves and drags the selected templates as the pane's rows are dragged.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/ToolTips.h"
#include "settings/appsettings/TemplateAction.h"
#include "ui/animatedlist/AnimatedList.h"
#include "ui/templates/GalleryLayout.h"
#include "ui/templates/GalleryWorkers.h"
#include "ui/templates/TemplateGallery.h"

namespace wk {
class Menu;
class DataObject;
} // namespace wk

namespace qc::ui {

class CJsonWriter;
class CTemplatesPane;
class CTemplateGallery;

// What the gallery tells its host (also raised on the settings object's template-action signal).
using settings::structSignalTemplateAction;

// One group's tiles.
class CPreviewContainer : public wk::Wnd, public wk::ToolTipSource {
public:
    explicit CPreviewContainer(CTemplateGallery& gallery);
    ~CPreviewContainer() override;
    BOOL CreateContainer(wk::Wnd* parent, const RECT& r);

    std::string m_GroupNodeUid;
    std::vector<TGalleryItem> m_Tiles;

    void SetTileSize(gallery::Size2 size, bool alsoPreview);
    void SetPreviewSize(gallery::Size2 size) { m_PreviewSize = size; }
    void SetSpacing(gallery::Size2 spacing) { m_Spacing = spacing; }
    gallery::Size2 GetTileSize() const { return m_TileSize; }
    gallery::Size2 GetPreviewSize() const { return m_PreviewSize; }
    gallery::Size2 GetSpacing() const { return m_Spacing; }
    int GetColumns() const { return m_Columns; }
    // Appends the items from start up to the next group item; the index where it stopped.
    std::size_t AppendTiles(const std::vector<TGalleryItem>& items, std::size_t start);
    // {width, height} for a width; the columns are kept when asked.
    std::pair<int, int> CalcSize(int width, bool storeColumns);
    // Client coordinates of the window; logical: of the whole grid (the window shows the part of
    // the grid from m_nOffset down).
    RECT GetTileRect(int index) const;
    RECT GetLogicalTileRect(int index) const;
    int IndexAt(POINT client) const;
    int m_nOffset = 0;
    int FindTileBySourceUid(const std::string& uid) const;
    std::string GetTileSourceUid(int index) const;
    // (first, last) of the tiles inside the gallery's view, (-1, -1) for none.
    std::pair<int, int> GetVisibleTileRange(bool fullyVisibleOnly) const;
    bool IsTileVisible(int index) const;
    void InvalidateTile(int index, bool updateNow = false);
    void SetPlaying(bool on) { m_bPlaying.store(on); }
    bool IsPlaying() const { return m_bPlaying.load(); }
    // The caption of the tile under a client point ("" outside the tiles).
    std::string GetToolTipText(POINT client) const;
    // The tile index under a client point whose rectangle holds it, else -1.
    int HitTile(POINT client) const;
    // The hovered tile's caption as the tip (its caption strip while its clip plays).
    INT_PTR OnToolHitTest(POINT point, wk::ToolInfo* ti) override;
    wk::ToolTips& GetToolTips() { return m_ToolTips; }

    // Mouse, as the window's messages deliver them (client points, MK_ key flags).
    void OnMouseMove(UINT keys, POINT p);
    void OnMouseLeave();
    void OnButton(bool pressed, UINT keys, POINT p);
    void OnRightButtonDown(UINT keys, POINT p);

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    friend class CTemplateGallery;
    void Paint();
    TPreviewRequest MakeRequest(int index) const;
    void OnFileReady(int index, bool video);
    void OnFrameReady(int index, bool next);

    CTemplateGallery& m_Gallery;
    gallery::Size2 m_TileSize{150, 150}, m_Spacing{5, 5}, m_PreviewSize{150, 150};
    int m_Columns = 1;
    std::atomic<bool> m_bPlaying{false};
    bool m_bTracking = false;
    wk::ToolTips m_ToolTips;
};

class CTemplateGallery : public CAnimatedListBase, public ITemplateGalleryFeed {
public:
    CTemplateGallery();
    ~CTemplateGallery() override;

    // ---- set by the host before Initialize
    int m_nMode = 0;
    CTemplatesPane* m_pOwnerPane = nullptr;
    // Mode 0: the editor page's templates pane.
    std::function<CTemplatesPane*()> m_EditorPaneLookup;
    // Mode 0: shows and activates the preview docking pane when it is not the active one (true
    // when it did).
    std::function<bool()> m_ActivatePreviewPane;
    // Whether the gallery's top-level window is the active one (none: taken as active, the
    // window layer does not track activation); a clip stops when it is not.
    std::function<bool()> m_IsTopLevelActive;
    bool IsTopLevelActive() const { return !m_IsTopLevelActive || m_IsTopLevelActive(); }
    void ClearHover() { m_Hover = {}; }
    // Whether the scene window's preview plays (the tile menu greys most items then).
    std::function<bool()> m_IsScenePlaying;
    // "Preview in Sources" of the tile menu (none: the item is greyed).
    std::function<void(const catalogue::TemplateRef&)> m_PreviewInSources;
    std::function<void(const structSignalTemplateAction&)> m_OnTemplateAction;
    // The download function of the workers (tests give their own); none: the service's.
    std::function<std::pair<bool, std::string>(const std::string&, const std::atomic<std::uint8_t>*,
                                               bool)>
        m_Download;
    bool m_bStartThreads = true;

    BOOL CreateGallery(wk::Wnd* parent, const RECT& r, UINT id);
    void Initialize();

    // ---- ITemplateGalleryFeed
    void FillList(const std::vector<TGalleryItem>& items, int width, bool keepSelection) override;
    bool IsEmpty() const override { return m_Groups.empty(); }
    bool IsVisible() const override { return GetSafeHwnd() && IsWindowVisible(); }
    int GetWidth() const override;
    void StopPendingJobs() override;
    void Refresh() override;
    void UpdateFavoriteMarks(const std::vector<catalogue::TemplateRef>& nodes) override;

    void UpdateFavoriteMark(const catalogue::TemplateRef& node);
    bool RefreshGroup(CTemplatesPane* pane, CPreviewContainer* container,
                      const std::string& folderUid);
    CTemplatesPane* GetOwnerPane() const;
    CTemplatesPane* GetSelectedTemplates(std::vector<catalogue::TemplateRef>& out) const;
    CPreviewContainer* FindTile(const std::string& uid, int* index) const;
    std::shared_ptr<CPreviewContainer> FindContainerPtr(const CPreviewContainer* c) const;
    std::shared_ptr<CPreviewContainer> FindContainerByWindow(HWND h) const;
    void ShowTemplate(const std::string& uid);
    void EnsureTileVisible(CPreviewContainer* c, int tile);
    bool IsSingleItemMode() const { return m_bSingleItemMode; }
    void UpdateSingleItemPlayback(std::optional<bool> visible = std::nullopt);
    // The window shown (mode 0: the list's items again) or hidden (the clip stops at once).
    void OnShown(bool shown);
    // Groups: captions, expansion and containers in order.
    int GetGroupCount() const { return int(m_Groups.size()); }
    CPreviewContainer* GetContainer(int group) const;
    bool IsGroupExpanded(int group) const;
    void ExpandGroup(int group, bool expanded);
    int GetScrollOffset() const { return m_nScroll; }
    void ScrollTo(int y);

    // ---- layout
    int GetColumnCount(int width) const;
    int GetRowHeight() const { return m_TileSize.cy + m_Spacing.cy; }
    void SetPreviewSize(gallery::Size2 s, bool scaleForDpi);
    void SetTileSize(gallery::Size2 s, bool scaleForDpi);
    void SetTileSpacing(gallery::Size2 s, bool scaleForDpi);
    gallery::Size2 GetTileSize() const { return m_TileSize; }
    gallery::Size2 GetPreviewSize() const { return m_PreviewSize; }
    std::optional<gallery::Size2> GetSingleItemTileSize() const { return m_SingleTile; }
    std::optional<gallery::Size2> GetSingleItemPreviewSize() const { return m_SinglePreview; }
    // The size change of the window (client width and height).
    void OnSizeChanged(int width, int height);

    // ---- pictures
    bool DrawTilePreview(const TGalleryItem& item, CPreviewContainer& c, int tile,
                         gfx::Canvas* canvas, POINT at);
    const gfx::Image* LoadTilePreview(const TGalleryItem& item, gallery::Size2 size);
    void InvalidateCachedPreviews(CPreviewContainer* c);
    int GetCacheSlotCount() const { return int(m_Cache.size()); }
    int GetNextCacheSlot() const { return m_nNextSlot; }
    const TGalleryItem* GetCacheKey(int slot) const { return m_Cache[std::size_t(slot)].key; }
    void ResizeCache(int slots);
    RECT GetTileZoneRect(const RECT& tile, int zone) const;
    COLORREF GetTileColor(bool alternate) const { return alternate ? 0x4B4839 : 0x333333; }

    // ---- selection, keys, mouse
    struct TileRef {
        CPreviewContainer* container = nullptr;
        int tile = -1;
        friend bool operator==(const TileRef&, const TileRef&) = default;
    };
    struct Hover {
        CPreviewContainer* container = nullptr;
        int tile = -1;
        bool overMenu = false;
    };
    void OnTileClick(CPreviewContainer* c, int tile, const TGalleryItem* item, bool invalidate,
                     UINT keys, bool pressed);
    void ClearSelection(bool invalidate, bool clearAnchor);
    bool IsTileSelected(const CPreviewContainer* c, int tile) const;
    const std::vector<TileRef>& GetSelection() const { return m_Selection; }
    TileRef GetAnchor() const { return m_Anchor; }
    std::vector<std::string> GetSelectedNames(const CPreviewContainer* c = nullptr) const;
    void SelectNames(CPreviewContainer* c, const std::vector<std::string>& uids);
    void DeselectNames(const std::vector<std::string>& uids);
    CPreviewContainer* FindSelectedTileContainer(const std::string& uid) const;
    std::pair<int, bool> SetHoverTile(CPreviewContainer* c, int tile, bool overMenu);
    const Hover& GetHoverTile() const { return m_Hover; }
    void OnKey(UINT vk, bool ctrl);
    void MoveFocus(CPreviewContainer* c, int tile, UINT vk);
    TileRef GetNavigationStart(bool topmost) const;
    void SelectAll();
    void OnEmptyAreaClick(bool invalidate);
    // Drags the selected templates as the templates pane's rows are dragged.
    void DragSelectedTemplates();
    // The tile menu at a gallery client point; true when shown (the press is consumed).
    bool ShowTileMenu(POINT p, UINT keys, bool left);
    bool IsMixedFavourites() const { return m_bMixedFavorites; }
    // The press point recorded for the drag threshold (gallery client coordinates).
    POINT m_ButtonDown{};

    CPreviewWorkers& Workers() { return *m_pWorkers; }
    // The container windows alive now: the workers ask from their threads whether a request's
    // window still exists (the window layer's own table is the user-interface thread's).
    void SetWindowAlive(HWND h, bool alive);
    bool IsWindowAlive(HWND h) const;
    // The preview request signal: the workers' slot.
    void OnPreviewRequest(const TPreviewRequest& r, int kind);
    // Requests sent to the workers, for tests (kind, uid).
    std::vector<std::pair<int, std::string>> m_SentRequests;
    bool m_bRecordRequests = false;

    // "gallery" {mode, groups [{caption, expanded, rect, tiles [...]}]} (screen rectangles).
    void Describe(CJsonWriter& w) const;
    const gfx::Image& GetFavouriteIcon(bool favourite) const {
        return favourite ? m_FavIcon : m_NotFavIcon;
    }
    gallery::Size2 GetCornerIconSize() const {
        return m_bSingleItemMode ? m_SingleCornerIcon : m_CornerIcon;
    }
    const std::string& GetUserTemplateCaption() const { return m_UserCaption; }
    COLORREF GetBackColor() const { return m_BackColor; }
    COLORREF GetCaptionColor() const { return m_CaptionColor; }
    COLORREF GetTextColor() const { return m_TextColor; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnAnimationFrame() override;

private:
    struct Group {
        std::string caption;
        bool expanded = true;
        std::shared_ptr<CPreviewContainer> container;
    };
    struct Slot {
        const TGalleryItem* key = nullptr;
        gfx::Image image;
    };
    int CaptionHeight() const;
    RECT CaptionRect(int group) const;
    void Layout();
    void Paint();
    int GroupIndex(const CPreviewContainer* c) const;
    void SelectRange(CPreviewContainer* c, int tile, bool invalidate);
    void SendAction(std::uint8_t action, bool selectionChanged, bool tileClick,
                    catalogue::TemplateRef node);
    void SendSelectionChanged();
    void LoadResources();
    void RunTileMenuCommand(UINT id, const std::vector<catalogue::TemplateRef>& nodes);

    std::vector<Group> m_Groups;
    // Containers of the previous fill: released from posted work, since a fill can come from a
    // container's own message (its tile menu, its drag).
    std::vector<std::shared_ptr<CPreviewContainer>> m_Retired;
    int m_nScroll = 0, m_nContentHeight = 0;
    gallery::Size2 m_TileSize{116, 88}, m_PreviewSize{112, 64}, m_Spacing{5, 5};
    std::optional<gallery::Size2> m_SingleTile, m_SinglePreview;
    bool m_bSingleItemMode = false, m_bAutoPlay = true, m_bMixedFavorites = false;
    bool m_bInitialized = false;
    std::vector<TileRef> m_Selection;
    TileRef m_Anchor;
    Hover m_Hover;
    mutable std::recursive_mutex m_CacheLock;
    mutable std::mutex m_WindowsLock;
    std::vector<HWND> m_LiveWindows;
    std::vector<Slot> m_Cache;
    int m_nNextSlot = 0;
    gfx::Image m_FavIcon, m_NotFavIcon;
    gallery::Size2 m_CornerIcon, m_SingleCornerIcon;
    std::string m_UserCaption = "Custom template";
    COLORREF m_BackColor = 0xFF000000, m_CaptionColor = 0, m_TextColor = 0xFFFFFF;
    std::unique_ptr<CPreviewWorkers> m_pWorkers;
};

// The editor's gallery (the template preview pane's), for the automation requests.
CTemplateGallery* GetEditorGalleryCtrl();
void SetEditorGalleryCtrl(CTemplateGallery* gallery);
// "dump gallery", "gallery hover <node>" and "gallery drag <node>... to <window-id> <x> <y>".
std::string GalleryRequest(CTemplateGallery* gallery, const std::string& verb,
                           const std::vector<std::string>& args);
// The target of a drag request's "to <window-id> <x> <y>" (to: the "to" word): the window and
// the point in it, in screen coordinates; false when the id names no window.
bool ParseDropTarget(std::vector<std::string>::const_iterator to, HWND& window, POINT& screen);

} // namespace qc::ui
