/*
 * Keeps the list of web tasks in an XML value file and rebuilds the tasks from it. Saving writes a
 * count and one numbered section per task; loading walks the same numbers up to the count or the
 * first absent section. Loaded values are checked: numbers out of range, overlong addresses and
 * thumbnail paths outside the thumbnail folder are not taken over. How far a download got is
 * judged by the file on disk rather than by the saved size, and no task comes back as waiting or
 * downloading.
 */
#include "media/webtask/WebTaskList.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "base/fsutil/ShellFolders.h"
#include "base/log/Logging.h"
#include "base/xmlfiles/XmlValueFile.h"
#include "platform/media/services/VideoServiceTable.h"

namespace qc::media::webtask {
namespace {

// Limits in bytes for loaded texts. A longer title is cut, while a longer address or path is
// dropped.
constexpr std::size_t kMaxTitle = 4096;
constexpr std::size_t kMaxAddress = 8192;
constexpr std::size_t kMaxPath = 4096;
constexpr std::int64_t kMaxSize = std::int64_t(1) << 53;
// 256 MiB; a larger list file is not read and gives an empty list.
constexpr off_t kMaxListFile = off_t(256) << 20;

// Cut at a UTF-8 boundary.
std::string Cut(std::string s, std::size_t limit) {
    if (s.size() <= limit)
        return s;
    std::size_t cut = limit;
    while (cut > 0 && ((unsigned char)s[cut] & 0xC0) == 0x80)
        --cut;
    s.resize(cut);
    return s;
}

} // namespace

// Compares whole path components after links and ".." are resolved, so /a/bc is not inside /a/b
// although the text begins the same. Parts that do not exist yet are allowed. An empty argument or
// a failed resolution gives false.
bool IsInsideFolder(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty())
        return false;
    std::error_code ec;
    const auto base = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        return false;
    const auto full = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    auto b = base.begin(), f = full.begin();
    for (; b != base.end(); ++b, ++f) {
        if (b->empty() && std::next(b) == base.end())
            break; // trailing separator
        if (f == full.end() || *b != *f)
            return false;
    }
    // Something must be left after the folder's own components, so the folder is not inside
    // itself.
    return f != full.end();
}

// Returns an empty text if the folder is unknown or cannot be created. The subfolder is appended
// without a separator, so the shell folder has to end in one.
std::string WebLinksFilePath(bool create) {
    std::string folder = qc::fsutil::GetShellFolder(qc::fsutil::CSIDL_APPDATA, create);
    if (folder.empty())
        return {};
    folder += "Tolvane/Pellisk/";
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return {};
    }
    return folder + "weblinks.xml";
}

bool SaveWebTasks(const std::string& path, const std::vector<CWebTask*>& tasks) {
    if (path.empty())
        return false;
    {
        // The block ends the file object's life before stat asks whether a file stands at the
        // path.
        CXmlValueFile file(path.c_str(), true);
        file.SetInt64("WebTasks", "Count", std::int64_t(tasks.size()));
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            const CWebTask& t = *tasks[i];
            // Numbers run from 0 without gaps, because LoadWebTasks stops at the first absent
            // section.
            const std::string s = "WebTasks\\Task-" + std::to_string(i);
            const char* p = s.c_str();
            file.SetInt(p, "Mode", t.Mode);
            file.SetInt(p, "Service", t.Service);
            file.SetString(p, "ServiceName", t.ServiceName);
            file.SetInt(p, "NeedPassword", t.NeedPassword);
            file.SetInt(p, "StreamType", t.StreamType);
            file.SetInt(p, "HDVideo", t.HDVideo);
            file.SetString(p, "VideoURL", t.VideoURL);
            file.SetString(p, "ThumbnailURL", t.ThumbnailURL);
            file.SetString(p, "FileURL", t.FileURL);
            file.SetString(p, "Title", t.Title);
            file.SetInt64(p, "FileSize", t.FileSize);
            file.SetInt(p, "Duration", t.Duration);
            file.SetInt(p, "Width", t.Width);
            file.SetInt(p, "Height", t.Height);
            file.SetInt64(p, "CreateTime", t.CreateTime);
            file.SetInt64(p, "DownloadedSize", t.DownloadedSize.load());
            file.SetString(p, "DstFileName", t.DstFileName);
            file.SetString(p, "DstThumbnailFileName", t.DstThumbnailFileName);
            // Saving also passes the HDVideo choice to the task's services, as -1 for any non-zero
            // value and 0 otherwise.
            if (auto services = t.Services())
                services->SetProperty(1, t.HDVideo != 0 ? -1 : 0);
        }
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::vector<MyMem::TRefPtr<CWebTask>> LoadWebTasks(const std::string& path,
                                                   const CWebTask::ServicesFactory& factory,
                                                   const std::string& thumbnailFolder) {
    std::vector<MyMem::TRefPtr<CWebTask>> tasks;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kMaxListFile)
        return tasks;
    CXmlValueFile file(path.c_str(), false);
    std::int64_t count = 0;
    file.GetInt64("WebTasks", "Count", &count);
    // The count comes from the file, so it is bounded before it drives the loop; a missing or
    // negative one gives no tasks.
    count = std::clamp<std::int64_t>(count, 0, kMaxSavedTasks);
    // Created at most once per successful factory call and shared by the entries that lack a
    // service name.
    std::shared_ptr<services::IVideoServices> names;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string s = "WebTasks\\Task-" + std::to_string(i);
        const char* p = s.c_str();
        std::string probe;
        bool present = false;
        // One of these five keys is enough for the section to count as present.
        for (const char* key : {"Mode", "VideoURL", "FileURL", "Title", "DstFileName"})
            present = present || file.GetString(p, key, &probe);
        if (!present)
            break; // no more sections than are present
        auto task = MyMem::TRefPtr<CWebTask>::Attach(new CWebTask(factory));
        CWebTask& t = *task;
        // A missing or out-of-range number leaves the field's default: a Mode of 7 keeps kWaiting,
        // which becomes kStoppedMode further down.
        auto getInt = [&](const char* key, int& out, std::int64_t lo, std::int64_t hi) {
            std::int64_t v = out;
            if (file.GetInt64(p, key, &v))
                out = v < lo || v > hi ? out : int(v);
        };
        auto getText = [&](const char* key, std::string& out, std::size_t limit, bool dropLong) {
            std::string v;
            if (!file.GetString(p, key, &v))
                return;
            // A shortened address or path would name something else, so those are emptied; a
            // shortened title is still usable.
            out = v.size() > limit ? (dropLong ? std::string() : Cut(v, limit)) : v;
        };
        getInt("Mode", t.Mode, 0, 3);
        getInt("Service", t.Service, 0, INT32_MAX);
        getInt("NeedPassword", t.NeedPassword, 0, 1);
        getInt("StreamType", t.StreamType, 0, 2);
        getInt("HDVideo", t.HDVideo, 0, 255);
        getText("VideoURL", t.VideoURL, kMaxAddress, true);
        getText("ThumbnailURL", t.ThumbnailURL, kMaxAddress, true);
        getText("FileURL", t.FileURL, kMaxAddress, true);
        getText("Title", t.Title, kMaxTitle, false);
        std::int64_t size = t.FileSize;
        // A size that makes no sense becomes -1, the value for an unannounced length.
        if (file.GetInt64(p, "FileSize", &size))
            t.FileSize = size < -1 || size > kMaxSize ? -1 : size;
        getInt("Duration", t.Duration, 0, INT32_MAX);
        getInt("Width", t.Width, 0, INT32_MAX);
        getInt("Height", t.Height, 0, INT32_MAX);
        std::int64_t created = t.CreateTime;
        // Otherwise the time set by the constructor stays.
        if (file.GetInt64(p, "CreateTime", &created) && created >= 0 &&
            created < (std::int64_t(1) << 40))
            t.CreateTime = created;
        getText("DstFileName", t.DstFileName, kMaxPath, true);
        getText("DstThumbnailFileName", t.DstThumbnailFileName, kMaxPath, true);
        // Keeps the list from naming a file elsewhere on the disk as a thumbnail.
        if (!IsInsideFolder(t.DstThumbnailFileName, thumbnailFolder))
            t.DstThumbnailFileName.clear();
        std::string serviceName;
        if (file.GetString(p, "ServiceName", &serviceName)) {
            t.ServiceName = Cut(serviceName, 256);
            // A known name outranks the saved number. With an unknown name the number read above
            // stays, and without a saved name the branch below looks one up by number.
            const int id = services::FindServiceId(t.ServiceName);
            if (id >= 0)
                t.Service = id;
        } else {
            if (!names && factory) {
                names = factory();
                if (!names)
                    qc::logging::WriteLogInto("Create interface fail: 0x80004005", __FILE__,
                                              __LINE__, "CReportViewEx2::ImportLinks");
            }
            std::string name;
            if (names && names->GetServiceName(t.Service, name) && !name.empty())
                t.ServiceName = name;
        }
        // A freshly loaded task has no worker, so a saved running or waiting state cannot hold.
        if (t.Mode == CWebTask::kDownloading || t.Mode == CWebTask::kWaiting)
            t.Mode = CWebTask::kStoppedMode;
        // The size on disk replaces the saved DownloadedSize, which is not read at all. Without a
        // regular file even a finished download goes back to stopped with 0 bytes.
        struct stat dst {};
        if (!t.DstFileName.empty() && ::stat(t.DstFileName.c_str(), &dst) == 0 &&
            S_ISREG(dst.st_mode)) {
            t.DownloadedSize = std::int64_t(dst.st_size);
        } else {
            t.Mode = CWebTask::kStoppedMode;
            t.DownloadedSize = 0;
        }
        // The date and time texts are not saved, and the constructor made them from its own time,
        // so they are rebuilt from the loaded one.
        t.FormatCreateTime();
        tasks.push_back(std::move(task));
    }
    return tasks;
}

} // namespace qc::media::webtask
