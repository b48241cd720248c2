#pragma once
// The rows of the resources list and the library's event sink that keeps them: one row per
// resource with sixteen cells (ID, kind, thumbnail, title, file name, duration, transparency, file
// size and the media details), grouped under the kind's caption, and the thumbnail pictures the
// rows show, made once per thumbnail key into the list's image manager.

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/refcount/BaseUnknown.h"
#include "model/library/LibraryServices.h"
#include "model/library/ResourceLibrary.h"
#include "platform/window/core/ReportControl.h"

class CResourceObject;

namespace qc::ui {

// The columns of the list, by their place in the column table.
enum ResourceColumn : int {
    kColumnID = 0,
    kColumnType,
    kColumnThumbnail,
    kColumnTitle,
    kColumnFileName,
    kColumnDuration,
    kColumnTransparency,
    kColumnFileSize,
    kColumnVideoCodec,
    kColumnResolution,
    kColumnFramerate,
    kColumnVideoBitrate,
    kColumnAudioCodec,
    kColumnFrequency,
    kColumnChannels,
    kColumnAudioBitrate,
    kResourceColumnCount
};
// The item index (the cell) each column of the table shows.
inline constexpr int kResourceColumnItem[kResourceColumnCount] = {0, 1, 2,  3,  7,  4,  5,  6,
                                                                  8, 9, 10, 11, 12, 13, 14, 15};
using ResourceColumnTable = std::array<wk::ReportColumn*, kResourceColumnCount>;

class CResourceRow;

// What a resource keeps of its row: the library compares it to find a row's resource.
class CResourceRowLink : public MyMem::IBaseUnknown {
public:
    explicit CResourceRowLink(CResourceRow* row);
    ~CResourceRowLink() override;
    CResourceRow* GetRow() const { return m_pRow.Get(); }

private:
    qc::TRef<CResourceRow> m_pRow;
};

// A resource's row: sixteen cells by item index, the kind, and the link its resource keeps.
class CResourceRow : public wk::ReportRecord {
public:
    explicit CResourceRow(int kind);
    const char* GetRuntimeClassName() const override { return "CResourceRow"; }
    int GetKind() const { return m_nKind; }
    // The link the resource holds (null once the resource let it go).
    const MyMem::IBaseUnknown* GetLink() const { return m_pLink; }
    BOOL CanReceiveBlocks() const override { return FALSE; }

private:
    friend class CResourceRowLink;
    int m_nKind;
    CResourceRowLink* m_pLink = nullptr;
};

// The resource of a row in a library (null for group rows and rows of other libraries).
ResourceObjectRef FindRowResource(const CResourceLibrary* library, const wk::ReportRow* row);
// The row of a resource in a list (null when it has none or the filter hides it).
wk::ReportRow* FindResourceRow(wk::ReportControl* list, const CResourceObject* resource);

// The thumbnail picture's width: 32 times the aspect ratio at the screen's DPI, between 2 and 50
// (DPI-scaled).
int ThumbnailPictureWidth(double aspect);
// A thumbnail cell's picture: grey border, black inside, the picture stretched over the inner
// height and pictureWidth (at most the inner width), centred.
gfx::Image DrawThumbnailCell(const gfx::Image& picture, int cellWidth, int cellHeight,
                             int pictureWidth);
// A picture or video resource's thumbnail as the list draws it (a width x height cell), added
// to `images` as the picture of command `id`; false when the resource gives no picture.
bool MakeThumbnailIcon(const CResourceObject& resource, wk::ImageManager& images, UINT id,
                       int width, int height);

class CResourcesLibraryProxy : public CResourceEventorUI {
public:
    CResourcesLibraryProxy();
    ~CResourcesLibraryProxy() override;

    void SetColumns(ResourceColumnTable* columns) { m_pColumns = columns; }
    // The list view (null: every operation does nothing from now on).
    void SetListView(wk::ReportView* view) { m_pView = view; }
    wk::ReportView* GetListView() const { return m_pView; }
    wk::ReportControl* GetList() const;
    // The frame rate, bit rate, frequency and file size suffixes (" fps", " kbps", " Hz", " Mb").
    void SetSuffixes(std::string fps, std::string kbps, std::string hz, std::string mb);

    // ---- the library's events ----
    void BeginUpdate(CResourceLibrary* library) override;
    void EndUpdate(CResourceLibrary* library) override;
    MyMem::TRefPtr<MyMem::IBaseUnknown>
    OnResourceAdded(CResourceLibrary* library, CResourceObject* resource, int flag) override;
    void OnResourceChanged(CResourceLibrary* library, CResourceObject* resource) override;
    void OnResourceRemoved(CResourceLibrary* library, CResourceObject* resource) override;
    bool IsReady(CResourceLibrary* library) override;

    // Builds a resource's row at the end of the list (no repopulation); null without a list, or
    // with requireWindow when the list window is gone. The link is the resource's to keep.
    MyMem::TRefPtr<MyMem::IBaseUnknown> MakeRecord(CResourceLibrary* library,
                                                   CResourceObject* resource, bool requireWindow,
                                                   const std::optional<std::string>& title = {});
    void UpdateRecord(CResourceLibrary* library, CResourceObject* resource);
    void RemoveRecord(CResourceObject* resource);
    // Every row and the selection go; false without a list window.
    bool ResetRecords();
    // Rows for every resource of the library, in category order.
    void AddAllRecords(CResourceLibrary* library);

    std::string MakeTitleText(const CResourceObject& resource,
                              const std::optional<std::string>& title = {}) const;
    // The resource's thumbnail in the list's image manager, or -1 (tried again next time).
    int GetThumbnailIndex(const CResourceObject& resource);
    const std::map<std::string, int>& GetThumbnailCache() const { return m_Thumbnails; }
    // How many thumbnail pictures were made (cache hits do not count).
    int GetThumbnailsMade() const { return m_nThumbnailsMade; }

private:
    void FillCells(CResourceRow* row, CResourceObject* resource);
    wk::ReportColumn* Column(int index) const;
    bool ThumbnailShown() const;

    ResourceColumnTable* m_pColumns = nullptr;
    wk::ReportView* m_pView = nullptr;
    std::string m_strFps = " fps", m_strKbps = " kbps", m_strHz = " Hz", m_strMb = " Mb";
    std::map<std::string, int> m_Thumbnails;
    UINT m_nNextImage = 1000;
    int m_nThumbnailsMade = 0;
};

// The program's store of resource icons while the pane lives: each picture goes into the list's
// images under an id of its own (from 100000 up, apart from the rows' thumbnails). A picture added
// off the user-interface thread waits there until the pane flushes the store (it is told by a
// posted message).
class CPaneIconStore : public qc::library::IResourceIconStore {
public:
    static constexpr int kFirstId = 100000;
    CPaneIconStore(wk::ImageManager* images, wk::HWND pane, UINT flushMessage);
    int AddIcon(CBufferedImage& picture) override;
    // On the user-interface thread: the waiting pictures into the list's images.
    void Flush();
    // The list goes: later pictures are only counted.
    void Detach();

private:
    std::mutex m_Mutex;
    wk::ImageManager* m_pImages;
    wk::HWND m_hPane;
    UINT m_nFlushMessage;
    int m_nNext = kFirstId;
    std::vector<std::pair<int, gfx::Image>> m_Pending;
};

} // namespace qc::ui
