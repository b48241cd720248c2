// The 360 and 3D settings page: the spherical-video and stereoscopic documents of the current
// output, and whether the writer gets them.
#include <climits>

#include "media/profiles/ProfileManager.h"
#include "model/filedesc/FileDesc.h"
#include "model/project/ProjectBuild.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterPanel.h"
#include "ui/converter/ConverterTexts.h"

namespace qc::ui {

namespace {

// kProjectionItems and kStereoItems are hidden labels that hold the entries of the two combo
// boxes, one per line.
constexpr UINT kEmbed360 = 1034, kEmbed3D = 1035, kProjection = 2249, kStereo = 2251,
               kProjectionItems = 2361, kStereoItems = 2362, kLine = 2319, kNote = 2363;
constexpr const char* kLogSource = "_Tessalon\\Panels\\Converter\\360VideoSettings";
// The spherical keys in the order of the spin edits (projection first).
constexpr const char* kSphericalKeys[9] = {
    media::keys::SM_Projection, media::keys::SM_Yaw,         media::keys::SM_Pitch,
    media::keys::SM_Roll,       media::keys::SM_BoundLeft,   media::keys::SM_BoundTop,
    media::keys::SM_BoundRight, media::keys::SM_BoundBottom, media::keys::SM_Padding};
struct SpinRange {
    int lo, hi;
};
// Index i ties four tables together: m_Spins[i] is the edit kSpinIds[i], has the limits kRanges[i]
// and is stored under kSphericalKeys[i + 1]. A change of order in one has to be made in all. 0 to
// 2 are yaw, pitch and roll, 3 to 6 the bounds and 7 the padding.
constexpr SpinRange kRanges[8] = {{-180, 180},  {-90, 90},    {-180, 180},  {0, INT_MAX},
                                  {0, INT_MAX}, {0, INT_MAX}, {0, INT_MAX}, {0, INT_MAX}};
// A position in the box, not the stored value, which is 1 for this item.
constexpr int kCubemapItem = 2;

// Item of the projection box ↔ "SM_Projection".
int ProjectionValueOf(int item) {
    // Items 1 and 2 trade places: Equirectangular tile is stored as 2 and Cubemap as 1. Anything
    // else, also the -1 of a box without a selection, becomes 0.
    return item == 1 ? 2 : item == 2 ? 1 : 0;
}
int ProjectionItemOf(int value) {
    // The same swap, so a stored 1 selects item 2 and is saved as 1 again. An unknown value shows
    // Equirectangular.
    return value == 1 ? 2 : value == 2 ? 1 : 0;
}

// Decides whether the page can be used at all: EnableControls disables both check boxes for a type
// outside this list, such as 26.
bool TakesSpherical(int type) {
    switch (type) {
    case 8:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 27:
        return true;
    default:
        return false;
    }
}

wk::DialogTemplate Template360() {
    wk::DialogTemplate t;
    t.size = SIZE{720, 114};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    const DWORD list = wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP | wk::WS_VSCROLL;
    auto spin = [](UINT id, const char* label, int x, int y) {
        return std::array<wk::DialogItem, 2>{
            dlg::Label(0xFFFF, label, RECT{x, y + 2, x + 56, y + 11}),
            dlg::EditBox(id, RECT{x + 58, y, x + 112, y + 12})};
    };
    t.items = {
        dlg::Check(kEmbed360, "Embed 360 video information into file", RECT{4, 2, 170, 13}),
        dlg::Label(0xFFFF, "Type of 360:", RECT{4, 18, 56, 27}),
        dlg::Item(kProjection, wk::kComboBoxClass, RECT{58, 16, 170, 29}, list),
        dlg::Label(kProjectionItems, "Equirectangular\nEquirectangular tile\nCubemap",
                   RECT{0, 0, 0, 0}),
        dlg::Check(kEmbed3D, "Embed 3D video information into file", RECT{4, 33, 170, 44}),
        dlg::Label(0xFFFF, "Type of 3D:", RECT{4, 49, 56, 58}),
        dlg::Item(kStereo, wk::kComboBoxClass, RECT{58, 47, 170, 60}, list),
        dlg::Label(kStereoItems, "Video is not stereoscopic\nSide-by-side\nTop-to-Bottom",
                   RECT{0, 0, 0, 0}),
        dlg::Item(kLine, wk::kStaticClass, RECT{176, 2, 177, 60}, wk::WS_BORDER),
        dlg::Label(kNote,
                   "These settings are for 360\xC2\xB0 and 3D videos only. Make sure your output "
                   "video is panoramic or 3D and use the 'Web' \xC2\xBB 'To MP4 / YouTube / "
                   "Facebook'",
                   RECT{4, 64, 716, 80}),
    };
    const struct {
        UINT id;
        const char* label;
        int x, y;
    } spins[] = {{2246, "Yaw:", 184, 2},           {2247, "Pitch:", 184, 16},
                 {2252, "Roll:", 184, 30},         {2248, "Left bound:", 304, 2},
                 {2250, "Top bound:", 304, 16},    {2253, "Right bound:", 304, 30},
                 {2254, "Bottom bound:", 304, 44}, {2258, "Padding:", 424, 2}};
    for (const auto& s : spins)
        for (const wk::DialogItem& item : spin(s.id, s.label, s.x, s.y))
            t.items.push_back(item);
    return t;
}

// One of the profile descriptor's two documents, made (with its defaults) when missing.
media::Ref<media::IPropertyBag> Document(CProfileFileDesc& profile, bool stereo,
                                         const char* function) {
    // A reference to the profile's own member, so a bag made here stays with the profile, and
    // later calls return it with its values kept. Defaults are written only at creation. The
    // result is empty when no bag can be made, and the callers test for that.
    media::Ref<media::IPropertyBag>& slot =
        stereo ? profile.m_pStereoDocument : profile.m_pSphericalDocument;
    if (!slot) {
        slot = media::CreatePropertyBag();
        if (!slot) {
            ::qc::log::Write(::qc::log::Error, kLogSource, 0, function,
                             "Create interface fail: 0x%.8X", unsigned(E_OUTOFMEMORY));
            return {};
        }
        if (stereo)
            SetDefaultStereoProperties(*slot);
        else
            SetDefaultSphericalProperties(*slot);
    }
    return slot;
}

// Null when there is no output, no destination or no profile, so one test covers all three.
CProfileFileDesc* ProfileOf(CFileDesc* output) {
    return output && output->m_pDstFileDesc ? output->m_pDstFileDesc->GetProfileDesc() : nullptr;
}

} // namespace

void SetDefaultSphericalProperties(media::IPropertyBag& document) {
    project::InitSphericalDocument(document);
}

void SetDefaultStereoProperties(media::IPropertyBag& document) {
    // 1 is Side-by-side. Stereo types equal their item numbers in the box, so they need no mapping
    // as the projection does.
    document.PutInt(media::keys::S3D_Type, 0, 1);
}

// The id range of the kill-focus entry also spans ids that are no spin edits, such as 2249, the
// projection box; OnSpinLeft sorts those out.
WK_BEGIN_MESSAGE_MAP(C360VideoSettings, wk::Dialog)
WK_ON_BN_CLICKED(kEmbed360, OnChoice)
WK_ON_BN_CLICKED(kEmbed3D, OnChoice)
WK_ON_CBN_SELCHANGE(kProjection, OnChoice)
WK_ON_CBN_SELCHANGE(kStereo, OnChoice)
WK_ON_CONTROL_RANGE(wk::EN_KILLFOCUS, 2246, 2258, OnSpinLeft)
WK_ON_MESSAGE(wk::WM_SHOWWINDOW, OnShowWindowMessage)
WK_END_MESSAGE_MAP()

C360VideoSettings::C360VideoSettings() : wk::Dialog(IDD_360_SETTINGS) {
    dlg::EnsureTemplate(IDD_360_SETTINGS, Template360);
}

BOOL C360VideoSettings::Attach(const PageContext& context, wk::Wnd* parent) {
    // Must be set before Create, which runs OnInitDialog, and that asks m_Context for the format
    // and the output.
    m_Context = context;
    return Create(IDD_360_SETTINGS, parent);
}

BOOL C360VideoSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kProjection, m_cmbProjection);
    wk::DDX_Control(&dx, kStereo, m_cmbStereo);
    for (auto [box, items] :
         {std::pair{&m_cmbProjection, kProjectionItems}, {&m_cmbStereo, kStereoItems}}) {
        wk::ComboBox* combo = box;
        std::string lines = GetDlgItemText(items);
        dlg::Show(*this, items, false);
        if (!combo)
            continue;
        // Cuts the label text at each line feed. The last line has none, so next is npos, substr
        // takes the rest and at becomes npos, which ends the loop.
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t next = lines.find('\n', at);
            combo->AddString(lines.substr(at, next == std::string::npos ? next : next - at));
            at = next == std::string::npos ? next : next + 1;
        }
        combo->SetCurSel(0);
    }
    for (int i = 0; i < 8; ++i) {
        if (wk::HWND edit = GetDlgItemHwnd(kSpinIds[i]))
            m_Spins[i].SubclassWithSpin(edit, 4);
        m_Spins[i].SetRange(kRanges[i].lo, kRanges[i].hi);
        m_Spins[i].SetSuffix(i < 3 ? " \xC2\xB0" : i == 7 ? " " + Text(20064) : std::string());
        m_Spins[i].SetPos(0);
    }
    SetResize(kNote, 0, 0, 1, 0);
    // Comes last, because it reads the boxes filled above and then loads the values of the current
    // output into them.
    EnableControls(true);
    return TRUE;
}

// Three conditions have to hold together: the format takes the data, the page is enabled and the
// matching check box is ticked. With 360 ticked and Cubemap chosen, yaw, pitch, roll and padding
// are enabled and the four bounds are not; with another projection the bounds are enabled and the
// padding is not.
void C360VideoSettings::EnableControls(bool enable) {
    m_bEnabled = enable;
    const bool offered = TakesSpherical(m_Context.FormatType());
    const bool on360 = offered && enable && dlg::IsChecked(*this, kEmbed360);
    const bool on3D = offered && enable && dlg::IsChecked(*this, kEmbed3D);
    wk::ComboBox* projection = &m_cmbProjection;
    const bool cubemap = projection && projection->GetCurSel() == kCubemapItem;
    dlg::Enable(*this, kEmbed360, offered && enable);
    dlg::Enable(*this, kEmbed3D, offered && enable);
    dlg::Enable(*this, kProjection, on360);
    dlg::Enable(*this, kStereo, on3D);
    for (int i = 0; i < 8; ++i)
        m_Spins[i].EnableWindow(i < 3 ? on360 : i < 7 ? on360 && !cubemap : on360 && cubemap);
    // Called last, because UpdateInfo disables the controls again when the output has no profile,
    // which the lines above do not look at. A page being disabled keeps showing its old values.
    if (enable)
        UpdateInfo();
}

void C360VideoSettings::UpdateInfo() {
    CProfileFileDesc* profile = ProfileOf(m_Context.CurrentOutput());
    wk::ComboBox* projection = &m_cmbProjection;
    wk::ComboBox* stereo = &m_cmbStereo;
    // Without a profile there is nothing to load, so the page is reset and locked: both boxes
    // unticked, Equirectangular, Side-by-side and zeros.
    if (!profile) {
        for (UINT id : {kEmbed360, kEmbed3D, kProjection, kStereo})
            dlg::Enable(*this, id, false);
        dlg::SetChecked(*this, kEmbed360, false);
        dlg::SetChecked(*this, kEmbed3D, false);
        if (projection)
            projection->SetCurSel(0);
        if (stereo)
            stereo->SetCurSel(1);
        for (CSpinEditEx& spin : m_Spins) {
            spin.SetPos(0);
            spin.EnableWindow(FALSE);
        }
        return;
    }
    if (media::Ref<media::IPropertyBag> doc =
            Document(*profile, false, "C360VideoSettings::UpdateInfo")) {
        if (projection)
            projection->SetCurSel(ProjectionItemOf(doc->GetInt(kSphericalKeys[0], 0, 0)));
        for (int i = 0; i < 8; ++i)
            m_Spins[i].SetPos(doc->GetInt(kSphericalKeys[i + 1], 0, 0));
    }
    if (media::Ref<media::IPropertyBag> doc =
            Document(*profile, true, "C360VideoSettings::UpdateInfo")) {
        const int type = doc->GetInt(media::keys::S3D_Type, 0, 1);
        if (stereo)
            stereo->SetCurSel(type == 1 || type == 2 ? type : 0);
    }
}

void C360VideoSettings::SaveInfo() {
    CFileDesc* output = m_Context.CurrentOutput();
    CProfileFileDesc* profile = ProfileOf(output);
    // When this returns early, the ticks are not passed to the export choices either.
    if (!output || !profile || !GetSafeHwnd())
        return;
    wk::ComboBox* projection = &m_cmbProjection;
    wk::ComboBox* stereo = &m_cmbStereo;
    if (media::Ref<media::IPropertyBag> doc =
            Document(*profile, false, "C360VideoSettings::SaveInfo")) {
        doc->PutInt(kSphericalKeys[0], 0,
                    ProjectionValueOf(projection ? projection->GetCurSel() : 0));
        for (int i = 0; i < 8; ++i) {
            // The text is read back clamped into the range and shown so.
            const int value = m_Spins[i].GetPos();
            m_Spins[i].SetPos(value);
            doc->PutInt(kSphericalKeys[i + 1], 0, value);
        }
    }
    // std::max turns the -1 of a box without a selection into 0, which means not stereoscopic.
    if (media::Ref<media::IPropertyBag> doc =
            Document(*profile, true, "C360VideoSettings::SaveInfo"))
        doc->PutInt(media::keys::S3D_Type, 0, stereo ? std::max(0, stereo->GetCurSel()) : 0);
    if (m_Context.Choices())
        StoreChoices(*m_Context.Choices());
}

void C360VideoSettings::StoreChoices(exporting::ExportSettings& choices) const {
    if (!GetSafeHwnd())
        return;
    choices.embed360 = dlg::IsChecked(*this, kEmbed360);
    choices.embed3D = dlg::IsChecked(*this, kEmbed3D);
}

// The order matters. SaveInfo comes first, because EnableControls ends in UpdateInfo, which
// reloads the boxes from the documents and would put back the old choice. Picking Cubemap, item 2,
// stores 1, and the reload turns 1 into item 2 again. StoreChoices is called here as well because
// SaveInfo leaves before reaching it when there is no profile.
void C360VideoSettings::OnChoice() {
    SaveInfo();
    if (m_Context.Choices())
        StoreChoices(*m_Context.Choices());
    EnableControls(true);
}

void C360VideoSettings::OnSpinLeft(UINT id) {
    for (UINT spin : kSpinIds)
        if (spin == id) {
            SaveInfo();
            return;
        }
}

// Hiding saves the page, so a number still being typed is kept even if its edit box has not yet
// given up the focus.
LRESULT C360VideoSettings::OnShowWindowMessage(WPARAM show, LPARAM) {
    if (!show)
        SaveInfo();
    return Default();
}

// Writes the state as the controls show it, not as the documents hold it. The arrays "values" and
// "enabled" both list the eight spin edits in the order of m_Spins, so entries with the same index
// belong together. A box without a selection gives -1 and an empty text.
void C360VideoSettings::Describe(CJsonWriter& w) const {
    auto& self = const_cast<C360VideoSettings&>(*this);
    wk::ComboBox* projection = &self.m_cmbProjection;
    wk::ComboBox* stereo = &self.m_cmbStereo;
    w.BeginObject();
    w.Key("checks").BeginObject();
    w.Bool("embed_360", dlg::IsChecked(*this, kEmbed360));
    w.Bool("embed_3d", dlg::IsChecked(*this, kEmbed3D));
    w.EndObject();
    w.Int("projection", projection ? projection->GetCurSel() : -1);
    w.String("projection_text", projection && projection->GetCurSel() >= 0
                                    ? projection->GetLBText(projection->GetCurSel())
                                    : std::string());
    w.Key("values").BeginArray();
    for (const CSpinEditEx& spin : m_Spins)
        w.Int(spin.GetPos());
    w.EndArray();
    w.Key("enabled").BeginArray();
    for (const CSpinEditEx& spin : m_Spins)
        w.Bool(spin.GetSafeHwnd() && spin.IsWindowEnabled());
    w.EndArray();
    w.Bool("page_enabled",
           self.GetDlgItem(kEmbed360) && self.GetDlgItem(kEmbed360)->IsWindowEnabled() != FALSE);
    w.Int("stereo", stereo ? stereo->GetCurSel() : -1);
    w.String("stereo_text", stereo && stereo->GetCurSel() >= 0
                                ? stereo->GetLBText(stereo->GetCurSel())
                                : std::string());
    w.EndObject();
}

} // namespace qc::ui
