/*
 * Runs the two modal dialogs that stand before a disc recording: one takes the disc name, speed
 * and finalizing choice, the other erases a rewritable disc. Both subscribe to the disc object
 * when they open and have its events posted to themselves, so speed lists, buttons and the end of
 * an erase are all handled in their window procedures. Confirming the settings first checks the
 * disc, then opens the erase dialog on the same disc object if the caller's must-clear flag is
 * set, and closes only when both steps are through. The drive and speed selected in the disc
 * object are shared state: list rows map to its indices, and code that walks through them has to
 * select a definite one afterwards.
 */
#include "ui/burner/BurnDialogs.h"

#include "base/resources/ResourceStore.h"
#include "ui/burner/BurnerPanel.h"
#include "ui/controls/DialogKit.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/UiDetails.h"
#include "ui/uihelpers/UiHelpers.h"

namespace qc::ui::burner {

namespace {

constexpr DWORD kWarningOkCancel = 0x109, kWarningYesNo = 0x106, kErrorOk = 0x201;
constexpr UINT WM_BURNER_EVENT = CBurnerPanel::WM_BURNER_EVENT;

// A set callback replaces the resource store entirely: when it returns an empty text the English
// wording is used, and the store is not asked.
std::string Lookup(const StringSource& strings, unsigned id, const char* english) {
    std::string text = strings ? strings(id) : resources::ResourceStore::Current().LoadString(id);
    return text.empty() ? english : text;
}

wk::DialogTemplate SettingsTemplate() {
    wk::DialogTemplate t;
    t.caption = "Settings";
    t.size = SIZE{230, 100};
    t.items = {
        dlg::Label(CBurnSettings::kNameLabel, "Disc name:", RECT{7, 9, 60, 21}),
        dlg::EditBox(CBurnSettings::kNameEdit, RECT{65, 7, 223, 21}),
        dlg::Label(CBurnSettings::kSpeedLabel, "Burn speed:", RECT{7, 29, 60, 41}),
        dlg::Item(CBurnSettings::kSpeedBox, wk::kComboBoxClass, RECT{65, 27, 223, 41},
                  wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP),
        dlg::Check(CBurnSettings::kFinalize, "Finalize disc", RECT{65, 47, 223, 59},
                   wk::WS_DISABLED),
        dlg::Button(wk::IDOK, "Burn!", RECT{112, 77, 164, 93}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{171, 77, 223, 93}),
    };
    return t;
}

// Three labels share one rectangle, and only the description is shown. The other two serve as text
// storage: the dialog reads the full-erase description and the two method names from them when it
// opens.
wk::DialogTemplate EraseTemplate() {
    using E = CEraseDialog;
    wk::DialogTemplate t;
    t.caption = "Erase Rewritebale Disc";
    t.size = SIZE{260, 170};
    t.items = {
        dlg::Label(1284, "Select recorder:", RECT{7, 7, 253, 17}),
        dlg::Item(E::kRecorderBox, wk::kComboBoxClass, RECT{7, 18, 253, 32},
                  wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP),
        dlg::Label(1285, "Select the erase method to be used:", RECT{7, 37, 253, 47}),
        dlg::Item(E::kMethodBox, wk::kComboBoxClass, RECT{7, 48, 253, 62},
                  wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP),
        dlg::Label(E::kDescription,
                   "The disc will appear to be empty but data is not physically erased. Use this "
                   "option with caution if the disc contains confidential data.",
                   RECT{7, 66, 253, 90}),
        dlg::Label(1286, "Erase speed:", RECT{7, 96, 70, 106}),
        dlg::Item(E::kSpeedBox, wk::kComboBoxClass, RECT{75, 94, 253, 108},
                  wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP),
        dlg::Item(E::kProgressBar, wk::kProgressClass, RECT{7, 114, 253, 124}),
        dlg::Label(E::kFullText,
                   "Selecting this option will physically erase all data on the disc. Note: "
                   "Physically erasing the disc will take some time.",
                   RECT{7, 66, 253, 90}),
        dlg::Label(E::kMethodNames, "Quick-erase rewritable disc\nFull-erase rewritable disc",
                   RECT{7, 66, 253, 90}),
        dlg::Button(wk::IDOK, "Erase Now!", RECT{136, 147, 194, 163}, wk::BS_DEFPUSHBUTTON),
        dlg::Button(wk::IDCANCEL, "Cancel", RECT{201, 147, 253, 163}),
    };
    // Items 8 and 9, counted from 0, are the full-erase text and the method names. Inserting or
    // moving an item above them means changing these indices, or the wrong controls get hidden.
    t.items[8].style &= ~wk::WS_VISIBLE;
    t.items[9].style &= ~wk::WS_VISIBLE;
    return t;
}

// Posts the disc layer's events (kind, code) to the dialog while it exists.
template <class Dialog>
void Connect(Dialog& d, CEventsHolder<Dialog>& events, media::IDiscIO* disc) {
    // A nonzero cookie means the dialog is already subscribed; a second call then changes nothing,
    // so events are not delivered twice.
    if (!disc || events.cookie != 0)
        return;
    events.source = media::Ref<media::Object>(disc);
    if (auto* sink = events.Advise(&d, media::IID_IDiscIOEvents))
        sink->Register(media::kDiscDispatchEvent, [](Dialog& owner, std::span<media::Value> a) {
            // The event is posted rather than handled here, so the dialog works on it from its own
            // message loop and not inside the disc object's call. Arguments that are not integers
            // count as 0, and an event with fewer than two is dropped.
            if (owner.m_hWnd && a.size() >= 2)
                owner.PostMessage(WM_BURNER_EVENT, WPARAM(a[0].AsInt64().value_or(0)),
                                  LPARAM(a[1].AsInt64().value_or(0)));
            return HRESULT(S_OK);
        });
}

// The default button's caption: its markup kept (bold in FF0000A0 while the action is possible),
// the button drawn with the caption in bold then, plain otherwise.
void ShowButtonCaption(wk::Dialog& d, const std::string& caption, bool on, std::string& markup,
                       std::optional<gfx::Font>& bold) {
    markup = MakeButtonMarkup(caption.c_str(), on ? "FF0000A0" : nullptr);
    if (wk::Wnd* button = d.GetDlgItem(wk::IDOK)) {
        button->SetWindowText(caption);
        button->EnableWindow(on ? TRUE : FALSE);
        const gfx::Font plain = d.GetFont();
        if (on)
            ApplyBoldFont(button, bold, &plain);
        else
            button->SetFont(plain, TRUE);
    }
}

} // namespace

// Describes the drive selected at the moment, so a caller listing several must select each one
// first. A drive without a path is named as the image recorder. Otherwise the product comes before
// the vendor: path "D:", vendor "V", product "P" and revision "1" give "D: : P V 1".
std::string DriveDisplayName(media::IDiscIO& disc, const StringSource& strings) {
    std::string path, vendor, product, revision;
    disc.GetDriveString(4, &path);
    if (path.empty())
        return Lookup(strings, 21304, "Image Recorder");
    disc.GetDriveString(5, &vendor);
    disc.GetDriveString(6, &product);
    disc.GetDriveString(7, &revision);
    return path + " : " + product + " " + vendor + " " + revision;
}

// Row 0 is "Maximum" and row i + 1 is the disc's speed i, which holds because the box is created
// without a sort style. Returns the index of the highest speed, the first one among equals, or -1
// when none is above 0. Speeds 4, 16, 8 give four rows and return 1.
int FillSpeedBox(wk::ComboBox& box, media::IDiscIO& disc, const StringSource& strings) {
    std::int32_t media = 0, count = 0;
    disc.GetDiscProperty(8, &media);
    box.ResetContent();
    box.AddString(Lookup(strings, 21305, "Maximum"));
    int fastest = -1;
    std::int32_t best = 0;
    disc.GetSpeedCount(&count);
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t speed = 0;
        // Reading a speed means selecting it, so the loop leaves the last one selected; the call
        // after it puts the fastest in its place, matching the "Maximum" row.
        disc.SelectSpeed(i);
        disc.GetSpeed(&speed);
        if (speed > best) {
            best = speed;
            fastest = i;
        }
        box.AddString(FormatSpeedEntry(speed, media, strings));
    }
    box.SetCurSel(0);
    disc.SelectSpeed(fastest);
    return fastest;
}

// Undoes the one-row shift of FillSpeedBox: row 3 selects speed 2, while row 0 or no selection
// takes the fastest index which that function returned. The index must therefore come from the
// latest filling of this box.
void SelectSpeedOfBox(wk::ComboBox& box, media::IDiscIO& disc, int fastest) {
    const int k = box.GetCurSel();
    disc.SelectSpeed(k > 0 ? k - 1 : fastest);
}

// ---- the burn settings --------------------------------------------------------------------

CBurnSettings::CBurnSettings(wk::Wnd* parent) : wk::Dialog(IDD, parent) {
    dlg::EnsureTemplate(IDD, SettingsTemplate);
}

CBurnSettings::~CBurnSettings() {
    Disconnect();
}

std::string CBurnSettings::T(unsigned id, const char* english) const {
    return Lookup(strings, id, english);
}

BOOL CBurnSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    m_Speed.SubclassWindow(GetDlgItemHwnd(kSpeedBox));
    SetDlgItemText(kNameEdit, m_strDiscName);
    if (auto* edit = static_cast<wk::Edit*>(GetDlgItem(kNameEdit)))
        edit->SetLimitText(32);
    // The template's button text is kept before the button is redrawn, as each later redraw starts
    // from it.
    m_strBurnCaption = GetDlgItemText(wk::IDOK);
    ShowBurnButton();
    // Only a data project leaves finalizing to the user, starting unchecked. For the other types
    // the box is checked and locked, and OnOK still reads it as 1.
    const bool data = m_nProjectType == kProjectData;
    dlg::Enable(*this, kFinalize, data);
    dlg::SetChecked(*this, kFinalize, !data);
    Connect(*this, m_Events, m_pDisc.Get());
    return TRUE;
}

void CBurnSettings::ShowBurnButton() {
    ShowButtonCaption(*this, m_strBurnCaption, true, m_strButtonMarkup, m_BoldFont);
}

// Applies the same rules as the checks in OnOK, without messages. State 2 is the one OnOK reports
// as finalized, and it rules out only media that can't be rewritten. A DVD project also needs an
// allowed medium, and a rewritable one while the must-clear flag is set.
bool CBurnSettings::DiscSuits(int media, int state) const {
    if (media == 0)
        return false;
    if (m_nProjectType == kProjectDvd &&
        (!AllowedForDvdBurning(media) ||
         (m_pMustClear && *m_pMustClear && !IsRewritableMedia(media))))
        return false;
    return !(state == 2 && !IsRewritableMedia(media));
}

// Reacts to the info event alone, which also arrives once when the dialog is shown. Refilling the
// box puts the speed back to "Maximum", so a choice made before a disc change is not carried over
// to the new list.
void CBurnSettings::OnDiscEvent(int kind, int) {
    if (kind != media::kDiscEventInfo || !m_hWnd || !m_pDisc)
        return;
    std::int32_t media = 0, state = -1;
    m_pDisc->GetDiscProperty(8, &media);
    m_pDisc->GetDiscProperty(9, &state);
    m_nFastestSpeed = FillSpeedBox(m_Speed, *m_pDisc, strings);
    ShowBurnButton();
    m_bDiscSuits = DiscSuits(media, state);
}

void CBurnSettings::OnSpeedChanged() {
    if (m_pDisc)
        SelectSpeedOfBox(m_Speed, *m_pDisc, m_nFastestSpeed);
}

void CBurnSettings::OnNameKillFocus() {
    const std::string typed = GetDlgItemText(kNameEdit);
    const std::string clean = CleanVolumeEdit(typed);
    // Written back only when cleaning changed something, which spares the edit box a needless
    // reset of its caret and another change notice.
    if (clean != typed)
        SetDlgItemText(kNameEdit, clean);
}

void CBurnSettings::OnOK() {
    // Pressing Enter confirms without taking the focus from the edit box, so the name is cleaned
    // here as well before it is stored.
    OnNameKillFocus();
    // The disc is read afresh on each pass, so the user can swap it while the message is up and
    // press OK to have it checked again. Any other answer returns to the settings. Without a disc
    // object the medium stays 0 and the first message is shown.
    for (;;) {
        std::int32_t media = 0, state = -1;
        if (m_pDisc) {
            m_pDisc->GetDiscProperty(8, &media);
            m_pDisc->GetDiscProperty(9, &state);
        }
        const bool mustClear = m_pMustClear && *m_pMustClear;
        std::string text, caption = T(20001, "Information");
        if (media == 0) {
            text = T(23052, "There is\u00a0no disc in the chosen CD drive. Please, enter the disc "
                            "and choose the other CD drive!");
        } else if (m_nProjectType == kProjectDvd && !AllowedForDvdBurning(media)) {
            text = T(23053, "Used type of the CD disc is not supported while DVD creating. "
                            "Please, insert another DVD disc (DVD±R/RW)!");
            caption = T(20004, "Error");
        } else if (m_nProjectType == kProjectDvd && mustClear && !IsRewritableMedia(media)) {
            text = T(23054, "The disc, inserted into the CD drive, already has data on it. You "
                            "can use only the blank disc while DVD creating. Please, put into the "
                            "clean (DVD±R) or rewritable (DVD±RW)!");
        } else if (state == 2 && !IsRewritableMedia(media)) {
            text = T(23055, "The disc in the drive is finalized and is not a rewritable one. "
                            "Please, enter the other disc!");
        } else {
            break;
        }
        if (TaskMessageBoxSimple(nullptr, text, caption, kWarningOkCancel, this) != wk::IDOK)
            return;
    }
    if (m_pMustClear && *m_pMustClear) {
        if (TaskMessageBoxSimple(nullptr,
                                 T(23047, "Before recording you have to clear the disc. Do you "
                                          "want to clear the disc?"),
                                 T(20002, "Confirmation"), kWarningYesNo, this) != wk::IDYES)
            return;
        // The drive count stays 0 without a disc object, and the erase dialog is then not opened.
        std::int32_t drives = 0;
        if (m_pDisc)
            m_pDisc->GetDriveCount(&drives);
        if (drives > 0) {
            CEraseDialog erase(this);
            erase.m_pDisc = m_pDisc;
            // The erase starts by itself on the first info event, which the erase dialog posts to
            // itself when shown.
            erase.m_bAutoStart = true;
            erase.strings = strings;
            // IDOK comes back only after the disc object reported a successful erase. On failure
            // or cancel the caller's flag stays set, so the next OK asks about clearing again; on
            // success it is reset, so neither the checks nor the question see it any more.
            if (erase.DoModal() != wk::IDOK) {
                ShowBurnButton();
                return;
            }
            *m_pMustClear = false;
        }
    }
    m_nFinalize = dlg::IsChecked(*this, kFinalize) ? 1 : 0;
    m_strDiscName = GetDlgItemText(kNameEdit);
    // The subscription ends before the dialog does, so no further disc event is posted to a
    // closing window.
    Disconnect();
    EndDialog(wk::IDOK);
}

void CBurnSettings::OnCancel() {
    Disconnect();
    EndDialog(wk::IDCANCEL);
}

void CBurnSettings::Disconnect() {
    m_Events.Unadvise();
}

LRESULT CBurnSettings::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_BURNER_EVENT:
        OnDiscEvent(int(w), int(l));
        return 0;
    case wk::WM_SHOWWINDOW: {
        const LRESULT r = wk::Dialog::WindowProc(msg, w, l);
        // Fills the speed list through the same path as a real disc event. Posting it lets the
        // show message finish first.
        if (w)
            PostMessage(WM_BURNER_EVENT, media::kDiscEventInfo, 0);
        return r;
    }
    case wk::WM_COMMAND:
        if (LOWORD(w) == kNameEdit && HIWORD(w) == wk::EN_KILLFOCUS)
            OnNameKillFocus();
        else if (LOWORD(w) == kSpeedBox && HIWORD(w) == wk::CBN_SELCHANGE)
            OnSpeedChanged();
        break;
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

// ---- the erase dialog ---------------------------------------------------------------------

CEraseDialog::CEraseDialog(wk::Wnd* parent) : wk::Dialog(IDD, parent) {
    dlg::EnsureTemplate(IDD, EraseTemplate);
}

CEraseDialog::~CEraseDialog() {
    Disconnect();
}

std::string CEraseDialog::T(unsigned id, const char* english) const {
    return Lookup(strings, id, english);
}

BOOL CEraseDialog::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    dlg::CenterOnOwner(*this);
    m_Recorder.SubclassWindow(GetDlgItemHwnd(kRecorderBox));
    m_Method.SubclassWindow(GetDlgItemHwnd(kMethodBox));
    m_Speed.SubclassWindow(GetDlgItemHwnd(kSpeedBox));
    m_Bar.SubclassWindow(GetDlgItemHwnd(kProgressBar));
    // The visible label holds the quick-erase text at this point; both texts are kept because
    // OnMethodChanged overwrites that label.
    m_strQuickText = GetDlgItemText(kDescription);
    m_strFullText = GetDlgItemText(kFullText);
    m_strEraseCaption = GetDlgItemText(wk::IDOK);
    SetEraseButton(true);
    const std::string names = GetDlgItemText(kMethodNames);
    // One label holds both names, split at the line break: the part before it becomes row 0
    // (quick) and the rest row 1 (full). Without a break the second row is added empty, so the row
    // numbers keep their meaning.
    const std::size_t br = names.find('\n');
    m_Method.AddString(names.substr(0, br));
    m_Method.AddString(br == std::string::npos ? std::string() : names.substr(br + 1));
    m_Method.SetCurSel(0);
    SetDlgItemText(kDescription, m_strQuickText);
    if (m_pDisc) {
        std::int32_t current = 0, count = 0;
        // Naming a drive requires selecting it, so the current one is remembered and selected
        // again after the loop. Row i of the box is drive i.
        m_pDisc->GetCurrentDrive(&current);
        m_pDisc->GetDriveCount(&count);
        for (std::int32_t i = 0; i < count; ++i) {
            m_pDisc->SelectDrive(i);
            m_Recorder.AddString(DriveDisplayName(*m_pDisc, strings));
        }
        m_pDisc->SelectDrive(current);
        m_Recorder.SetCurSel(current);
    }
    // Subscribing comes after the walk through the drives, so events raised during it are not
    // posted to this dialog.
    Connect(*this, m_Events, m_pDisc.Get());
    return TRUE;
}

void CEraseDialog::SetEraseButton(bool on) {
    ShowButtonCaption(*this, m_strEraseCaption, on, m_strButtonMarkup, m_BoldFont);
}

void CEraseDialog::OnDiscEvent(int kind, int code) {
    if (!m_hWnd || !m_pDisc)
        return;
    // Info events are ignored during an erase; otherwise they would refill the speed box and could
    // enable the button again.
    if (kind == media::kDiscEventInfo && !m_bErasing) {
        std::int32_t media = 0;
        m_pDisc->GetDiscProperty(8, &media);
        m_nFastestSpeed = FillSpeedBox(m_Speed, *m_pDisc, strings);
        SetEraseButton(IsRewritableMedia(media));
        if (m_bAutoStart) {
            // Cleared before starting, so a later info event can't begin a second erase.
            m_bAutoStart = false;
            StartErase(false);
        }
    } else if (kind == media::kDiscEventErased && m_bErasing) {
        // The running state is undone before the result is looked at. Success closes with IDOK;
        // any other code shows the error and closes with IDCANCEL, which tells the settings dialog
        // that the disc still has to be cleared.
        m_bErasing = false;
        StopTimer();
        m_Bar.SetPos(0);
        for (UINT id : {kRecorderBox, kMethodBox, kSpeedBox, UINT(wk::IDCANCEL)})
            dlg::Enable(*this, id, true);
        if (code == media::kDiscOk) {
            Disconnect();
            EndDialog(wk::IDOK);
            return;
        }
        TaskMessageBoxSimple(nullptr, T(23046, "An error during the erasing of the disc."),
                             T(20004, "Error"), kErrorOk, this);
        Disconnect();
        EndDialog(wk::IDCANCEL);
    }
}

void CEraseDialog::OnOK() {
    if (m_bErasing || m_Method.GetCurSel() < 0)
        return;
    // Pressing the button before the automatic start has happened takes its place: the flag is
    // cleared, and the erase still counts as not started by the user.
    const bool automatic = m_bAutoStart;
    m_bAutoStart = false;
    StartErase(!automatic);
}

// Locks the controls and starts the bar before calling the disc object, because OnDiscEvent
// accepts the end of an erase only while m_bErasing is set. The outcome arrives with that event
// and not from this call.
void CEraseDialog::StartErase(bool byUser) {
    const int method = m_Method.GetCurSel() == 1 ? 1 : 0;
    m_bErasing = true;
    for (UINT id : {kRecorderBox, kMethodBox, kSpeedBox})
        dlg::Enable(*this, id, false);
    SetEraseButton(false);
    dlg::Enable(*this, wk::IDCANCEL, false);
    // At one step per 500 ms, 60 steps stand for about 30 seconds and 300 for about 150 seconds.
    // These are estimates for the display; the bar does not follow real progress.
    m_Bar.SetRange32(0, method == 0 ? 60 : 300);
    m_Bar.SetPos(0);
    m_nTimer = SetTimer(kTimer, 500);
    if (m_pDisc)
        m_pDisc->EraseDisc(method, byUser);
}

// Keeps the bar moving without ever filling it, since the end is known only from the event. In a
// quick erase 58 goes to 59, then 60 exceeds 59 and the bar falls back to 41, repeating 41 to 59.
// A full erase repeats 271 to 299 in the same way.
void CEraseDialog::OnTimer() {
    if (!m_hWnd)
        return;
    const int p = m_Bar.GetPos() + 1;
    if (m_Method.GetCurSel() == 1)
        m_Bar.SetPos(p > 299 ? 271 : p);
    else
        m_Bar.SetPos(p > 59 ? 41 : p);
}

void CEraseDialog::OnDriveChanged() {
    // An empty selection is negative and is not passed on as a drive index.
    if (m_pDisc && m_Recorder.GetCurSel() >= 0)
        m_pDisc->SelectDrive(m_Recorder.GetCurSel());
}

void CEraseDialog::OnMethodChanged() {
    SetDlgItemText(kDescription, m_Method.GetCurSel() == 1 ? m_strFullText : m_strQuickText);
}

void CEraseDialog::OnCancel() {
    if (m_bErasing)
        return; // only the end of the erase closes the dialog
    StopTimer();
    Disconnect();
    EndDialog(wk::IDCANCEL);
}

// Resetting the id makes a repeated call harmless, as when cancelling with no timer running.
void CEraseDialog::StopTimer() {
    if (m_nTimer) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
}

// Runs before each EndDialog and again from the destructor, which covers a dialog destroyed
// without either.
void CEraseDialog::Disconnect() {
    m_Events.Unadvise();
}

LRESULT CEraseDialog::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_BURNER_EVENT:
        OnDiscEvent(int(w), int(l));
        return 0;
    case wk::WM_TIMER:
        // Other timer ids go only to the base class.
        if (w == kTimer)
            OnTimer();
        break;
    case wk::WM_SHOWWINDOW: {
        const LRESULT r = wk::Dialog::WindowProc(msg, w, l);
        // Posted once the base class has handled the showing; it fills the speed list and also
        // triggers the automatic start.
        if (w)
            PostMessage(WM_BURNER_EVENT, media::kDiscEventInfo, 0);
        return r;
    }
    case wk::WM_COMMAND:
        if (HIWORD(w) == wk::CBN_SELCHANGE) {
            if (LOWORD(w) == kRecorderBox)
                OnDriveChanged();
            else if (LOWORD(w) == kMethodBox)
                OnMethodChanged();
            else if (LOWORD(w) == kSpeedBox && m_pDisc)
                SelectSpeedOfBox(m_Speed, *m_pDisc, m_nFastestSpeed);
        }
        break;
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

} // namespace qc::ui::burner
