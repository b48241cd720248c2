// The additional settings page: joining and splitting the outputs, how metadata is saved, whether
// markers are included, and the output's tags.
#include <ctime>

#include "base/xmp/ProjectMetaTags.h"
#include "media/profiles/ProfileManager.h"
#include "model/filedesc/FileDesc.h"
#include "model/project/Project.h"
#include "model/project/ProjectBuild.h"
#include "platform/win/Log.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/DialogKit.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/ConverterPanel.h"
#include "ui/converter/ConverterTexts.h"

namespace qc::ui {

namespace {

// The control ids double as message keys: the author to keywords edits hold 2246 to 2251 without a
// gap, and the message map relies on that run, so renumbering one of them changes which edits save
// on losing focus.
constexpr UINT kSplitLabel = 1295, kJoin = 1034, kByMarkers = 1170, kBySize = 1296, kSizeBox = 1176,
               kExportOptions = 2252, kSaveMeta = 2020, kIncludeMarkers = 1171, kEnable3D = 1316,
               kSettings = 1263, kTitle = 2003, kAuthor = 2246, kPublisher = 2247,
               kCopyright = 2248, kDate = 2249, kCalendar = 2253, kDescription = 2250,
               kKeywords = 2251, kLine1 = 2319, kLine2 = 2323, kOptionsLabel = 2320,
               kAuthorLabel = 2330, kPublisherLabel = 2331, kCopyrightLabel = 2332,
               kDateLabel = 2333;
constexpr int kDvdFormat = 1;
// Megabyte sizes in the order of the size list. A list index is used directly as an index here, so
// inserting a value shifts the items after it and kDefaultSizeItem must move with it.
constexpr int kSizes[] = {4,   8,   12,  16,  24,  32,  64,   96,   128,  160,
                          192, 224, 256, 512, 640, 690, 1024, 1350, 2040, 4096};
constexpr int kDefaultSizeItem = 15; // 690 Mb
// The edits that are enabled, disabled and blanked together. A new tag edit belongs here, in the
// message map, and in both UpdateInfo and SaveInfo, or it will be shown without being loaded or
// stored.
constexpr UINT kTagEdits[] = {kTitle, kAuthor,      kPublisher, kCopyright,
                              kDate,  kDescription, kKeywords};

// Builds the page layout in code. Labels with id 0xFFFF are not looked up afterwards, while the
// right-hand column's labels carry real ids because OnInitDialog sets resize rules for them.
wk::DialogTemplate AdditionalTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{500, 109};
    t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
    // CBS_DROPDOWNLIST allows no typed text, so a choice is always one of the added items.
    // CBS_SORT is left out, which keeps the item order equal to the order of adding; the
    // index-based code depends on this.
    const DWORD list = wk::CBS_DROPDOWNLIST | wk::WS_TABSTOP | wk::WS_VSCROLL;
    t.items = {
        dlg::Label(kSplitLabel, "Split file(s):", RECT{4, 4, 58, 13}),
        dlg::Check(kJoin, "Join scenes to single", RECT{60, 2, 160, 13}),
        dlg::Check(kByMarkers, "By markers", RECT{164, 2, 224, 13}),
        dlg::Check(kBySize, "By size:", RECT{228, 2, 272, 13}),
        dlg::Item(kSizeBox, wk::kComboBoxClass, RECT{274, 1, 334, 14}, list),
        dlg::Label(kOptionsLabel, "Export options:", RECT{4, 19, 58, 28}),
        dlg::Item(kExportOptions, wk::kComboBoxClass, RECT{60, 16, 206, 29}, list),
        dlg::Check(kSaveMeta, "Save metadata", RECT{212, 17, 280, 28}),
        dlg::Check(kIncludeMarkers, "Include markers", RECT{284, 17, 360, 28}),
        dlg::Check(kEnable3D, "Enable 3D", RECT{364, 17, 420, 28}),
        dlg::Button(kSettings, "Settings", RECT{424, 16, 470, 29}),
        dlg::Item(kLine1, wk::kStaticClass, RECT{4, 32, 496, 33}, wk::WS_BORDER),
        dlg::Label(0xFFFF, "Title:", RECT{4, 37, 50, 46}),
        dlg::EditBox(kTitle, RECT{52, 35, 300, 47}),
        dlg::Label(0xFFFF, "Description:", RECT{4, 50, 50, 59}),
        dlg::EditBox(kDescription, RECT{52, 48, 300, 60}),
        dlg::Label(0xFFFF, "Keywords:", RECT{4, 63, 50, 72}),
        dlg::EditBox(kKeywords, RECT{52, 61, 300, 73}),
        dlg::Label(kAuthorLabel, "Author:", RECT{306, 37, 350, 46}),
        dlg::EditBox(kAuthor, RECT{352, 35, 496, 47}),
        dlg::Label(kPublisherLabel, "Publisher:", RECT{306, 50, 350, 59}),
        dlg::EditBox(kPublisher, RECT{352, 48, 496, 60}),
        dlg::Label(kCopyrightLabel, "Copyright:", RECT{306, 63, 350, 72}),
        dlg::EditBox(kCopyright, RECT{352, 61, 496, 73}),
        dlg::Label(kDateLabel, "Date:", RECT{306, 76, 350, 85}),
        dlg::EditBox(kDate, RECT{352, 74, 476, 86}),
        dlg::Button(kCalendar, "...", RECT{478, 74, 496, 86}),
        dlg::Item(kLine2, wk::kStaticClass, RECT{4, 89, 496, 90}, wk::WS_BORDER),
    };
    return t;
}

// The tags document of the current output, made when the profile descriptor has none; null
// without an output or a profile descriptor.
media::Ref<media::IPropertyBag> TagsDocument(const PageContext& c, const char* function,
                                             bool create) {
    CFileDesc* output = c.CurrentOutput();
    CProfileFileDesc* profile =
        output && output->m_pDstFileDesc ? output->m_pDstFileDesc->GetProfileDesc() : nullptr;
    if (!profile)
        return {};
    // A new document is stored in the profile descriptor, not just returned, so the next call
    // finds the same one and its tags. When creation fails the error is logged under the caller's
    // name and the result is null, which callers must test.
    if (!profile->m_pTagsDocument && create) {
        profile->m_pTagsDocument = media::CreatePropertyBag();
        if (!profile->m_pTagsDocument)
            ::qc::log::Write(::qc::log::Error, "_Tessalon\\Panels\\Converter\\AdditionalSettings",
                             0, function, "Create interface fail: 0x%.8X", unsigned(E_OUTOFMEMORY));
    }
    return profile->m_pTagsDocument;
}

// Today in the date format.
std::string Today(const std::string& format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the local struct instead of the shared one behind localtime, so another
    // thread's call cannot change the date in between.
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, format.c_str(), &local);
    return buf;
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CAdditionalSettings, wk::Dialog)
WK_ON_BN_CLICKED(kJoin, OnJoinClicked)
WK_ON_BN_CLICKED(kBySize, OnBySizeClicked)
WK_ON_BN_CLICKED(kByMarkers, OnChoiceChanged)
WK_ON_BN_CLICKED(kSaveMeta, OnChoiceChanged)
WK_ON_BN_CLICKED(kIncludeMarkers, OnChoiceChanged)
WK_ON_CBN_SELCHANGE(kSizeBox, OnChoiceChanged)
WK_ON_CBN_SELCHANGE(kExportOptions, OnChoiceChanged)
WK_ON_BN_CLICKED(kCalendar, OnCalendar)
WK_ON_BN_CLICKED(kEnable3D, OnEnable3D)
WK_ON_CONTROL_RANGE(wk::EN_KILLFOCUS, kAuthor, kKeywords, OnTagLeft)
WK_ON_CONTROL_RANGE(wk::EN_KILLFOCUS, kTitle, kTitle, OnTagLeft)
WK_ON_MESSAGE(wk::WM_SHOWWINDOW, OnShowWindowMessage)
WK_END_MESSAGE_MAP()

CAdditionalSettings::CAdditionalSettings() : wk::Dialog(IDD_ADDITIONAL_SETTINGS) {
    // The template is registered under its id here, in the constructor, because Attach later
    // creates the window from that id.
    dlg::EnsureTemplate(IDD_ADDITIONAL_SETTINGS, AdditionalTemplate);
}

BOOL CAdditionalSettings::Attach(const PageContext& context, wk::Wnd* parent) {
    // The context must be stored before Create, since OnInitDialog runs during the creation and
    // already reads the owner, the profiles and the choices from it.
    m_Context = context;
    return Create(IDD_ADDITIONAL_SETTINGS, parent);
}

// Turns a list index into a size in KiB: item 15 is 690, giving 690 * 1024 = 706560. An index
// outside the table, including the -1 of an empty selection, gives 0.
std::int64_t CAdditionalSettings::SizeOfItem(int item) {
    return item >= 0 && item < int(std::size(kSizes)) ? std::int64_t(kSizes[item]) * 1024 : 0;
}

BOOL CAdditionalSettings::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    wk::DDX_Control(&dx, kSizeBox, m_cmbSize);
    wk::DDX_Control(&dx, kExportOptions, m_cmbOptions);
    if (auto* box = &m_cmbSize) {
        for (int n : kSizes) {
            const int at = box->AddString(std::to_string(n) + " " + Text(20032));
            // The item carries its size in KiB, the same value SizeOfItem computes, so
            // StoreChoices can read the limit from the selected item without going back to the
            // table.
            box->SetItemData(at, LPARAM(n) * 1024);
        }
        box->SetCurSel(kDefaultSizeItem);
    }
    if (auto* box = &m_cmbOptions) {
        // The position of each text is its export mode: StoreChoices saves the selected index as
        // xmpMode and TakeProjectChoices selects by mode. Reordering these keys would change the
        // meaning of stored modes.
        for (const char* key : {"MetaInfo.ExportXMP1", "MetaInfo.ExportXMP2", "MetaInfo.ExportXMP3",
                                "MetaInfo.ExportXMP4"})
            box->AddString(dlg::Key(key));
        box->SetCurSel(xmp::XmpNone);
    }
    const bool exportWindow = m_Context.owner && m_Context.owner->IsExportMode();
    // Outside export mode the page starts with separate outputs. This has to come before the next
    // statement, which sets the join check from the profile manager's state.
    if (!exportWindow && m_Context.profiles)
        m_Context.profiles->SetSeparate(true);
    dlg::SetChecked(*this, kJoin, m_Context.profiles && !m_Context.profiles->IsSeparate());
    dlg::SetChecked(*this, kByMarkers, false);
    dlg::SetChecked(*this, kBySize, false);
    dlg::Enable(*this, kSizeBox, false);
    dlg::Show(*this, kIncludeMarkers, exportWindow);
    dlg::SetChecked(*this, kSaveMeta, true);
    dlg::SetChecked(*this, kIncludeMarkers, false);
    dlg::SetChecked(*this, kEnable3D, false);
    dlg::Show(*this, kEnable3D, false);
    dlg::Show(*this, kSettings, false);
    dlg::Enable(*this, kSettings, false);
    // The calendar popup is not offered: the date is typed in the application's date format.
    dlg::Show(*this, kCalendar, false);

    SetResize(kLine1, 0, 0, 1, 0);
    SetResize(kLine2, 0, 0, 1, 0);
    for (UINT id : {kTitle, kDescription, kKeywords})
        SetResize(id, 0, 0, 1, 0);
    for (UINT id : {kAuthor, kPublisher, kCopyright, kDate, kCalendar, kAuthorLabel,
                    kPublisherLabel, kCopyrightLabel, kDateLabel})
        SetResize(id, 1, 0, 1, 0);
    // Copies the initial state into the export settings, so they match the page even if the user
    // never clicks anything.
    if (m_Context.Choices())
        StoreChoices(*m_Context.Choices());
    return TRUE;
}

// Sets the state of the whole page for the current format and scene count. The enabling done here
// is a first pass: UpdateInfo then narrows the metadata controls according to whether tags can be
// edited.
void CAdditionalSettings::EnableControls(bool enable) {
    // Stored first because UpdateInfo, called below, combines this flag with its own conditions.
    m_bEnabled = enable;
    dlg::Enable(*this, kJoin, enable && !m_Context.SingleScene());
    if (m_Context.FormatType() == kDvdFormat) {
        // For DVD both split checks are cleared, and splitting by markers is the one split left
        // available. Clearing matters as well as disabling, because StoreChoices reads the check
        // state and not whether the control is enabled.
        dlg::SetChecked(*this, kByMarkers, false);
        dlg::SetChecked(*this, kBySize, false);
        for (UINT id : {kIncludeMarkers, kExportOptions, kSaveMeta, kBySize})
            dlg::Enable(*this, id, false);
        dlg::Enable(*this, kByMarkers, enable);
    } else {
        for (UINT id : {kIncludeMarkers, kExportOptions, kSaveMeta, kBySize, kByMarkers})
            dlg::Enable(*this, id, enable);
    }
    // The size list needs three things at once: a format other than DVD, an enabled page and a
    // ticked size check. It is evaluated after the DVD branch, which may have cleared that check.
    dlg::Enable(*this, kSizeBox,
                m_Context.FormatType() != kDvdFormat && enable && dlg::IsChecked(*this, kBySize));
    dlg::Enable(*this, kEnable3D, enable);
    dlg::Enable(*this, kSettings, enable && dlg::IsChecked(*this, kEnable3D));
    // A disabled page does not reload its tags; the edits keep their text and are just greyed out.
    if (enable)
        UpdateInfo();
    else
        for (UINT id : kTagEdits)
            dlg::Enable(*this, id, false);
    // Comes after UpdateInfo, which may have taken checks from a newly attached project. Setting a
    // check from code sends no click message, so OnChoiceChanged would not pass these on.
    if (m_Context.Choices())
        StoreChoices(*m_Context.Choices());
}

// Tags may be edited without a project. With one, its metadata saving must be on and its password
// empty. Both UpdateInfo and SaveInfo ask this, so fields that are locked are not written back
// either.
bool CAdditionalSettings::ProjectAllowsTags() const {
    const project::CProject* project = m_Context.Project();
    return !project || (project->Values().saveMeta != 0 && project->GetPassword().empty());
}

void CAdditionalSettings::TakeProjectChoices() {
    // A newly attached project brings its own metadata choices.
    const project::CProject* project = m_Context.Project();
    // The project is recognised by its pointer. For one already seen the method stops here, so the
    // user's later changes to the checks are not overwritten at each refresh.
    if (project == m_pSeenProject)
        return;
    // Remembered even when null, so detaching a project and attaching the same one again loads its
    // choices anew.
    m_pSeenProject = project;
    if (!project)
        return;
    const xmp::ProjectMetaTags& meta = project->GetMetaTagsBlock();
    dlg::SetChecked(*this, kSaveMeta, project->Values().saveMeta != 0);
    dlg::SetChecked(*this, kIncludeMarkers, meta.includeMarkers);
    // The list has four items, so modes 0 to 3 select directly; a stored mode outside that, such
    // as 7 or -1, falls back to XmpIntoOutput instead of leaving the list without a selection.
    if (auto* box = &m_cmbOptions)
        box->SetCurSel(meta.xmpExportMode >= 0 && meta.xmpExportMode <= 3 ? meta.xmpExportMode
                                                                          : xmp::XmpIntoOutput);
    dlg::SetChecked(*this, kJoin, m_Context.profiles && !m_Context.profiles->IsSeparate());
}

// Loads the page from the current output's tags document and decides what can be edited. Project
// choices are taken first, then the texts are filled, and the controls are enabled last, when both
// the document and the project's permission are known.
void CAdditionalSettings::UpdateInfo() {
    TakeProjectChoices();
    media::Ref<media::IPropertyBag> tags =
        TagsDocument(m_Context, "CAdditionalSettings::UpdateInfo", true);
    bool editable = false;
    if (tags) {
        SetDlgItemText(kTitle, tags->GetString("Title", 0, ""));
        SetDlgItemText(kDescription, tags->GetString("Comment", 0, ""));
        SetDlgItemText(kAuthor, tags->GetString("Artist", 0, ""));
        SetDlgItemText(kPublisher, tags->GetString("Publisher", 0, ""));
        SetDlgItemText(kCopyright, tags->GetString("Copyright", 0, ""));
        SetDlgItemText(kKeywords, tags->GetString("Keywords", 0, ""));
        const std::string date = tags->GetString("Date", 0, "");
        const std::string format = AppDateFormat();
        // A missing date shows today's. This fills the edit and leaves the document alone; the
        // value reaches the document when SaveInfo next runs.
        if (date.empty()) {
            SetDlgItemText(kDate, Today(format));
        } else {
            // A date neither reading takes shows as no date.
            std::optional<std::string> shown = ParseShownDate(date, format);
            SetDlgItemText(kDate, shown ? *shown : std::string());
        }
        editable = true;
    }
    if (!ProjectAllowsTags())
        editable = false;
    m_bTagsEditable = editable;
    const bool dvd = m_Context.FormatType() == kDvdFormat;
    // These follow the tags' editability as well as the page state, and stay off for DVD. The tag
    // edits below have no DVD condition.
    for (UINT id : {kSaveMeta, kExportOptions, kIncludeMarkers})
        dlg::Enable(*this, id, editable && m_bEnabled && !dvd);
    for (UINT id : kTagEdits)
        dlg::Enable(*this, id, editable && m_bEnabled);
    // Without a document the edits are blanked, so texts of the previously shown output do not
    // remain.
    if (!tags)
        for (UINT id : kTagEdits)
            SetDlgItemText(id, "");
}

// Writes the edits into the profile descriptor's tags document and attaches that document to the
// output. It runs when a tag edit loses focus and when the page is hidden, so it must tolerate
// having no window, output or document; in those cases nothing is written.
void CAdditionalSettings::SaveInfo() {
    if (!GetSafeHwnd() || !ProjectAllowsTags())
        return;
    CFileDesc* output = m_Context.CurrentOutput();
    media::Ref<media::IPropertyBag> tags =
        TagsDocument(m_Context, "CAdditionalSettings::SaveInfo", true);
    if (!output || !tags)
        return;
    output->m_pTagsDocument = {};
    xmp::ProjectMetaTags record;
    record.title = GetDlgItemText(kTitle);
    record.author = GetDlgItemText(kAuthor);
    record.publisher = GetDlgItemText(kPublisher);
    record.copyright = GetDlgItemText(kCopyright);
    record.description = GetDlgItemText(kDescription);
    record.keywords = GetDlgItemText(kKeywords);
    // The record's date is not set here; the Date entry is written or removed after this call, so
    // the edit's content decides it.
    project::FillMetaTagsDocument(record, *tags);
    // The date is kept as day.month.year, the form every reading takes first; a date the edit
    // does not read is not written.
    const std::string shown = GetDlgItemText(kDate);
    const std::string format = AppDateFormat();
    std::tm parsed{};
    const char* end = strptime(shown.c_str(), format.c_str(), &parsed);
    // The whole text must match the format. With "%Y-%m-%d", "2024-03-05" is stored as
    // "05.03.2024", while "2024-03-05x" leaves an unread "x" and counts as no date. Removing the
    // entry then prevents an older date from surviving.
    if (!shown.empty() && end && *end == '\0') {
        char buf[16];
        std::strftime(buf, sizeof buf, "%d.%m.%Y", &parsed);
        tags->PutString("Date", 0, buf);
    } else {
        tags->Remove("Date", 0);
    }
    output->m_pTagsDocument = tags;
}

// Copies the page's state into the given settings. It is const and changes no control, so it can
// be called after any change.
void CAdditionalSettings::StoreChoices(exporting::ExportSettings& choices) const {
    if (!GetSafeHwnd())
        return;
    // Joining is the profile manager's (its click rebuilds the sources); the run reads it there.
    choices.splitByMarkers = dlg::IsChecked(*this, kByMarkers);
    choices.splitBySize = dlg::IsChecked(*this, kBySize);
    // The limit is stored whether or not splitting by size is ticked, so a reader has to check
    // splitBySize before using it.
    choices.sizeLimitKiB = 0;
    if (const wk::ComboBox* box = &m_cmbSize; box->GetSafeHwnd())
        choices.sizeLimitKiB = std::int64_t(box->GetItemData(box->GetCurSel()));
    choices.saveMetadata = dlg::IsChecked(*this, kSaveMeta);
    if (const wk::ComboBox* box = &m_cmbOptions; box->GetSafeHwnd())
        choices.xmpMode = box->GetCurSel() < 0 ? xmp::XmpNone : box->GetCurSel();
    // Outside export mode the check is hidden, and the setting keeps whatever value it had.
    if (m_Context.owner && m_Context.owner->IsExportMode())
        choices.includeMarkers = dlg::IsChecked(*this, kIncludeMarkers);
}

// Joining is the inverse of the manager's separate flag: a ticked box means separate is false. The
// settings are updated before the comparison below, so they are right even when the manager
// already agrees and nothing needs rebuilding.
void CAdditionalSettings::OnJoinClicked() {
    if (!m_Context.profiles)
        return;
    const bool separate = !dlg::IsChecked(*this, kJoin);
    if (exporting::ExportSettings* choices = m_Context.Choices()) {
        StoreChoices(*choices);
        choices->join = !separate;
    }
    if (separate == m_Context.profiles->IsSeparate())
        return;
    m_Context.profiles->SetSeparate(separate);
    // The flag must be set before this step. Export mode rebuilds its sources; otherwise the
    // selected file is selected again. The panel's output information is refreshed last, after
    // either path.
    if (m_Context.owner && m_Context.owner->IsExportMode())
        m_Context.owner->RebuildExportSources();
    else
        m_Context.profiles->SelectFile(m_Context.profiles->GetSelectedFile());
    if (m_Context.panel)
        m_Context.panel->RefreshOutputInfo();
}

void CAdditionalSettings::OnBySizeClicked() {
    // The list is switched before the choices are stored; the order has no effect on the stored
    // limit, which is read from the selection.
    dlg::Enable(*this, kSizeBox, dlg::IsChecked(*this, kBySize));
    OnChoiceChanged();
}

void CAdditionalSettings::OnChoiceChanged() {
    if (m_Context.Choices())
        StoreChoices(*m_Context.Choices());
}

void CAdditionalSettings::OnEnable3D() {
    auto& p = settings::GetAppParams();
    // The setting is kept as 1 or 0 and saved at once. The panel is refreshed only if 3D is also
    // enabled for the player.
    p.Enable3D = dlg::IsChecked(*this, kEnable3D) ? 1 : 0;
    dlg::Enable(*this, kSettings, p.Enable3D != 0);
    base::SaveAppSetting(nullptr, &p.Enable3D, -1);
    if (p.Enable3DInPlayer && m_Context.panel)
        m_Context.panel->RefreshOutputInfo();
}

void CAdditionalSettings::OnTagLeft(UINT) {
    SaveInfo();
}

void CAdditionalSettings::OnCalendar() {
    SaveInfo();
}

LRESULT CAdditionalSettings::OnShowWindowMessage(WPARAM show, LPARAM) {
    // A false show value means the page is being hidden. Saving here catches an edit that still
    // has the focus and has not yet sent its focus-loss message. The message then goes on to the
    // default handling.
    if (!show)
        SaveInfo();
    return Default();
}

// Writes the page's live control state as JSON, reading the controls rather than the stored
// settings. With the initial selection it reports size_item 15 and size_kib 706560. Each
// BeginObject needs its EndObject, so a new group must be closed before the next key.
void CAdditionalSettings::Describe(CJsonWriter& w) const {
    auto& self = const_cast<CAdditionalSettings&>(*this);
    w.BeginObject();
    w.Key("checks").BeginObject();
    w.Bool("join", dlg::IsChecked(*this, kJoin));
    w.Bool("by_markers", dlg::IsChecked(*this, kByMarkers));
    w.Bool("by_size", dlg::IsChecked(*this, kBySize));
    w.Bool("save_metadata", dlg::IsChecked(*this, kSaveMeta));
    w.Bool("include_markers", dlg::IsChecked(*this, kIncludeMarkers));
    w.EndObject();
    const wk::ComboBox* size = &m_cmbSize;
    const wk::ComboBox* options = &m_cmbOptions;
    w.Int("size_item", size ? size->GetCurSel() : -1);
    w.Int("size_kib", size ? std::int64_t(size->GetItemData(size->GetCurSel())) : 0);
    w.Int("export_option", options ? options->GetCurSel() : -1);
    w.Key("enabled").BeginObject();
    // A control that cannot be found is left out of the object instead of being reported as
    // disabled.
    for (auto [name, id] : {std::pair{"join", kJoin},
                            {"by_markers", kByMarkers},
                            {"by_size", kBySize},
                            {"size", kSizeBox},
                            {"title", kTitle}})
        if (wk::Wnd* c = self.GetDlgItem(id))
            w.Bool(name, c->IsWindowEnabled() != FALSE);
    w.EndObject();
    w.Key("tags").BeginObject();
    for (auto [name, id] : {std::pair{"title", kTitle},
                            {"author", kAuthor},
                            {"publisher", kPublisher},
                            {"copyright", kCopyright},
                            {"description", kDescription},
                            {"keywords", kKeywords}})
        w.String(name, GetDlgItemText(id));
    w.EndObject();
    w.String("date", GetDlgItemText(kDate));
    w.EndObject();
}

} // namespace qc::ui
