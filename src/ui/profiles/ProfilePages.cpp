/*
 * Builds and runs the three settings pages below the profile list: a generic one, one for Real
 * Media and one for Windows Media. Initialize computes the format's limits, then creates the
 * window, whose OnInitDialog binds the controls; FillLists must run before UpdateSelection, which
 * can select only among items already present. Edits go the other way: handlers reach
 * ApplySettings, which reads the controls into a format object and passes it to StoreStreams to
 * replace the profile's stream entries. While a page changes its own controls, dlg::Busy holds
 * m_bUpdating, and the handlers return early so that loading a profile does not write it back.
 */
#include <cmath>
#include <cstdio>
#include <functional>

#include "media/convert/StreamInfo.h"
#include "media/profiles/ProfileNames.h"
#include "media/profiles/ValueTables.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/win/Log.h"
#include "ui/controls/DialogKit.h"
#include "ui/profiles/CodecSettings.h"
#include "ui/profiles/ProfilesEditor.h"

namespace qc::ui {

using namespace profiles;

namespace {

// A function-local static, made on first use, so the handler exists whatever the order in which
// other static objects start. It is returned by reference so that SetCodecSettingsHandler can
// replace it.
CodecSettingsHandler& CodecSettings() {
    static CodecSettingsHandler handler = ConfigureCodecSettings;
    return handler;
}

constexpr DWORD kList = wk::CBS_DROPDOWNLIST | wk::WS_VSCROLL | wk::WS_TABSTOP;
// The upper limit of width and height in pixels, both for typing and for values loaded from a
// profile.
constexpr int kMaxSize = 8400;

bool In(int v, std::initializer_list<int> set) {
    for (int s : set)
        if (s == v)
            return true;
    return false;
}

wk::DialogItem Combo(UINT id, RECT r) {
    return dlg::Item(id, wk::kComboBoxClass, r, kList);
}

// The bit rate, quality and file size fields lie on the same rectangle on purpose:
// ShowEncoderModeControls shows the one that fits the encoder mode and hides the other two.
wk::DialogTemplate GenericTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{466, 167};
    // A child window without WS_VISIBLE, so creating the page does not yet show it.
    t.style = wk::WS_CHILD;
    t.items = {
        dlg::Group(1185, "Video settings", RECT{4, 2, 462, 102}),
        dlg::Label(1200, "Video codec:", RECT{10, 16, 70, 26}),
        Combo(IDC_PG_VCODEC, RECT{72, 14, 258, 26}),
        dlg::Button(IDC_PG_VCONFIG, "Configure...", RECT{262, 13, 320, 27}),
        dlg::Label(1201, "Preset:", RECT{326, 16, 370, 26}),
        Combo(IDC_PG_PRESET, RECT{372, 14, 456, 26}),
        dlg::Label(1202, "Resolution:", RECT{10, 34, 70, 44}),
        Combo(IDC_PG_RESOLUTION, RECT{72, 32, 258, 44}),
        dlg::Label(1203, "Width:", RECT{262, 34, 290, 44}),
        dlg::EditBox(IDC_PG_WIDTH, RECT{292, 32, 352, 45}),
        dlg::Label(1204, "Height:", RECT{358, 34, 390, 44}),
        dlg::EditBox(IDC_PG_HEIGHT, RECT{392, 32, 456, 45}),
        dlg::Label(1205, "Encoder mode:", RECT{10, 52, 70, 62}),
        Combo(IDC_PG_MODE, RECT{72, 50, 258, 62}),
        dlg::Label(IDC_PG_BITRATE_LABEL, "Bitrate:", RECT{262, 52, 320, 62}),
        dlg::EditBox(IDC_PG_BITRATE, RECT{322, 50, 456, 63}),
        dlg::Label(IDC_PG_QUALITY_LABEL, "Quality:", RECT{262, 52, 320, 62}),
        dlg::EditBox(IDC_PG_QUALITY, RECT{322, 50, 456, 63}),
        dlg::Label(IDC_PG_FILESIZE_LABEL, "File size:", RECT{262, 52, 320, 62}),
        dlg::EditBox(IDC_PG_FILESIZE, RECT{322, 50, 456, 63}),
        dlg::Label(1206, "Framerate:", RECT{10, 70, 70, 80}),
        Combo(IDC_PG_FRAMERATE, RECT{72, 68, 258, 80}),
        dlg::Label(1207, "Aspect correction:", RECT{262, 70, 330, 80}),
        Combo(IDC_PG_ASPECT, RECT{332, 68, 456, 80}),
        dlg::Group(1186, "Audio settings", RECT{4, 106, 462, 162}),
        dlg::Label(1208, "Audio codec:", RECT{10, 120, 70, 130}),
        Combo(IDC_PG_ACODEC, RECT{72, 118, 258, 130}),
        dlg::Button(IDC_PG_ACONFIG, "Configure...", RECT{262, 117, 320, 131}),
        dlg::Label(1209, "Audio bitrate:", RECT{326, 120, 380, 130}),
        Combo(IDC_PG_ABITRATE, RECT{382, 118, 456, 130}),
        dlg::Label(1210, "Frequency:", RECT{10, 138, 70, 148}),
        Combo(IDC_PG_FREQUENCY, RECT{72, 136, 258, 148}),
        dlg::Label(1211, "Channels:", RECT{326, 138, 380, 148}),
        Combo(IDC_PG_CHANNELS, RECT{382, 136, 456, 148}),
    };
    return t;
}

// Here bit rate and quality have places of their own and are both in view. The bit rate label
// carries two captions separated by a line break, which OnInitDialog splits and SetBitrateLabel
// chooses between.
wk::DialogTemplate RealMediaTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{475, 170};
    t.style = wk::WS_CHILD;
    t.items = {
        dlg::Group(1185, "Video settings", RECT{4, 2, 471, 102}),
        dlg::Label(1200, "Video codec:", RECT{10, 16, 70, 26}),
        Combo(IDC_PG_VCODEC, RECT{72, 14, 258, 26}),
        dlg::Label(1201, "Encoding type:", RECT{262, 16, 320, 26}),
        Combo(IDC_RM_ENCODING, RECT{322, 14, 465, 26}),
        dlg::Label(1202, "Resolution:", RECT{10, 34, 70, 44}),
        Combo(IDC_PG_RESOLUTION, RECT{72, 32, 258, 44}),
        dlg::Label(1203, "Width:", RECT{262, 34, 290, 44}),
        dlg::EditBox(IDC_PG_WIDTH, RECT{292, 32, 352, 45}),
        dlg::Label(1204, "Height:", RECT{358, 34, 390, 44}),
        dlg::EditBox(IDC_PG_HEIGHT, RECT{392, 32, 465, 45}),
        dlg::Label(IDC_PG_BITRATE_LABEL, "Bitrate\nMax bitrate", RECT{10, 52, 70, 62}),
        dlg::EditBox(IDC_PG_BITRATE, RECT{72, 50, 258, 63}),
        dlg::Label(1205, "Quality:", RECT{262, 52, 320, 62}),
        dlg::EditBox(IDC_PG_QUALITY, RECT{322, 50, 465, 63}),
        dlg::Label(1206, "Framerate:", RECT{10, 70, 70, 80}),
        Combo(IDC_PG_FRAMERATE, RECT{72, 68, 158, 80}),
        dlg::Label(1207, "Video mode:", RECT{162, 70, 205, 80}),
        Combo(IDC_RM_VMODE, RECT{207, 68, 300, 80}),
        dlg::Label(1208, "Complexity:", RECT{304, 70, 350, 80}),
        Combo(IDC_RM_VCOMPLEXITY, RECT{352, 68, 465, 80}),
        dlg::Label(1209, "Aspect correction:", RECT{10, 86, 80, 96}),
        Combo(IDC_PG_ASPECT, RECT{82, 84, 258, 96}),
        dlg::Group(1186, "Audio settings", RECT{4, 106, 471, 164}),
        dlg::Label(1210, "Audio codec:", RECT{10, 120, 70, 130}),
        Combo(IDC_PG_ACODEC, RECT{72, 118, 258, 130}),
        dlg::Label(1211, "Audio flavor:", RECT{262, 120, 320, 130}),
        Combo(IDC_RM_FLAVOR, RECT{322, 118, 465, 130}),
        dlg::Label(1212, "Audio mode:", RECT{10, 138, 70, 148}),
        Combo(IDC_RM_AMODE, RECT{72, 136, 258, 148}),
        dlg::Label(1213, "Complexity:", RECT{262, 138, 320, 148}),
        Combo(IDC_RM_ACOMPLEXITY, RECT{322, 136, 465, 148}),
    };
    return t;
}

// The audio boxes have ids of their own because they list the manager's Windows Media codecs and
// formats, not rows of the shared codec tables.
wk::DialogTemplate WindowsMediaTemplate() {
    wk::DialogTemplate t;
    t.size = SIZE{475, 152};
    t.style = wk::WS_CHILD;
    t.items = {
        dlg::Group(1185, "Video settings", RECT{4, 2, 471, 86}),
        dlg::Label(1200, "Video codec:", RECT{10, 16, 70, 26}),
        Combo(IDC_PG_VCODEC, RECT{72, 14, 258, 26}),
        dlg::Label(IDC_PG_BITRATE_LABEL, "Bitrate:", RECT{262, 16, 320, 26}),
        dlg::EditBox(IDC_PG_BITRATE, RECT{322, 14, 465, 27}),
        dlg::Label(1202, "Resolution:", RECT{10, 34, 70, 44}),
        Combo(IDC_PG_RESOLUTION, RECT{72, 32, 258, 44}),
        dlg::Label(1201, "Quality:", RECT{262, 34, 320, 44}),
        dlg::EditBox(IDC_PG_QUALITY, RECT{322, 32, 465, 45}),
        dlg::Label(1203, "Width:", RECT{10, 52, 70, 62}),
        dlg::EditBox(IDC_PG_WIDTH, RECT{72, 50, 158, 63}),
        dlg::Label(1204, "Height:", RECT{162, 52, 200, 62}),
        dlg::EditBox(IDC_PG_HEIGHT, RECT{202, 50, 258, 63}),
        dlg::Label(1205, "Aspect correction:", RECT{262, 52, 332, 62}),
        Combo(IDC_PG_ASPECT, RECT{334, 50, 465, 62}),
        dlg::Label(1206, "Framerate:", RECT{10, 70, 70, 80}),
        Combo(IDC_PG_FRAMERATE, RECT{72, 68, 258, 80}),
        dlg::Group(1186, "Audio settings", RECT{4, 90, 471, 146}),
        dlg::Label(1207, "Audio codec:", RECT{10, 104, 70, 114}),
        Combo(IDC_WM_ACODEC, RECT{72, 102, 465, 114}),
        dlg::Label(1208, "Audio format:", RECT{10, 122, 70, 132}),
        Combo(IDC_WM_AFORMAT, RECT{72, 120, 465, 132}),
    };
    return t;
}

// The items carry no data: callers store the position itself as the setting's value, so the order
// of the strings is part of the meaning and must not change.
void Fill(wk::ComboBox& box, std::initializer_list<const char*> items) {
    box.ResetContent();
    for (const char* s : items)
        box.AddString(s);
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// The division drops the remainder: 128999 bits give 128. The pages multiply by 1000 when they
// store, so a value passes through whole kilobits.
std::int64_t SafeKilo(std::int64_t bits) {
    return bits / 1000;
}

} // namespace

// An empty handler is allowed; the two Configure buttons test for it and then do nothing.
void SetCodecSettingsHandler(CodecSettingsHandler handler) {
    CodecSettings() = std::move(handler);
}

// ---- What the pages share

WK_BEGIN_MESSAGE_MAP(CProfilePage, wk::Dialog)
WK_ON_CBN_SELCHANGE(IDC_PG_RESOLUTION, OnSizeChosen)
WK_ON_EN_CHANGE(IDC_PG_WIDTH, OnSizeTyped)
WK_ON_EN_CHANGE(IDC_PG_HEIGHT, OnSizeTyped)
WK_END_MESSAGE_MAP()

BOOL CProfilePage::Initialize(CProfilesPanel* panel, CProfileManager* manager, int type) {
    // These members come first because OnInitialized and, during Create, OnInitDialog read them.
    m_pPanel = panel;
    m_pManager = manager;
    m_nType = type;
    // Runs before the window exists, so an override may compute limits but must not touch
    // controls.
    OnInitialized();
    if (!Create(GetTemplateId(), panel))
        return FALSE;
    // Below the panel's description box, the panel's width.
    RECT desc{}, client{}, own{};
    if (wk::Wnd* d = panel->GetDlgItem(IDC_PP_DESCRIPTION)) {
        // GetWindowRect answers in screen coordinates, while MoveWindow on a child expects the
        // parent's client coordinates.
        d->GetWindowRect(&desc);
        panel->ScreenToClient(&desc);
    }
    panel->GetClientRect(&client);
    GetClientRect(&own);
    // Without a description box the rectangle stays zero and the page starts 30 pixels from the
    // top.
    const int y = desc.bottom + 30;
    MoveWindow(0, y, client.right - 4, own.bottom - own.top);
    panel->SetResize(GetTemplateId(), 0, 1, 1, 1);
    // The resize entry above names the page by its template id, so the child window carries the
    // same id.
    SetDlgCtrlID(GetTemplateId());
    return TRUE;
}

// Escape in a page is meant for the whole dialog; closing the page alone would leave the panel
// with an empty area.
void CProfilePage::OnCancel() {
    if (m_pPanel)
        m_pPanel->OnCancel();
}

// Null when there is no panel, which the callers test before they read or store.
media::Ref<media::IPropertyBag> CProfilePage::Document() const {
    return m_pPanel ? m_pPanel->GetProfileConfig() : media::Ref<media::IPropertyBag>{};
}

namespace {

// The item "key=value" of an option list ("crf=21;profile=high") without the keys given.
std::string WithoutOptions(const std::string& options, std::initializer_list<const char*> keys) {
    // Walks the list from one semicolon to the next and joins what is kept again. Removing "crf"
    // from "crf=21;;profile=high" gives "profile=high", because the empty item between the
    // semicolons goes too.
    std::string kept;
    std::size_t at = 0;
    // The comparison includes the end, so an empty string makes one pass with an empty item, which
    // is dropped, and the loop then ends.
    while (at <= options.size()) {
        std::size_t end = options.find(';', at);
        if (end == std::string::npos)
            end = options.size();
        const std::string item = options.substr(at, end - at);
        // An item without an equals sign is its own key, since substr with npos takes the whole
        // text.
        const std::string key = item.substr(0, item.find('='));
        bool drop = item.empty();
        for (const char* k : keys)
            drop = drop || key == k;
        if (!drop)
            kept += (kept.empty() ? "" : ";") + item;
        at = end + 1;
    }
    return kept;
}

} // namespace

// What the old video entry asked of its encoder beyond the format (a named encoder, its own
// options, a picture format, a GOP, a tag) stays while the codec does, so that a ProRes 422 HQ,
// DNxHR or constant-quality profile still writes what it says after an edit; another codec drops
// them (they are the old encoder's). The "Constant rate factor" mode with a quality asks the
// encoders that have one for the factor of that quality; a bit rate asked in the average bit
// rate mode drops the constant-quality options, which the encoders would follow instead.
void CProfilePage::ApplyEncoderTuning(media::IPropertyBag& document, media::IPropertyBag& entry,
                                      media::Object* video) {
    // Works on the new entry while the document still holds the old one. Nothing is carried over
    // or added when the object is not a video format.
    auto after = media::Query<media::IVideoFormat>(video);
    if (!after)
        return;
    const media::VideoFormatInfo info = after->GetInfo();
    std::string options;
    media::Ref<media::IPropertyBag> old;
    media::Value value;
    // The codec ids decide whether the old entry's settings still make sense. If the entry, its
    // format or the match is missing, options stays empty and the new entry starts without them.
    if (SUCCEEDED(document.GetChild(kVideoStreamInfo, 0, media::kChildElement, old)) && old &&
        SUCCEEDED(old->Get(media::keys::AVFormat, 0, value)))
        if (auto before = media::Query<media::IVideoFormat>(value.AsObject());
            before && before->GetInfo().codecId == info.codecId) {
            // Copied only where present, so that an absent key does not become an empty string in
            // the new entry.
            for (const char* key :
                 {media::keys::EncoderName, media::keys::PixelFormat, media::keys::CodecTag})
                if (old->Exists(key))
                    entry.PutString(key, 0, old->GetString(key, 0, ""));
            if (old->Exists(media::keys::GopSize))
                entry.PutInt(media::keys::GopSize, 0, old->GetInt(media::keys::GopSize, 0, 0));
            options = old->GetString(media::keys::EncoderOptions, 0, "");
        }
    constexpr std::int32_t kConstantRateFactor = 0, kAverageBitrate = 1; // encoder modes
    // The factor replaces an earlier "crf" or "qp", so the encoder is not given two
    // constant-quality requests. With "crf=21;profile=high" the result is "profile=high;crf="
    // followed by the factor computed from the new quality. Quality 0 leaves the options alone.
    if (info.encoderMode == kConstantRateFactor && info.quality > 0 &&
        ConstantRateFactorRange(info.codecId) > 0) {
        options = WithoutOptions(options, {"crf", "qp"});
        options += (options.empty() ? "crf=" : ";crf=") +
                   std::to_string(RateFactorFromQuality(info.codecId, info.quality));
    } else if (info.encoderMode == kAverageBitrate && info.bitrate > 0) {
        options = WithoutOptions(options, {"crf", "cq-level", "qp", "b"});
    }
    // The entry is new, so leaving the key out is what removes the old options.
    if (!options.empty())
        entry.PutString(media::keys::EncoderOptions, 0, options);
}

// Replaces the document's streams by one video entry and at most one audio entry; a null audio
// object leaves the profile without sound. It returns false with the document untouched when the
// document or video is missing or an entry cannot be made, because the entries are built before
// the first change.
bool CProfilePage::StoreStreams(media::IPropertyBag* document, media::Object* video,
                                media::Object* audio, int aspect) {
    if (!document || !video)
        return false;
    // The new entries exist before the old ones go.
    auto make = [](media::Object* format) {
        media::Ref<media::IPropertyBag> entry;
        if (FAILED(media::create(media::CLSID_PropertyDocument, entry)) || !entry)
            return entry;
        entry->Put(media::keys::AVFormat, 0, media::Value(media::Ref<media::Object>(format)));
        return entry;
    };
    media::Ref<media::IPropertyBag> v = make(video);
    // Null has two meanings here, no audio wanted and audio entry failed; the test below tells
    // them apart by looking at audio again.
    media::Ref<media::IPropertyBag> a = audio ? make(audio) : media::Ref<media::IPropertyBag>{};
    if (!v || (audio && !a)) {
        QC_LOG_ERROR("CProfilePage::StoreStreams: the stream entries could not be made");
        return false;
    }
    // What the profile's texts said of the streams, read before the streams change.
    profiles::ProfileItem* edited = m_pPanel->GetEditedProfile();
    // The texts belong to the profile being edited. If the document is another one, its name and
    // description are left out of the update.
    if (edited && edited->document.Get() != document)
        edited = nullptr;
    const profiles::MadeTexts made =
        edited ? profiles::FindMadeTexts(*document, edited->name, edited->description)
               : profiles::MadeTexts{};
    // Must come before the loops below, as it reads the old video entry that they remove.
    ApplyEncoderTuning(*document, *v, video);
    // A profile may hold several entries of a kind. Removing index 0 until the count is zero
    // clears them without keeping track of shifting positions.
    while (document->GetCount(kVideoStreamInfo) > 0)
        document->Remove(kVideoStreamInfo, 0);
    while (document->GetCount(kAudioStreamInfo) > 0)
        document->Remove(kAudioStreamInfo, 0);
    document->SetChild(kVideoStreamInfo, -1, v.Get(), media::kChildElement);
    if (a)
        document->SetChild(kAudioStreamInfo, -1, a.Get(), media::kChildElement);
    m_pManager->SetAspect(document, aspect);
    m_pPanel->SetProfileConfig(document);
    // Comes last, when the new streams are in the document, and compares them with what the texts
    // said before.
    if (edited)
        m_pPanel->FollowEdit(*edited, made);
    return true;
}

// Selects by table row and not by position. A value the box does not offer selects the first item,
// so the next edit stores that first item's value; an empty box gets no selection.
void CProfilePage::SelectByData(wk::ComboBox& box, int value) {
    for (int i = 0; i < box.GetCount(); ++i)
        if (int(box.GetItemData(i)) == value) {
            box.SetCurSel(i);
            return;
        }
    box.SetCurSel(box.GetCount() > 0 ? 0 : -1);
}

// The fallback lets a caller tell "nothing selected" from a real row: passing -1 makes the range
// checks in ApplySettings skip the value.
int CProfilePage::SelectedData(wk::ComboBox& box, int fallback) {
    const int sel = box.GetCurSel();
    return sel < 0 ? fallback : int(box.GetItemData(sel));
}

// The list is flat, with width and height of pair i at 2i and 2i+1. Every pair adds one item, so
// box position and pair index agree, and the extra last item is the custom size. The pointer is
// kept for ResolutionPair, so the list must outlive its use by the page.
void CProfilePage::FillResolutions(wk::ComboBox& box, const LimitationEntry* list) {
    m_pResolutions = list;
    box.ResetContent();
    if (list)
        for (int i = 0; i < list->count; ++i) {
            const int w = list->list[2 * i], h = list->list[2 * i + 1];
            // The pair 0 x 0 stands for the source's own size and gets a word instead of numbers.
            if (w == 0 && h == 0) {
                box.AddString(dlg::Str(20060, "Original"));
                continue;
            }
            char buf[96];
            std::snprintf(buf, sizeof buf, "%i x %i %s", w, h, dlg::Str(20038, "pixels").c_str());
            box.AddString(buf);
        }
    box.AddString(dlg::Str(20061, "Custom") + "...");
}

// False for the custom item, whose position equals the count, and for no selection. The two
// outputs are then left as they were, and OnSizeChosen relies on that for its preset size.
bool CProfilePage::ResolutionPair(int position, int& width, int& height) const {
    if (!m_pResolutions || position < 0 || position >= m_pResolutions->count)
        return false;
    width = m_pResolutions->list[2 * position];
    height = m_pResolutions->list[2 * position + 1];
    return true;
}

// A size that matches no pair selects the last item, the custom one. The search starts at from, so
// a caller can leave out the first entry.
void CProfilePage::SelectResolution(wk::ComboBox& box, int width, int height, int from) {
    const int n = m_pResolutions ? m_pResolutions->count : 0;
    for (int i = from; i < n; ++i) {
        int w = 0, h = 0;
        if (ResolutionPair(i, w, h) && w == width && h == height) {
            box.SetCurSel(i);
            return;
        }
    }
    box.SetCurSel(box.GetCount() - 1);
}

// Rows outside the table are skipped, so positions and rows drift apart; the row is therefore
// stored as item data. With the list {0, 99, 2} and ten rows, position 1 holds row 2.
void CProfilePage::FillRows(wk::ComboBox& box, const LimitationEntry* list, int rows,
                            const std::function<std::string(int)>& name) {
    box.ResetContent();
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i) {
        const int row = list->list[i];
        if (row >= 0 && row < rows)
            box.SetItemData(box.AddString(name(row)), row);
    }
}

void CProfilePage::FillCodecs(wk::ComboBox& video, wk::ComboBox& audio,
                              const FormatLimitations& limits, bool installedDivX) {
    // The name of the installed DivX codec replaces the table's name when the page asks for it and
    // the manager has one.
    FillRows(video, limits.VideoCodecLimitations, int(VideoCodecTable.size()), [&](int row) {
        return installedDivX && row == kVideoCodecRowDivX && !m_pManager->m_strDivXName.empty()
                   ? m_pManager->m_strDivXName
                   : std::string(VideoCodecTable[std::size_t(row)].name);
    });
    FillRows(audio, limits.AudioCodecLimitations, int(AudioCodecTable.size()),
             [](int row) { return std::string(AudioCodecTable[std::size_t(row)].name); });
}

// Serves the pages that do not handle the resolution box themselves, Real Media and Windows Media.
// It writes the chosen pair into the two size fields and then stores.
void CProfilePage::OnSizeChosen() {
    if (m_bUpdating || !m_pSizeBox)
        return;
    {
        // The inner scope matters twice: it keeps SetPos from triggering OnSizeTyped, and it ends
        // before Apply, which would return at once while the flag is set.
        dlg::Busy busy(m_bUpdating);
        // The size a custom choice starts with, since ResolutionPair does not change it.
        int w = 352, h = 288;
        ResolutionPair(m_pSizeBox->GetCurSel(), w, h);
        m_pWidth->SetPos(w);
        m_pHeight->SetPos(h);
    }
    Apply();
}

// Follows typing by moving the resolution box to the matching pair or to the custom item. It does
// not store; that waits until the field loses the focus, so half-typed numbers stay out of the
// profile.
void CProfilePage::OnSizeTyped() {
    if (m_bUpdating || !m_pSizeBox)
        return;
    dlg::Busy busy(m_bUpdating);
    // Starting at 1 leaves the first list entry out of the match while typing; UpdateSelection
    // starts at 0.
    SelectResolution(*m_pSizeBox, m_pWidth->GetPos(), m_pHeight->GetPos(), 1);
}

void CProfilePage::FillFramerates(wk::ComboBox& box, const LimitationEntry* list) {
    box.ResetContent();
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i) {
        const int row = list->list[i];
        if (row < 0 || row >= int(FramerateTable.size()))
            continue;
        // Row 0 is a word and not a number, so it gets no unit.
        const std::string text = row == 0 ? std::string(FramerateTable[0].name)
                                          : std::string(FramerateTable[std::size_t(row)].name) +
                                                " " + dlg::Str(20036, "fps");
        box.SetItemData(box.AddString(text), row);
    }
}

void CProfilePage::FillAspects(wk::ComboBox& box, const LimitationEntry* list) {
    box.ResetContent();
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i) {
        const int row = list->list[i];
        if (row < 0 || row >= int(AspectCorrectionTable.size()))
            continue;
        const auto& r = AspectCorrectionTable[std::size_t(row)];
        // The table's own name is passed along as the default text, and the row is kept as data
        // because skipped rows shift the positions.
        box.SetItemData(box.AddString(dlg::Str(UINT(20000 + r.stringId), r.name)), row);
    }
}

// Gives the shared handlers their controls. Until it has run, m_pSizeBox is null and OnSizeChosen
// and OnSizeTyped return, so the notifications of a page under construction do no harm.
void CProfilePage::SetupSize(wk::ComboBox& sizes, CSpinEditEx& width, CSpinEditEx& height) {
    m_pSizeBox = &sizes;
    m_pWidth = &width;
    m_pHeight = &height;
    for (auto [edit, id] : {std::pair{&width, IDC_PG_WIDTH}, {&height, IDC_PG_HEIGHT}}) {
        if (wk::HWND h = GetDlgItemHwnd(id))
            edit->SubclassWithSpin(h, 4);
        // The range includes 0 because 0 x 0 is a valid size in the resolution lists.
        edit->SetRange(0, kMaxSize);
        edit->SetSuffix(" " + dlg::Str(20064, "px"));
    }
}

// ---- The generic page

WK_BEGIN_MESSAGE_MAP(CAVIProfilesEditor, CProfilePage)
WK_ON_CBN_SELCHANGE(IDC_PG_VCODEC, OnCbnSelchangeVideoCodec)
WK_ON_CBN_SELCHANGE(IDC_PG_RESOLUTION, OnCbnSelchangeResolution)
WK_ON_EN_KILLFOCUS(IDC_PG_WIDTH, OnEnKillfocusWidth)
WK_ON_EN_KILLFOCUS(IDC_PG_HEIGHT, OnEnKillfocusHeight)
WK_ON_CBN_SELCHANGE(IDC_PG_FRAMERATE, OnCbnSelchangeFramerate)
WK_ON_CBN_SELCHANGE(IDC_PG_MODE, OnCbnSelchangeEncoderMode)
WK_ON_CBN_SELCHANGE(IDC_PG_ACODEC, OnCbnSelchangeAudioCodec)
WK_ON_CBN_SELCHANGE(IDC_PG_ASPECT, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_PG_PRESET, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_PG_ABITRATE, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_PG_FREQUENCY, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_PG_CHANNELS, OnSettingChanged)
WK_ON_EN_KILLFOCUS(IDC_PG_BITRATE, OnSettingChanged)
WK_ON_EN_KILLFOCUS(IDC_PG_QUALITY, OnSettingChanged)
WK_ON_EN_KILLFOCUS(IDC_PG_FILESIZE, OnSettingChanged)
WK_ON_BN_CLICKED(IDC_PG_VCONFIG, OnConfigureVideo)
WK_ON_BN_CLICKED(IDC_PG_ACONFIG, OnConfigureAudio)
WK_END_MESSAGE_MAP()

CAVIProfilesEditor::CAVIProfilesEditor() : CProfilePage(IDD_AVI_PROFILE_PAGE) {
    // The template must be known by its id before Initialize calls Create with that id.
    dlg::EnsureTemplate(IDD_AVI_PROFILE_PAGE, GenericTemplate);
}

void CAVIProfilesEditor::OnInitialized() {
    // A group of -1 means none was chosen, and the limits of group 0 are used then.
    m_Limits =
        BuildFormatLimitations(-1 == m_pManager->m_nGroup ? 0 : m_pManager->m_nGroup, m_nType);
}

BOOL CAVIProfilesEditor::OnInitDialog() {
    // Held for the whole set-up: binding controls and setting ranges may send change notifications
    // before the lists are filled.
    dlg::Busy busy(m_bUpdating);
    wk::Dialog::OnInitDialog();
    m_strFrequencySuffix = " " + dlg::Str(20037, "Hz");
    wk::DDX dx(this, false);
    const std::pair<UINT, wk::ComboBox*> combos[] = {
        {IDC_PG_VCODEC, &m_cmbVideoCodec},     {IDC_PG_PRESET, &m_cmbPreset},
        {IDC_PG_RESOLUTION, &m_cmbResolution}, {IDC_PG_MODE, &m_cmbMode},
        {IDC_PG_FRAMERATE, &m_cmbFramerate},   {IDC_PG_ASPECT, &m_cmbAspect},
        {IDC_PG_ACODEC, &m_cmbAudioCodec},     {IDC_PG_ABITRATE, &m_cmbAudioBitrate},
        {IDC_PG_FREQUENCY, &m_cmbFrequency},   {IDC_PG_CHANNELS, &m_cmbChannels}};
    for (auto [id, box] : combos)
        wk::DDX_Control(&dx, id, *box);
    SetupSize(m_cmbResolution, m_Width, m_Height);
    const std::pair<UINT, CSpinEditEx*> values[] = {
        {IDC_PG_BITRATE, &m_Bitrate}, {IDC_PG_QUALITY, &m_Quality}, {IDC_PG_FILESIZE, &m_FileSize}};
    for (auto [id, edit] : values)
        if (wk::HWND h = GetDlgItemHwnd(id))
            edit->SubclassWithSpin(h, 4);
    m_Bitrate.SetSuffix(" " + dlg::Str(20035, "kbps"));
    m_Bitrate.SetScale(1, 50);
    m_Quality.SetRange(0, 100);
    m_Quality.SetSuffix(" %");
    m_FileSize.SetRange(1, 1000000);
    m_FileSize.SetSuffix(" " + dlg::Str(20032, "Mb"));
    m_FileSize.SetScale(1, 50);
    m_cmbMode.ResetContent();
    const char* modes[] = {"Constant rate factor (CRF)", "Average bitrate (ABR)",
                           "Constant quantizer (QP)", "Target file size (Mb)"};
    // The item data is the encoder mode's number, which ApplySettings writes into the format and
    // ShowEncoderModeControls searches for.
    for (int i = 0; i < 4; ++i)
        m_cmbMode.SetItemData(m_cmbMode.AddString(dlg::Str(UINT(20120 + i), modes[i])), i);
    // The starting mode and the bit rate range in kbps; the switch narrows them for certain output
    // types.
    int mode = 1, lo = 64, hi = 240000;
    switch (m_nType) {
    case 1:
        hi = 9000;
        break;
    case 2:
        hi = 8000;
        break;
    case 3:
        hi = 15000;
        break;
    // These two types use the quality mode and pin the bit rate field to 0. For type 14
    // ApplySettings computes the bit rate from the picture size.
    case 14:
    case 15:
        mode = 0;
        lo = hi = 0;
        break;
    default:
        if (In(m_nType, {4, 8, 9, 11, 12, 20, 21, 22, 23, 24, 25, 27}))
            lo = 16;
    }
    m_Bitrate.SetRange(lo, hi);
    // The user cannot set the frame rate for these types because OnCbnSelchangeResolution derives
    // it from the chosen picture height.
    if (m_nType == 1 || m_nType == 2)
        dlg::Enable(*this, IDC_PG_FRAMERATE, false);
    // For these types the size comes from the resolution list alone; the fields still hold the
    // numbers that ApplySettings reads.
    if (In(m_nType, {1, 2, 14, 15})) {
        m_Width.EnableWindow(FALSE);
        m_Height.EnableWindow(FALSE);
    }
    // Only a starting state; UpdateSelection shows the mode of the selected profile later.
    ShowEncoderModeControls(mode);
    SetResize(1185, 0, 0, 1, 0);
    SetResize(1186, 0, 0, 1, 0);
    return TRUE;
}

// The codec boxes come first because the audio bit rates and frequencies depend on the codec. No
// codec is selected yet, so these two lists are provisional and UpdateSelection fills them again
// for the profile's codec.
void CAVIProfilesEditor::FillLists() {
    dlg::Busy busy(m_bUpdating);
    FillCodecs(m_cmbVideoCodec, m_cmbAudioCodec, m_Limits, true);
    FillResolutions(m_cmbResolution, m_Limits.ResolutionLimitations);
    FillFramerates(m_cmbFramerate, m_Limits.FramerateLimitations);
    FillAspects(m_cmbAspect, m_Limits.AspectLimitations);
    FillAudioBitrates(SelectedData(m_cmbAudioCodec));
    FillFrequencies(SelectedData(m_cmbAudioCodec));
    FillRows(m_cmbChannels, m_Limits.ChannelsLimitations, int(ChannelsTable.size()),
             [](int row) { return std::string(ChannelsTable[std::size_t(row)].name); });
}

void CAVIProfilesEditor::FillAudioBitrates(int codec) {
    m_cmbAudioBitrate.ResetContent();
    // The offered bit rates depend on both the output type and the codec. Without a list the box
    // stays empty, and ApplySettings then keeps the bit rate the format already has.
    const LimitationEntry* l = AudioBitrateLimitationsFor(m_Limits, codec);
    if (!l) {
        QC_LOG_ERROR("CAVIProfilesEditor::UpdateSelection: "
                     "AudioBitrateLimitations is nullptr, Format = %d, AudioCodec = %d",
                     m_nType, codec);
        return;
    }
    for (int i = 0; i < l->count; ++i) {
        const int row = l->list[i];
        if (row >= 0 && row < int(AudioBitrateTable.size()))
            m_cmbAudioBitrate.SetItemData(
                m_cmbAudioBitrate.AddString(std::string(AudioBitrateTable[std::size_t(row)].name) +
                                            dlg::Str(20035, "kbps")),
                row);
    }
}

void CAVIProfilesEditor::FillFrequencies(int codec) {
    m_cmbFrequency.ResetContent();
    const LimitationEntry* l = FrequencyLimitationsFor(m_Limits, codec);
    if (!l) {
        QC_LOG_ERROR("CAVIProfilesEditor::UpdateSelection: "
                     "FrequencyLimitations is nullptr, Format = %d, AudioCodec = %d",
                     m_nType, codec);
        return;
    }
    for (int i = 0; i < l->count; ++i) {
        const int row = l->list[i];
        if (row < 0 || row >= int(FrequencyTable.size()))
            continue;
        const auto& r = FrequencyTable[std::size_t(row)];
        // A row of 0 hertz keeps the source's rate and is shown as a word. Choosing it stores the
        // sample rate 0.
        m_cmbFrequency.SetItemData(
            m_cmbFrequency.AddString(r.hertz ? std::string(r.name) + m_strFrequencySuffix
                                             : dlg::Str(20060, "Original")),
            row);
    }
}

// Takes a row of the video codec table. The literal lists are row numbers, so a row inserted in
// the middle of the table would make them point at other codecs.
void CAVIProfilesEditor::EnableForVideoCodec(int v) {
    dlg::Enable(*this, IDC_PG_VCONFIG,
                In(v, {1,  2,  3,  4,  5,  6,  7,  12, 14, 15, 16, 17, 23, 24,
                       25, 29, 30, 31, 34, 35, 36, 37, 38, 39, 40, 41, 42}));
    // These rows have no rate control to set. Disabling is purely visual: ApplySettings still
    // reads the fields and stores their values.
    const bool rate = !In(v, {37, 38, 41, 42});
    dlg::Enable(*this, IDC_PG_MODE, rate);
    m_Bitrate.EnableWindow(rate);
    m_Quality.EnableWindow(rate);
    m_FileSize.EnableWindow(rate);
}

// Takes a row of the audio codec table, with the same dependence on the table's order as the video
// variant.
void CAVIProfilesEditor::EnableForAudioCodec(int a) {
    dlg::Enable(*this, IDC_PG_ABITRATE, In(a, {2, 3, 9, 10, 13, 14, 15, 20}));
    const bool format = !In(a, {0, 9, 10});
    dlg::Enable(*this, IDC_PG_FREQUENCY, format);
    dlg::Enable(*this, IDC_PG_CHANNELS, format);
    dlg::Enable(*this, IDC_PG_ACONFIG, In(a, {2, 3, 4, 9, 10, 11, 13, 15, 20, 24}));
}

// Carries the profile's streams into the controls. Values are first turned into table rows, then
// selected by row; a missing video stream shows the defaults of an empty info, a missing audio
// stream shows row 0.
void CAVIProfilesEditor::UpdateSelection() {
    media::Ref<media::IPropertyBag> doc = Document();
    if (!doc)
        return;
    // Without this the SetPos and selection calls below could run the handlers and store a
    // half-loaded page into the profile.
    dlg::Busy busy(m_bUpdating);
    media::Ref<media::IVideoFormat> video = GetVideoStreamFormat(doc.Get(), 0, 1);
    media::Ref<media::IAudioFormat> audio = GetAudioStreamFormat(doc.Get(), 0, 1);
    FillPresets(video.Get());
    media::VideoFormatInfo vi = video ? video->GetInfo() : media::VideoFormatInfo{};
    const int v = m_pManager->GetVideoCodecIndex(vi.codecId, vi.fccHandler);
    // An infinite or NaN frame rate is looked up as 0.
    const double fps = std::isfinite(vi.frameRate) ? vi.frameRate : 0;
    const int rate = m_pManager->GetFramerateIndex(fps);
    const int aspect = m_pManager->GetAspectIndex(doc.Get());
    int a = 0, ab = 0, fr = 0, ch = 0;
    if (audio) {
        const media::AudioFormatInfo ai = audio->GetInfo();
        a = m_pManager->GetAudioCodecIndex(ai.codecId);
        ab = m_pManager->GetAudioBitrateIndex(ai.bitrate);
        fr = m_pManager->GetFrequencyIndex(ai.sampleRate);
        ch = m_pManager->GetChannelsIndex(ai.channels);
    }
    SelectByData(m_cmbVideoCodec, v);
    SelectByData(m_cmbFramerate, rate);
    SelectByData(m_cmbAspect, aspect);
    SelectByData(m_cmbAudioCodec, a);
    // The 64-bit rate is limited to 2^30 before it is narrowed to int, so a huge stored value
    // cannot wrap to a negative one.
    m_Bitrate.SetPos(
        int(Clamp(int(std::min<std::int64_t>(SafeKilo(vi.bitrate), 1 << 30)), -1, 1 << 30)));
    m_Quality.SetPos(int(std::lround(std::isfinite(vi.quality) ? vi.quality : 0)));
    // The format keeps KiB and the field shows megabytes: 716800 is shown as 700.
    m_FileSize.SetPos(int(std::min<std::int64_t>(vi.targetSizeKiB / 1024, 1 << 30)));
    m_Width.SetPos(Clamp(vi.width, 0, kMaxSize));
    m_Height.SetPos(Clamp(vi.height, 0, kMaxSize));
    SelectResolution(m_cmbResolution, vi.width, vi.height, 0);
    // Asks the box and not v: a codec this output type does not offer has fallen back to the first
    // item, and the enabled controls must fit what is shown.
    EnableForVideoCodec(SelectedData(m_cmbVideoCodec));
    ShowEncoderModeControls(vi.encoderMode);
    EnableForAudioCodec(a);
    // The list is refilled for this codec before the selection, since the box may still hold the
    // rates of the profile shown earlier.
    FillAudioBitrates(a);
    SelectByData(m_cmbAudioBitrate, ab);
    FillFrequencies(a);
    SelectByData(m_cmbFrequency, fr);
    SelectByData(m_cmbChannels, ch);
    // Comes after the bit rate was selected, because the filter keeps the current selection when
    // it still fits.
    if (m_nType == 14)
        UpdateMTVAudioBitrates();
}

// Turns the controls into a profile. It copies the present formats or makes new ones when the
// codec differs, writes the controls' values into them, applies the preset and stores both streams
// together. codecChanged says that the user picked another video codec, so the preset list belongs
// to the old one.
void CAVIProfilesEditor::ApplySettings(bool codecChanged) {
    if (m_bUpdating)
        return;
    media::Ref<media::IPropertyBag> doc = Document();
    // Without a selected codec there is no table row to work from, for example before the lists
    // are filled.
    if (!doc || m_cmbVideoCodec.GetCurSel() < 0)
        return;
    const int v = SelectedData(m_cmbVideoCodec);
    media::Ref<media::IVideoFormat> video = GetVideoStreamFormat(doc.Get(), 0, 1);
    media::Ref<media::IAudioFormat> audio = GetAudioStreamFormat(doc.Get(), 0, 1);
    const auto& vrow = VideoCodecTable[std::size_t(v)];
    media::Ref<media::IVideoFormat> target = video;
    bool fresh = false;
    // A codec row is matched by codec id and four-character code together. A difference in either
    // one makes a new format, which loses settings the page does not show.
    if (!video || video->GetInfo().codecId != vrow.codecId ||
        video->GetInfo().fccHandler != vrow.fourCC) {
        target = CreateVideoInterface(m_nType, v);
        fresh = true;
    } else {
        // Edits go into a copy, so a failed store leaves the profile's format as it was.
        target = media::Query<media::IVideoFormat>(media::CloneFormat(video.Get()).Get());
    }
    if (!target) {
        QC_LOG_ERROR("CAVIProfilesEditor::ApplySettings: no video format for codec %d", v);
        return;
    }
    media::VideoFormatInfo vi = target->GetInfo();
    // Given just to a newly made format; a copy keeps the pixel format it already has.
    if (fresh && v == 26)
        vi.pixelFormat = 39;
    if (fresh && v == 27)
        vi.pixelFormat = 37;
    EnableForVideoCodec(v);
    vi.width = m_Width.GetPos();
    vi.height = m_Height.GetPos();
    if (m_nType == 14) {
        // The bit rate follows from the size at 16 bits per pixel: 128 x 128 gives 262144. The
        // widening comes first so that the product is computed in 64 bits.
        vi.bitrate = std::int64_t(vi.width) * vi.height * 16;
        vi.quality = 100;
    } else {
        if (!In(v, {17, 23, 24, 25, 29}))
            vi.fccHandler = 0;
        // The reverse of the conversions in UpdateSelection: 1500 kbps becomes 1500000 bits, and
        // 700 megabytes become 716800 KiB.
        vi.bitrate = std::int64_t(m_Bitrate.GetPos()) * 1000;
        vi.quality = m_Quality.GetPos();
        vi.targetSizeKiB = std::int64_t(m_FileSize.GetPos()) * 1024;
    }
    const int rate = SelectedData(m_cmbFramerate);
    if (rate >= 0 && rate < int(FramerateTable.size()))
        vi.frameRate = FramerateTable[std::size_t(rate)].framesPerSecond;
    vi.encoderMode = SelectedData(m_cmbMode, vi.encoderMode);
    // The values must be in the format before the preset calls below, which act on the edited
    // object.
    target->SetInfo(vi);
    if (media::IProfileConfig* config = profiles::GetProfileConfig()) {
        // The selection read below must refer to the new codec's presets, not to a position in the
        // old list.
        if (codecChanged)
            FillPresets(target.Get());
        const int s = m_cmbPreset.GetCurSel();
        std::int32_t n = 0, current = -1;
        config->GetPresetCount(target.Get(), &n);
        config->GetCurrentPreset(target.Get(), &current);
        if (s >= 0 && s < n) {
            // A preset that is already current is not set again, so an ordinary edit does not
            // reapply it over the values just written.
            if (codecChanged || current != s)
                config->SetPreset(target.Get(), s);
        } else if (codecChanged) {
            config->SetPreset(target.Get(), s);
        }
    }
    const int a = SelectedData(m_cmbAudioCodec);
    media::Ref<media::IAudioFormat> atarget;
    if (a >= 0 && a < int(AudioCodecTable.size())) {
        // The first branch makes a new format for a changed codec or a profile that had no audio;
        // the second copies, for the same reason as with the video format.
        if (!audio || audio->GetInfo().codecId != AudioCodecTable[std::size_t(a)].codecId)
            atarget = m_pManager->CreateAudioInterface(m_nType, a);
        else
            atarget = media::Query<media::IAudioFormat>(media::CloneFormat(audio.Get()).Get());
    }
    EnableForAudioCodec(a);
    if (atarget) {
        media::AudioFormatInfo ai = atarget->GetInfo();
        // The fallback -1 marks an empty box, and the range checks below then leave the format's
        // own value in place.
        const int b = SelectedData(m_cmbAudioBitrate, -1);
        const int f = SelectedData(m_cmbFrequency, -1);
        const int c = SelectedData(m_cmbChannels, -1);
        if (b >= 0 && b < int(AudioBitrateTable.size()))
            ai.bitrate = AudioBitrateTable[std::size_t(b)].kilobits * 1000;
        if (f >= 0 && f < int(FrequencyTable.size()))
            ai.sampleRate = FrequencyTable[std::size_t(f)].hertz;
        if (c >= 0 && c < int(ChannelsTable.size()))
            ai.channels = ChannelsTable[std::size_t(c)].channels;
        atarget->SetInfo(ai);
    }
    // If no audio format was made, the null pointer removes the profile's audio stream.
    StoreStreams(doc.Get(), target.Get(), atarget.Get(), SelectedData(m_cmbAspect));
}

// Selects the mode in its box and shows the one field that belongs to it. A mode that is not in
// the list leaves the box as it is.
void CAVIProfilesEditor::ShowEncoderModeControls(int mode) {
    for (int i = 0; i < m_cmbMode.GetCount(); ++i)
        if (int(m_cmbMode.GetItemData(i)) == mode) {
            m_cmbMode.SetCurSel(i);
            break;
        }
    // Indexes the two arrays below: modes 0 and 2 show the quality, mode 3 the file size, and
    // anything else the bit rate.
    const int shown = mode == 0 || mode == 2 ? 1 : mode == 3 ? 2 : 0;
    const UINT fields[3][2] = {{IDC_PG_BITRATE, IDC_PG_BITRATE_LABEL},
                               {IDC_PG_QUALITY, IDC_PG_QUALITY_LABEL},
                               {IDC_PG_FILESIZE, IDC_PG_FILESIZE_LABEL}};
    CSpinEditEx* edits[3] = {&m_Bitrate, &m_Quality, &m_FileSize};
    for (int i = 0; i < 3; ++i) {
        edits[i]->ShowWindow(i == shown ? wk::SW_SHOW : wk::SW_HIDE);
        dlg::Show(*this, fields[i][1], i == shown);
    }
}

// Lists the presets the configuration knows for this format. Without a configuration or format the
// box stays empty; with no presets it shows a dash, so that it does not look unfilled.
void CAVIProfilesEditor::FillPresets(media::IVideoFormat* format) {
    m_cmbPreset.ResetContent();
    media::IProfileConfig* config = profiles::GetProfileConfig();
    if (!config || !format)
        return;
    std::int32_t n = 0;
    config->GetPresetCount(format, &n);
    for (std::int32_t i = 0; i < n; ++i) {
        std::string name;
        config->GetPresetName(format, i, name);
        m_cmbPreset.AddString(name);
    }
    if (n <= 0) {
        m_cmbPreset.SetCurSel(m_cmbPreset.AddString("-"));
        return;
    }
    std::int32_t current = 0;
    config->GetCurrentPreset(format, &current);
    m_cmbPreset.SetCurSel(current);
}

// Keeps the audio bit rates that divide evenly over the frames: a quarter of the kilobits divided
// by the frame rate must be a whole number above 0. With 128 kilobits, 16 frames per second give 2
// and the rate stays; 12 give 2.67 and it goes.
void CAVIProfilesEditor::UpdateMTVAudioBitrates() {
    const int rate = SelectedData(m_cmbFramerate, -1);
    if (rate < 0 || rate >= int(FramerateTable.size()))
        return;
    const double f = FramerateTable[std::size_t(rate)].framesPerSecond;
    const LimitationEntry* l = m_Limits.AudioBitrateLimitations;
    // Written as a negation so that a NaN rate is refused along with 0, which would divide by zero
    // below.
    if (!l || !(f > 0))
        return;
    // Remembered as a table row, because positions change when the box is rebuilt.
    const int remembered = SelectedData(m_cmbAudioBitrate, -1);
    m_cmbAudioBitrate.ResetContent();
    int keep = -1;
    for (int i = 0; i < l->count; ++i) {
        const int row = l->list[i];
        if (row < 0 || row >= int(AudioBitrateTable.size()))
            continue;
        const double q = AudioBitrateTable[std::size_t(row)].kilobits * 0.25 / f;
        double whole = 0;
        const double frac = std::modf(q, &whole);
        // The small tolerance absorbs rounding in the division.
        if (whole > 0 && frac < 0.00001) {
            const int at = m_cmbAudioBitrate.AddString(
                std::string(AudioBitrateTable[std::size_t(row)].name) + dlg::Str(20035, "kbps"));
            m_cmbAudioBitrate.SetItemData(at, row);
            if (row == remembered)
                keep = at;
        }
    }
    // If the earlier rate no longer fits, the last one offered is taken. For an empty box the
    // count minus one is -1, which means no selection.
    m_cmbAudioBitrate.SetCurSel(keep >= 0 ? keep : m_cmbAudioBitrate.GetCount() - 1);
}

void CAVIProfilesEditor::Apply() {
    ApplySettings(false);
}

// The one handler that passes true, as presets depend on the video codec.
void CAVIProfilesEditor::OnCbnSelchangeVideoCodec() {
    if (!m_bUpdating)
        ApplySettings(true);
}

// Replaces the shared OnSizeChosen for this page, because the custom size and the frame rate
// depend on the output type.
void CAVIProfilesEditor::OnCbnSelchangeResolution() {
    if (m_bUpdating)
        return;
    {
        dlg::Busy busy(m_bUpdating);
        const int sel = m_cmbResolution.GetCurSel();
        int w = 0, h = 0;
        // The last item is the custom one. The second test covers a position without a pair, such
        // as no selection.
        const bool custom = sel == m_cmbResolution.GetCount() - 1 || !ResolutionPair(sel, w, h);
        if (custom) {
            const bool small = m_nType == 14 || m_nType == 15;
            w = small ? 128 : 352;
            h = small ? 128 : 288;
        }
        m_Width.SetPos(w);
        m_Height.SetPos(h);
        // For these types the height decides the frame rate row: 480 is a multiple of 240 and
        // selects row 15, while 576 leaves 96 and selects row 14, as a custom size does.
        if (m_nType == 1 || m_nType == 2)
            SelectByData(m_cmbFramerate, !custom && h % 240 == 0 ? 15 : 14);
    }
    ApplySettings(false);
}

// Brings a typed size to one that can be stored: below 1 becomes 0, 1 to 15 become 16, and larger
// odd numbers lose 1, so 353 becomes 352. Clearing the lowest bit keeps the size even.
void CAVIProfilesEditor::AdjustSize(CSpinEditEx& edit) {
    const int value = edit.GetPos();
    int adjusted = value < 1 ? 0 : value < 16 ? 16 : value & ~1;
    if (adjusted != value) {
        // Guards SetPos just when the value changes, so that the correction does not count as
        // typing.
        dlg::Busy busy(m_bUpdating);
        edit.SetPos(adjusted);
    }
}

void CAVIProfilesEditor::OnEnKillfocusWidth() {
    if (m_bUpdating)
        return;
    // The field is corrected before it is stored, so the profile and the field show the same
    // number.
    AdjustSize(m_Width);
    ApplySettings(false);
}

void CAVIProfilesEditor::OnEnKillfocusHeight() {
    if (m_bUpdating)
        return;
    AdjustSize(m_Height);
    ApplySettings(false);
}

void CAVIProfilesEditor::OnCbnSelchangeFramerate() {
    if (m_bUpdating)
        return;
    // The rate list depends on the frame rate for this type, so it must be filtered before
    // ApplySettings reads the audio bit rate.
    if (m_nType == 14) {
        dlg::Busy busy(m_bUpdating);
        UpdateMTVAudioBitrates();
    }
    ApplySettings(false);
}

void CAVIProfilesEditor::OnCbnSelchangeEncoderMode() {
    if (m_bUpdating)
        return;
    // The field for the new mode is shown first; all three fields are stored whichever one is in
    // view.
    ShowEncoderModeControls(SelectedData(m_cmbMode, 1));
    ApplySettings(false);
}

// Rebuilds the lists that depend on the audio codec, picks sensible starting values and then
// stores. The new format object itself is made in ApplySettings, which sees that the codec id
// differs.
void CAVIProfilesEditor::OnCbnSelchangeAudioCodec() {
    if (m_bUpdating)
        return;
    {
        dlg::Busy busy(m_bUpdating);
        const int c = SelectedData(m_cmbAudioCodec);
        FillAudioBitrates(c);
        // def is a position in the box while want is a table row. The loop looks for the wanted
        // row and stays at the first item when the codec does not offer it.
        int def = 0;
        for (int i = 0; i < m_cmbAudioBitrate.GetCount(); ++i) {
            const int row = int(m_cmbAudioBitrate.GetItemData(i));
            const bool amr = c == kAudioCodecRowAmrNb || c == kAudioCodecRowAmrWb;
            const int want = c == kAudioCodecRowAc3   ? 14
                             : amr                    ? 24
                             : In(m_nType, {1, 2, 3}) ? 12
                                                      : 9;
            if (row == want)
                def = i;
        }
        // Read before the refill clears the box, so the chosen frequency survives a codec change
        // where the new list has it.
        const int frequency = SelectedData(m_cmbFrequency, 0);
        FillFrequencies(c);
        // Codec row 3 starts with its own frequency row 7 and channel row 2 instead of the earlier
        // choice.
        SelectByData(m_cmbFrequency, c == 3 ? 7 : frequency);
        if (c == 3 && m_cmbChannels.GetCount() > 0)
            SelectByData(m_cmbChannels, 2);
        m_cmbAudioBitrate.SetCurSel(m_cmbAudioBitrate.GetCount() > 0 ? def : -1);
        EnableForAudioCodec(c);
    }
    // False, as the video codec and its presets have not changed.
    ApplySettings(false);
}

void CAVIProfilesEditor::OnSettingChanged() {
    if (!m_bUpdating)
        ApplySettings(false);
}

// Returns -1 when nothing is selected, which differs from the valid row 0.
int CAVIProfilesEditor::GetVideoCodecRow() {
    return SelectedData(m_cmbVideoCodec, -1);
}

int CAVIProfilesEditor::GetAudioCodecRow() {
    return SelectedData(m_cmbAudioCodec, -1);
}

// Hands the page itself to the handler; the flag tells it whether the audio or the video codec is
// to be configured.
void CAVIProfilesEditor::OnConfigureVideo() {
    if (!m_bUpdating && CodecSettings())
        CodecSettings()(*this, false);
}

void CAVIProfilesEditor::OnConfigureAudio() {
    if (!m_bUpdating && CodecSettings())
        CodecSettings()(*this, true);
}

// ---- The Real Media page

WK_BEGIN_MESSAGE_MAP(CRMProfilesEditor, CProfilePage)
WK_ON_CBN_SELCHANGE(IDC_PG_VCODEC, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_PG_FRAMERATE, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_PG_ASPECT, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_RM_ENCODING, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_RM_VMODE, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_RM_VCOMPLEXITY, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_RM_AMODE, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_RM_ACOMPLEXITY, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_RM_FLAVOR, OnSettingChanged)
WK_ON_EN_KILLFOCUS(IDC_PG_BITRATE, OnSettingChanged)
WK_ON_EN_KILLFOCUS(IDC_PG_QUALITY, OnSettingChanged)
WK_ON_CONTROL_RANGE(wk::EN_KILLFOCUS, IDC_PG_WIDTH, IDC_PG_HEIGHT, OnEnKillfocusSize)
WK_ON_CBN_SELCHANGE(IDC_PG_ACODEC, OnCbnSelchangeAudioCodec)
WK_END_MESSAGE_MAP()

CRMProfilesEditor::CRMProfilesEditor() : CProfilePage(IDD_RM_PROFILE_PAGE) {
    dlg::EnsureTemplate(IDD_RM_PROFILE_PAGE, RealMediaTemplate);
}

void CRMProfilesEditor::OnInitialized() {
    m_Limits = BuildFormatLimitations(m_pManager->m_nGroup < 0 ? 0 : m_pManager->m_nGroup, m_nType);
}

BOOL CRMProfilesEditor::OnInitDialog() {
    dlg::Busy busy(m_bUpdating);
    wk::Dialog::OnInitDialog();
    // The template's label text holds both captions. They are taken apart here, before
    // SetBitrateLabel overwrites the label.
    const std::string label = GetDlgItemText(IDC_PG_BITRATE_LABEL);
    const auto nl = label.find('\n');
    m_strBitrateLabel = label.substr(0, nl);
    // A label without a line break serves as both captions.
    m_strMaxBitrateLabel = nl == std::string::npos ? label : label.substr(nl + 1);
    SetBitrateLabel(0);
    wk::DDX dx(this, false);
    const std::pair<UINT, wk::ComboBox*> combos[] = {
        {IDC_PG_VCODEC, &m_cmbVideoCodec},      {IDC_PG_RESOLUTION, &m_cmbResolution},
        {IDC_PG_FRAMERATE, &m_cmbFramerate},    {IDC_RM_VMODE, &m_cmbVideoMode},
        {IDC_RM_VCOMPLEXITY, &m_cmbComplexity}, {IDC_PG_ASPECT, &m_cmbAspect},
        {IDC_RM_ENCODING, &m_cmbEncoding},      {IDC_PG_ACODEC, &m_cmbAudioCodec},
        {IDC_RM_AMODE, &m_cmbAudioMode},        {IDC_RM_ACOMPLEXITY, &m_cmbAudioComplexity},
        {IDC_RM_FLAVOR, &m_cmbFlavor}};
    for (auto [id, box] : combos)
        wk::DDX_Control(&dx, id, *box);
    SetupSize(m_cmbResolution, m_Width, m_Height);
    if (wk::HWND h = GetDlgItemHwnd(IDC_PG_BITRATE))
        m_Bitrate.SubclassWithSpin(h, 4);
    if (wk::HWND h = GetDlgItemHwnd(IDC_PG_QUALITY))
        m_Quality.SubclassWithSpin(h, 4);
    m_Bitrate.SetRange(4, 36000);
    m_Bitrate.SetScale(1, 50);
    m_Bitrate.SetSuffix(" " + dlg::Str(20035, "kbps"));
    m_Quality.SetRange(1, 100);
    m_Quality.SetSuffix(" %");
    // The positions in these five boxes are the numbers stored in the Real settings, so
    // UpdateSelection and ApplySettings use them without a table.
    Fill(m_cmbVideoMode, {"Sharp video", "Normal video", "Smooth video", "Slideshow video"});
    Fill(m_cmbComplexity, {"Low", "Medium", "High"});
    Fill(m_cmbEncoding,
         {"Constant video bitrate", "Variable video bitrate", "Variable video quality",
          "Variable unconstrained video quality", "Variable unconstrained video bitrate"});
    Fill(m_cmbAudioMode, {"Music", "Voice"});
    Fill(m_cmbAudioComplexity, {"Low", "Medium", "High"});
    SetResize(1185, 0, 0, 1, 0);
    SetResize(1186, 0, 0, 1, 0);
    return TRUE;
}

// Encoding types 2 and 4 treat the number as an upper limit, so the caption changes to the
// maximum.
void CRMProfilesEditor::SetBitrateLabel(int encodingType) {
    SetDlgItemText(
        IDC_PG_BITRATE_LABEL,
        (encodingType == 2 || encodingType == 4 ? m_strMaxBitrateLabel : m_strBitrateLabel) + ":");
}

// The flavours are left out, since they depend on the selected audio codec and are filled by
// UpdateSelection.
void CRMProfilesEditor::FillLists() {
    dlg::Busy busy(m_bUpdating);
    FillCodecs(m_cmbVideoCodec, m_cmbAudioCodec, m_Limits, false);
    FillResolutions(m_cmbResolution, m_Limits.ResolutionLimitations);
    FillFramerates(m_cmbFramerate, m_Limits.FramerateLimitations);
    FillAspects(m_cmbAspect, m_Limits.AspectLimitations);
}

// Audio codec rows 16 to 18 correspond to entries 0 to 2 of the manager's Real codecs, so row 17
// reads entry 1. Other rows, or an entry the manager does not have, leave the box empty.
void CRMProfilesEditor::FillFlavors(int codec) {
    m_cmbFlavor.ResetContent();
    if (codec < 16 || codec > 18)
        return;
    const std::size_t entry = std::size_t(codec - 16);
    if (entry >= m_pManager->m_RMAudioCodecs.size())
        return;
    for (const auto& f : m_pManager->m_RMAudioCodecs[entry].formats)
        m_cmbFlavor.AddString(f.description);
}

void CRMProfilesEditor::UpdateSelection() {
    media::Ref<media::IPropertyBag> doc = Document();
    if (!doc)
        return;
    dlg::Busy busy(m_bUpdating);
    media::Ref<media::IVideoFormat> video = GetVideoStreamFormat(doc.Get(), 0, 1);
    media::Ref<media::IAudioFormat> audio = GetAudioStreamFormat(doc.Get(), 0, 1);
    media::VideoFormatInfo vi = video ? video->GetInfo() : media::VideoFormatInfo{};
    // Keeps its defaults when the format has no Real settings, so the boxes still get valid
    // positions.
    media::RealVideoSettings rv;
    if (auto s = media::Query<media::IRealVideoSettings>(video.Get())) {
        rv = s->GetRealVideo();
        m_Quality.EnableWindow(TRUE);
        m_Bitrate.EnableWindow(TRUE);
    }
    SetBitrateLabel(rv.encodingType);
    // Stored numbers are limited to the positions the boxes have: five encoding types, three
    // complexities and four video modes.
    m_cmbEncoding.SetCurSel(Clamp(rv.encodingType, 0, 4));
    m_cmbComplexity.SetCurSel(Clamp(rv.complexity, 0, 2));
    m_cmbVideoMode.SetCurSel(Clamp(rv.videoMode, 0, 3));
    // The four-character code is passed as 0, which is also what ApplySettings stores on this
    // page.
    const int v = m_pManager->GetVideoCodecIndex(vi.codecId, 0);
    const int rate = m_pManager->GetFramerateIndex(std::isfinite(vi.frameRate) ? vi.frameRate : 0);
    const int aspect = m_pManager->GetAspectIndex(doc.Get());
    int a = 0;
    media::RealAudioSettings ra;
    if (audio) {
        a = m_pManager->GetAudioCodecIndex(audio->GetInfo().codecId);
        if (auto s = media::Query<media::IRealAudioSettings>(audio.Get()))
            ra = s->GetRealAudio();
    }
    SelectByData(m_cmbVideoCodec, v);
    SelectByData(m_cmbFramerate, rate);
    SelectByData(m_cmbAspect, aspect);
    SelectByData(m_cmbAudioCodec, a);
    m_Bitrate.SetPos(int(std::min<std::int64_t>(SafeKilo(vi.bitrate), 1 << 30)));
    m_Quality.SetPos(int(std::lround(std::isfinite(vi.quality) ? vi.quality : 0)));
    m_Width.SetPos(Clamp(vi.width, 0, kMaxSize));
    m_Height.SetPos(Clamp(vi.height, 0, kMaxSize));
    SelectResolution(m_cmbResolution, vi.width, vi.height, 0);
    // Audio codec row 0 has no flavour, mode or complexity to choose. The box is asked because an
    // unsupported codec has fallen back to its first item.
    const bool withAudio = SelectedData(m_cmbAudioCodec) != 0;
    for (UINT id : {IDC_RM_FLAVOR, IDC_RM_AMODE, IDC_RM_ACOMPLEXITY})
        dlg::Enable(*this, id, withAudio);
    FillFlavors(SelectedData(m_cmbAudioCodec));
    // The list was just filled for this codec, so a flavour number beyond its end selects the last
    // one.
    m_cmbFlavor.SetCurSel(m_cmbFlavor.GetCount() ? Clamp(ra.flavour, 0, m_cmbFlavor.GetCount() - 1)
                                                 : -1);
    m_cmbAudioMode.SetCurSel(Clamp(ra.mode, 0, 1));
    m_cmbAudioComplexity.SetCurSel(Clamp(ra.complexity, 0, 2));
}

// Stores the page like the generic one does, but with the Real settings on top: the common values
// go into the format's info, and encoding type, mode, complexity and flavour through the Real
// interfaces. Both codec boxes need a selection.
void CRMProfilesEditor::ApplySettings() {
    if (m_bUpdating)
        return;
    media::Ref<media::IPropertyBag> doc = Document();
    if (!doc || m_cmbVideoCodec.GetCurSel() < 0 || m_cmbAudioCodec.GetCurSel() < 0)
        return;
    const int v = SelectedData(m_cmbVideoCodec);
    media::Ref<media::IVideoFormat> video = GetVideoStreamFormat(doc.Get(), 0, 1);
    media::Ref<media::IAudioFormat> audio = GetAudioStreamFormat(doc.Get(), 0, 1);
    media::Ref<media::IVideoFormat> target;
    if (!video || video->GetInfo().codecId != VideoCodecTable[std::size_t(v)].codecId)
        target = CreateVideoInterface(m_nType, v);
    else
        target = media::Query<media::IVideoFormat>(media::CloneFormat(video.Get()).Get());
    if (!target) {
        QC_LOG_ERROR("CRMProfilesEditor::ApplySettings: no video format for codec %d", v);
        return;
    }
    // A first decision by codec row. A format with Real video settings enables the field again
    // further down, so the order of the two steps matters.
    m_Bitrate.EnableWindow(In(v, {6, 7, 12, 14, 15, 18, 19, 40}));
    media::VideoFormatInfo vi = target->GetInfo();
    vi.fccHandler = 0;
    vi.bitrate = std::int64_t(m_Bitrate.GetPos()) * 1000;
    vi.quality = m_Quality.GetPos();
    vi.width = m_Width.GetPos();
    vi.height = m_Height.GetPos();
    const int rate = SelectedData(m_cmbFramerate);
    if (rate >= 0 && rate < int(FramerateTable.size()))
        vi.frameRate = FramerateTable[std::size_t(rate)].framesPerSecond;
    target->SetInfo(vi);
    if (auto s = media::Query<media::IRealVideoSettings>(target.Get())) {
        media::RealVideoSettings rv;
        rv.encodingType = m_cmbEncoding.GetCurSel();
        rv.complexity = m_cmbComplexity.GetCurSel();
        rv.videoMode = m_cmbVideoMode.GetCurSel();
        s->SetRealVideo(rv);
        m_Quality.EnableWindow(TRUE);
        m_Bitrate.EnableWindow(TRUE);
        SetBitrateLabel(rv.encodingType);
    }
    const int a = SelectedData(m_cmbAudioCodec);
    for (UINT id : {IDC_RM_FLAVOR, IDC_RM_AMODE, IDC_RM_ACOMPLEXITY})
        dlg::Enable(*this, id, a != 0);
    media::Ref<media::IAudioFormat> atarget;
    if (a >= 0 && a < int(AudioCodecTable.size())) {
        if (!audio || audio->GetInfo().codecId != AudioCodecTable[std::size_t(a)].codecId)
            atarget = m_pManager->CreateAudioInterface(m_nType, a);
        else
            atarget = media::Query<media::IAudioFormat>(media::CloneFormat(audio.Get()).Get());
    }
    if (atarget) {
        // The page has no controls for these three values. They are cleared, and the stream is
        // described by flavour, mode and complexity instead.
        media::AudioFormatInfo ai = atarget->GetInfo();
        ai.bitrate = 0;
        ai.sampleRate = 0;
        ai.channels = 0;
        atarget->SetInfo(ai);
        if (auto s = media::Query<media::IRealAudioSettings>(atarget.Get())) {
            media::RealAudioSettings ra;
            // An empty box reports -1, which is stored as 0.
            ra.flavour = std::max(0, m_cmbFlavor.GetCurSel());
            ra.mode = std::max(0, m_cmbAudioMode.GetCurSel());
            ra.complexity = std::max(0, m_cmbAudioComplexity.GetCurSel());
            s->SetRealAudio(ra);
        }
    }
    StoreStreams(doc.Get(), target.Get(), atarget.Get(), SelectedData(m_cmbAspect));
}

void CRMProfilesEditor::Apply() {
    ApplySettings();
}

void CRMProfilesEditor::OnSettingChanged() {
    if (!m_bUpdating)
        ApplySettings();
}

// Serves both size fields through one range entry, so an id other than the width's is taken as the
// height. Sizes here are multiples of four: 353 becomes 352, 18 becomes 16, and 1 to 15 become 16.
void CRMProfilesEditor::OnEnKillfocusSize(UINT id) {
    if (m_bUpdating)
        return;
    CSpinEditEx& edit = id == IDC_PG_WIDTH ? m_Width : m_Height;
    const int value = edit.GetPos();
    const int adjusted = value < 1 ? 0 : value < 16 ? 16 : value & ~3;
    if (adjusted != value) {
        dlg::Busy busy(m_bUpdating);
        edit.SetPos(adjusted);
    }
    ApplySettings();
}

void CRMProfilesEditor::OnCbnSelchangeAudioCodec() {
    if (m_bUpdating)
        return;
    {
        dlg::Busy busy(m_bUpdating);
        const int a = SelectedData(m_cmbAudioCodec);
        // The flavours belong to a codec, so the old position means nothing in the new list and
        // the first one is selected.
        FillFlavors(a);
        m_cmbFlavor.SetCurSel(m_cmbFlavor.GetCount() ? 0 : -1);
        for (UINT id : {IDC_RM_FLAVOR, IDC_RM_AMODE, IDC_RM_ACOMPLEXITY})
            dlg::Enable(*this, id, a != 0);
    }
    ApplySettings();
}

// ---- The Windows Media page

WK_BEGIN_MESSAGE_MAP(CWMProfilesEditor, CProfilePage)
WK_ON_CBN_SELCHANGE(IDC_PG_VCODEC, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_PG_FRAMERATE, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_PG_ASPECT, OnSettingChanged)
WK_ON_CBN_SELCHANGE(IDC_WM_AFORMAT, OnSettingChanged)
WK_ON_EN_CHANGE(IDC_PG_BITRATE, OnSettingChanged)
WK_ON_EN_CHANGE(IDC_PG_QUALITY, OnSettingChanged)
WK_ON_EN_KILLFOCUS(IDC_PG_BITRATE, OnSettingChanged)
WK_ON_EN_KILLFOCUS(IDC_PG_QUALITY, OnSettingChanged)
WK_ON_EN_KILLFOCUS(IDC_PG_WIDTH, OnEnKillfocusWidth)
WK_ON_EN_KILLFOCUS(IDC_PG_HEIGHT, OnEnKillfocusHeight)
WK_ON_CBN_SELCHANGE(IDC_WM_ACODEC, OnCbnSelchangeAudioCodec)
WK_END_MESSAGE_MAP()

CWMProfilesEditor::CWMProfilesEditor() : CProfilePage(IDD_WM_PROFILE_PAGE) {
    dlg::EnsureTemplate(IDD_WM_PROFILE_PAGE, WindowsMediaTemplate);
}

void CWMProfilesEditor::OnInitialized() {
    // Takes no output type, unlike the other two pages, since this page serves the Windows Media
    // formats alone.
    m_Limits = BuildWindowsMediaLimitations(m_pManager->m_nGroup < 0 ? 0 : m_pManager->m_nGroup);
}

BOOL CWMProfilesEditor::OnInitDialog() {
    dlg::Busy busy(m_bUpdating);
    wk::Dialog::OnInitDialog();
    wk::DDX dx(this, false);
    const std::pair<UINT, wk::ComboBox*> combos[] = {
        {IDC_PG_VCODEC, &m_cmbVideoCodec}, {IDC_PG_RESOLUTION, &m_cmbResolution},
        {IDC_PG_ASPECT, &m_cmbAspect},     {IDC_PG_FRAMERATE, &m_cmbFramerate},
        {IDC_WM_ACODEC, &m_cmbAudioCodec}, {IDC_WM_AFORMAT, &m_cmbAudioFormat}};
    for (auto [id, box] : combos)
        wk::DDX_Control(&dx, id, *box);
    SetupSize(m_cmbResolution, m_Width, m_Height);
    if (wk::HWND h = GetDlgItemHwnd(IDC_PG_BITRATE))
        m_Bitrate.SubclassWithSpin(h, 4);
    if (wk::HWND h = GetDlgItemHwnd(IDC_PG_QUALITY))
        m_Quality.SubclassWithSpin(h, 4);
    m_Bitrate.SetRange(64, 36000);
    m_Bitrate.SetScale(1, 50);
    m_Bitrate.SetSuffix(" " + dlg::Str(20035, "kbps"));
    m_Quality.SetRange(0, 100);
    m_Quality.SetSuffix(" %");
    SetResize(1185, 0, 0, 1, 0);
    SetResize(1186, 0, 0, 1, 0);
    return TRUE;
}

// Codecs come from the manager's lists and not from the tables. Box positions equal indexes into
// m_WMVideoCodecs and m_WMAudioCodecs, which is why no item data is set.
void CWMProfilesEditor::FillLists() {
    dlg::Busy busy(m_bUpdating);
    m_cmbVideoCodec.ResetContent();
    for (const auto& c : m_pManager->m_WMVideoCodecs)
        m_cmbVideoCodec.AddString(c.name);
    FillResolutions(m_cmbResolution, m_Limits.ResolutionLimitations);
    FillFramerates(m_cmbFramerate, m_Limits.FramerateLimitations);
    FillAspects(m_cmbAspect, m_Limits.AspectLimitations);
    m_cmbAudioCodec.ResetContent();
    for (const auto& c : m_pManager->m_WMAudioCodecs)
        m_cmbAudioCodec.AddString(c.name);
}

// Fills the formats of the selected audio codec and returns the position to start with, without
// selecting it. UpdateSelection ignores the result because the profile names its own format.
int CWMProfilesEditor::FillAudioFormats() {
    m_cmbAudioFormat.ResetContent();
    const int a = m_cmbAudioCodec.GetCurSel();
    if (a < 0 || a >= int(m_pManager->m_WMAudioCodecs.size()))
        return 0;
    const auto& formats = m_pManager->m_WMAudioCodecs[std::size_t(a)].formats;
    int def = 0;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        m_cmbAudioFormat.AddString(formats[i].description);
        if (def == 0 && i > 0 && formats[i].format) {
            const media::AudioFormatInfo ai = formats[i].format->GetInfo();
            // Looks for 128 kbps, 44100 Hz and two channels. The division accepts rates slightly
            // above, such as 128016; without a match the first format is the default.
            if (ai.bitrate / 1000 == 128 && ai.sampleRate == 44100 && ai.channels == 2)
                def = int(i);
        }
    }
    return def;
}

void CWMProfilesEditor::UpdateSelection() {
    media::Ref<media::IPropertyBag> doc = Document();
    if (!doc)
        return;
    dlg::Busy busy(m_bUpdating);
    media::Ref<media::IVideoFormat> video = GetVideoStreamFormat(doc.Get(), 0, 1);
    media::Ref<media::IAudioFormat> audio = GetAudioStreamFormat(doc.Get(), 0, 1);
    const media::VideoFormatInfo vi = video ? video->GetInfo() : media::VideoFormatInfo{};
    // The video codec is recognised by its four-character code alone; an unknown code shows entry
    // 0.
    int v = 0;
    for (std::size_t i = 0; i < m_pManager->m_WMVideoCodecs.size(); ++i)
        if (m_pManager->m_WMVideoCodecs[i].fourCC == vi.fccHandler) {
            v = int(i);
            break;
        }
    // Entry 0 has no bit rate or quality to set; ApplySettings applies the same rule.
    m_Bitrate.EnableWindow(v != 0);
    m_Quality.EnableWindow(v != 0);
    const int rate = m_pManager->GetFramerateIndex(std::isfinite(vi.frameRate) ? vi.frameRate : 0);
    const int aspect = m_pManager->GetAspectIndex(doc.Get());
    int a = 0, f = 0;
    if (audio) {
        const media::AudioFormatInfo ai = audio->GetInfo();
        for (std::size_t i = 0; i < m_pManager->m_WMAudioCodecs.size(); ++i)
            if (m_pManager->m_WMAudioCodecs[i].codecId == ai.codecId) {
                a = int(i);
                const auto& formats = m_pManager->m_WMAudioCodecs[i].formats;
                // The position is found by comparing bit rate, sample rate and channels. Entries
                // without a format are passed over here but still have an item in the box, so j
                // remains the right position.
                for (std::size_t j = 0; j < formats.size(); ++j) {
                    if (!formats[j].format)
                        continue;
                    const media::AudioFormatInfo fi = formats[j].format->GetInfo();
                    if (fi.bitrate == ai.bitrate && fi.sampleRate == ai.sampleRate &&
                        fi.channels == ai.channels) {
                        f = int(j);
                        break;
                    }
                }
                break;
            }
    }
    m_cmbVideoCodec.SetCurSel(m_cmbVideoCodec.GetCount() ? v : -1);
    m_Bitrate.SetPos(int(std::min<std::int64_t>(SafeKilo(vi.bitrate), 1 << 30)));
    m_Quality.SetPos(int(std::lround(std::isfinite(vi.quality) ? vi.quality : 0)));
    m_Width.SetPos(Clamp(vi.width, 0, kMaxSize));
    m_Height.SetPos(Clamp(vi.height, 0, kMaxSize));
    SelectResolution(m_cmbResolution, vi.width, vi.height, 0);
    SelectByData(m_cmbFramerate, rate);
    SelectByData(m_cmbAspect, aspect);
    m_cmbAudioCodec.SetCurSel(m_cmbAudioCodec.GetCount() ? a : -1);
    // The list follows the codec selected on the line before, and the format's position is valid
    // only after it.
    FillAudioFormats();
    m_cmbAudioFormat.SetCurSel(m_cmbAudioFormat.GetCount() ? f : -1);
}

// Starts from the codec's format in the manager's list and not from the profile's, so values
// without a control on this page come from the codec. The formats are cloned, as the lists are
// shared by later edits.
void CWMProfilesEditor::ApplySettings() {
    if (m_bUpdating)
        return;
    media::Ref<media::IPropertyBag> doc = Document();
    const int v = m_cmbVideoCodec.GetCurSel();
    if (!doc || v < 0 || v >= int(m_pManager->m_WMVideoCodecs.size()))
        return;
    m_Bitrate.EnableWindow(v != 0);
    m_Quality.EnableWindow(v != 0);
    const auto& codec = m_pManager->m_WMVideoCodecs[std::size_t(v)];
    media::Ref<media::IVideoFormat> video =
        media::Query<media::IVideoFormat>(media::CloneFormat(codec.format.Get()).Get());
    if (!video) {
        QC_LOG_ERROR("CWMProfilesEditor::ApplySettings: the codec's format could not be copied");
        return;
    }
    media::VideoFormatInfo vi = video->GetInfo();
    vi.bitrate = std::int64_t(m_Bitrate.GetPos()) * 1000;
    vi.quality = m_Quality.GetPos();
    vi.width = m_Width.GetPos();
    vi.height = m_Height.GetPos();
    const int rate = SelectedData(m_cmbFramerate);
    if (rate >= 0 && rate < int(FramerateTable.size()))
        vi.frameRate = FramerateTable[std::size_t(rate)].framesPerSecond;
    video->SetInfo(vi);
    media::Ref<media::Object> audio;
    const int a = m_cmbAudioCodec.GetCurSel(), f = m_cmbAudioFormat.GetCurSel();
    // Without a valid codec and format the audio object stays null, and StoreStreams then writes a
    // profile without sound.
    if (a >= 0 && a < int(m_pManager->m_WMAudioCodecs.size()) && f >= 0) {
        const auto& formats = m_pManager->m_WMAudioCodecs[std::size_t(a)].formats;
        if (f < int(formats.size()) && formats[std::size_t(f)].format)
            audio = media::CloneFormat(formats[std::size_t(f)].format.Get());
    }
    StoreStreams(doc.Get(), video.Get(), audio.Get(), SelectedData(m_cmbAspect));
}

void CWMProfilesEditor::Apply() {
    ApplySettings();
}

// Bit rate and quality are connected both to typing and to leaving the field, so here a change is
// stored while the user types.
void CWMProfilesEditor::OnSettingChanged() {
    if (!m_bUpdating)
        ApplySettings();
}

void CWMProfilesEditor::OnEnKillfocusWidth() {
    if (m_bUpdating)
        return;
    const int value = m_Width.GetPos();
    // Widths are cut to a multiple of four: 353 becomes 352.
    const int adjusted = value < 1 ? 0 : value & ~3;
    if (adjusted != value) {
        dlg::Busy busy(m_bUpdating);
        m_Width.SetPos(adjusted);
    }
    ApplySettings();
}

void CWMProfilesEditor::OnEnKillfocusHeight() {
    if (m_bUpdating)
        return;
    const int value = m_Height.GetPos();
    // Heights are cut to a multiple of four as well, with 16 as the smallest size above 0: 10
    // becomes 16, 243 becomes 240.
    const int adjusted = value < 1 ? 0 : value < 16 ? 16 : value & ~3;
    if (adjusted != value) {
        dlg::Busy busy(m_bUpdating);
        m_Height.SetPos(adjusted);
    }
    ApplySettings();
}

void CWMProfilesEditor::OnCbnSelchangeAudioCodec() {
    if (m_bUpdating)
        return;
    {
        dlg::Busy busy(m_bUpdating);
        // The new codec has other formats, so its default is selected before ApplySettings reads
        // the position.
        const int def = FillAudioFormats();
        m_cmbAudioFormat.SetCurSel(m_cmbAudioFormat.GetCount() ? def : -1);
    }
    ApplySettings();
}

} // namespace qc::ui
