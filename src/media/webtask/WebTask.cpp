/*
 * Carries out the work on one online video in a worker thread: finds the media address behind a
 * page, probes its length and metadata, fetches a thumbnail, and downloads the media with resume.
 * Page analysis fills FileURL, ThumbnailURL and StreamType, and the probe and download build on
 * those and on FileSize. The public starters go through StartWorker, and each request goes through
 * OpenAndSend, which ties it to the stop object that StopTask raises. RequestMode tells OnDataRead
 * which kind of reading it is watching. A finished worker still has to be joined, by Join or
 * StopTask, before another can start.
 */
#include "media/webtask/WebTask.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/http/FileDownloader.h"
#include "base/log/Logging.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"

namespace qc::media::webtask {
namespace {

// Overwrites a text's characters before it is dropped (not optimised away).
void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

// The last login and password, in memory only; wiped when replaced and when the program ends.
struct Credentials {
    std::string login, password;
    ~Credentials() {
        Wipe(login);
        Wipe(password);
    }
};

// Guards both strings below. They are references into g_Credentials, so its destructor wipes
// whatever SetLastCredentials stored.
std::mutex g_CredentialsLock;
Credentials g_Credentials;
std::string& g_Login = g_Credentials.login;
std::string& g_Password = g_Credentials.password;

std::string Lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

// An answer without a content type counts as text, so it gets the larger page limit in
// GetVideoInfo.
bool IsTextType(const std::string& type) {
    const std::string t = Lower(type);
    return t.empty() || t.find("text") != std::string::npos ||
           t.find("html") != std::string::npos || t.find("xml") != std::string::npos ||
           t.find("json") != std::string::npos || t.find("javascript") != std::string::npos;
}

// Opens the download's file only when it is a regular file: the open does not wait on a FIFO
// that took the name after the check, and anything but a regular file is closed again.
int OpenRegularFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0)
        return -1;
    struct stat st {};
    // Asks the open descriptor, not the path, so the answer is about the very file that will be
    // written. O_NONBLOCK served the open alone and is taken off again below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        QC_LOG_WARNING("%s: not a regular file, not written", path.c_str());
        return -1;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// write may accept fewer bytes than it was given, so the pointer and the remainder advance by what
// went out until nothing is left.
bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w <= 0)
            return false;
        data += w;
        n -= std::size_t(w);
    }
    return true;
}

// Converting a double outside the integer's range is undefined, so the limits are tested before
// the cast. NaN, zero, negatives and minus infinity give 0, plus infinity gives INT32_MAX, and
// 12.9 gives 12.
std::int64_t ClampMetadata(double v) {
    if (!std::isfinite(v) || v <= 0)
        return std::isinf(v) && v > 0 ? INT32_MAX : 0;
    return v >= double(INT32_MAX) ? INT32_MAX : std::int64_t(v);
}

// Bounds the page loop of GetVideoInfo, so pages that keep leading to one another come to an end;
// the next limit bounds the queue of links it collects.
constexpr int kMaxPasses = 16;
constexpr std::size_t kMaxPendingPages = 1000;

} // namespace

void SetLastCredentials(const std::string& login, const std::string& password) {
    std::lock_guard lock(g_CredentialsLock);
    // Wiped before the assignment, which may free the old buffer with the text still in it.
    Wipe(g_Login);
    Wipe(g_Password);
    g_Login = login;
    g_Password = password;
}

void GetLastCredentials(std::string& login, std::string& password) {
    std::lock_guard lock(g_CredentialsLock);
    login = g_Login;
    password = g_Password;
}

// A time that localtime_r cannot convert gives "-" for both texts. Otherwise 5 March 2024, 9:07:02
// gives "3/05/2024" and "09:07:02"; tm counts months from 0 and years from 1900.
void FormatTaskTime(std::int64_t seconds, std::string& date, std::string& time) {
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) {
        date = time = "-";
        return;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%i/%02i/%i", tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_year + 1900);
    date = buffer;
    std::snprintf(buffer, sizeof buffer, "%02i:%02i:%02i", tm.tm_hour, tm.tm_min, tm.tm_sec);
    time = buffer;
}

CWebTask::CWebTask(ServicesFactory factory) {
    CreateTime = std::int64_t(std::time(nullptr));
    FormatCreateTime();
    if (factory)
        m_Services = factory();
    if (!m_Services)
        qc::logging::WriteLogInto("Create interface fail: 0x80004005", __FILE__, __LINE__,
                                  "CWebTask::CWebTask");
    // A steady clock, so changing the system time cannot hold back or hurry the progress posts.
    // The field is public and can be replaced.
    Clock = [] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
}

CWebTask::~CWebTask() {
    // The worker uses this object, and destroying a std::thread that is still joinable terminates
    // the program, so the join must come first.
    StopTask();
}

void CWebTask::FormatCreateTime() {
    FormatTaskTime(CreateTime, DateText, TimeText);
}

std::string CWebTask::SanitizeFileName(const std::string& title, std::size_t reserve) {
    std::string out;
    out.reserve(title.size());
    for (std::size_t i = 0; i < title.size(); ++i) {
        const unsigned char c = (unsigned char)title[i];
        if (c < 0x20 || c == 0x7F || std::strchr("<>&\"|\\:*?/", c)) {
            out += '_';
            continue;
        }
        // U+FFA7 U+FFA9 U+FFAB U+FFAE U+FFB1 U+FFB6 U+FFBB: EF BE xx.
        if (c == 0xEF && i + 2 < title.size() && (unsigned char)title[i + 1] == 0xBE &&
            std::strchr("\xA7\xA9\xAB\xAE\xB1\xB6\xBB", title[i + 2])) {
            out += '_';
            i += 2;
            continue;
        }
        out += char(c);
    }
    const std::size_t limit = reserve < 255 ? 255 - reserve : 0;
    // out[cut] is the first byte to be dropped. While it is a continuation byte the cut moves
    // back, so a character is removed whole: with a limit of 255 and a three-byte character at 254
    // to 256, the cut ends at 254.
    if (out.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && ((unsigned char)out[cut] & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    if (out.empty() || out == "." || out == "..")
        out = "FLVVideo";
    return out;
}

void CWebTask::ParseFlvMetadata(const unsigned char* bytes, std::size_t n) {
    // Looks for the key's text, skips the one byte after it and reads eight bytes as a big-endian
    // double; for "duration" that is offset 8 + 1 = 9 and a span of 17. The loop bound keeps the
    // whole span inside the buffer. Bytes 40 5E followed by six zeros give 120. The first match
    // decides, and a field that is already non-zero is left alone, so the caller can try again
    // with a longer head.
    auto find = [&](const char* key, std::size_t need, std::size_t offset, int& value) {
        if (value != 0)
            return;
        const std::size_t len = std::strlen(key);
        for (std::size_t i = 0; i + need < n; ++i) {
            if (std::memcmp(bytes + i, key, len) != 0)
                continue;
            std::uint64_t bits = 0;
            for (int k = 0; k < 8; ++k)
                bits = (bits << 8) | bytes[i + offset + std::size_t(k)];
            double d;
            std::memcpy(&d, &bits, sizeof d);
            value = int(ClampMetadata(d));
            return;
        }
    };
    find("duration", 17, 9, Duration);
    find("width", 14, 6, Width);
    find("height", 15, 7, Height);
}

template <class F> void CWebTask::StartWorker(F body) {
    // A worker that has ended but was not joined is still joinable, so the request is silently
    // dropped until Join or StopTask has run.
    if (m_Worker.joinable())
        return;
    // Set before the thread exists, so IsRunning is true as soon as the starter returns and a stop
    // left over from the last run cannot end this one.
    StopFlag = 0;
    Result = false;
    m_Running = true;
    m_Worker = std::thread([this, body] {
        body();
        m_Running = false;
    });
}

void CWebTask::StartGetInfo() {
    StartWorker([this] {
        Result = GetVideoInfo(VideoURL);
        DownloadedSize = 0;
    });
}

void CWebTask::StartProbe() {
    StartWorker([this] { Result = ProbeFileSize(FileURL); });
}

void CWebTask::StartThumbnail() {
    StartWorker([this] {
        NameThumbnail();
        Result = DownloadUrl(ThumbnailURL, DstThumbnailFileName, 0, true) == kOk;
        // DownloadUrl counted the picture's bytes here; the field is cleared so they are not taken
        // for progress of the media file.
        DownloadedSize = 0;
    });
}

void CWebTask::StartDownload(IWebTaskOwner* owner, bool resume) {
    // Tested here as well as in StartWorker, because the owner and the resume offset must not
    // change under a worker that is using them.
    if (m_Worker.joinable())
        return;
    m_Owner = owner;
    ResumeOffset = 0;
    struct stat st {};
    if (resume && !DstFileName.empty() && ::stat(DstFileName.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode))
        ResumeOffset = std::int64_t(st.st_size);
    StartWorker([this] {
        Result = DownloadUrl(FileURL, DstFileName, ResumeOffset, true) == kOk;
        // Runs on the worker's thread while IsRunning is still true. The owner must outlive the
        // worker and must not call StopTask or Join from this callback, since a thread cannot join
        // itself.
        if (StopFlag == 0 && m_Owner)
            m_Owner->OnWebTaskProgress(this, kWorkerEnded);
    });
}

void CWebTask::StopTask() {
    // Both signals stay up until the worker is joined: the flag ends the loops here, the stop
    // object ends a blocked transfer. Lowering them earlier could let the worker miss the stop.
    StopFlag = 1;
    m_Stop->Raise();
    if (m_Worker.joinable())
        m_Worker.join();
    StopFlag = 0;
    m_Stop->Clear();
}

void CWebTask::Join() {
    if (m_Worker.joinable())
        m_Worker.join();
}

bool CWebTask::IsOnline() {
    return !Online || Online->IsOnline();
}

void CWebTask::Post(std::int64_t value) {
    if (m_Owner)
        m_Owner->OnWebTaskProgress(this, value);
}

void CWebTask::NameThumbnail() {
    std::string folder = ThumbnailFolder;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // Keeps ten bytes free for the longest ending, so the name stays within 255 bytes at any
    // number tried.
    const std::string stem = SanitizeFileName(Title, std::strlen("_99999.jpg"));
    for (int n = 0; n < 100000; ++n) {
        const std::string name =
            folder + stem + (n == 0 ? std::string() : "_" + std::to_string(n)) + ".jpg";
        struct stat st {};
        // lstat does not follow links, so a dangling link also counts as a taken name. A failing
        // lstat means the name is free. If all 100000 names are taken, the field ends up empty.
        if (::lstat(name.c_str(), &st) != 0) {
            DstThumbnailFileName = name;
            return;
        }
    }
    DstThumbnailFileName.clear();
}

// Writes result only on failure, so callers set their own starting value. On success the helper is
// left open for the caller to read and close.
bool CWebTask::OpenAndSend(qc::http::CWinInetHelper& helper, const std::string& url,
                           std::int64_t start, int& result) {
    helper.m_Backend = Backend;
    helper.m_Timeout = TimeoutMs;
    helper.m_Stop = m_Stop;
    const int opened = helper.Open(url, false);
    if (opened != qc::http::CWinInetHelper::kOk) {
        result = opened == qc::http::CWinInetHelper::kNotOpen ? kBadUrl : kConnectFailed;
        return false;
    }
    // An error status is a failed request, never a body to store.
    if (helper.Send(std::uint64_t(std::max<std::int64_t>(start, 0))) !=
            qc::http::CWinInetHelper::kOk ||
        helper.Status() >= 400) {
        helper.Close();
        result = kConnectFailed;
        return false;
    }
    return true;
}

void CWebTask::OnDataRead(const std::string& stream, std::uint64_t, std::int64_t, int& cancel) {
    // Passes a stop on at every call. A probe also ends once all three metadata fields are known
    // or the head size is exceeded, and a page analysis once the body reaches the limit chosen for
    // its content type.
    cancel = StopFlag.load();
    if (RequestMode == 1) {
        ParseFlvMetadata(reinterpret_cast<const unsigned char*>(stream.data()),
                         std::min<std::size_t>(stream.size(), std::size_t(kHeadSize)));
        if (!IsMetadataIncomplete() || stream.size() > std::size_t(kHeadSize))
            cancel = 1;
    } else if (RequestMode == 0 && stream.size() >= m_PageLimit) {
        cancel = 1;
    }
}

// Follows pages until one yields a media address, moving on through links, through a further page
// named by the services, or through a login. Title is set even when no media is found.
bool CWebTask::GetVideoInfo(const std::string& address) {
    RequestMode = 0;
    NeedPassword = 0;
    if (!m_Services)
        return false;
    auto resolve = [&](const std::string& from, std::string& to) {
        // A local result, because the loop passes the same string as source and target. If
        // resolving fails or gives nothing, the address stays as it was.
        std::string page;
        int id = 0;
        if (!m_Services->ResolveUrl(from, page, id) || page.empty())
            page = from;
        Service = id;
        if (id != 0) {
            std::string name;
            if (m_Services->GetServiceName(id, name) && !name.empty())
                ServiceName = name;
        }
        to = page;
    };
    std::string current;
    resolve(address, current);
    VideoURL = current;
    bool reresolve = false, passOk = false, readError = false;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        passOk = false;
        if (reresolve)
            resolve(current, current);
        reresolve = false;
        qc::http::CWinInetHelper helper;
        int result = 0;
        if (!OpenAndSend(helper, current, 0, result))
            return false;
        // Must be set before the body is read, since OnDataRead compares against it during the
        // read.
        m_PageLimit = IsTextType(helper.ContentType()) ? kMaxPage : kMaxOtherBody;
        helper.m_Events = this;
        std::string body;
        const bool failed = helper.ReadToStream(body) != qc::http::CWinInetHelper::kOk;
        // Remembered rather than returned at once: what did arrive is still parsed, and the
        // failure turns the final result to false.
        readError = failed || !IsOnline();
        std::string decoded, text;
        if (qc::http::DecodeBody(helper, body, decoded) == 0)
            qc::http::GetBodyText(helper, text, decoded);
        const std::string contentType = helper.ContentType();
        helper.Close();
        if (!text.empty() && StopFlag == 0) {
            // The first attempt parses the page as it is. If a login is wanted and both stored
            // values exist, they are handed over and the page is parsed once more. If that is not
            // enough, or nothing is stored, NeedPassword is set and the stop flag ends the
            // analysis.
            for (int attempt = 0; attempt < 2; ++attempt) {
                bool understood = false;
                m_Services->ParsePage(current, text, understood, contentType);
                bool more = false;
                m_Services->GetMediaUrl(nullptr, &more, nullptr);
                if (!m_Services->NeedsLogin())
                    break;
                std::string login, password;
                GetLastCredentials(login, password);
                if (attempt == 0 && !login.empty() && !password.empty()) {
                    m_Services->SetCredentials(login, password);
                    continue;
                }
                NeedPassword = 1;
                StopFlag = 1;
                break;
            }
        }
        if (StopFlag != 0)
            return false;
        const int links = m_Services->GetLinkCount();
        if (links > 0) {
            // New links join the end of the queue and the next page comes from its front, so older
            // links are visited first. The front exists, because either a link was just added or
            // the queue was already full.
            for (int i = 0; i < links && PendingPages.size() < kMaxPendingPages; ++i)
                PendingPages.push_back(m_Services->GetLink(i));
            current = PendingPages.front();
            PendingPages.erase(PendingPages.begin());
            reresolve = true;
            continue;
        }
        std::string media;
        bool more = false, found = false;
        m_Services->GetMediaUrl(&media, &more, &found);
        if (more) {
            // The services want another page fetched first; found decides whether that address is
            // resolved before use.
            current = media;
            reresolve = found;
            continue;
        }
        Title = m_Services->GetTitle();
        if (found && !media.empty()) {
            FileURL = media;
            ThumbnailURL = m_Services->GetThumbnailUrl();
            passOk = true;
        }
        break;
    }
    int type = 0;
    if (m_Services->GetProperty(0, type))
        StreamType = type;
    // passOk is cleared at the start of each pass, so running out of passes gives false.
    return passOk && StopFlag == 0 && !readError;
}

bool CWebTask::ProbeFileSize(const std::string& address) {
    RequestMode = 1;
    qc::http::CWinInetHelper helper;
    int result = 0;
    if (!OpenAndSend(helper, address, 0, result))
        return false;
    // Taken from the response before any body is read. The body matters only for StreamType 0,
    // where OnDataRead looks for the metadata and cuts the transfer short.
    FileSize = helper.TotalSize();
    bool readFailed = false;
    if (StreamType == 0) {
        helper.m_Events = this;
        std::string body;
        readFailed = helper.ReadToStream(body) != qc::http::CWinInetHelper::kOk;
        Received = std::int64_t(body.size());
    }
    helper.Close();
    return StopFlag == 0 && !readFailed && IsOnline();
}

int CWebTask::DownloadUrl(const std::string& url, const std::string& path, std::int64_t start,
                          bool rejectHtml) {
    RequestMode = 2;
    // Equals no progress value and no clock second, so the first chunk is posted.
    m_LastPosted = INT64_MIN;
    m_LastPostSecond = INT64_MIN;
    qc::http::CWinInetHelper helper;
    int result = kOk;
    if (!OpenAndSend(helper, url, start, result))
        return result;
    // From here on start is the file position where this answer's bytes belong, and skip counts
    // the leading bytes of the answer that the disk already holds.
    std::int64_t skip = 0;
    if (start > 0) {
        const std::int64_t announced = helper.TotalSize();
        const std::string headers = Lower(helper.RawHeaders());
        // The leading newline ties the match to the beginning of a header line.
        const bool hasRange = headers.find("\ncontent-range:") != std::string::npos;
        std::uint64_t stated = 0;
        const bool rangeOk =
            hasRange &&
            qc::http::ParseContentRangeStart(
                helper.RawHeaders(), std::uint64_t(std::max<std::int64_t>(FileSize, 0)), stated);
        const bool partial = helper.Status() == 206;
        bool take = false;
        if (hasRange && !rangeOk) {
            take = false; // a start we cannot read or beyond the file: begin again
        } else if (Service == 180) {
            if (announced >= 0 && FileSize > 0) {
                // The answer may repeat bytes already on disk. With FileSize 1000000, start 400000
                // and 600500 announced, the excess is 500, and a stated range must then begin at
                // 399500. A negative excess becomes a huge unsigned number and fails the limit.
                const std::uint64_t excess = std::uint64_t(announced + start - FileSize);
                if (excess <= std::uint64_t(kMaxRepeat) &&
                    (!rangeOk || stated + excess == std::uint64_t(start))) {
                    skip = std::int64_t(excess);
                    take = true;
                }
            }
        } else if (partial && rangeOk) {
            // A server may begin earlier than asked: asked for 5000 and given 4096, start moves
            // back and the file is rewritten from there. A later beginning would leave a hole, so
            // it is not taken.
            if (stated <= std::uint64_t(start) &&
                (announced < 0 || FileSize <= 0 || std::int64_t(stated) + announced == FileSize)) {
                start = std::int64_t(stated);
                take = true;
            }
        } else if (partial) {
            // Without a range the length alone must prove the position: 4000 announced after a
            // start of 1000 fits a file of 5000.
            take = announced >= 0 && start + announced == FileSize;
        } else if (announced >= 0 && announced == FileSize) {
            start = 0; // the whole file again: write it from the beginning
            take = true;
        }
        if (!take) {
            // The answer does not fit what is on disk, so it is dropped and the whole file is
            // requested.
            helper.Close();
            start = 0;
            skip = 0;
            if (!OpenAndSend(helper, url, 0, result))
                return result;
        }
    }
    // Checked before the target is opened, so a web page sent in place of the media leaves an
    // existing file as it is.
    if (rejectHtml) {
        const std::string type = Lower(helper.ContentType());
        if (type.find("text") != std::string::npos && type.find("html") != std::string::npos) {
            helper.Close();
            return kHtmlPage;
        }
    }
    // Read again, as the request may have been replaced. expected is the number of bytes to be
    // written, or -1 if no length was announced.
    const std::int64_t announced = helper.TotalSize();
    const std::int64_t expected = announced >= 0 ? announced - skip : -1;

    std::vector<char> chunk(2048);
    std::vector<unsigned char> head(std::size_t(kMaxRepeat), 0);
    std::size_t headLength = 0;
    Received = 0;
    bool readFailed = false;
    // Zero means the end of the data or a failed read; readFailed tells them apart.
    auto readInto = [&](char* at, std::size_t capacity) -> std::size_t {
        std::size_t got = 0;
        if (helper.Read(at, capacity, got) != qc::http::CWinInetHelper::kOk) {
            readFailed = true;
            return 0;
        }
        return got;
    };
    std::size_t n = readInto(chunk.data(), 1024);
    // Drops the repeated bytes, over several reads if needed: with 1500 to skip and reads of 1024,
    // the second read loses 476 bytes and its other 548 move to the front.
    while (n > 0 && skip > 0) {
        const std::size_t drop = std::size_t(std::min<std::int64_t>(skip, std::int64_t(n)));
        std::memmove(chunk.data(), chunk.data() + drop, n - drop);
        n -= drop;
        skip -= std::int64_t(drop);
        if (n == 0 && StopFlag == 0)
            n = readInto(chunk.data(), 1024);
    }
    bool fileFailed = false;
    int fd = -1;
    // An empty body opens no file, so whatever stands at the path is untouched.
    if (n > 0) {
        // If a continued answer opens with the signature of a whole file, the server ignored the
        // offset and the file is written from the beginning. Reads can be short, so the chunk is
        // first filled up to the 6 or 16 bytes the comparison needs.
        if (start > 0) {
            const std::size_t need = StreamType == 0 ? 6 : StreamType == 1 ? 16 : 0;
            while (n < need && !readFailed && StopFlag == 0) {
                const std::size_t more =
                    readInto(chunk.data() + n, std::min<std::size_t>(1024, chunk.size() - n));
                if (more == 0)
                    break;
                n += more;
            }
            static const unsigned char kAsf[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                   0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
            if (StreamType == 0 && n >= 6 && std::memcmp(chunk.data(), "FLV", 3) == 0 &&
                (unsigned char)chunk[3] < 5 && chunk[5] == 0)
                start = 0;
            if (StreamType == 1 && n >= 16 && std::memcmp(chunk.data(), kAsf, 16) == 0)
                start = 0;
        }
        // The download is written in place (a resumed one keeps its bytes), so its target is
        // checked first, as every writer of a named file does: a folder, FIFO or device (or a
        // link to one) is refused and left as it is.
        const qc::fsutil::FileResult target = qc::fsutil::CheckSaveTarget(path);
        if (!target)
            QC_LOG_WARNING("%s", target.message.c_str());
        struct stat st {};
        if (!target) {
            fd = -1;
        } else if (start > 0 && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                   std::int64_t(st.st_size) >= start) {
            fd = OpenRegularFile(path, O_RDWR);
            if (fd >= 0) {
                DownloadedSize = start;
                // Metadata is parsed from the start of the file, so the bytes on disk are loaded
                // ahead of the new ones. Past the head size, headLength is set to full and parsing
                // is left out.
                if (start < kHeadSize) {
                    const ssize_t got = ::pread(fd, head.data(), std::size_t(start), 0);
                    headLength = got > 0 ? std::size_t(got) : 0;
                } else {
                    headLength = std::size_t(kHeadSize);
                }
                // Cuts off what lies beyond start, which matters when the server began earlier,
                // and puts the next write there.
                if (::ftruncate(fd, off_t(start)) != 0 ||
                    ::lseek(fd, off_t(start), SEEK_SET) != off_t(start)) {
                    ::close(fd);
                    fd = -1;
                }
            }
        } else if (start > 0) {
            fd = -1; // nothing on disk to continue: refuse rather than write a file with a hole
        } else {
            DownloadedSize = 0;
            // Opened without O_TRUNC: the old content is cut only after OpenRegularFile has
            // accepted the file.
            fd = OpenRegularFile(path, O_WRONLY | O_CREAT);
            if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd < 0)
            fileFailed = true;
    }
    while (n > 0 && !fileFailed) {
        DownloadedSize += std::int64_t(n);
        if (StreamType == 0 && headLength < std::size_t(kHeadSize)) {
            const std::size_t copy = std::min(n, std::size_t(kHeadSize) - headLength);
            std::memcpy(head.data() + headLength, chunk.data(), copy);
            headLength += copy;
            ParseFlvMetadata(head.data(), headLength);
        }
        if (!WriteAll(fd, chunk.data(), n)) {
            fileFailed = true;
            break;
        }
        Received += std::int64_t(n);
        if (m_Owner) {
            std::int64_t value = 0;
            // Hundredths of a percent: 2500000 of 10000000 bytes gives 2500. An unknown size gives
            // 0, and long double keeps the product from overflowing.
            if (FileSize >= 1)
                value = std::int64_t(
                    std::min<long double>(10000.0L, (long double)DownloadedSize.load() * 10000.0L /
                                                        (long double)FileSize));
            const std::int64_t now = Clock ? Clock() : 0;
            // Posts only when both the value and the second have changed, so a fast transfer does
            // not flood the owner.
            if (value != m_LastPosted && now != m_LastPostSecond) {
                m_LastPosted = value;
                m_LastPostSecond = now;
                Post(value);
            }
        }
        if (expected >= 0 && Received > expected)
            break; // more than announced
        // Tested after the write, so the bytes already received stay on disk for a later resume.
        if (StopFlag != 0)
            break;
        n = readInto(chunk.data(), 1024);
    }
    // A lost connection can look like the normal end of the data, so the online state is asked as
    // well.
    const bool readError = readFailed || !IsOnline();
    if (fd >= 0)
        ::close(fd);
    helper.Close();
    Post(kTransferEnded);
    // The order sets which cause is reported: a stop in the middle of a transfer of known length
    // returns kIncomplete, and kStopped is left for an unknown length or a stop after the last
    // byte.
    if (fileFailed)
        return kFileFailed;
    if (expected >= 0 && expected != Received)
        return kIncomplete;
    if (readError)
        return kReadFailed;
    if (StopFlag != 0)
        return kStopped;
    return kOk;
}

} // namespace qc::media::webtask
