/*
 * Adapts the converter window's device, format, profile and file calls to a profile manager held
 * by reference. Device, format and swap indices are range-checked here, while profile and file
 * lookups test the pointer they get back and answer with an empty string or 0 when there is none.
 * A changed device or format is first set in the manager, and its profile groups are then rebuilt
 * from that state.
 */
#include "ui/converter/ManagerProfiles.h"

#include <algorithm>
#include <utility>

namespace qc::ui {

using profiles::DeviceGroupTable;
using profiles::kDeviceGroupCount;
using profiles::kOutputFormatTypeCount;

void CManagerProfiles::RestoreChoices(int device) {
    // SetDevice comes last, so the device passed in decides the group whatever the restore left
    // there.
    m_Manager.RestoreSelection();
    SetDevice(device);
}

void CManagerProfiles::SetDevice(int device) {
    // The range test guards the table lookup after it; a group without formats falls back to
    // device 0 as well.
    if (device < 0 || device >= kDeviceGroupCount ||
        DeviceGroupTable[size_t(device)].formats.empty())
        device = 0;
    m_Manager.m_nGroup = device;
    m_Manager.BuildProfileGroups();
}

int CManagerProfiles::GetOutputFormat() const {
    return m_Manager.m_nGroup < 0 ? -1 : m_Manager.GetOutputFormatType();
}

void CManagerProfiles::SelectOutputFormat(int format) {
    if (format < 0 || format >= kOutputFormatTypeCount)
        return;
    m_Manager.SelectFormat(format);
    m_Manager.BuildProfileGroups();
}

int CManagerProfiles::GetFormatProfileCount(int format) const {
    if (format < 0 || format >= kOutputFormatTypeCount)
        return 0;
    int count = 0;
    // A format offered by several groups is summed over them: 3 profiles in one and 2 in another
    // give 5. The profile systems share the positions of the group's format list.
    for (int group = 0; group < kDeviceGroupCount; ++group) {
        const auto& formats = DeviceGroupTable[size_t(group)].formats;
        for (size_t pos = 0; pos < formats.size(); ++pos)
            if (formats[pos] == format && m_Manager.m_pProfileSystem[group][pos])
                count += m_Manager.m_pProfileSystem[group][pos]->GetCount();
    }
    return count;
}

std::string CManagerProfiles::GetFormatFilter(int format) const {
    return format >= 0 && format < kOutputFormatTypeCount
               ? profiles::OutputFormatTable[size_t(format)].filter
               : "";
}

std::string CManagerProfiles::GetFormatExtension(int format) const {
    return format >= 0 && format < kOutputFormatTypeCount
               ? profiles::OutputFormatTable[size_t(format)].extension
               : "";
}

void CManagerProfiles::SetCurrentProfile(int index) {
    // With an empty list the index becomes 0 too.
    if (index < 0 || index >= m_Manager.GetProfileCount())
        index = 0;
    m_Manager.SetProfileIndex(index);
}

std::string CManagerProfiles::GetProfileValue(int index, const std::string& key) const {
    media::Ref<media::IPropertyBag> profile = m_Manager.GetProfile(index);
    return profile ? profile->GetString(key, 0, "") : std::string();
}

std::string CManagerProfiles::GetFilePath(int index) const {
    // A negative index means the selected file.
    const CFileDesc* file = m_Manager.GetFile(index < 0 ? m_Manager.m_nSelectedFile : index);
    return file ? file->m_FileName : std::string();
}

double CManagerProfiles::GetFileDuration(int index) const {
    const CFileDesc* file = m_Manager.GetFile(index < 0 ? m_Manager.m_nSelectedFile : index);
    if (!file)
        return 0;
    const TMediaInfo& info = file->m_MediaInfo;
    // The longest stream counts: 60 and 62.5 give 62.5, and a file without streams gives 0.
    double duration = 0;
    for (const auto& v : info.VideoStreams)
        duration = std::max(duration, v.Duration);
    for (const auto& a : info.AudioStreams)
        duration = std::max(duration, a.Duration);
    return duration;
}

void CManagerProfiles::SwapFiles(int a, int b) {
    const int count = m_Manager.GetFileCount();
    if (a < 0 || b < 0 || a >= count || b >= count || a == b)
        return;
    std::swap(m_Manager.m_Files[size_t(a)], m_Manager.m_Files[size_t(b)]);
    m_Manager.UpdateJoinedSources();
    // The selection follows the file, not the position: with file 1 selected, swapping 1 and 3
    // selects 3.
    if (m_Manager.m_nSelectedFile == a || m_Manager.m_nSelectedFile == b)
        m_Manager.SelectFile(m_Manager.m_nSelectedFile == a ? b : a);
}

} // namespace qc::ui
