#pragma once
// The settings of the telemetry property page: what the page shows and writes back for one
// telemetry resource — the duration rule, the conversions between stored sample counts and the
// milliseconds shown, the linked video, the point list shown, the fixed first and last positions
// and the coordinates pasted from the clipboard — and the page window with its property grid.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/telemetry/ResourceTelemetry.h"
#include "ui/commands/CommandIds.h"
#include "ui/propertygrid/CustomPropertyGrid.h"

namespace qc::ui {

// Milliseconds shown for a stored sample count, and back (p = coeffs, 100 when unset).
std::int64_t SamplesToMs(std::int32_t count, std::optional<double> coeffs);
std::int32_t MsToSamples(double ms, std::optional<double> coeffs);

// Two numbers from clipboard text: "48.1, 11.5" (a comma also serves as the decimal point);
// one number alone gives the second as 0. Text that is not a number gives 0.
std::pair<double, double> ParseClipboardCoordinates(const std::string& text);

// One fixed end of a camera path as the page edits it.
struct PositionOverride {
    bool on = false;
    double lat = 0, lon = 0;
};

// The dialog that hosts the page: redraws its preview when the points change.
class ITelemetryPreviewHost {
public:
    virtual ~ITelemetryPreviewHost() = default;
    virtual void UpdatePreview() = 0;
};

class CGoproSettings : public wk::Wnd {
public:
    // The grid's control id, the position buttons and the clipboard menu.
    static constexpr UINT kGridId = 110;
    static constexpr int kFirstPositionButton = 10000;
    static constexpr int kLastPositionButton = 10001;
    static constexpr UINT kPositionMenu = 35766;
    enum MenuCommand : UINT {
        kPasteBoth = ID_PASTE_BOTH_COORDINATES,
        kPasteLatitude = ID_PASTE_LATITUDE_ONLY,
        kPasteLongitude = ID_PASTE_LONGITUDE_ONLY,
        kCopyCoordinates = ID_COPY_COORDINATES_TO_CLIPBOARD,
        kCopyLink = ID_COPY_AS_LINK_TO_GOOGLE_MAPS,
        kSameAsFirst = ID_SET_SAME_AS_FIRST_TRACK_POINT,
        kSameAsLast = ID_SET_SAME_AS_LAST_TRACK_POINT,
    };
    // The items of the grid, by their ids.
    enum Item : UINT {
        kItemTitle = 1,
        kItemMetaCreator,
        kItemMetaName,
        kItemMetaDescription,
        kItemMetaLink,
        kItemMetaTime,
        kItemMetaAuthor,
        kItemShowData,
        kItemList, // the route or the track
        kItemSegment,
        kItemListDescription,
        kItemListLink,
        kItemLinkedVideo,
        kItemMinDistance,
        kItemMinVelocity,
        kItemMinSamples,
        kItemMaxSamples,
        kItemDop,
        kItemKeepPosition,
        kItem3dFix,
        kItemDetectBad,
        kItemDuration,
        kItemDurationSeconds,
        kItemFirstPoint,
        kItemFirstLat,
        kItemFirstLon,
        kItemLastPoint,
        kItemLastLat,
        kItemLastLon,
    };

    ~CGoproSettings() override;
    // Creates the page window and its grid, which fills the page.
    bool Create(wk::Wnd* parent, const RECT& rect, UINT id = 0);
    void SetDialog(ITelemetryPreviewHost* dialog) { m_pDialog = dialog; }
    CCustomPropertyGrid& GetGrid() { return m_Grid; }
    // Builds the grid's items from the resource (the expanded and selected state kept).
    void FillGrid();
    // An item of the grid, or null when it does not exist.
    wk::PGItem* GetItem(Item item) const;

    // Takes the resource (and its title when asked), its fixed positions and its linked video.
    void SetResource(const MyMem::TRefPtr<formats::CResourceTelemetry>& resource, bool takeTitle);
    // The duration rule of the resource: mode 2 takes its default duration, or the samples ×
    // coeffs.
    void InitDuration(std::int32_t durationMode, std::optional<double> defaultDuration);
    // The mode, and the seconds (at least 0.001) unless the mode is 0 or the seconds are 0.
    std::pair<std::int32_t, std::optional<double>> GetDuration() const;
    // Recomputes the seconds shown for the current mode.
    void UpdateDuration();
    void SetDurationMode(std::int32_t mode) {
        m_nDurationMode = mode;
        UpdateDuration();
        m_bModified = true;
    }
    double GetDurationSeconds() const { return m_dDuration; }
    // The videos of the resource's library in list order; the index linked by the resource's UID.
    const std::vector<int>& GetVideoIds() const { return m_VideoIds; }
    int GetLinkedIndex() const { return m_nLinkedIndex; }
    void SetLinkedIndex(int index) {
        m_nLinkedIndex = index;
        m_bModified = true;
    }
    // The resource UID of the linked video; empty when the index is out of range or it is gone.
    std::string GetLinkedVideoUid() const;
    // A camera's first track segment, or the GPX list of the page's own selection (clamped, the
    // numbers written back).
    const formats::TelemetrySegment* GetPointsToShow(const formats::TelemetryTrackSet& set,
                                                     bool camera);
    void SetSelection(int kind, int number, int segment);
    // Whether the first and last position check boxes can be changed in the current mode.
    bool IsFirstPositionEditable() const { return m_nDurationMode == 1 || m_nDurationMode == 5; }
    bool IsLastPositionEditable() const { return m_nDurationMode == 1 || m_nDurationMode == 4; }
    // Writes the page's fixed positions into the resource; true when that changed it (a coordinate
    // of 0 or an unchecked box clears the position).
    bool ApplyPositions();
    PositionOverride& First() { return m_First; }
    PositionOverride& Last() { return m_Last; }

    const std::string& GetTitle() const { return m_strTitle; }
    // Also writes the title item.
    void SetTitle(const std::string& title);
    bool IsModified() const { return m_bModified; }
    const formats::GpxSelection& GetSelection() const { return m_Selection; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnGridNotify(WPARAM code, LPARAM l);
    LRESULT OnSizeMessage(WPARAM w, LPARAM l);

private:
    void OnItemChanged(wk::PGItem* item);
    // Reads a changed filter item into the resource; true when the value changed.
    bool ReadFilterItem(wk::PGItem* item);
    // The clipboard menu of a position's in-place button.
    void OnPositionButton(int buttonId);
    // Reads the position items, writes changes into the resource; true when it changed.
    bool ApplyPositionItems();
    void UpdatePositionItems();
    void WriteDurationItem();
    void WritePositionItems(bool first);
    bool IsCamera() const;
    wk::PGItem* Add(wk::PGItem* parent, wk::PGItem* item, Item id);

    CCustomPropertyGrid m_Grid;
    ITelemetryPreviewHost* m_pDialog = nullptr;
    std::map<UINT, wk::PGItem*> m_Items;
    bool m_bFirstShownOn = false, m_bLastShownOn = false;
    MyMem::TRefPtr<formats::CResourceTelemetry> m_Resource;
    std::string m_strTitle;
    bool m_bModified = false;
    PositionOverride m_First, m_Last;
    std::vector<int> m_VideoIds;
    int m_nLinkedIndex = -1;
    formats::GpxSelection m_Selection{0, 0, false, 0}; // number, segment, kind chosen, kind
    std::int32_t m_nDurationMode = 1;
    double m_dDuration = 0;
};

} // namespace qc::ui
