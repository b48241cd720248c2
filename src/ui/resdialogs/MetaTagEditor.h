#pragma once
// The meta tag editor: a page with a property grid that edits descriptive metadata in one of two
// modes.
//
// Project mode edits the page's own copy of a project's tag record (title, author, publisher,
// copyright, creation date with its "save date" toggle, description, keywords, identifier, ISRC
// with its toggle, the thumbnail's title with its toggle and a browse button) and shows the
// project's frame size, frame rate and audio format read-only; with export options the XMP choice
// and "Include markers" sit above the grid. Resource mode shows a library resource's description
// and its media information stream by stream, with the title, the camera angle and the camera
// name editable. The host reads the record, the title and the media information back with the
// changed flag when the user confirms.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/xmp/ProjectMetaTags.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceObject.h"
#include "model/params/GridItem.h"
#include "platform/window/core/Controls.h"
#include "ui/propertygrid/CustomPropertyGrid.h"

namespace qc::ui {

// The label of an ITU-T H.273 code of a colour enumeration (kind 0 primaries, 1 transfer
// characteristic, 2 colour space, 3 range, 4 chroma sample location); reserved and unspecified
// codes give the language texts "HDR.Reserved" and "HDR.Unspecified".
std::string ColorCodeLabel(int kind, int code);
// The container name of a media description's container type ("" for unknown types).
std::string ContainerName(std::int32_t type);
// A media creation-time text as the settings' date format followed by " %T" in local time, or the
// text unchanged when the media layer cannot read it.
std::string FormatCreationTime(const std::string& text, const std::string& dateFormat);

class CMetaTagEditor : public wk::Wnd {
public:
    static constexpr UINT kGridId = 110;
    static constexpr UINT kExportLabel = 2358;
    static constexpr UINT kExportCombo = 2252;
    static constexpr UINT kIncludeMarkers = 2622;
    static constexpr UINT kLine = 2623;
    static constexpr int kThumbnailButton = 1002;

    CMetaTagEditor();
    ~CMetaTagEditor() override;

    // Set by the host before the page is created.
    bool m_bShowExportOptions = false;
    bool m_bReadOnly = false;
    // The thumbnail item's browse button: the host imports a picture; true when it did.
    std::function<bool(CMetaTagEditor&)> m_ThumbnailButton;
    // The frame rate of the project whose time-code format durations take (0: the default).
    double m_dTimeCodeRate = 0;

    BOOL Create(wk::Wnd* parent, const RECT& where, UINT id = 110);

    // Project mode: the record is copied and shown.
    void SetProjectTags(const xmp::ProjectMetaTags& tags);
    // Resource mode: the resource's description (its title from its file name when asked).
    void SetResource(ResourceObjectRef resource, bool resetTitle);
    const xmp::ProjectMetaTags& GetTags() const { return m_Tags; }
    const TMediaInfo& GetMediaInfoBlock() const { return m_MediaInfo.Info; }
    bool IsModified() const { return m_bChanged; }
    bool IsProjectMode() const { return m_bProjectMode; }
    void SetThumbnailTitle(const std::string& title);

    // What the image and video dialogs use: the resource's title and its media information (null
    // without one).
    void Fill(CResourceObject* resource, bool titleFromFileName);
    const std::string& GetTitle() const { return m_strTitle; }
    void SetTitle(const std::string& title);
    bool IsChanged() const { return m_bChanged; }
    const CResourceMediaInfo* GetMediaInfo() const {
        return m_bHasMediaInfo ? &m_MediaInfo : nullptr;
    }
    void SetReadOnly(bool readOnly);

    void FillGrid();
    CCustomPropertyGrid& GetGrid() { return m_Grid; }
    // The grid's notifications as the page takes them (the tests call it too).
    void OnGridChange(const PropertyChangeNotice& notice);

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnGridNotify(WPARAM code, LPARAM l);
    void OnSize(UINT type, int cx, int cy);
    void OnExportChoice();
    void OnIncludeMarkers();

private:
    void FillProjectRows(IGridItem* category);
    void FillResourceRows(IGridItem* category);
    void FillMediaInfoRows(IGridItem* category);
    void Layout();

    CCustomPropertyGrid m_Grid;
    wk::Static m_Label;
    wk::ComboBox m_Combo;
    wk::Button m_Markers;
    int m_nGridTop = 0;
    ResourceObjectRef m_Resource;
    std::string m_strTitle;
    xmp::ProjectMetaTags m_Tags;
    qc::library::MediaInfoHolder m_MediaInfo;
    bool m_bProjectMode = false;
    bool m_bHasMediaInfo = false;
    bool m_bChanged = false;
    bool m_bLoaded = false; // a record was loaded (project mode)
    // Project mode: the ten tag items; resource mode: title, angle, camera.
    GridItemRef m_Title, m_Author, m_Publisher, m_Copyright, m_Date, m_Description, m_Keywords,
        m_Identifier, m_Isrc, m_Thumbnail, m_Angle, m_Camera;
    std::vector<GridItemRef> m_Rows; // every other row made (kept until the next fill)
};

} // namespace qc::ui
