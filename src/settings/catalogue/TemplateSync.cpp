/*
 * Brings the local template catalogue in line with the one a service offers, and fetches the
 * project files and previews that go with it. A synchronisation loads the packed catalogue,
 * applies removals in both directions, then walks the source nodes one by one, deciding for each
 * whether to move, mark, fetch or insert its local twin, and saves at the end if anything changed.
 * Files are downloaded to a temporary place, opened as a project, and only then moved over the old
 * ones. The download functions share a preferred back end and one remembered failure, which
 * together decide whether a second attempt is made. Changes to the tree are made under the
 * catalogue lock in the merge steps, while transfers run outside it.
 */
#include "settings/catalogue/TemplateSync.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <strings.h>

#include "base/digest/Hashes.h"
#include "base/http/HttpRequest.h"
#include "base/http/ProxySettings.h"
#include "base/zip/ZipEntry.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"

namespace qc::catalogue {

namespace fs = std::filesystem;
using http::HttpRequest;

namespace {

// Indexed directly by the kind of a download, so the order has to follow the kind constants.
// DownloadFile refuses a kind outside their range before the array is read.
constexpr const char* kKindHeaders[] = {
    "Content-Type: text/md5; charset=utf-8\r\n",
    "Content-Type: text/xml; charset=utf-8\r\n",
    "Content-Type: application/x-zip-compressed\r\n",
    "Content-Type: text/html\r\n",
};
constexpr const char* kOctetStream = "Content-Type: application/octet-stream\r\n";
// The piece size given to Send for downloads that go to disk; the ones kept in memory use 1024.
constexpr std::uint32_t kTempChunk = 32768;

// The sizes are compared first, so a prefix does not count as equal. Serves hex digests, where
// "AB" and "ab" are the same value, and target paths.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The result ends in a slash, so a file name can be appended directly. A setting longer than 260
// characters gives an empty string, which the writer of the first piece treats as a failure.
std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    if (folder.size() > 260)
        return {};
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// An address as a log line shows it: without the user information ("user:password@") that a
// configured address may carry.
std::string UrlForLog(const std::string& url) {
    const std::size_t scheme = url.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::size_t at = url.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start)
        return url;
    return url.substr(0, start) + url.substr(at + 1);
}

// A null worker means that nobody can stop the work, so downloads may be called without one.
bool Stopped(const SyncWorker* worker) {
    return worker && worker->StopRequested();
}

// The failure of the last download that failed in the transport, and whether a limit of the
// exchange (a time-out, the size bound or a cancel) ended it.
struct TransportFailure {
    // Text and flag are replaced together under FailureMutex, so a reader does not see the text of
    // one failure with the flag of another.
    std::string text;
    bool limit = false;
};
std::mutex& FailureMutex() {
    static std::mutex mutex;
    return mutex;
}
// Returns a bare reference: the caller must hold FailureMutex for as long as it uses it.
TransportFailure& LastFailure() {
    static TransportFailure failure;
    return failure;
}
// Keeps the failure of a download: its address and cause in one line (the transport's failures
// are logged as well).
void KeepFailure(const std::string& text, bool limit, bool transport = false) {
    if (transport)
        QC_LOG_ERROR("Template download failed: %s", UrlForLog(text).c_str());
    std::lock_guard lock(FailureMutex());
    LastFailure() = {text, limit};
}
// Notes how a request of the address ended that failed; true when a limit ended it (trying again
// would only wait again). A completed exchange whose status refuses is a failure too.
bool NoteTransport(const HttpRequest& request, const std::string& url) {
    // When the transport had no error and the status is 200, the exchange was ended by the
    // receiving callback, and nothing is kept here. A refusing status is kept but is no limit, so
    // the other back end may still be tried.
    const auto error = request.GetTransportError();
    if (error == HttpRequest::TransportError::None) {
        if (request.GetStatus() != 200) {
            const std::string reason = request.GetReasonPhrase();
            KeepFailure(url + ": the service answered " + std::to_string(request.GetStatus()) +
                            (reason.empty() ? std::string() : " " + reason),
                        false);
        }
        return false;
    }
    const bool limit = error == HttpRequest::TransportError::Timeout ||
                       error == HttpRequest::TransportError::TooLarge ||
                       error == HttpRequest::TransportError::Cancelled;
    KeepFailure(request.GetTransportErrorText(), limit, true);
    return limit;
}
// Reads what the last attempt left behind. This works only because each public download calls
// ForgetFailure first; otherwise an old time-out would suppress the second attempt of a new
// address.
bool EndedByLimit() {
    std::lock_guard lock(FailureMutex());
    return LastFailure().limit;
}
void ForgetFailure() {
    std::lock_guard lock(FailureMutex());
    LastFailure() = {};
}

// The address is tested before the flag is exchanged, so an https address does not use up the one
// warning of the process.
void WarnPlainServiceOnce(const std::string& url) {
    static std::atomic<bool> warned{false};
    if (url.rfind("http://", 0) == 0 && !warned.exchange(true))
        QC_LOG_WARNING("The template service is reached over plain http: %s",
                       UrlForLog(url).c_str());
}

// Opens a GET on the back end with the user's proxy and its log-in; false when the URL is refused.
bool OpenRequest(HttpRequest& request, const std::string& url, bool backend) {
    // Back end, verb and proxy address are set before Open, the proxy log-in after it. A caller
    // that gets false sends nothing.
    request.m_Backend = backend ? HttpRequest::BackendCurl : HttpRequest::BackendHttplib;
    request.m_Verb = HttpRequest::VerbGet;
    const http::ProxySettings proxy = http::GetProxySettings();
    http::ApplyProxyAddress(request, proxy);
    if (request.Open(url, proxy.useProxy) != HttpRequest::kOpenOk)
        return false;
    http::ApplyProxyLogin(request, proxy);
    return true;
}

std::optional<std::string> DownloadFileOnce(SyncWorker* worker, const std::string& url, int kind,
                                            const std::string* expectedMd5, bool backend) {
    HttpRequest request;
    if (!OpenRequest(request, url, backend))
        return std::nullopt;
    // A digest reply has its own bound; every other kind shares the bound of the packed catalogue.
    const std::size_t cap = kind == kKindDigest ? kMaxDigestBytes : kMaxPackedCatalogueBytes;
    // A reply that announces more than the cap ends at its header; one that sends more ends there.
    request.m_MaxBodyBytes = cap;
    std::string received;
    bool over = false;
    const bool ok =
        request.Send(kKindHeaders[kind], nullptr, 0, 1024, [&](const char* data, std::size_t n) {
            // Tested before appending, so the buffer does not grow past the cap. With a cap of 100
            // and 90 bytes received, a piece of 10 is still taken and a piece of 11 ends the
            // transfer.
            if (received.size() + n > cap) {
                over = true;
                return false;
            }
            received.append(data, n);
            return !Stopped(worker);
        });
    // The bound can be hit in two places: by the request itself, from the announced length, or by
    // the callback above. Both are folded into one flag.
    over = over || request.GetTransportError() == HttpRequest::TransportError::TooLarge;
    // When the callback ended the transfer, the transport does not report TooLarge, so the failure
    // is written here and marked as a limit. Other failures are described by NoteTransport, and a
    // stop asked for by the worker is not recorded as a failure.
    if (!ok && over && request.GetTransportError() != HttpRequest::TransportError::TooLarge)
        KeepFailure(url + ": the reply is longer than the " + std::to_string(cap) + " bytes taken",
                    true);
    else if (!ok && !Stopped(worker))
        NoteTransport(request, url);
    request.Close();
    if (over)
        QC_LOG_ERROR("Download over its size limit: URL=%s", UrlForLog(url).c_str());
    if (!ok)
        return std::nullopt;
    // Only the first entry of the archive is taken, and it replaces the packed bytes. The digest
    // check below therefore runs on the unpacked content, so the expected MD5 has to be that of
    // the file inside, not of the archive.
    if (kind == kKindZip) {
        auto entry = zip::ExtractZipEntry(received.data(), std::uint32_t(received.size()), 0);
        if (entry.status != zip::kZipOk) {
            KeepFailure(url + ": the answer is not a readable archive", false);
            return std::nullopt;
        }
        received.assign(entry.data.begin(), entry.data.end());
    }
    std::string text = received;
    // An MD5 in hex has 32 characters; whatever follows in the reply, such as a line end or a file
    // name, is cut off so that the text can be compared as it is.
    if (kind == kKindDigest && text.size() > 32)
        text.resize(32);
    // Computed from everything received, not from the possibly shortened text.
    if (expectedMd5 &&
        !EqualNoCase(hashes::MD5HexOfBuffer(received.data(), received.size()), *expectedMd5)) {
        KeepFailure(url + ": the answer does not match its digest", false);
        return std::nullopt;
    }
    return text;
}

// Streams a GET into a new temporary file made on the first piece; its path on status 200.
std::optional<std::string> DownloadToTempOnce(SyncWorker* worker, const std::string& url,
                                              bool backend,
                                              const std::atomic<std::uint8_t>* abort) {
    // The file is made inside the callback, so a request that fails before any body arrives leaves
    // nothing on disk. On success the caller owns the file and has to move or delete it.
    HttpRequest request;
    if (!OpenRequest(request, url, backend))
        return std::nullopt;
    std::string path;
    int fd = -1;
    bool failed = false;
    const bool ok =
        request.Send(kOctetStream, nullptr, 0, kTempChunk, [&](const char* data, std::size_t n) {
            if (fd < 0) {
                const std::string folder = TempFolder();
                if (folder.empty()) {
                    failed = true;
                    return false;
                }
                // mkstemp writes the chosen name over the X characters in place. The path is set
                // only once it has succeeded, so an empty path below means that there is no file
                // to return or delete.
                std::string name = folder + "zarnikXXXXXX";
                fd = ::mkstemp(name.data());
                if (fd < 0) {
                    failed = true;
                    return false;
                }
                path = name;
            }
            // write may accept less than it is given. If it takes 20000 of 32768 bytes, the loop
            // goes on with the remaining 12768 from the advanced pointer.
            while (n > 0) {
                const ssize_t w = ::write(fd, data, n);
                if (w <= 0) {
                    failed = true;
                    return false;
                }
                data += w;
                n -= std::size_t(w);
            }
            // Checked after each piece, so a stop or an abort takes effect once the current piece
            // is on disk. The abort flag may be null.
            return !Stopped(worker) && !(abort && abort->load() != 0);
        });
    if (fd >= 0)
        ::close(fd);
    // A local file error or a wanted stop says nothing about the service, so only the remaining
    // failures are described.
    if (!ok && !failed && !Stopped(worker) && !(abort && abort->load() != 0))
        NoteTransport(request, url);
    request.Close();
    if (ok && !failed && !path.empty())
        return path;
    if (ok && !failed && path.empty()) {
        // An empty body: still a file.
        std::string name = TempFolder() + "zarnikXXXXXX";
        const int empty = ::mkstemp(name.data());
        if (empty >= 0) {
            ::close(empty);
            return name;
        }
    }
    // Reached on failure only: a partly written file is removed, so callers have nothing to clean
    // up.
    if (!path.empty())
        ::unlink(path.c_str());
    return std::nullopt;
}

// Compares the normalised paths part by part, on their text alone, so the file need not exist.
// "/d/Tx" is not under "/d/T" because the parts differ, and "/d/T/../x" becomes "/d/x" and is
// refused. An empty folder contains nothing.
bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return false;
    const fs::path p = fs::path(path).lexically_normal(), f = fs::path(folder).lexically_normal();
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi) {
        if (fi->empty())
            continue; // the trailing separator of a folder
        if (pi == p.end() || *pi != *fi)
            return false;
        ++pi;
    }
    // At least one real part has to remain, so the folder itself, with or without a trailing
    // slash, does not count as being under it.
    return pi != p.end() && !pi->empty();
}

void RemoveCachedPreviews(const std::string& uid) {
    // A cache path is deleted only when it lies inside the template cache; an empty path or one
    // that leads elsewhere is passed over.
    for (const std::string& path : {GetThumbnailCachePath(uid), GetVideoCachePath(uid)})
        if (!path.empty() && IsUnder(path, Environment().userDataFolder + "FileCache/Templates/"))
            ::unlink(path.c_str());
}

// Best effort: an existing target is kept, and an error is dropped, since a preview that was not
// copied can be downloaded again.
void CopyIfMissing(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (fs::exists(from, ec) && !fs::exists(to, ec))
        fs::copy_file(from, to, fs::copy_options::none, ec);
}

// Moves a downloaded temporary file (made private by mkstemp) onto its place, readable as a file
// the user saved would be.
bool MoveIntoPlace(const std::string& from, const std::string& to) {
    // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the file gets 0666 & ~022 = 0644 instead of the owner-only mode of mkstemp.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(from.c_str(), 0666 & ~mask);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // A rename fails between file systems, which is common for a temporary folder. The content is
    // then copied next to the target and renamed there, so the target is replaced in one step and
    // is not seen half written.
    std::error_code ec;
    const std::string next = to + ".new";
    fs::copy_file(from, next, fs::copy_options::overwrite_existing, ec);
    if (ec || ::rename(next.c_str(), to.c_str()) != 0) {
        ::unlink(next.c_str());
        // The downloaded file is left in place on failure; the caller still holds its name and
        // deletes it.
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

// A node id fit for one log line: at most 64 characters, controls shown as "?".
std::string LogText(const std::string& text) {
    std::string out = text.substr(0, 64);
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from turning negative and being taken
    // for control characters.
    for (auto& c : out)
        if ((unsigned char)c < 0x20 || c == 0x7F)
            c = '?';
    return text.size() > 64 ? out + "..." : out;
}

bool Contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The variations of a source node's children, put beside the local nodes they vary; true when the
// local catalogue changed. A node whose local twin already has them only takes the mark.
constexpr std::uint8_t kVariationsMade = 0x20;
// Set on a local node whose scene turned up again among the children of the expanded project.
constexpr std::uint8_t kVariationHasVariants = 0x40;
// Marks a child that varies the node before it, as opposed to one that starts a new group.
constexpr std::uint8_t kVariationVariant = 0x80;

// Expands the source node's project into children and gives each a place in the local catalogue. A
// child whose scene is already known locally is only marked; a variant goes behind the node it
// varies; any other is appended to the parent.
bool MakeVariations(CEffectTemplate& templates, CEffectTemplate& S) {
    TemplateRef L = templates.FindTemplate(S.m_NodeUid);
    if (L && (L->m_Variation & kVariationsMade)) {
        S.m_Variation |= kVariationsMade;
        return false;
    }
    // For an app node the path type is changed just for the expansion. It is put back at the end
    // whether or not the project could be expanded.
    const std::int32_t pathType = S.m_PathType;
    if (S.m_App)
        S.m_PathType = 0;
    bool changed = false;
    if (S.ExpandFromProject()) {
        if (Environment().makeVariations)
            Environment().makeVariations(S);
        S.m_Variation |= kVariationsMade;
        // Taken after the expansion, so the catalogue is not locked while the project is being
        // read.
        CatalogueLock lock(CatalogueMutex());
        TemplateRef previous, parent;
        bool parentLooked = false;
        // Walks a copy of the list: when source and local catalogue are the same tree, the parent
        // that receives children can be S itself, and inserting would invalidate the loop.
        for (TemplateRef C : std::vector<TemplateRef>(S.m_Children)) {
            // A child that is no variant starts a new group, so the variants after it cannot
            // attach to a node of the group before.
            if (!(C->m_Variation & kVariationVariant))
                previous = {};
            if (TemplateRef twin = templates.FindBySourceUid(C->m_SourceUid)) {
                previous = twin;
                if (!(twin->m_Variation & kVariationHasVariants)) {
                    twin->m_Variation |= kVariationHasVariants;
                    changed = true;
                }
                continue;
            }
            C->m_Path = S.m_Path;
            C->m_PathType = 2;
            // Looked up once, at the first child without a local twin, and used for all later
            // ones: the parent of the preceding twin if there is one, else the local node of S.
            if (!parentLooked) {
                parentLooked = true;
                parent = previous ? templates.FindParent(previous.Get())
                                  : templates.FindTemplate(S.m_NodeUid);
            }
            if (!parent || parent->m_Children.empty())
                continue;
            if (!previous) {
                parent->m_Children.push_back(C);
                changed = true;
                continue;
            }
            const std::string& id = C->m_NodeUid;
            // Only an id ending in "~" and one more character can be placed as a variant; others
            // are skipped.
            if (id.size() < 2 || id[id.size() - 2] != '~')
                continue;
            // The id refers to the child's own field, so its tail is copied before Assign may
            // overwrite it. If Assign leaves "A1" as the node uid and the tail is "~5", the result
            // is "A1~5"; the source uid gets the same tail.
            const std::string tail = id.substr(id.size() - 2);
            C->Assign(*previous, kAssignIdentity);
            C->m_NodeUid += tail;
            C->m_SourceUid += tail;
            C->m_Variation = kVariationVariant;
            const std::size_t at = parent->IndexOfChild(previous.Get());
            // Placed directly behind the node it varies: at index 2, the variant goes to 3. The
            // minimum keeps the position within the list when that node is not a direct child of
            // the parent.
            parent->m_Children.insert(
                parent->m_Children.begin() +
                    std::ptrdiff_t(std::min(at + 1, parent->m_Children.size())),
                C);
            changed = true;
        }
    }
    S.m_PathType = pathType;
    return changed;
}

} // namespace

// False stands for the httplib back end, true for curl. It changes only when the preferred one
// failed and the other then delivered, so later downloads start with the one that worked.
std::atomic<bool>& PreferredBackend() {
    static std::atomic<bool> preferred{false};
    return preferred;
}

// The default only checks that a regular file is there. Scenes stay unset, which differs from an
// empty list: DownloadTemplates then skips the steps that compare nodes with scenes, instead of
// removing the nodes of that file.
bool ISyncHost::OpenProject(const std::string& path,
                            std::optional<std::vector<std::string>>& scenes) {
    scenes.reset();
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A custom address wins and is used as it stands; file names are appended directly, so it has to
// end in a slash. An empty result means that no service is set.
std::string CatalogueBaseUrl() {
    const auto& env = Environment();
    if (!env.customTemplateUrl.empty())
        return env.customTemplateUrl;
    if (env.serviceBase.empty())
        return {};
    return env.serviceBase + "/v3/";
}

// Makes at most two attempts. The second needs a first attempt on the preferred back end, so a
// call that names the other one is a single try.
std::optional<std::string> DownloadFile(SyncWorker* worker, const std::string& url, int kind,
                                        const std::string* expectedMd5, bool backend) {
    if (kind < kKindDigest || kind > kKindHtml)
        return std::nullopt;
    WarnPlainServiceOnce(url);
    ForgetFailure();
    if (auto text = DownloadFileOnce(worker, url, kind, expectedMd5, backend))
        return text;
    // The other back end is tried only after a quick failure: never after a time-out, which it
    // would only wait out again.
    if (Stopped(worker) || backend != PreferredBackend().load() || EndedByLimit())
        return std::nullopt;
    QC_LOG_WARNING("Trying the download again on the other back end: %s", UrlForLog(url).c_str());
    auto text = DownloadFileOnce(worker, url, kind, expectedMd5, !backend);
    // Set only after a success, so a service that is down for both back ends does not change the
    // preference.
    if (text)
        PreferredBackend() = !backend;
    return text;
}

// Follows the same rule for a second attempt as DownloadFile. The file returned belongs to the
// caller.
std::optional<std::string> DownloadToTempFile(SyncWorker* worker, const std::string& url,
                                              bool backend) {
    ForgetFailure();
    if (auto path = DownloadToTempOnce(worker, url, backend, nullptr))
        return path;
    if (Stopped(worker) || backend != PreferredBackend().load() || EndedByLimit())
        return std::nullopt;
    QC_LOG_WARNING("Trying the download again on the other back end: %s", UrlForLog(url).c_str());
    auto path = DownloadToTempOnce(worker, url, !backend, nullptr);
    if (path)
        PreferredBackend() = !backend;
    return path;
}

// Meant to be read right after a download has failed, since the next one clears it. The user
// information is cut here, because the text is kept with the address as it was used.
std::string LastDownloadError() {
    std::lock_guard lock(FailureMutex());
    return UrlForLog(LastFailure().text);
}

// An empty path is accepted, since groups have no file. Otherwise the path has to be relative to
// the template folder: ".\Sub\a" passes with "Sub/a" as its rest, while ".\..\a" is refused for
// its ".." part.
bool IsSafeTemplatePath(const std::string& stored) {
    if (stored.empty())
        return true;
    if (stored.find('\0') != std::string::npos || stored.size() > 1024)
        return false;
    const std::string path = NormalizeRelativePath(stored);
    if (path.size() < 3 || path[0] != '.' || (path[1] != '\\' && path[1] != '/'))
        return false;
    std::string rest = path.substr(2);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    // Refuses a second leading separator and any colon, so neither an absolute path nor a drive
    // letter can follow the prefix.
    if (rest.empty() || rest[0] == '/' || rest.find(':') != std::string::npos)
        return false;
    for (const auto& part : fs::path(rest))
        if (part == ".." || part == ".")
            return false;
    // The checks above look at the stored text; this one looks at the path it resolves to, which
    // has to lie below the user's template folder.
    const std::string full = ResolveTemplatePath(stored, 1);
    return IsUnder(full, Environment().userTemplateFolder);
}

// Each level of the recursion takes the lock again, so the catalogue mutex has to be a recursive
// one. A dropped node takes its whole subtree along and counts as one.
int DropUnsafeNodes(CEffectTemplate& root) {
    CatalogueLock lock(CatalogueMutex());
    int dropped = 0;
    for (std::size_t i = 0; i < root.m_Children.size();) {
        CEffectTemplate& child = *root.m_Children[i];
        if (!IsSafeTemplatePath(child.m_Path) || !IsSafeUid(child.m_SourceUid) ||
            !IsSafeUid(child.m_NodeUid)) {
            QC_LOG_ERROR("Template dropped from the merge: node=%s",
                         LogText(child.m_NodeUid).c_str());
            // The reference to the child must not be used after this. The index stays, because the
            // next child has moved into this place.
            root.m_Children.erase(root.m_Children.begin() + std::ptrdiff_t(i));
            ++dropped;
            continue;
        }
        dropped += DropUnsafeNodes(child);
        ++i;
    }
    return dropped;
}

// Reads the Transition elements of the catalogue text and carries their fades over to nodes of the
// given tree, found by source uid. False means that nothing changed, which includes a text that
// cannot be read or has no Transitions element.
bool ApplyTransitionFades(const std::string& text, CEffectTemplate& root) {
    auto doc = media::CreatePropertyBag();
    doc->SetRootName("Templates");
    if (FAILED(doc->LoadFromText("Templates", text)))
        return false;
    media::Ref<media::IPropertyBag> transitions;
    if (FAILED(doc->GetChild("Transitions", 0, media::kChildElementList, transitions)) ||
        !transitions)
        return false;
    bool changed = false;
    const int count = transitions->GetCount("Transition");
    for (int i = 0; i < count; ++i) {
        media::Ref<media::IPropertyBag> element;
        if (FAILED(transitions->GetChild("Transition", i, media::kChildElementList, element)) ||
            !element)
            continue;
        const std::string uid = element->GetString("node", 0, "");
        // Kept to 16 bits: 65537 becomes 1 and -1 becomes 65535. An absent attribute counts as 0.
        const auto fadeIn = std::uint16_t(element->GetInt("fin", 0, 0) & 0xFFFF);
        const auto fadeOut = std::uint16_t(element->GetInt("fout", 0, 0) & 0xFFFF);
        if (auto node = root.FindBySourceUid(uid)) {
            if (node->m_FadeIn != fadeIn || node->m_FadeOut != fadeOut) {
                node->m_FadeIn = fadeIn;
                node->m_FadeOut = fadeOut;
                changed = true;
            }
        }
    }
    return changed;
}

// Puts a local node where its source node stands among its siblings. The position is read and
// written: it is the top-level index for a node without a parent group, and afterwards points
// behind the top-level entry that was used.
void InsertMirrored(ISyncHost& host, CEffectTemplate& sourceRoot, TemplateRef local,
                    CEffectTemplate& source, std::size_t& position) {
    CatalogueLock lock(CatalogueMutex());
    CEffectTemplate& templates = *host.m_Templates;
    TemplateRef parent = sourceRoot.FindParent(&source);
    // The root is no group, so its direct children are treated as having no parent.
    if (parent && parent.Get() == &sourceRoot)
        parent = {};
    if (!parent) {
        if (position <= templates.m_Children.size()) {
            templates.m_Children.insert(templates.m_Children.begin() + std::ptrdiff_t(position),
                                        local);
            ++position;
        } else {
            templates.m_Children.push_back(local);
        }
        return;
    }
    TemplateRef group = templates.FindTemplate(parent->m_NodeUid);
    if (group && group.Get() == &templates)
        group = {};
    // The group does not exist locally yet, so a clone of it is made around the node and placed by
    // the same rules. This repeats upwards until a known group or the top level is reached.
    if (!group) {
        TemplateRef folder = parent->Clone();
        folder->AddChild(local);
        InsertMirrored(host, sourceRoot, folder, *parent, position);
        return;
    }
    bool inserted = false;
    const std::size_t at = parent->IndexOfChild(&source);
    // Looks for the nearest later sibling that the local group already has and inserts before it.
    // With A, B, C in the source and A, C here, B finds C at index 1 and the result is A, B, C.
    // The test of the index skips the search when the source is not among the parent's children.
    for (std::size_t i = at + 1; at < parent->m_Children.size() && i < parent->m_Children.size();
         ++i) {
        TemplateRef found = group->FindTemplate(parent->m_Children[i]->m_NodeUid);
        if (!found || found.Get() == group.Get())
            continue;
        // The sibling may have been found deeper in the group; its index is then out of range and
        // the next sibling is tried.
        const std::size_t index = group->IndexOfChild(found.Get());
        if (index < group->m_Children.size()) {
            group->m_Children.insert(group->m_Children.begin() + std::ptrdiff_t(index), local);
            inserted = true;
            break;
        }
    }
    if (!inserted)
        group->AddChild(local);
    // Climbs from the group to its ancestor just below the root, so that the position left for the
    // caller is a top-level one.
    TemplateRef top = group;
    for (TemplateRef up = templates.FindParent(top.Get()); up && up.Get() != &templates;
         up = templates.FindParent(top.Get()))
        top = up;
    position = templates.IndexOfChild(top.Get()) + 1;
}

// In mode 0 the source is a fresh catalogue from the service; in any other mode source and local
// are the same tree and each node is its own twin. A failed file only skips its node: false is
// returned when there is no catalogue or service, or when the service's catalogue could not be
// loaded.
bool DownloadTemplates(ISyncHost& host, SyncWorker* worker, bool full) {
    TemplateRef templates = host.m_Templates;
    if (!templates)
        return false;
    const auto& env = Environment();
    const bool mode0 = host.m_Mode == 0;
    TemplateRef source = mode0 ? CEffectTemplate::Create() : templates;
    bool changed = false;
    // Forces the descriptions to be taken over again even where the versions are equal.
    const bool forced = mode0 && env.updateXml;
    if (mode0) {
        const std::string base = CatalogueBaseUrl();
        if (base.empty()) {
            QC_LOG_INFO("No template service is set: nothing to synchronise");
            return false;
        }
        // The digest comes first because the packed catalogue is checked against it; without it
        // nothing is merged.
        const auto digestText = DownloadFile(worker, base + "templates.md5", kKindDigest, nullptr,
                                             PreferredBackend().load());
        if (!digestText)
            return false;
        const auto text = DownloadFile(worker, base + "templates.zip", kKindZip, &*digestText,
                                       PreferredBackend().load());
        if (!text || !LoadCatalogue(*source, &*text))
            return false;
        // Has to come before the merge, which builds file and cache paths from these nodes.
        DropUnsafeNodes(*source);
        CatalogueLock lock(CatalogueMutex());
        // What the service has removed goes from the local tree. The call stands before "||
        // changed", because the other way round it would be skipped once something had changed.
        for (const auto& id : std::vector<std::string>(source->m_Removed))
            if (auto node = templates->FindTemplate(id); node && node != templates)
                changed = CEffectTemplate::DeleteTemplate(*templates, *node) || changed;
        // What was removed locally goes from the source, so the walk below does not insert it
        // again.
        for (const auto& id : std::vector<std::string>(templates->m_Removed))
            if (auto node = source->FindTemplate(id); node && node != source)
                source->RemoveChild(node.Get());
        source->ResetToUserFolder();
        // The templates below an app project were made here from its scenes: the service lists
        // the project, never them, so they stay while the service still lists the project (its
        // scenes removed since go when the project is fetched again).
        auto underServedApp = [&](const TemplateRef& node) {
            for (TemplateRef up = templates->FindParent(node.Get()); up && up != templates;
                 up = templates->FindParent(up.Get())) {
                const TemplateRef served = source->FindTemplate(up->m_NodeUid);
                if (served && served != source && (served->m_App || up->m_App))
                    return true;
            }
            return false;
        };
        // Collected before deleting, since the tree changes during the loop. Nodes with path type
        // 0 are kept even when the service does not list them.
        std::vector<TemplateRef> local;
        templates->CollectDescendants(local, false);
        for (auto& node : local)
            if (node->m_PathType != 0 && !source->FindTemplate(node->m_NodeUid) &&
                !underServedApp(node))
                changed = CEffectTemplate::DeleteTemplate(*templates, *node) || changed;
        // Applied to the local tree, so fades reach nodes whose version did not change as well.
        changed = ApplyTransitionFades(*text, *templates) || changed;
    }

    // A list taken up front: inserting and removing nodes below would disturb a walk over the live
    // tree.
    std::vector<TemplateRef> nodes;
    source->CollectDescendants(nodes, true);
    // The target paths already fetched in this run. Several nodes can share one project file,
    // which is then downloaded once.
    std::vector<std::string> handled;
    // Takes a local node out and puts it back where its source node stands.
    auto MoveToMirror = [&](const TemplateRef& node, CEffectTemplate& at) {
        // The node is taken out first, so it is not in the tree twice; the reference held by the
        // caller keeps it alive in between. The result is always true, as a move is a change.
        CatalogueLock lock(CatalogueMutex());
        templates->RemoveChild(node.Get());
        std::size_t position = 0;
        InsertMirrored(host, *source, node, at, position);
        return true;
    };
    for (auto& S : nodes) {
        TemplateRef L = mode0 ? templates->FindTemplate(S->m_NodeUid) : S;
        if (L == templates)
            L = {};
        bool moved = false;
        // Parents are compared by node uid, since the two trees hold different objects. When
        // source and local are the same tree, nothing can have moved.
        if (L && mode0) {
            TemplateRef sp = source->FindParent(S.Get()), lp = templates->FindParent(L.Get());
            moved = sp && lp && sp->m_NodeUid != lp->m_NodeUid;
        }
        const bool hasFile =
            !S->m_Path.empty() && (!S->m_SourceUid.empty() || (S->m_App && !S->m_NodeUid.empty()));
        // Groups and other nodes without a file have nothing to download: they are moved, or
        // described anew when forced, and the versions are not looked at.
        if (!hasFile) {
            if (moved)
                changed = MoveToMirror(L, *S);
            if (L && forced)
                changed = L->Assign(*S, 0) || changed;
            continue;
        }
        const bool pending = Contains(host.m_PendingTemplates, S->m_NodeUid);
        const bool versionsDiffer = L && L->m_Version != S->m_Version;
        // A higher version on the service asks for an update, a lower one does not: 4 against a
        // local 3 does, 2 against 3 does not.
        const bool needsUpdate = !L || (L->m_State & kStateUpdate) || S->m_Version > L->m_Version;
        if (pending || moved || needsUpdate) {
            // Remembered before the node is changed: the nodes sharing the old file are looked up
            // by it further down.
            const std::string oldPath = L ? L->GetFullPath() : S->GetFullPath();
            const std::string newPath = S->GetFullPath();
            // Without the full flag only pending nodes are fetched; the rest are merely marked as
            // having an update.
            const bool fetch = (full && S->m_Sync) || pending;
            const std::string url = S->GetServiceUrl();
            std::optional<std::string> temp;
            bool alreadyThere = false, skip = false, opened = false;
            std::optional<std::vector<std::string>> scenes;
            if (fetch) {
                if (L) {
                    // The list is shared with whoever shows the downloads, so it has a lock of its
                    // own rather than the catalogue's.
                    std::lock_guard lock(host.m_DownloadsLock);
                    host.m_NewDownloads.push_back(L);
                    host.m_bDownloadsChanged = true;
                }
                std::error_code ec;
                fs::create_directories(fs::path(newPath).parent_path(), ec);
                // Compared without case, so paths that differ only in case count as one file.
                alreadyThere =
                    std::any_of(handled.begin(), handled.end(),
                                [&](const std::string& p) { return EqualNoCase(p, newPath); });
                if (!alreadyThere) {
                    temp = url.empty() ? std::nullopt
                                       : DownloadToTempFile(worker, url, PreferredBackend().load());
                    // The walk goes on with the next node; this one keeps its old version and is
                    // considered again in a later run.
                    if (!temp) {
                        QC_LOG_ERROR("Fail to download file: URL=%s", UrlForLog(url).c_str());
                        skip = true;
                    }
                }
            }
            if (!skip) {
                bool applyOk = true;
                // A file already fetched in this run needs no second opening, except for an app
                // node, whose children are made from the scene list.
                if (fetch && (!alreadyThere || S->m_App)) {
                    const std::string file = temp ? *temp : oldPath;
                    opened = host.OpenProject(file, scenes);
                    if (!opened) {
                        QC_LOG_ERROR("Fail to open project: URL=%s, file=%s",
                                     UrlForLog(url).c_str(), file.c_str());
                        applyOk = false;
                    }
                }
                // Comes after the project was opened, so a download that does not open leaves the
                // old file untouched. Resetting the name after the move keeps the cleanup below
                // from treating it as a leftover.
                if (applyOk && temp) {
                    if (!MoveIntoPlace(*temp, newPath)) {
                        QC_LOG_ERROR("Fail to move file: src=%s, dst=%s", temp->c_str(),
                                     newPath.c_str());
                        applyOk = false;
                    } else {
                        temp.reset();
                    }
                }
                if (applyOk) {
                    // Previews are cached by source uid. If only the uid changed, the cached files
                    // are copied to the new name and need no download; if the preview version
                    // changed, they are deleted. This has to run before the node takes over the
                    // new uid.
                    if (L && L->m_PreviewVersion == S->m_PreviewVersion) {
                        if (L->m_SourceUid != S->m_SourceUid && IsSafeUid(L->m_SourceUid) &&
                            !L->m_SourceUid.empty()) {
                            CopyIfMissing(GetThumbnailCachePath(L->m_SourceUid),
                                          GetThumbnailCachePath(S->m_SourceUid));
                            CopyIfMissing(GetVideoCachePath(L->m_SourceUid),
                                          GetVideoCachePath(S->m_SourceUid));
                        }
                    } else if (L) {
                        RemoveCachedPreviews(L->m_SourceUid);
                    }
                    bool newlyInserted = false;
                    if (!L) {
                        TemplateRef clone = S->Clone();
                        // The clone is stored with its full path in the user's folder, whether or
                        // not the file has been fetched yet.
                        clone->m_Path = newPath;
                        clone->m_PathType = 2;
                        CatalogueLock lock(CatalogueMutex());
                        std::size_t position = 0;
                        InsertMirrored(host, *source, clone, *S, position);
                        L = clone;
                        newlyInserted = true;
                        changed = true;
                    } else {
                        if (moved)
                            changed = MoveToMirror(L, *S);
                        if (forced || fetch)
                            changed = L->Assign(*S, 0) || changed;
                        if (fetch) {
                            // Writes only a value that differs, so a run that finds everything up
                            // to date does not cause the catalogue to be saved.
                            auto set = [&changed](auto& field, const auto& value) {
                                if (!(field == value)) {
                                    field = value;
                                    changed = true;
                                }
                            };
                            set(L->m_PathType, 2);
                            set(L->m_Path, newPath);
                            set(L->m_SourceUid, S->m_SourceUid);
                            set(L->m_Version, S->m_Version);
                            set(L->m_PreviewVersion, S->m_PreviewVersion);
                        }
                    }
                    // Nodes made from the old file go when their scene is no longer in the new one
                    // or the service has removed it. This needs a real scene list, hence the test
                    // of both conditions.
                    if (opened && scenes) {
                        std::vector<TemplateRef> sharing;
                        templates->CollectByPath(sharing, oldPath);
                        for (auto& node : sharing)
                            if (!node->m_SourceUid.empty() &&
                                (!Contains(*scenes, node->m_SourceUid) ||
                                 source->IsRemoved(node->m_SourceUid))) {
                                templates->RemoveChild(node.Get());
                                changed = true;
                            }
                    }
                    // A node that was not fetched keeps its state bits and gains the update bit,
                    // which makes it count as needing an update in later runs too.
                    const std::uint32_t state = fetch         ? 9u
                                                : needsUpdate ? (L->m_State | kStateUpdate)
                                                              : L->m_State;
                    if (L->m_State != state) {
                        L->m_State = state;
                        changed = true;
                    }
                    if (opened && S->m_App && scenes) {
                        for (const auto& scene : *scenes) {
                            if (templates->IsRemoved(scene) || source->IsRemoved(scene))
                                continue;
                            TemplateRef found = templates->FindBySourceUid(scene);
                            // For a node just inserted, a scene found elsewhere in the catalogue
                            // does not count, and a child is made below the new node. Otherwise
                            // the existing node is updated to the version of the source.
                            if (!found || (newlyInserted && found != L)) {
                                changed = host.AddChildFromScene(*L, scene) || changed;
                                L->m_State = 1;
                            } else {
                                changed =
                                    host.UpdateFromScene(*found, scene, S->m_Version) || changed;
                                found->m_State = 9;
                            }
                        }
                    }
                    // Entered only after success, so another node with the same file tries the
                    // download again when this one failed.
                    if (fetch && !alreadyThere)
                        handled.push_back(newPath);
                }
            }
            // Still set when the project did not open or could not be moved; after a successful
            // move it is empty.
            if (temp)
                ::unlink(temp->c_str());
        } else {
            // The file is up to date, but its variations may not have been placed yet.
            // MakeVariations remembers the work by a mark, so repeating this costs little.
            if ((S->m_Variation & kVariationChildren) && L)
                changed = MakeVariations(*templates, *S) || changed;
            // A local node that is newer than the source is left alone even when forced.
            if (!versionsDiffer && forced && L)
                changed = L->Assign(*S, 0) || changed;
        }
        // Previews can be renewed without a new project version, so this applies to nodes that
        // were not fetched as well.
        if (L && L->m_PreviewVersion < S->m_PreviewVersion) {
            RemoveCachedPreviews(L->m_SourceUid);
            L->m_PreviewVersion = S->m_PreviewVersion;
            changed = true;
        }
        // Leaves the loop instead of returning, so the changes made up to here are still saved.
        if (Stopped(worker))
            break;
    }
    if (changed) {
        if (mode0) {
            // If saving fails, the host is left with the modified mark and the changes stay in
            // memory.
            if (!SaveCatalogue(*templates))
                host.m_bModified = true;
        } else {
            host.m_bModified = true;
        }
    }
    return true;
}

// Fetches no project files: the pending list is emptied and the full flag is off, so it merges the
// catalogue and marks updates. The time is stored only after a successful exchange with the
// service.
void AutoSyncThreadFunc(ISyncHost& host, SyncWorker& worker) {
    if (worker.StopRequested())
        return;
    host.m_PendingTemplates.clear();
    const bool ok = DownloadTemplates(host, &worker, false);
    if (ok && host.m_Mode == 0)
        host.StoreLastUpdate(std::int64_t(std::time(nullptr)));
    worker.EndRun();
}

// Fetches the files of the pending nodes, which the caller has to fill in beforehand. With an
// empty list no exchange takes place, but the run is still ended.
void SyncThreadFunc(ISyncHost& host, SyncWorker& worker) {
    if (worker.StopRequested())
        return;
    if (!host.m_PendingTemplates.empty())
        DownloadTemplates(host, &worker, false);
    worker.EndRun();
}

// The full flag makes each node that takes part in synchronisation and needs an update fetch its
// file, so a separate pending list is not needed.
void ManualSyncThreadFunc(ISyncHost& host, SyncWorker& worker) {
    if (worker.StopRequested())
        return;
    host.m_PendingTemplates.clear();
    DownloadTemplates(host, &worker, true);
    worker.EndRun();
}

// ---- Previews

PreviewBases& PreviewBaseOverrides() {
    // Handed out by reference so that a caller can set the addresses; a base left empty falls back
    // to the service's.
    static PreviewBases bases;
    return bases;
}

namespace {

// An empty result means that there is nothing to download: the uid is unusable or unknown, or no
// base is set. The uid is checked first because it also names the cache file.
PreviewSource BuildPreviewSource(CEffectTemplate* templates, const std::string& uid, bool video) {
    PreviewSource out;
    if (!templates || !IsSafeUid(uid) || uid.empty())
        return out;
    TemplateRef node = templates->FindBySourceUid(uid);
    if (!node)
        return out;
    // A node with a path type other than 0 is published under the title of its project file, one
    // with type 0 under its source uid.
    const std::string name =
        node->m_PathType != 0 ? GetFileTitle(node->GetFullPath()) : node->m_SourceUid;
    if (name.empty())
        return out;
    // The version is part of the name, so a new preview has a new address. Title "Fade" at version
    // 3 gives "Fade-v3.jpg", at version 0 just "Fade.jpg".
    const std::string suffix =
        node->m_PreviewVersion < 1 ? std::string() : "-v" + std::to_string(node->m_PreviewVersion);
    const auto& overrides = PreviewBaseOverrides();
    std::string base = video ? overrides.videoUrl : overrides.imageUrl;
    if (base.empty()) {
        if (Environment().serviceBase.empty())
            return out;
        base = Environment().serviceBase + "/videos/";
    }
    out.url = base + name + suffix + (video ? ".mp4" : ".jpg");
    // The cache name is made from the uid without the version, which is why a changed preview
    // version has to delete the cached files.
    out.cachePath = video ? GetVideoCachePath(uid) : GetThumbnailCachePath(uid);
    return out;
}

} // namespace

PreviewSource GetPreviewVideoSource(CEffectTemplate* templates, const std::string& uid) {
    return BuildPreviewSource(templates, uid, true);
}
PreviewSource GetPreviewImageSource(CEffectTemplate* templates, const std::string& uid) {
    return BuildPreviewSource(templates, uid, false);
}

std::pair<bool, std::string> DownloadPreviewFileAbortable(SyncWorker* worker,
                                                          const std::string& url,
                                                          const std::atomic<std::uint8_t>* abort,
                                                          bool backend) {
    ForgetFailure();
    if (auto path = DownloadToTempOnce(worker, url, backend, abort))
        return {true, *path};
    // DownloadPreviewFile leads back into this function, but with the back end that is not
    // preferred. This condition is then false, so the recursion ends after one more attempt.
    if (backend == PreferredBackend().load() && !Stopped(worker) && !EndedByLimit()) {
        auto second = DownloadPreviewFile(worker, url, nullptr, !backend);
        if (second.first)
            PreferredBackend() = !backend;
        return second;
    }
    return {false, {}};
}

std::pair<bool, std::string> DownloadPreviewFile(SyncWorker* worker, const std::string& url,
                                                 const std::atomic<std::uint8_t>*, bool backend) {
    return DownloadPreviewFileAbortable(worker, url, nullptr, backend);
}

// A request without a tile counts as hidden. Otherwise the two rectangles have to overlap by some
// area: a view from 0 to 100 and a tile from 100 to 200 give left 100 and right 100, which is
// hidden.
bool IsPreviewRequestHidden(const PreviewRect& visible, const std::optional<PreviewRect>& tile) {
    if (!tile)
        return true;
    const int left = std::max(visible.left, tile->left),
              right = std::min(visible.right, tile->right);
    const int top = std::max(visible.top, tile->top),
              bottom = std::min(visible.bottom, tile->bottom);
    return !(left < right && top < bottom);
}

} // namespace qc::catalogue
