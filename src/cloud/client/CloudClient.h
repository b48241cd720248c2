#pragma once
// CCloudClient: the blocking client of the cloud file store. It signs in at the service's
// identity server ("<address>/login"), keeps the session token and gives it as a bearer token to
// every REST call ("<address>/api/api/v1"). Every method waits for its requests on the calling
// thread and throws nothing: failures are empty values, false, 0 or NetErrc codes, each with one
// error line in the log (never a token or password).

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/outcome.hpp>

#include "base/http/ProxySettings.h"
#include "base/support/CloudPath.h"
#include "cloud/errors/NetErrc.h"
#include "cloud/model/Records.h"

// The REST API objects and the HTTP client's configuration are handed on here, never used: their
// definitions (cloud/api/Apis.h, cloud/api/ApiConfiguration.h) and the HTTP library's client
// headers are for the sources that call them.
namespace org::openapitools::client::api {
class ApiConfiguration;
class NodeApi;
} // namespace org::openapitools::client::api
namespace web::http::client {
class http_client_config;
} // namespace web::http::client

namespace qc::cloud {

namespace model = org::openapitools::client::model;
namespace api = org::openapitools::client::api;

using ProxySettings = qc::http::ProxySettings;

struct CloudCredentials {
    std::string userName;
    std::string password;
};

struct CredentialsPromptResult {
    std::string userName;
    std::string password;
    int code = 0; // 0: sign in again with these
};

template <class T> using CloudResult = boost::outcome_v2::result<T, boost::system::error_code>;

// The password remembered for this program run (wiped, not only cleared, when forgotten).
void SetRememberedCloudPassword(const std::string& password);
void ForgetRememberedCloudPassword();

// The proxy of the settings (ST3's reader), none when "UseProxy" is 0.
std::optional<ProxySettings> GetCloudProxySettings();

// Search kinds of FindNode.
enum : int { kFindReadyFile = 1, kFindAnyFile = 2, kFindFolder = 3 };

class CCloudClient {
public:
    // The service's address: an https origin (http only for a loopback host).
    explicit CCloudClient(std::string serviceAddress);
    ~CCloudClient();
    CCloudClient(const CCloudClient&) = delete;
    CCloudClient& operator=(const CCloudClient&) = delete;

    // Sign-in: NetErrc 0, 2 (empty user name or password), 3 (refused), 4 (no flow), 5 (no usable
    // service address).
    int Login(std::optional<ProxySettings> proxy, const CloudCredentials& credentials);
    // Signs in with the stored user name and password, asking the prompt while they are missing
    // or refused; the prompt's code other than 0 ends the loop.
    using Prompt = std::function<CredentialsPromptResult(const CloudCredentials&)>;
    struct StoredCredentials {
        std::function<std::string()> userName;
        std::function<std::optional<std::string>(const std::string& userName)> password;
    };
    int LoginWithStoredCredentials(const Prompt& prompt, const StoredCredentials& stored);
    void Logout();
    bool IsOk() const { return m_Ok; }
    bool IsSignedIn() const { return !m_Token.empty(); }
    // Why the last sign-in failed at the service ("" when it did not): the transport's text names
    // the address and what timed out; it never holds the password or a token.
    const std::string& GetLoginError() const { return m_LoginError; }
    // Why the last operation that failed did ("" when none has): one line that begins with the
    // address it reached for and says what went wrong there (no connection, refused, reset, a
    // time-out with its limit, an answer that was not one); it never holds a password or token.
    const std::string& GetLastError() const { return m_LastError; }

    static web::http::client::http_client_config
    MakeHttpConfig(const std::optional<ProxySettings>& proxy,
                   const std::optional<std::string>& token);
    std::shared_ptr<api::ApiConfiguration>
    CreateApiConfiguration(const std::optional<ProxySettings>& proxy,
                           const std::optional<std::string>& token) const;
    std::shared_ptr<api::NodeApi> GetNodeApi() const;

    int64_t GetParentNodeId() const { return m_ParentNodeId; }
    int64_t SetParentNodeId(int64_t id);
    int64_t SetParentNode(const std::shared_ptr<model::Node>& node);
    int64_t GetFolderId(int index) const { return m_FolderIds[size_t(index)]; }
    int64_t SetFolderId(int index, int64_t id);

    // Node operations; the last argument is the API object of a composite operation (may be
    // empty).
    using NodeApiPtr = std::shared_ptr<api::NodeApi>;
    using NodePtr = std::shared_ptr<model::Node>;
    CloudResult<NodePtr> FindNode(const CloudPath& path, int kind, NodeApiPtr nodeApi = {});
    int64_t FindFileId(const CloudPath& path, NodeApiPtr nodeApi = {});
    int64_t FindFirstNode(const CloudPath& path, NodeApiPtr nodeApi = {});
    NodePtr FindNodes(const CloudPath& path, NodeApiPtr nodeApi = {});
    NodePtr GetNodeInfo(int64_t id, NodeApiPtr nodeApi = {});
    std::vector<NodePtr> GetNodeChilds(int64_t folderId, NodeApiPtr nodeApi = {});
    CloudResult<std::shared_ptr<model::Cell>> GetCellNode(int64_t cellId, NodeApiPtr nodeApi = {});
    bool HasCellNode(int64_t cellId, NodeApiPtr nodeApi = {});
    NodePtr CreateCloudFolder(const CloudPath& path, NodeApiPtr nodeApi = {});
    NodePtr CreateCloudFile(const CloudPath& path, NodeApiPtr nodeApi = {});
    bool DeleteCloudFile(const NodePtr& node, NodeApiPtr nodeApi = {});
    bool DeleteCloudFile(const CloudPath& path, NodeApiPtr nodeApi = {});
    bool RecycleCloudFile(const NodePtr& node, NodeApiPtr nodeApi = {});
    bool RecycleCloudFolder(const CloudPath& path, NodeApiPtr nodeApi = {});
    bool RenameCloudFile(int64_t id, const std::string& newName, NodeApiPtr nodeApi = {});
    bool CopyPhisCloudFile(int64_t cellId, const CloudPath& path, bool failIfExists,
                           NodeApiPtr nodeApi = {});
    std::optional<CloudPath> GetUniqueCloudFileName(const CloudPath& path, NodeApiPtr nodeApi = {});

    // A folder-name path ("A\B\c.vproj", the prefix optional, "\" or "/" between names) to
    // the last folder's id and the final name; none when a folder is missing or no name ends it.
    std::optional<CloudPath> ResolveCloudPath(const std::string& path, NodeApiPtr nodeApi = {});
    // The node operations over an id-form pseudo-path; a text that does not parse sends nothing
    // and gives the failure value with the flag clear.
    int64_t FindFileId(const std::string& pseudoPath, NodeApiPtr nodeApi = {});
    int64_t FindFirstNode(const std::string& pseudoPath, NodeApiPtr nodeApi = {});
    NodePtr CreateCloudFile(const std::string& pseudoPath, NodeApiPtr nodeApi = {});
    NodePtr CreateCloudFolder(const std::string& pseudoPath, NodeApiPtr nodeApi = {});
    bool DeleteCloudFile(const std::string& pseudoPath, NodeApiPtr nodeApi = {});
    bool RecycleCloudFolder(const std::string& pseudoPath, NodeApiPtr nodeApi = {});
    bool RenameCloudFile(const std::string& pseudoPath, const std::string& newPseudoPath,
                         NodeApiPtr nodeApi = {});
    // Renames the ready file at the path to the new pseudo-path's name (its folder is ignored).
    bool RenameCloudFile(const CloudPath& path, const std::string& newPseudoPath,
                         NodeApiPtr nodeApi = {});

    // Transfers. The progress function gets (bytes done, total) on the calling thread, at most
    // every 50 ms and once per whole percent; true asks the transfer to stop.
    using ProgressCallback = std::function<bool(uint64_t done, uint64_t total)>;
    // Creates the file node (replacing a file of the name) and uploads the local file into it.
    NodePtr UploadCloudFile(const std::string& localPath, const CloudPath& target,
                            NodeApiPtr nodeApi = {}, ProgressCallback progress = {});
    NodePtr UploadCloudStream(std::istream& stream, const CloudPath& target,
                              NodeApiPtr nodeApi = {}, ProgressCallback progress = {});
    // Uploads into the node's cell: one PUT below 5 MiB, else parts of 5 MiB (total / 9,900
    // beyond 9,999 parts), then the completion. A stream, when given, takes precedence.
    bool UploadContent(std::istream* stream, const std::string& localPath,
                       const std::string& mimeType, const NodePtr& node, NodeApiPtr nodeApi = {},
                       ProgressCallback progress = {});
    bool DownloadCloudFile(const CloudPath& source, const std::string& localPath,
                           NodeApiPtr nodeApi = {}, ProgressCallback progress = {});
    bool DownloadContent(const std::string& localPath, int64_t cellId, NodeApiPtr nodeApi = {},
                         ProgressCallback progress = {});
    // The part size of an upload of `total` bytes and its count of full parts.
    static uint64_t PlanPartSize(uint64_t total, uint64_t& fullParts);

    // The signed-in user's quota and used space: error 6 (HTTP failure or no user in the
    // session) or 1 (anything else).
    CloudResult<std::shared_ptr<model::UserStorageUsage>> GetStorageUsage();

    // A CA bundle that replaces the system store (tests only).
    void SetCaFile(const std::string& path) { m_CaFile = path; }
    const std::string& GetServiceAddress() const { return m_ServiceAddress; }

private:
    NodeApiPtr Api(NodeApiPtr nodeApi) const { return nodeApi ? nodeApi : GetNodeApi(); }
    struct Transfer;
    // One content request (PUT of a part, GET of a download) run while the calling thread polls
    // progress; returns the reply's ETag, throws on failure.
    std::string ContentRequest(Transfer& transfer, const std::string& url, bool put,
                               const std::string& body, const std::string& mimeType, uint64_t base,
                               std::ostream* sink);
    bool BearerAllowed(const std::string& url) const;
    bool UsableAddress() const;
    // Keeps a failure (logged where it was caught) as the last error.
    void KeepFailure(const std::exception& failure);

    std::string m_ServiceAddress;
    std::string m_Token;
    int64_t m_ParentNodeId = 0;
    bool m_Ok = true;
    std::optional<ProxySettings> m_Proxy;
    std::array<int64_t, 8> m_FolderIds{};
    std::string m_CaFile;
    std::string m_LoginError;
    std::string m_LastError;
};

// The media type of a file name or extension (GIO's guess by name), else
// "application/octet-stream".
std::string GetMimeType(const std::string& nameOrExtension);

// The parts of a name: "clip" and ".mp4" of "clip.mp4" (the extension from the last dot after
// the last separator).
void SplitCloudName(const std::string& name, std::string& base, std::string& extension);

} // namespace qc::cloud
