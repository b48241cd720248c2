#pragma once
// Keeping the template catalogue in step with the template service: the single-file download of
// the digest and the packed catalogue (into memory), the download of a project file (into a
// temporary file), the merge of the service's tree into the local one, the three runs of the
// synchronisation worker, and the preview pictures and videos of the gallery.
//
// Everything here works on an ISyncHost: the templates pane implements it; `qctemplates sync`
// runs it without windows. Paths and uids that come from the service are checked before they
// become file names (relative, no "..", no drive, no leading separator, inside the user template
// folder; uids of the catalogue's form, IsSafeUid); a node that fails is dropped from the
// merge with one log line.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/catalogue/EffectTemplate.h"

namespace qc::catalogue {

// Which HTTP back end a download tries first: false cpp-httplib (0), true libcurl (1). A download
// that fails at once (not by a time-out, its size bound or a cancel) is tried once with the
// other; a success there makes it the preferred one.
std::atomic<bool>& PreferredBackend();

// The worker's side of a run: its stop flag (set by the window thread to cancel, and by every
// run at its end) and the event that wakes it.
struct SyncWorker {
    std::atomic<int> m_Stop{0};
    std::function<void()> m_Signal;
    bool StopRequested() const { return m_Stop.load() != 0; }
    void EndRun() {
        m_Stop = 1;
        if (m_Signal)
            m_Signal();
    }
};

class ISyncHost {
public:
    virtual ~ISyncHost() = default;

    int m_Mode = 0; // 0 the editor's pane; 1 to 3 the wizards, which download no catalogue
    TemplateRef m_Templates;
    std::vector<std::string> m_PendingTemplates;
    std::recursive_mutex m_DownloadsLock;
    std::vector<TemplateRef> m_NewDownloads; // under m_DownloadsLock
    bool m_bDownloadsChanged = false;        // under m_DownloadsLock
    std::atomic<bool> m_bModified{false};

    virtual void RebuildList(int /*topRow*/) {}
    virtual void UpdateSyncButton(bool /*running*/) {}
    // Stores the time of the last automatic synchronisation ("TemplatesLastUpdate").
    virtual void StoreLastUpdate(std::int64_t /*seconds*/) {}
    // Opens a downloaded project file: false when it cannot be opened; `scenes` gets the names of
    // its scenes when the host knows them (without a project model it stays empty and no node is
    // dropped for a missing scene).
    virtual bool OpenProject(const std::string& path,
                             std::optional<std::vector<std::string>>& scenes);
    // Adds a child made from a project's scene to the node, or updates `node` from it.
    virtual bool AddChildFromScene(CEffectTemplate& /*parent*/, const std::string& /*scene*/) {
        return false;
    }
    virtual bool UpdateFromScene(CEffectTemplate& /*node*/, const std::string& /*scene*/,
                                 std::int32_t /*version*/) {
        return false;
    }
};

// Request header lines of DownloadFile's kinds.
enum DownloadKind : int { kKindDigest = 0, kKindXml = 1, kKindZip = 2, kKindHtml = 3 };
// Caps of what a download holds in memory.
constexpr std::size_t kMaxDigestBytes = 4096;
constexpr std::size_t kMaxPackedCatalogueBytes = 64u << 20;

// The catalogue's base address: the publisher's "template_url", else the service address + "/v3/";
// empty when no service is set.
std::string CatalogueBaseUrl();

// One file of the service into memory as text (kind 0: its first 32 characters; kind 2: the
// first entry of the ZIP it is, unpacked), checked against the expected MD5 when one is given.
std::optional<std::string> DownloadFile(SyncWorker* worker, const std::string& url, int kind,
                                        const std::string* expectedMd5, bool backend);
// One file of the service into a new temporary file ("zarnik" prefix); its path.
std::optional<std::string> DownloadToTempFile(SyncWorker* worker, const std::string& url,
                                              bool backend);

bool DownloadTemplates(ISyncHost& host, SyncWorker* worker, bool full);
// Why the last download of the service failed, in one line: the address and the cause (what timed
// out or failed in the transport, a refusing status, an answer that is not what was asked; "" when
// the last download did not fail or was stopped).
std::string LastDownloadError();
// Puts `local` into host.m_Templates where `source` stands in `sourceRoot`, making missing folders.
void InsertMirrored(ISyncHost& host, CEffectTemplate& sourceRoot, TemplateRef local,
                    CEffectTemplate& source, std::size_t& position);
// The "Transitions" element's fade counts onto the catalogue's nodes; true when anything changed.
bool ApplyTransitionFades(const std::string& catalogueText, CEffectTemplate& root);

// The three runs of the synchronisation worker.
void AutoSyncThreadFunc(ISyncHost& host, SyncWorker& worker);
void SyncThreadFunc(ISyncHost& host, SyncWorker& worker);
void ManualSyncThreadFunc(ISyncHost& host, SyncWorker& worker);

// Service input checks.
bool IsSafeTemplatePath(const std::string& storedPath); // IsSafeUid: EffectTemplate.h
// Drops every node of the tree whose path or uid fails the checks (one log line each); the count.
int DropUnsafeNodes(CEffectTemplate& root);

// ---- Preview pictures and videos
struct PreviewSource {
    std::string url;
    std::string cachePath;
};
// Empty when there is no node of that uid, no remote name or no service.
PreviewSource GetPreviewVideoSource(CEffectTemplate* templates, const std::string& sourceUid);
PreviewSource GetPreviewImageSource(CEffectTemplate* templates, const std::string& sourceUid);
// The addresses the publisher's configuration gives for previews (empty: the service's folder).
struct PreviewBases {
    std::string videoUrl, imageUrl;
};
PreviewBases& PreviewBaseOverrides();

// Downloads one preview file into a temporary file: {succeeded, path}. The abortable form also
// ends when *abort becomes non-zero; a failure is tried once more (not abortable) with the other
// back end when `backend` is the preferred one.
std::pair<bool, std::string> DownloadPreviewFileAbortable(SyncWorker* worker,
                                                          const std::string& url,
                                                          const std::atomic<std::uint8_t>* abort,
                                                          bool backend);
std::pair<bool, std::string> DownloadPreviewFile(SyncWorker* worker, const std::string& url,
                                                 const std::atomic<std::uint8_t>* abort,
                                                 bool backend);

struct PreviewRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// True when a queued image request is to be dropped: its container is gone (no rectangle), or
// the tile's screen rectangle does not overlap the visible one (a shared edge is no overlap).
bool IsPreviewRequestHidden(const PreviewRect& visible, const std::optional<PreviewRect>& tile);

} // namespace qc::catalogue
