#pragma once
// The settings dialogs of one library resource: rename, inspect, preview, replace by an imported
// file and export. CImageSettingsDlg shows the picture, CSoundSettingsDlg and CVideoSettingsDlg
// play the medium with a seek slider, a position text, mute and volume. The resources pane gives
// them the resource and the project and applies the outcome: a replaced resource (IsReplaced, the
// new one in GetResource) or a changed one, and the modified flag.
//
// A title must be usable as a file name: not empty, not "." or "..", no "/" or "\", no control
// character, none of the characters exported file names refuse, no reserved device name, and at
// most 255 bytes with its extension. Nothing is created to find out.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "model/library/MediaResource.h"
#include "model/library/ResourceObject.h"
#include "model/project/Project.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/SliderEx3.h"
#include "ui/controls/Volume.h"
#include "ui/resdialogs/ImagePreview.h"
#include "ui/resdialogs/MetaTagEditor.h"
#include "ui/uihelpers/EventsHelper.h"

namespace media {
class Object;
}

namespace qc::ui {

constexpr UINT IDD_IMAGE_SETTINGS = 226;
constexpr UINT IDD_SOUND_SETTINGS = 229;
constexpr UINT IDD_VIDEO_SETTINGS = 231;
constexpr UINT IDC_RES_TITLE = 2246;
constexpr UINT IDC_RES_EXPORT = 2253;
constexpr UINT IDC_RES_PLAY = 2255;
constexpr UINT IDC_RES_PREVIEW = 2260;
constexpr UINT IDC_RES_IMPORT = 2262;
constexpr UINT IDC_RES_POSITION = 2263;
constexpr UINT IDC_RES_VIDEO = 2264;
constexpr UINT IDC_RES_SLIDER = 2287;
constexpr UINT IDC_RES_MUTE = 2036;
constexpr UINT IDC_RES_VOLUME = 2291;
constexpr int kMetadataPaneId = 110;
// Posted by the player's position event while the dialog is visible.
constexpr UINT WM_RES_POSITION = 1204;

// Whether a title can name a file with that extension (see above).
bool IsUsableFileTitle(const std::string& title, const std::string& extension = {});
// The metadata pane's size at 96 DPI for the program's reference screen (each side used only when
// at least 1): max(250, W * 250 / 1920) x max(600, H * 600 / 1080), then scaled to the DPI.
SIZE MetadataPaneSize(int referenceWidth, int referenceHeight, int dpi);

// What the dialogs reach outside: the export of the resources pane and the program's options.
struct ResourceDialogServices {
    // Exports the resource's medium to a file of the user's choice.
    std::function<void(CResourceObject*)> exportResource;
    // The application's temporary folder (empty: the system's).
    std::function<std::string()> tempFolder;
    // The window-placement index of the general options page.
    std::function<int()> placementIndex;
    // The reference screen of the pane sizes and the DPI.
    std::function<SIZE()> referenceScreen;
};
ResourceDialogServices& GetResourceDialogServices();

// The player the sound and video dialogs drive (the media layer's, or a test double).
class IDialogPlayer {
public:
    virtual ~IDialogPlayer() = default;
    virtual bool HasAudioOutput() = 0;
    // Volume 0..100 and the mute flag through the program's audio settings.
    virtual void ApplyAudio(int volume, bool mute) = 0;
    // Attaches the video view (renderer kinds tried in order); false when none is taken.
    // The presenter (media::IVideoPresenter) the video view made.
    virtual bool AttachVideo(void* presenter) = 0;
    virtual bool SetSource(media::Object* source) = 0;
    virtual int GetState() = 0; // 0 stopped, 1 playing
    virtual double GetPosition() = 0;
    virtual void Start(int mode) = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Seek(double ms) = 0;
    // Events: (1, position ms) and (3, 0) from the player's threads; null: none.
    virtual void SetEventHandler(std::function<void(int id, double value)> handler) = 0;
    // Stops and joins the player's threads; no event arrives afterwards.
    virtual void Close() = 0;
};
// Makes a player for a dialog (null: none could be made, logged by the maker).
using DialogPlayerFactory = std::function<std::unique_ptr<IDialogPlayer>(const char* logSource)>;
void SetDialogPlayerFactory(DialogPlayerFactory factory);
std::unique_ptr<IDialogPlayer> CreateDialogPlayer(const char* logSource);

class CResourceSettingsDlg : public wk::Dialog {
public:
    CResourceSettingsDlg(UINT templateId, wk::Wnd* parent);
    ~CResourceSettingsDlg() override;

    void SetResource(ResourceObjectRef resource, project::ProjectRef project);
    const ResourceObjectRef& GetResource() const { return m_Resource; }
    bool IsModified() const { return m_bModified; }
    bool IsReplaced() const { return m_bReplaced; }
    bool IsClosing() const { return m_bClosing; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnImport();
    void OnExport();

    // What differs by kind.
    virtual std::string GetEditedTitle() const = 0;
    virtual void ShowTitle(const std::string& title, bool fromFile) = 0;
    virtual const char* FileFilter() const = 0;
    virtual int ImportErrorId() const = 0;
    virtual ResourceObjectRef NewResource(const std::shared_ptr<CResourceLibrary>& library) = 0;
    virtual bool LoadNew(CResourceObject& resource, const std::string& path) = 0;
    virtual void ShowResource() = 0;
    virtual void RefreshResourceOnOK() = 0;
    virtual void PauseForImport() {}
    // Stops the player and saves the layout and the placement.
    virtual void Stop() { m_bClosing = true; }
    // The default title: the file name without its extension.
    std::string DefaultTitle() const;

    ResourceObjectRef m_Resource;
    project::ProjectRef m_Project;
    bool m_bModified = false;
    bool m_bReplaced = false;
    bool m_bClosing = false;
};

// The image and video dialogs: the metadata page in pane 110 beside the view, with the layout and
// the window placement saved when the dialog stops.
class CPaneResourceDlg : public CResourceSettingsDlg {
public:
    using CResourceSettingsDlg::CResourceSettingsDlg;
    CMetaTagEditor& GetMetaTagEditor() { return m_MetaTags; }
    // The layout key ("ImageSettingsLayout") and the placement key ("CImageSettingsDlg_%i").
    virtual const char* LayoutKey() const = 0;
    virtual const char* PlacementFormat() const = 0;
    std::string PlacementKey() const;
    SIZE GetPaneSize() const { return m_PaneSize; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    BOOL OnInitDialog() override;
    void Stop() override;
    // Lays out the view (and the player's row) in the area left of the pane above the buttons.
    virtual void LayoutContent(const RECT& area) { (void)area; }
    std::string GetEditedTitle() const override { return m_MetaTags.GetTitle(); }
    void ShowTitle(const std::string& title, bool fromFile) override;
    void RefreshResourceOnOK() override;
    virtual void RefreshStream() = 0;
    // The buttons at the bottom, the pane at the right, the content in the rest.
    void PlaceChildren();
    bool m_bPlaced = false;

    CMetaTagEditor m_MetaTags;
    SIZE m_PaneSize{};
};

class CImageSettingsDlg : public CPaneResourceDlg {
public:
    explicit CImageSettingsDlg(wk::Wnd* parent = nullptr);
    CImagePreview& GetPreview() { return m_Preview; }
    const char* LayoutKey() const override { return "ImageSettingsLayout"; }
    const char* PlacementFormat() const override { return "CImageSettingsDlg_%i"; }

protected:
    BOOL OnInitDialog() override;
    const char* FileFilter() const override;
    int ImportErrorId() const override { return 24036; }
    ResourceObjectRef NewResource(const std::shared_ptr<CResourceLibrary>& library) override;
    bool LoadNew(CResourceObject& resource, const std::string& path) override;
    void ShowResource() override;
    void RefreshStream() override;
    void LayoutContent(const RECT& area) override;

private:
    CImagePreview m_Preview;
};

class CIconButton;

// What the sound and the video dialog share: the player and its controls.
class CPlayerResourceDlg : public CPaneResourceDlg {
public:
    CPlayerResourceDlg(UINT templateId, wk::Wnd* parent, const char* logSource, bool withPane);
    ~CPlayerResourceDlg() override;
    IDialogPlayer* GetPlayer() const { return m_Player.get(); }
    CSliderEx3& GetSlider() { return m_Slider; }
    CVolume& GetVolumeControl() { return m_Volume; }
    // The icon names the play and mute buttons show.
    const std::string& GetPlayIcon() const { return m_PlayIcon; }
    const std::string& GetMuteIcon() const { return m_MuteIcon; }
    int GetVolume() const { return m_nVolume; }
    bool IsMuted() const { return m_bMute; }
    bool IsDragging() const { return m_bDragging; }

    void OnPlayPause();
    void OnMute();
    // The player's events as the dialog takes them on its own thread.
    void OnPositionChanged();
    void OnEndOfPlayback();

protected:
    WK_DECLARE_MESSAGE_MAP()
    BOOL OnInitDialog() override;
    void Stop() override;
    void PauseForImport() override;
    LRESULT OnPositionMessage(WPARAM, LPARAM);
    LRESULT OnEndMessage(WPARAM, LPARAM);
    LRESULT OnControlDragged(WPARAM, LPARAM);
    LRESULT OnControlFinal(WPARAM, LPARAM);
    // Gives the player the resource's media file (assigning its stream first when it has none)
    // and starts it with -1.
    void OpenResourceInPlayer();
    // The media file object the player takes (null: none).
    virtual media::Object* MediaSourceOf(CResourceObject& resource) = 0;
    virtual void AttachView() {}
    void ShowIcon(UINT id, const std::string& name);
    std::string PositionText(double ms) const;

    std::unique_ptr<IDialogPlayer> m_Player;
    std::unique_ptr<CIconButton> m_PlayButton, m_MuteButton;
    std::recursive_mutex m_Lock;
    CSliderEx3 m_Slider;
    CVolume m_Volume;
    std::string m_PlayIcon = "PLAYSVG";
    std::string m_MuteIcon = "MUTE1SVG";
    int m_nVolume = 100;
    bool m_bMute = false;
    bool m_bDragging = false;
    bool m_bWithPane;
    // Lives as long as the dialog; cleared before the player goes (events after Stop do nothing).
    media::Ref<CEventsHelper<CPlayerResourceDlg>> m_Events;
    // The media file the player reads (the dialog's own reference, let go at the stop).
    qc::library::FileDescRef m_File;
};

class CSoundSettingsDlg : public CPlayerResourceDlg {
public:
    explicit CSoundSettingsDlg(wk::Wnd* parent = nullptr);
    const char* LayoutKey() const override { return ""; }
    const char* PlacementFormat() const override { return ""; }

protected:
    BOOL OnInitDialog() override;
    std::string GetEditedTitle() const override;
    void ShowTitle(const std::string& title, bool fromFile) override;
    const char* FileFilter() const override;
    int ImportErrorId() const override { return 24035; }
    ResourceObjectRef NewResource(const std::shared_ptr<CResourceLibrary>& library) override;
    bool LoadNew(CResourceObject& resource, const std::string& path) override;
    void ShowResource() override;
    void RefreshResourceOnOK() override;
    void RefreshStream() override;
    media::Object* MediaSourceOf(CResourceObject& resource) override;
};

class CVideoSettingsDlg : public CPlayerResourceDlg {
public:
    explicit CVideoSettingsDlg(wk::Wnd* parent = nullptr);
    ~CVideoSettingsDlg() override;
    const char* LayoutKey() const override { return "VideoSettingsLayout"; }
    const char* PlacementFormat() const override { return "CVideoSettingsDlg_%i"; }
    wk::Wnd& GetVideoView();
    // Called after the view drew a frame the player presented (once per paint).
    std::function<void()> m_OnFramePainted;

protected:
    const char* FileFilter() const override;
    int ImportErrorId() const override { return 24034; }
    ResourceObjectRef NewResource(const std::shared_ptr<CResourceLibrary>& library) override;
    bool LoadNew(CResourceObject& resource, const std::string& path) override;
    void ShowResource() override;
    void RefreshStream() override;
    media::Object* MediaSourceOf(CResourceObject& resource) override;
    void AttachView() override;
    void LayoutContent(const RECT& area) override;

private:
    class View;
    std::unique_ptr<View> m_View;
};

// What the resources pane does with a resource of the current project: runs the dialog of its kind
// (image 0, sound 1, video 2) and applies the outcome to the library: a replaced resource takes
// the old one's place everywhere, a changed one is announced to the library's event sink, and a
// modification marks the library modified. The dialog's result; IDCANCEL for other kinds.
INT_PTR ShowResourceSettings(const ResourceObjectRef& resource, const project::ProjectRef& project,
                             wk::Wnd* parent);

} // namespace qc::ui
