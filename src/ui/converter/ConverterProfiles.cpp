/*
 * Holds the converter's device, output format, profile and source choices in memory and answers
 * queries from them. A profile index counts within the profiles of the current format, so
 * selecting a format puts it back to 0. Sources sit in one vector with the selection kept beside
 * it as a position, which adding, closing and clearing files keep in range. An output name is
 * worked out on request from the source path and current format, unless one was stored for that
 * source.
 */
#include "ui/converter/ConverterProfiles.h"

#include <algorithm>
#include <filesystem>

#include "ui/converter/ConverterTables.h"

namespace qc::ui {

namespace {

struct FormatFile {
    const char* filter;
    const char* extension;
};

// The file type of each output format (DVD writes a folder).
const FormatFile& FileOf(int format) {
    // The position in this table is the format index, so the order must stay as it is. An entry
    // left out at the end would hold null pointers, from which GetFormatFilter could not build a
    // string.
    static const FormatFile files[kFormatCount] = {
        {"AVI Video (*.avi)|*.avi||", ".avi"},
        {"", ""},
        {"MPEG Video (*.mpg)|*.mpg||", ".mpg"},
        {"MPEG Video (*.mpg)|*.mpg||", ".mpg"},
        {"QuickTime Video (*.mov)|*.mov||", ".mov"},
        {"Windows Media Video (*.wmv)|*.wmv||", ".wmv"},
        {"RealMedia Video (*.rm)|*.rm||", ".rm"},
        {"Flash Video (*.swf)|*.swf||", ".swf"},
        {"MPEG-4 Video (*.mp4)|*.mp4||", ".mp4"},
        {"PSP Video (*.mp4)|*.mp4||", ".mp4"},
        {"MPEG-4 Video (*.m4v)|*.m4v||", ".m4v"},
        {"3GP Video (*.3gp)|*.3gp||", ".3gp"},
        {"3G2 Video (*.3g2)|*.3g2||", ".3g2"},
        {"Flash Video (*.flv)|*.flv||", ".flv"},
        {"MTV Video (*.mtv)|*.mtv||", ".mtv"},
        {"AMV Video (*.amv)|*.amv||", ".amv"},
        {"Matroska Video (*.mkv)|*.mkv||", ".mkv"},
        {"GIF Animation (*.gif)|*.gif||", ".gif"},
        {"APNG Animation (*.png)|*.png||", ".png"},
        {"WebM Video (*.webm)|*.webm||", ".webm"},
        {"MPEG-4 Video (*.mp4)|*.mp4||", ".mp4"},
        {"MPEG-4 Video (*.mp4)|*.mp4||", ".mp4"},
        {"MPEG-4 Video (*.mp4)|*.mp4||", ".mp4"},
        {"MPEG-4 Video (*.mp4)|*.mp4||", ".mp4"},
        {"MPEG-4 Video (*.mp4)|*.mp4||", ".mp4"},
        {"MPEG-4 Video (*.mp4)|*.mp4||", ".mp4"},
        {"MXF Video (*.mxf)|*.mxf||", ".mxf"},
        {"MPEG-4 Video (*.mp4)|*.mp4||", ".mp4"},
        {"MPEG-TS Video (*.mts)|*.mts||", ".mts"},
    };
    static const FormatFile none{"", ""};
    // An index outside the table, such as -1, gives two empty strings, so callers need no check of
    // their own.
    return format >= 0 && format < kFormatCount ? files[format] : none;
}

} // namespace

// Goes back to the first profile because the old index may lie past the new list. Device and
// format stay as they were.
void CConverterProfiles::SetProfiles(std::vector<ConverterProfile> profiles) {
    m_Profiles = std::move(profiles);
    m_nProfile = 0;
}

int CConverterProfiles::AddFile(const std::string& path, double durationMs) {
    m_Files.push_back(File{path, durationMs, {}});
    // The first source added to an empty list becomes the selected one; later ones leave the
    // selection where it is.
    if (m_nSelected < 0)
        m_nSelected = 0;
    return int(m_Files.size()) - 1;
}

void CConverterProfiles::RestoreChoices(int device) {
    SetDevice(device >= 0 && device < kDeviceCount ? device : 0);
    // Checked after SetDevice, which may have changed the format and with it the profile count.
    // With no profiles the test is 0 >= 0 and the index stays 0.
    if (m_nProfile >= GetProfileCount())
        m_nProfile = 0;
}

void CConverterProfiles::SetDevice(int device) {
    if (device < 0 || device >= kDeviceCount)
        device = 0;
    m_nDevice = device;
    const auto& formats = ConverterDevices()[size_t(device)].formats;
    // A format the new device also offers is kept, along with its profile. Otherwise the device's
    // first format is taken, so its list must not be empty.
    if (std::find(formats.begin(), formats.end(), m_nFormat) == formats.end())
        SelectOutputFormat(formats.front());
}

void CConverterProfiles::SelectOutputFormat(int format) {
    if (format < 0 || format >= kFormatCount)
        return;
    m_nFormat = format;
    m_nProfile = 0;
}

int CConverterProfiles::GetFormatProfileCount(int format) const {
    return int(std::count_if(m_Profiles.begin(), m_Profiles.end(),
                             [&](const ConverterProfile& p) { return p.format == format; }));
}

std::string CConverterProfiles::GetFormatFilter(int format) const {
    return FileOf(format).filter;
}

std::string CConverterProfiles::GetFormatExtension(int format) const {
    return FileOf(format).extension;
}

// The position in the result is the profile index used by the other methods. The pointers lead
// into m_Profiles and hold until SetProfiles replaces it.
std::vector<const ConverterProfile*> CConverterProfiles::Current() const {
    std::vector<const ConverterProfile*> out;
    for (const ConverterProfile& p : m_Profiles)
        if (p.format == m_nFormat)
            out.push_back(&p);
    return out;
}

void CConverterProfiles::SetCurrentProfile(int index) {
    if (index >= 0 && index < GetProfileCount())
        m_nProfile = index;
}

std::string CConverterProfiles::GetProfileValue(int index, const std::string& key) const {
    const auto profiles = Current();
    if (index == -1)
        index = m_nProfile;
    // Also catches the current profile when the format has none: index 0 against size 0 gives an
    // empty string.
    if (index < 0 || index >= int(profiles.size()))
        return {};
    const ConverterProfile& p = *profiles[size_t(index)];
    if (key == "ProfileGroup")
        return p.group;
    if (key == "ProfileName")
        return p.name;
    if (key == "ProfileDescription")
        return p.description;
    return {};
}

void CConverterProfiles::SelectFile(int index) {
    if (index >= 0 && index < GetFileCount())
        m_nSelected = index;
}

// The result can still be -1 when nothing is selected, so callers check the range afterwards.
int CConverterProfiles::Resolve(int index) const {
    return index < 0 ? m_nSelected : index;
}

std::string CConverterProfiles::GetFilePath(int index) const {
    index = Resolve(index);
    return index >= 0 && index < GetFileCount() ? m_Files[size_t(index)].path : std::string();
}

double CConverterProfiles::GetFileDuration(int index) const {
    index = Resolve(index);
    return index >= 0 && index < GetFileCount() ? m_Files[size_t(index)].duration : 0.0;
}

void CConverterProfiles::CloseFile(int index) {
    if (index < 0 || index >= GetFileCount())
        return;
    m_Files.erase(m_Files.begin() + index);
    // Closing the last of three sources while it is selected moves the selection from 2 to 1;
    // closing a sole source gives -1, meaning none.
    if (m_nSelected >= GetFileCount())
        m_nSelected = GetFileCount() - 1;
}

void CConverterProfiles::CloseAllFiles(bool) {
    ++m_nCloseAllCalls;
    m_Files.clear();
    m_nSelected = -1;
}

void CConverterProfiles::SwapFiles(int a, int b) {
    if (a < 0 || b < 0 || a >= GetFileCount() || b >= GetFileCount())
        return;
    // Whole entries change places, so a stored output name travels with its source.
    std::swap(m_Files[size_t(a)], m_Files[size_t(b)]);
}

std::string CConverterProfiles::GetOutputName(int index) const {
    const int i = m_nSelected;
    if (i < 0 || i >= GetFileCount())
        return {};
    const File& f = m_Files[size_t(i)];
    (void)index; // the selected file's name either way
    if (!f.output.empty())
        return f.output;
    // The source's name with the format's extension, beside the source; DVD: a folder.
    std::filesystem::path p(f.path);
    // For "/v/clip.avi", format 1 gives "/v/clip/" and format 8 gives "/v/clip.mp4".
    if (m_nFormat == 1)
        return (p.parent_path() / p.stem()).string() + "/";
    return (p.parent_path() / p.stem()).string() + GetFormatExtension(m_nFormat);
}

void CConverterProfiles::SetOutputName(int index, const std::string& path) {
    (void)index;
    // Storing an empty path brings back the name derived from the source.
    if (m_nSelected >= 0 && m_nSelected < GetFileCount())
        m_Files[size_t(m_nSelected)].output = path;
}

} // namespace qc::ui
