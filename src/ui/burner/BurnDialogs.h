#pragma once
// The two dialogs of a burn: the burn settings (disc name, speed, finalizing; Burn! checks the
// disc against the project and has a disc that must be cleared erased first) and the erase dialog
// (recorder, quick or full erase, speed; the bar advances on a time estimate because the disc
// layer reports only the end of an erase). Both listen to the disc I/O object's events.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/media/disc/DiscIO.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Dialog.h"
#include "ui/burner/BurnerRules.h"
#include "ui/uihelpers/EventsHelper.h"

namespace qc::ui::burner {

// Fills a speed box: "Maximum", then one entry per speed of the current drive and disc; selects
// "Maximum" and the fastest speed on the object. The fastest speed's index, or -1.
int FillSpeedBox(wk::ComboBox& box, media::IDiscIO& disc, const StringSource& strings);
// A speed box's selection: entry k > 0 is speed k - 1, "Maximum" the fastest (or -1).
void SelectSpeedOfBox(wk::ComboBox& box, media::IDiscIO& disc, int fastest);

class CBurnSettings : public wk::Dialog {
public:
    static constexpr UINT IDD = 444, kNameEdit = 1273, kFinalize = 1274, kNameLabel = 1276,
                          kSpeedLabel = 1277, kSpeedBox = 1142;
    explicit CBurnSettings(wk::Wnd* parent = nullptr);
    ~CBurnSettings() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDiscEvent(int kind, int code);
    void OnNameKillFocus();
    void OnSpeedChanged();

    // In: the project type, the disc name, the panel's must-clear flag, the disc object.
    int m_nProjectType = kProjectData;
    std::string m_strDiscName;
    bool* m_pMustClear = nullptr;
    media::Ref<media::IDiscIO> m_pDisc;
    // Out.
    int m_nFinalize = 0;
    int m_nFastestSpeed = -1;
    std::string m_strBurnCaption;
    // The default button's markup as shown, and whether the disc suits the project.
    std::string m_strButtonMarkup;
    bool m_bDiscSuits = false;
    StringSource strings;

    wk::ComboBox& SpeedBox() { return m_Speed; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    std::string T(unsigned id, const char* english) const;
    void ShowBurnButton();
    bool DiscSuits(int media, int state) const;
    void Disconnect();

    wk::ComboBox m_Speed;
    std::optional<gfx::Font> m_BoldFont;
    CEventsHolder<CBurnSettings> m_Events;
};

class CEraseDialog : public wk::Dialog {
public:
    static constexpr UINT IDD = 445, kRecorderBox = 1142, kMethodBox = 1176, kDescription = 1281,
                          kFullText = 1282, kMethodNames = 1309, kSpeedBox = 1280,
                          kProgressBar = 1189, kTimer = 1;
    explicit CEraseDialog(wk::Wnd* parent = nullptr);
    ~CEraseDialog() override;

    BOOL OnInitDialog() override;
    void OnOK() override; // Erase Now!
    void OnCancel() override;
    void OnDiscEvent(int kind, int code);
    void OnTimer();
    void OnDriveChanged();
    void OnMethodChanged();

    media::Ref<media::IDiscIO> m_pDisc;
    bool m_bAutoStart = false;
    int m_nFastestSpeed = -1;
    std::string m_strEraseCaption, m_strQuickText, m_strFullText;
    std::string m_strButtonMarkup;
    bool m_bErasing = false;
    StringSource strings;

    wk::ComboBox& MethodBox() { return m_Method; }
    wk::ComboBox& RecorderBox() { return m_Recorder; }
    wk::Progress& Bar() { return m_Bar; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;

private:
    std::string T(unsigned id, const char* english) const;
    void SetEraseButton(bool on);
    void StartErase(bool byUser);
    void Disconnect();
    void StopTimer();

    wk::ComboBox m_Recorder, m_Method, m_Speed;
    wk::Progress m_Bar;
    UINT_PTR m_nTimer = 0;
    std::optional<gfx::Font> m_BoldFont;
    CEventsHolder<CEraseDialog> m_Events;
};

// The drive's name as the drive boxes show it: "path : product vendor revision", or
// "Image Recorder" for the image recorder (no path).
std::string DriveDisplayName(media::IDiscIO& disc, const StringSource& strings);

} // namespace qc::ui::burner
