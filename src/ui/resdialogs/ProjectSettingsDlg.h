#pragma once
// The project's metadata dialog: the meta tag editor in project mode with the XMP export options
// above a preview of the project's thumbnail. "Import thumbnail..." (or the editor's browse button
// of the "Thumbnail" row) loads a still picture; OK refuses a blank title, copies the edited record
// into the project when it changed and stores an imported picture as the project's JPEG thumbnail
// (quality 70, its decoded size). Cancel leaves the project as it was. A project with a metadata
// password opens read-only without the import. The pane arrangement ("ProjectSettingsLayout") and
// the window placement ("CProjectSettingsDlg_%i", per interface language) are saved at the end.

#include <cstdint>
#include <string>
#include <vector>

#include "model/project/Project.h"
#include "platform/gfx/Image.h"
#include "platform/window/core/Dialog.h"
#include "ui/resdialogs/ImagePreview.h"
#include "ui/resdialogs/MetaTagEditor.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

constexpr UINT IDD_PROJECT_SETTINGS = 228;
constexpr UINT IDD_PROJECT_SETTINGS_PAGE = 230;
constexpr UINT IDC_PROJECT_IMPORT_THUMBNAIL = 2262;
constexpr UINT IDC_PROJECT_EXPORT = 2253;
constexpr UINT IDC_PROJECT_PAGE = 2260;
constexpr int kThumbnailJpegQuality = 70;

// The metadata pane's size at 96 DPI for a reference screen: max(250, W * 250 / 1920) x
// max(440, H * 450 / 1080), then scaled to the DPI.
SIZE ProjectMetadataPaneSize(int referenceWidth, int referenceHeight, int dpi);

// An imported thumbnail: the file's bytes and the picture they decode to.
struct ThumbnailPicture {
    std::string bytes;
    std::string fileTitle;
    gfx::Image picture;
};
// Reads and decodes a still picture (false: unreadable, too large or not a picture).
bool LoadThumbnailPicture(const std::string& path, ThumbnailPicture& out);
// The picture's bytes decoded again and re-encoded as a JPEG of the quality (false: either failed).
bool EncodeThumbnailJpeg(const std::string& bytes, int quality, std::string& jpeg, int& width,
                         int& height);

class CProjectSettingsPane : public wk::Wnd {
public:
    static constexpr int kMetadataPane = 110;
    static constexpr int kThumbnailPane = 111;

    void SetProject(project::ProjectRef project) { m_Project = std::move(project); }
    const project::ProjectRef& GetProject() const { return m_Project; }
    bool m_bReadOnly = false;

    BOOL Create(wk::Wnd* parent, const RECT& where);
    CMetaTagEditor& GetEditor() { return m_Editor; }
    CImagePreview& GetPreview() { return m_Preview; }
    // Asks for a picture file and shows it; true when one was loaded.
    bool ImportThumbnail();
    bool IsThumbnailImported() const { return m_bImported; }
    const ThumbnailPicture& GetThumbnail() const { return m_Thumbnail; }
    void SaveLayout();
    SIZE GetMetadataPaneSize() const { return m_PaneSize; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);

private:
    void CreatePanes();
    void Layout();
    void ShowProjectThumbnail();

    CThemedFrame<CMetaTagEditor> m_Editor;
    CImagePreview m_Preview;
    wk::Static m_PaneCaptions[2];
    project::ProjectRef m_Project;
    ThumbnailPicture m_Thumbnail;
    bool m_bImported = false;
    SIZE m_PaneSize{250, 440};
};

class CProjectSettingsDlg : public wk::Dialog {
public:
    explicit CProjectSettingsDlg(wk::Wnd* parent = nullptr);
    CProjectSettingsPane& GetPage() { return m_Page; }
    std::string PlacementKey() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnImport();
    void OnSize(UINT type, int cx, int cy);

private:
    void Finish();
    void PlaceChildren();
    CThemedFrame<CProjectSettingsPane> m_Page;
    bool m_bPlaced = false;
};

// Runs the dialog over the project (read-only when asked); true on OK.
bool ShowProjectSettingsDialog(project::CProject* project, bool readOnly, wk::Wnd* parent);
// Makes the property pages' "More metadata..." open the dialog.
void InstallProjectSettingsDialog();

} // namespace qc::ui
