/*
 * Runs the codec settings dialogs for the profile page. The selected codec row chooses the route:
 * the shared profile configuration, the XviD dialog, or a Video for Windows driver. For DivX and
 * On2 the profile's bit rate is written to the codec's registry value before the driver step and
 * read back after it. Edits are made on a copy of the profile's document, and nothing reaches the
 * panel until Store hands that copy over. The page is then refreshed from the profile, whether or
 * not anything was stored.
 */
#include "ui/profiles/CodecSettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/convert/StreamInfo.h"
#include "media/profiles/ProfileManager.h"
#include "platform/media/core/FormatSettings.h"
#include "platform/media/core/Formats.h"
#include "platform/registry/Registry.h"
#include "ui/profiles/ProfilesEditor.h"
#include "ui/profiles/XviDSettings.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {

namespace {

// Returns a reference to one shared object, created on first use, so SetVfwDialogHook can assign
// through it and ConfigureVfwCodec sees the result.
std::function<void(std::uint32_t)>& VfwHook() {
    static std::function<void(std::uint32_t)> hook;
    return hook;
}

constexpr std::uint32_t kIcTypeVideo = media::MakeFourCC("vidc");
constexpr std::uint32_t kIcModeCompress = 1;

bool In(int v, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

// The current profile's document and its first video stream format.
struct VideoTarget {
    // The two belong together: a change made through video is kept by passing document to Store.
    media::Ref<media::IPropertyBag> document;
    media::Ref<media::IVideoFormat> video;
};

VideoTarget CurrentVideo(CAVIProfilesEditor& page) {
    VideoTarget t;
    // The dialogs edit a copy: only a stored copy changes the profile.
    if (CProfilesPanel* panel = page.GetPanel())
        if (media::Ref<media::IPropertyBag> current = panel->GetProfileConfig())
            t.document = CopyProfileDocument(current.Get());
    // The format is looked up only in a copied document, so callers need to test just video: if it
    // is set, document is too.
    if (t.document)
        t.video = GetVideoStreamFormat(t.document.Get(), 0, 1);
    return t;
}

void Store(CAVIProfilesEditor& page, media::IPropertyBag* document) {
    // Without a panel or a document nothing is stored and the profile stays as it was.
    if (CProfilesPanel* panel = page.GetPanel(); panel && document)
        panel->SetProfileConfig(document);
}

// A key opened or created under a root; closed with the holder.
struct Key {
    HKEY h = nullptr;
    ~Key() {
        if (h)
            RegCloseKey(h);
    }
    // Fails when the key does not exist, leaving nothing behind in the registry.
    bool Open(HKEY root, const std::string& path) {
        return RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS;
    }
    // Opens the key if it exists and creates it otherwise. The handle is for writing only, so
    // WriteOn2Bitrate opens the key separately to read the old block.
    bool Create(HKEY root, const std::string& path) {
        return RegCreateKeyEx(root, path.c_str(), REG_OPTION_NON_VOLATILE, KEY_WRITE, &h) ==
               ERROR_SUCCESS;
    }
};

// The registry path without the trailing separator the codecs' own paths carry.
std::string Trimmed(const std::string& path) {
    std::string p = path;
    // "Software\DivXNetworks\DivX4Windows\" loses its last separator; the On2 keys have none and
    // pass unchanged.
    while (!p.empty() && p.back() == '\\')
        p.pop_back();
    return p;
}

std::uint32_t LittleEndian32(const BYTE* b) {
    // The lowest byte comes first whatever the machine's own order: 60 E3 16 00 gives 0x16E360,
    // which is 1500000.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

void PutLittleEndian32(BYTE* b, std::uint32_t v) {
    // The reverse of LittleEndian32: 200000 is 0x30D40 and becomes 40 0D 03 00.
    for (int i = 0; i < 4; ++i)
        b[i] = BYTE(v >> (8 * i));
}

// Reads a binary value of at most `limit` bytes into the zeroed buffer; the length read, or -1.
long ReadBlock(HKEY key, const char* name, std::vector<BYTE>& buffer) {
    // The size goes in as the room in the buffer and comes back as the length of the stored value.
    DWORD type = 0, size = DWORD(buffer.size());
    const LONG r = RegQueryValueEx(key, name, nullptr, &type, buffer.data(), &size);
    if (r == ERROR_SUCCESS)
        return long(size);
    if (r == ERROR_MORE_DATA) {
        // A longer block: its first bytes, up to the bound (never more than the buffer holds).
        std::vector<BYTE> whole(size);
        // The first query set size to the full length, so this one fits. A value of 200000 bytes
        // read into a buffer of 102400 returns its first 102400.
        DWORD all = size;
        if (RegQueryValueEx(key, name, nullptr, &type, whole.data(), &all) != ERROR_SUCCESS)
            return -1;
        const std::size_t n = std::min<std::size_t>(all, buffer.size());
        std::memcpy(buffer.data(), whole.data(), n);
        return long(n);
    }
    return -1;
}

} // namespace

std::string On2SettingsKey(const std::string& profile) {
    return "Software\\On2 Technologies\\VFW Encoder/Decoder Settings\\" + profile;
}

void SetVfwDialogHook(std::function<void(std::uint32_t)> hook) {
    VfwHook() = std::move(hook);
}

void ConfigureVfwCodec(wk::Dialog& page, std::uint32_t fcc) {
    // The configuration helper has no mode for a codec here: the driver is asked directly.
    profiles::CVfwCompressor compressor;
    // The hook runs only when no driver opens, and with no hook set the step does nothing.
    if (compressor.Open(kIcTypeVideo, fcc, kIcModeCompress))
        compressor.Configure(static_cast<wk::Wnd*>(&page));
    else if (VfwHook())
        VfwHook()(fcc);
    compressor.Close();
}

void WriteDivXBitrate(CAVIProfilesEditor& page, const std::string& key) {
    Key k;
    // The key is created before the profile is looked at, so it can exist without a value if there
    // is no video format.
    if (!k.Create(HKEY_CURRENT_USER, Trimmed(key)))
        return;
    VideoTarget t = CurrentVideo(page);
    if (!t.video)
        return;
    BYTE bytes[4];
    PutLittleEndian32(bytes, std::uint32_t(t.video->GetInfo().bitrate));
    RegSetValueEx(k.h, kDivXBitrateValue, 0, REG_BINARY, bytes, 4);
}

void ReadDivXBitrate(CAVIProfilesEditor& page, const std::string& key) {
    Key k;
    if (!k.Open(HKEY_CURRENT_USER, Trimmed(key)))
        return;
    BYTE bytes[4] = {};
    DWORD type = 0, size = 4;
    // Exactly four bytes are accepted. A shorter value reads successfully but fails the size test;
    // a longer one fails the query.
    if (RegQueryValueEx(k.h, kDivXBitrateValue, nullptr, &type, bytes, &size) != ERROR_SUCCESS ||
        size != 4)
        return;
    VideoTarget t = CurrentVideo(page);
    if (!t.video)
        return;
    // The whole description is read and written back with one field changed, so the other settings
    // survive.
    media::VideoFormatInfo info = t.video->GetInfo();
    info.bitrate = std::int64_t(LittleEndian32(bytes));
    t.video->SetInfo(info);
    Store(page, t.document.Get());
}

void WriteOn2Bitrate(CAVIProfilesEditor& page, const std::string& key) {
    // Zeroed, so a block made from nothing holds zeros around the rate.
    std::vector<BYTE> buffer(kOn2SettingsMax, 0);
    long length = 8;
    {
        // The inner scope closes the reading handle before the key is opened for writing.
        Key k;
        if (k.Open(HKEY_LOCAL_MACHINE, Trimmed(key))) {
            const long got = ReadBlock(k.h, kOn2SettingsValue, buffer);
            length = got < 0 ? 8 : got;
        }
    }
    // Bytes 4 to 7 are written whatever the block held.
    length = std::max<long>(length, 8);
    Key k;
    if (!k.Create(HKEY_LOCAL_MACHINE, Trimmed(key)))
        return;
    VideoTarget t = CurrentVideo(page);
    if (!t.video)
        return;
    // The codec's block counts in thousands: 2500000 is stored as 2500, bytes C4 09 00 00. The
    // division drops the remainder, so 1234567 comes back from ReadOn2Bitrate as 1234000.
    PutLittleEndian32(buffer.data() + 4, std::uint32_t(t.video->GetInfo().bitrate / 1000));
    RegSetValueEx(k.h, kOn2SettingsValue, 0, REG_BINARY, buffer.data(), DWORD(length));
}

void ReadOn2Bitrate(CAVIProfilesEditor& page, const std::string& key) {
    Key k;
    if (!k.Open(HKEY_LOCAL_MACHINE, Trimmed(key)))
        return;
    std::vector<BYTE> buffer(kOn2SettingsMax, 0);
    if (ReadBlock(k.h, kOn2SettingsValue, buffer) < 0)
        return;
    VideoTarget t = CurrentVideo(page);
    if (!t.video)
        return;
    media::VideoFormatInfo info = t.video->GetInfo();
    info.bitrate = std::int64_t(LittleEndian32(buffer.data() + 4)) * 1000;
    t.video->SetInfo(info);
    Store(page, t.document.Get());
}

void OnBnClickedConfigureVideo(CAVIProfilesEditor& page) {
    const int v = page.GetVideoCodecRow();
    if (In(v, {1, 2, 3, 4, 5, 7, 12, 14, 15, 30, 31, 34, 35, 36, 37, 38, 39, 40, 41, 42})) {
        VideoTarget t = CurrentVideo(page);
        if (!t.video)
            return;
        if (media::IProfileConfig* config = profiles::GetProfileConfig()) {
            // Stays 0 unless the dialog sets it; any answer but 1 drops the edited copy.
            std::int32_t accepted = 0;
            config->ShowSettingsDialog(t.video.Get(), 0, static_cast<wk::Wnd*>(&page), &accepted);
            if (accepted == 1)
                Store(page, t.document.Get());
        }
        page.UpdateSelection();
    } else if (v == 6 || v == 16) {
        VideoTarget t = CurrentVideo(page);
        if (!t.video)
            return;
        CThemedDialog<CXviDSettings> dialog(&page);
        // Another interface of the same format object, so what the dialog changes is part of the
        // copy stored on OK. If the format does not offer it, no dialog opens.
        dialog.m_pSettings = media::Query<media::IXviDSettings>(t.video);
        if (dialog.m_pSettings && dialog.DoModal() == wk::IDOK)
            Store(page, t.document.Get());
        page.UpdateSelection();
    } else if (v == 17) {
        // The order matters: the driver's dialog must start from the profile's rate, and the read
        // must follow whatever the dialog saved.
        WriteDivXBitrate(page, kDivXSettingsKey);
        ConfigureVfwCodec(page, media::MakeFourCC("DIVX"));
        ReadDivXBitrate(page, kDivXSettingsKey);
        page.UpdateSelection();
    } else if (v == 23 || v == 24 || v == 25) {
        const std::string profile = v == 23 ? "VP60" : v == 24 ? "VP61" : "VP62";
        const std::string key = On2SettingsKey(profile);
        // An exception from the write or the driver step is dropped, so the read back and the
        // refresh still run.
        try {
            WriteOn2Bitrate(page, key);
            char fcc[5] = {};
            std::memcpy(fcc, profile.data(), 4);
            // Packs the name with its first letter in the lowest byte: "VP61" becomes 0x31365056.
            ConfigureVfwCodec(page, std::uint32_t(BYTE(fcc[0])) | std::uint32_t(BYTE(fcc[1])) << 8 |
                                        std::uint32_t(BYTE(fcc[2])) << 16 |
                                        std::uint32_t(BYTE(fcc[3])) << 24);
        } catch (...) {
        }
        ReadOn2Bitrate(page, key);
        page.UpdateSelection();
    } else if (v == 29) {
        // No bit rate is carried for this codec.
        ConfigureVfwCodec(page, media::MakeFourCC("LAGS"));
        page.UpdateSelection();
    }
}

void OnBnClickedConfigureAudio(CAVIProfilesEditor& page) {
    const int a = page.GetAudioCodecRow();
    // Other rows return here, before the page is refreshed.
    if (!In(a, {2, 3, 4, 9, 10, 11, 13, 15, 20, 24}))
        return;
    // The same rule as for video: the dialog works on a copy, stored only when accepted.
    media::Ref<media::IPropertyBag> document;
    if (CProfilesPanel* panel = page.GetPanel())
        if (media::Ref<media::IPropertyBag> current = panel->GetProfileConfig())
            document = CopyProfileDocument(current.Get());
    media::Ref<media::IAudioFormat> audio =
        document ? GetAudioStreamFormat(document.Get(), 0, 1) : media::Ref<media::IAudioFormat>();
    if (!audio)
        return;
    if (media::IProfileConfig* config = profiles::GetProfileConfig()) {
        std::int32_t accepted = 0;
        config->ShowSettingsDialog(audio.Get(), 0, static_cast<wk::Wnd*>(&page), &accepted);
        if (accepted == 1)
            Store(page, document.Get());
    }
    page.UpdateSelection();
}

void ConfigureCodecSettings(wk::Dialog& page, bool audio) {
    // A page of another type is ignored.
    if (auto* generic = dynamic_cast<CAVIProfilesEditor*>(&page))
        audio ? OnBnClickedConfigureAudio(*generic) : OnBnClickedConfigureVideo(*generic);
}

} // namespace qc::ui
