#pragma once
// The thin black bar of the media player window: on the left a button that keeps the player above
// other windows, in the middle a line of text about the current media item, on the right a button
// that shows or hides the play list. A page of its own template (432) that the player owns; the
// player sets itself as the owner after making it.

#include "platform/window/core/Dialog.h"
#include "ui/controls/BitmapButtonEx.h"
#include "ui/controls/StaticText.h"

namespace qc::ui {

// Non-zero keeps the player window above other windows (program-wide).
extern int PlayerOnTopFlag;

// What the add-on bar uses of the player window that owns it.
class IAddonControlOwner {
public:
    virtual ~IAddonControlOwner() = default;
    virtual bool GetPlayListShown() const = 0;
    virtual void SetPlayListShown(bool shown) = 0;
    // The player's timer advances the counter and shows, for the current item, the page of tags it
    // stands for (0 artist and title, 70 album, 140 genre and year).
    virtual int GetInfoPageCounter() const = 0;
    virtual void SetInfoPageCounter(int counter) = 0;
    // Whether a media item is loaded.
    virtual bool HasCurrentMediaItem() const = 0;
    // Topmost when PlayerOnTopFlag is set and the player is not full screen; never moves, sizes
    // or activates the window.
    virtual void ApplyTopmost() = 0;
    // Shows or hides the play list as the play-list-shown flag says.
    virtual void TogglePlayList() = 0;
};

class CAddonControl : public wk::Page {
public:
    enum : UINT {
        IDD = 432,
        IDC_ONTOP = 1014,
        IDC_PLAYLIST = 1004,
        IDC_INFO = 1015,
    };
    // Steps of the information-page counter: one page of tags each.
    static constexpr int kInfoPageStep = 70;

    CAddonControl();
    static const wk::DialogTemplate& Template();

    IAddonControlOwner* m_pOwner = nullptr;
    CStaticText m_Text;
    CBitmapButtonEx m_btnOnTop;
    CBitmapButtonEx m_btnPlayList;

protected:
    void DoDataExchange(wk::DDX* dx) override;
    BOOL OnInitDialog() override;

    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnOnTop();
    void OnPlayList();
    void OnInfoText();

private:
    void LoadOnTopImages();
    void LoadPlayListImages(bool shown);
};

} // namespace qc::ui
