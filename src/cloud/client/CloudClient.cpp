/*
 * Signs in to the cloud service and runs file and folder operations on it as blocking calls. Login
 * fetches a session token and keeps it with the proxy; the configurations for later calls are
 * built from both. Operations on a CloudPath, a parent id and a name, look the node up through
 * FindNode and then act on its id, and those on a path text parse it first. In the lookups m_Ok
 * tells "not there" from "failed" when 0, null or false comes back. It belongs to the last call,
 * so read it before making another. KeepFailure stores the text of a failure.
 */
#include "cloud/client/CloudClient.h"

#include <mutex>
#include <stdexcept>

#include "base/http/HttpRequest.h"
#include "cloud/api/Apis.h"
#include "cloud/client/CloudLog.h"
#include "platform/win/Log.h"

namespace qc::cloud {
namespace {

// A static inside a function is built on first use, and safely so with several threads, so the
// lock works whatever the order of static initialisation.
std::mutex& PasswordLock() {
    static std::mutex lock;
    return lock;
}
// One password for the whole process, shared by the client objects. It is handed out by reference,
// so hold PasswordLock() while reading or writing it.
std::string& RememberedPassword() {
    static std::string password;
    return password;
}

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

// The sign-in calls use callApi directly and judge the status here. Only 200 passes, and 204 where
// the caller allows an empty answer; a 201 would throw "Returned 201".
void CheckStatus(const web::http::http_response& response, bool allowNoContent) {
    const int status = response.status_code();
    if (status == 200 || (allowNoContent && status == 204))
        return;
    throw std::runtime_error("Returned " + std::to_string(status));
}

api::ApiClient IdentityClient(const std::string& address, const std::optional<ProxySettings>& proxy,
                              const std::string& caFile) {
    auto config = std::make_shared<api::ApiConfiguration>();
    std::string base = address;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    config->setBaseUrl(base + "/login");
    // No bearer token here: at sign-in there is none yet, and Logout sends it in the body.
    config->setHttpConfig(CCloudClient::MakeHttpConfig(proxy, std::nullopt));
    config->setCaFile(caFile);
    return api::ApiClient(config);
}

} // namespace

// A proxy that is switched off becomes nullopt, so the rest of the code tests only whether there
// is a value.
std::optional<ProxySettings> GetCloudProxySettings() {
    ProxySettings proxy = qc::http::GetProxySettings();
    if (!proxy.useProxy)
        return std::nullopt;
    return proxy;
}

// Splits the last part of a path at its last dot, and the extension keeps the dot.
// "dir/clip.tar.gz" gives "clip.tar" and ".gz", ".cfg" gives an empty base and ".cfg". The folder
// part is dropped.
void SplitCloudName(const std::string& name, std::string& base, std::string& extension) {
    size_t start = name.find_last_of("\\/");
    start = start == std::string::npos ? 0 : start + 1;
    // Without a separator a drive prefix may still stand in front: "C:clip.mp4" starts at 2. The
    // cast is needed because std::isalpha is undefined for negative values.
    if (start == 0 && name.size() >= 2 && name[1] == ':' && std::isalpha((unsigned char)name[0]))
        start = 2;
    const size_t dot = name.rfind('.');
    // A dot before the last part belongs to a folder: in "dir.v2/clip" the dot is at 3 and the
    // name starts at 7, so there is no extension.
    if (dot != std::string::npos && dot >= start) {
        base = name.substr(start, dot - start);
        extension = name.substr(dot);
    } else {
        base = name.substr(start);
        extension.clear();
    }
}

CCloudClient::CCloudClient(std::string serviceAddress)
    : m_ServiceAddress(std::move(serviceAddress)) {
    // The address is later joined with paths and put in front of messages, so it is kept without a
    // trailing slash.
    while (!m_ServiceAddress.empty() && m_ServiceAddress.back() == '/')
        m_ServiceAddress.pop_back();
}

// Destroying a client that still holds a token sends the sign-out request and waits for it.
// Nothing may leave a destructor, since an exception from here would end the program.
CCloudClient::~CCloudClient() {
    try {
        Logout();
    } catch (...) {
    }
}

// Builds the text that is kept for the user. A 404 from getNode becomes the service address
// followed by ": the service answered 404: error calling getNode: Not Found". The ApiException
// test comes first, because those texts do not begin with an address and would otherwise be
// reported as unreadable answers.
void CCloudClient::KeepFailure(const std::exception& failure) {
    std::string text = Printable(failure.what());
    // A transport failure's text begins with the address it reached for, a local file's with its
    // path; an answer the client could not take is named with the service's address.
    if (const auto* refused = dynamic_cast<const api::ApiException*>(&failure))
        text = m_ServiceAddress + ": the service answered " +
               std::to_string(refused->error_code().value()) + ": " + text;
    else if (!dynamic_cast<const LocalFileError*>(&failure) && text.rfind("http://", 0) != 0 &&
             text.rfind("https://", 0) != 0)
        text =
            m_ServiceAddress + ": the answer could not be read" + (text.empty() ? "" : ": ") + text;
    m_LastError = std::move(text);
}

bool CCloudClient::UsableAddress() const {
    qc::http::ParsedUrl url;
    if (!qc::http::ParseHttpUrl(m_ServiceAddress, url))
        return false;
    // The password and the token never travel in clear beyond this machine.
    return url.scheme == "https" || IsLoopbackHost(url.host);
}

// Needs no client object, so IdentityClient can use it before there is a session. Without a proxy
// or a token the matching part of the configuration is left alone.
web::http::client::http_client_config
CCloudClient::MakeHttpConfig(const std::optional<ProxySettings>& proxy,
                             const std::optional<std::string>& token) {
    web::http::client::http_client_config config;
    config.set_chunksize(262144);
    // The proxy itself is addressed by http even when the service uses https. web::uri throws if
    // host and port do not form a URI, and Login has a handler for that.
    if (proxy) {
        web::web_proxy webProxy(
            web::uri("http://" + proxy->host + ":" + std::to_string(proxy->port)));
        if (proxy->needAuth)
            webProxy.set_credentials(web::credentials(proxy->login, proxy->password));
        config.set_proxy(webProxy);
    }
    if (token) {
        web::http::oauth2::experimental::oauth2_config oauth("", "", "", "", "", "", "");
        web::http::oauth2::experimental::oauth2_token bearer(*token);
        bearer.set_token_type("bearer");
        oauth.set_token(bearer);
        // Makes the library send the token in the Authorization header and not as a request
        // parameter.
        oauth.set_bearer_auth(true);
        config.set_oauth2(oauth);
    }
    return config;
}

std::shared_ptr<api::ApiConfiguration>
CCloudClient::CreateApiConfiguration(const std::optional<ProxySettings>& proxy,
                                     const std::optional<std::string>& token) const {
    auto config = std::make_shared<api::ApiConfiguration>();
    config->setBaseUrl(api::MakeApiBaseUrl(m_ServiceAddress));
    // No bearer token towards an address the sign-in would refuse.
    config->setHttpConfig(MakeHttpConfig(proxy, UsableAddress() ? token : std::nullopt));
    config->setCaFile(m_CaFile);
    return config;
}

// The token and the proxy are those of this moment: an API object made before a sign-in does not
// pick up the new token.
std::shared_ptr<api::NodeApi> CCloudClient::GetNodeApi() const {
    auto client = std::make_shared<api::ApiClient>(CreateApiConfiguration(m_Proxy, m_Token));
    return std::make_shared<api::NodeApi>(client);
}

// Signs in with two requests and returns a NetErrc as int. Missing credentials are reported even
// when a token is held; otherwise a held token ends the call without a request. The address is
// checked before the password can go anywhere.
int CCloudClient::Login(std::optional<ProxySettings> proxy, const CloudCredentials& credentials) {
    m_Ok = false;
    m_LoginError.clear();
    if (credentials.userName.empty() || credentials.password.empty())
        return int(NetErrc::CloudNoUserInfo);
    if (!m_Token.empty())
        return int(NetErrc::None);
    if (!UsableAddress()) {
        QC_LOG_ERROR("%s", "no usable cloud service address");
        return int(NetErrc::CloudURL);
    }
    // Optional only because the client is built inside the try and used after it.
    std::optional<api::ApiClient> identity;
    try {
        identity.emplace(IdentityClient(m_ServiceAddress, proxy, m_CaFile));
    } catch (const std::exception& e) { // a proxy address that is no URI
        QC_LOG_ERROR("%s", Printable(e.what()).c_str());
        return int(NetErrc::CloudURL);
    }
    const std::map<std::string, std::string> none, accept{{"Accept", "application/json"}};
    std::string flow;
    // The first request opens a sign-in flow, whose id the second must send back. A failure here
    // is CloudNoResponse, on which LoginWithStoredCredentials gives up instead of asking for
    // another password.
    try {
        auto response =
            identity->callApi("/self-service/login/api", "GET", none, nullptr, accept, none, {}, "")
                .get();
        CheckStatus(response, false);
        // at() and as_string() throw when the field is missing or is no string, so a malformed
        // answer ends in the same handler as a failed request.
        flow = response.extract_json().get().at("id").as_string();
    } catch (const std::exception& e) {
        m_LoginError = Printable(e.what());
        return int(NetErrc::CloudNoResponse);
    }
    std::string token;
    // A failure from here on, a broken transfer included, is reported as CloudCredentials, and
    // LoginWithStoredCredentials then prompts again.
    try {
        web::json::value body = web::json::value::object();
        body["method"] = web::json::value::string("password");
        body["identifier"] = web::json::value::string(credentials.userName);
        body["password"] = web::json::value::string(credentials.password);
        auto response = identity
                            ->callApi("/self-service/login", "POST", {{"flow", flow}},
                                      std::make_shared<model::JsonBody>(body), accept, none, {},
                                      "application/json; charset=utf-8")
                            .get();
        CheckStatus(response, false);
        token = response.extract_json().get().at("session_token").as_string();
    } catch (const std::exception& e) {
        m_LoginError = Printable(e.what());
        QC_LOG_ERROR("%s", m_LoginError.c_str());
        return int(NetErrc::CloudCredentials);
    }
    // Stored only after both requests succeeded. The proxy is kept with the token because later
    // calls and the sign-out must take the same route.
    m_Token = std::move(token);
    m_Proxy = std::move(proxy);
    m_Ok = true;
    return int(NetErrc::None);
}

// Tries the remembered password, then the stored one, and then prompts until a sign-in succeeds,
// fails for a reason other than the credentials, or the prompt returns a code other than 0. That
// code is passed on as the result.
int CCloudClient::LoginWithStoredCredentials(const Prompt& prompt,
                                             const StoredCredentials& stored) {
    m_Ok = false;
    const std::optional<ProxySettings> proxy = GetCloudProxySettings();
    CloudCredentials credentials;
    credentials.userName = stored.userName ? stored.userName() : std::string();
    {
        // The lock covers only the copy. The callbacks for the stored password and the prompt run
        // without it, as they may take long.
        std::lock_guard lock(PasswordLock());
        credentials.password = RememberedPassword();
    }
    // The store is asked only when a user name is known and no password is remembered yet. What it
    // gives is remembered for later sign-ins of this process.
    if (!credentials.userName.empty() && credentials.password.empty() && stored.password) {
        credentials.password = stored.password(credentials.userName).value_or(std::string());
        std::lock_guard lock(PasswordLock());
        RememberedPassword() = credentials.password;
    }
    for (;;) {
        const int result = Login(proxy, credentials);
        if (result != int(NetErrc::CloudNoUserInfo) && result != int(NetErrc::CloudCredentials))
            return result;
        // The prompt gets the credentials that were just refused and can show them. What it
        // returns is used in this loop only; SetRememberedCloudPassword is the way to keep a
        // password.
        const CredentialsPromptResult answer = prompt(credentials);
        if (answer.code != 0)
            return answer.code;
        credentials.userName = answer.userName;
        credentials.password = answer.password;
    }
}

void SetRememberedCloudPassword(const std::string& password) {
    std::lock_guard lock(PasswordLock());
    RememberedPassword() = password;
}

void ForgetRememberedCloudPassword() {
    std::lock_guard lock(PasswordLock());
    std::string& password = RememberedPassword();
    // clear() only resets the length and would leave the characters in the buffer, so they are
    // overwritten first.
    std::fill(password.begin(), password.end(), '\0');
    password.clear();
}

// Ends the session at the service. The token is dropped only after an answer of 200 or 204; a
// failure is swallowed and leaves it in place. Without a token no request is made.
void CCloudClient::Logout() {
    m_Ok = false;
    if (!m_Token.empty()) {
        try {
            auto identity = IdentityClient(m_ServiceAddress, m_Proxy, m_CaFile);
            web::json::value body = web::json::value::object();
            body["session_token"] = web::json::value::string(m_Token);
            auto response = identity
                                .callApi("/self-service/logout/api", "DELETE", {},
                                         std::make_shared<model::JsonBody>(body), {}, {}, {},
                                         "application/json")
                                .get();
            // A DELETE may well be answered without content, so 204 counts as done here, unlike at
            // sign-in.
            CheckStatus(response, true);
            m_Token.clear();
        } catch (const std::exception&) {
        }
    }
    m_Proxy.reset();
}

// Returns the former id, so a caller can set a folder for a while and put the old one back.
int64_t CCloudClient::SetParentNodeId(int64_t id) {
    return std::exchange(m_ParentNodeId, id);
}

// A null node gives 0, the value that stands for "no parent" in the requests below.
int64_t CCloudClient::SetParentNode(const std::shared_ptr<model::Node>& node) {
    return SetParentNodeId(node ? node->getId() : 0);
}

// The index must lie within m_FolderIds. The id it replaces is returned.
int64_t CCloudClient::SetFolderId(int index, int64_t id) {
    return std::exchange(m_FolderIds[size_t(index)], id);
}

// Has three outcomes: an error code when the call failed, an empty pointer when nothing matches,
// or the node. It does not set m_Ok itself; the public lookups derive that from the outcome.
CloudResult<CCloudClient::NodePtr> CCloudClient::FindNode(const CloudPath& path, int kind,
                                                          NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        auto filter = std::make_shared<model::FilterNodeList_request>();
        filter->setName(path.name);
        // Recycled nodes keep their name, so without this they would be found again.
        filter->setDeleted(false);
        // Type 1 is a file and 0 a folder. Another kind leaves the type out of the filter.
        if (kind == kFindReadyFile || kind == kFindAnyFile)
            filter->setType(1);
        else if (kind == kFindFolder)
            filter->setType(0);
        // A parent of 0 is not sent, so the request then names no folder.
        if (path.parentId != 0)
            filter->setParent(path.parentId);
        const auto nodes = nodeApi->filterNodeList(filter).get();
        for (const auto& node : nodes) {
            if (!node)
                continue;
            // Other kinds take the first match. A ready file must have the status value 5, so one
            // with another status is passed over and the next of the same name is looked at.
            if (kind != kFindReadyFile)
                return node;
            if (node->statusIsSet() && node->getStatus() && node->getStatus()->getValue() == 5)
                return node;
        }
        return NodePtr();
    } catch (const web::http::http_exception& e) {
        // http_exception covers refusals and broken transfers and gives CloudAPI. What remains,
        // such as an answer that is not the expected JSON, goes to the general handler and gives
        // Memory.
        QC_LOG_ERROR("%d - %s", e.error_code().value(), Printable(e.what()).c_str());
        KeepFailure(e);
        return make_error_code(NetErrc::CloudAPI);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("%s", Printable(e.what()).c_str());
        KeepFailure(e);
        return make_error_code(NetErrc::Memory);
    }
}

// 0 means "no such file" while m_Ok is true and "the lookup failed" while it is false.
int64_t CCloudClient::FindFileId(const CloudPath& path, NodeApiPtr nodeApi) {
    m_Ok = false;
    auto found = FindNode(path, kFindReadyFile, std::move(nodeApi));
    if (!found)
        return 0;
    m_Ok = true;
    return found.value() ? found.value()->getId() : 0;
}

// Works like FindFileId, but for folders: 0 has the same two meanings.
int64_t CCloudClient::FindFirstNode(const CloudPath& path, NodeApiPtr nodeApi) {
    m_Ok = false;
    auto found = FindNode(path, kFindFolder, std::move(nodeApi));
    if (!found)
        return 0;
    m_Ok = true;
    return found.value() ? found.value()->getId() : 0;
}

// Looks for the same ready file as FindFileId but returns the whole node; null has the two
// meanings of 0 there.
CCloudClient::NodePtr CCloudClient::FindNodes(const CloudPath& path, NodeApiPtr nodeApi) {
    m_Ok = false;
    auto found = FindNode(path, kFindReadyFile, std::move(nodeApi));
    if (!found)
        return nullptr;
    m_Ok = true;
    return found.value();
}

CCloudClient::NodePtr CCloudClient::GetNodeInfo(int64_t id, NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        // get() waits for the reply and rethrows its failure, so the next line is reached only
        // after a success.
        auto node = nodeApi->getNode(id).get();
        m_Ok = true;
        return node;
    }
    QC_CLOUD_CATCH(nullptr)
}

// A folder id of 0 is turned into an absent parameter, because the API layer would send a given 0
// as parent=0.
std::vector<CCloudClient::NodePtr> CCloudClient::GetNodeChilds(int64_t folderId,
                                                               NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        auto nodes =
            nodeApi
                ->getNodeList(folderId != 0 ? std::optional<int64_t>(folderId) : std::nullopt,
                              std::nullopt, std::nullopt)
                .get();
        m_Ok = true;
        return nodes;
    }
    QC_CLOUD_CATCH(std::vector<NodePtr>())
}

// Reports a failure in its result, with the same mapping as FindNode, and does not touch m_Ok.
CloudResult<std::shared_ptr<model::Cell>> CCloudClient::GetCellNode(int64_t cellId,
                                                                    NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        return nodeApi->getCell(cellId).get();
    } catch (const web::http::http_exception& e) {
        QC_LOG_ERROR("%d - %s", e.error_code().value(), Printable(e.what()).c_str());
        KeepFailure(e);
        return make_error_code(NetErrc::CloudAPI);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("%s", Printable(e.what()).c_str());
        KeepFailure(e);
        return make_error_code(NetErrc::Memory);
    }
}

// False with m_Ok true means that the service answered without a cell; false with m_Ok false, that
// the call failed.
bool CCloudClient::HasCellNode(int64_t cellId, NodeApiPtr nodeApi) {
    m_Ok = false;
    auto cell = GetCellNode(cellId, std::move(nodeApi));
    if (!cell)
        return false;
    m_Ok = true;
    return cell.value() != nullptr;
}

// Sends the creation at once, without looking for a folder of that name. CreateCloudFile, by
// contrast, removes a namesake first.
CCloudClient::NodePtr CCloudClient::CreateCloudFolder(const CloudPath& path, NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        auto body = std::make_shared<model::AddNodeBody>();
        body->setType(0);
        if (path.parentId != 0)
            body->setParent(path.parentId);
        body->setName(path.name);
        auto node = nodeApi->createNode(body).get();
        m_Ok = true;
        return node;
    }
    QC_CLOUD_CATCH(nullptr)
}

// Replaces rather than adds: a file of the same name in that folder is deleted first. The result
// of the delete is ignored, since false is also what it returns when there was no such file.
CCloudClient::NodePtr CCloudClient::CreateCloudFile(const CloudPath& path, NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        (void)DeleteCloudFile(path, nodeApi);
        // The delete may have left m_Ok true; without this reset, a failing createNode would look
        // like a success.
        m_Ok = false;
        auto body = std::make_shared<model::AddNodeBody>();
        body->setType(1);
        if (path.parentId != 0)
            body->setParent(path.parentId);
        body->setName(path.name);
        auto node = nodeApi->createNode(body).get();
        m_Ok = true;
        return node;
    }
    QC_CLOUD_CATCH(nullptr)
}

// Deletes the node itself, where RecycleCloudFile only marks it. A null node returns false before
// m_Ok is touched, so the caller's value stays.
bool CCloudClient::DeleteCloudFile(const NodePtr& node, NodeApiPtr nodeApi) {
    if (!node)
        return false;
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        try {
            nodeApi->deleteNode(node->getId()).get();
        } catch (const pplx::task_canceled&) { // only waited for: a cancelled delete is done
        }
        m_Ok = true;
        return true;
    }
    QC_CLOUD_CATCH_TEXT(false)
}

bool CCloudClient::DeleteCloudFile(const CloudPath& path, NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        // Looks for files of whatever status, so one that is not ready is removed too. FindFileId
        // would not see it.
        auto found = FindNode(path, kFindAnyFile, nodeApi);
        if (!found)
            return false;
        return DeleteCloudFile(found.value(), nodeApi);
    }
    QC_CLOUD_CATCH_TEXT(false)
}

// Marks the node as deleted and leaves it in the store, where FindNode no longer finds it. Nothing
// here depends on the type, so RecycleCloudFolder uses it for folders as well.
bool CCloudClient::RecycleCloudFile(const NodePtr& node, NodeApiPtr nodeApi) {
    if (!node)
        return false;
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        // Fields that are not set are not sent, so the update carries the mark and nothing else.
        auto body = std::make_shared<model::UpdateNodeBody>();
        body->setDeleted(true);
        try {
            (void)nodeApi->updateNode(node->getId(), body).get();
        } catch (const pplx::task_canceled&) {
        }
        m_Ok = true;
        return true;
    }
    QC_CLOUD_CATCH(false)
}

// Finds the folder by path and hands it on. If there is none, the null node makes RecycleCloudFile
// return false, with m_Ok still false from above.
bool CCloudClient::RecycleCloudFolder(const CloudPath& path, NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        auto found = FindNode(path, kFindFolder, nodeApi);
        if (!found)
            return false;
        return RecycleCloudFile(found.value(), nodeApi);
    }
    QC_CLOUD_CATCH_TEXT(false)
}

// The node is fetched first, and if the answer holds none the result is false with m_Ok true. The
// new name is sent as given, without a look at the other names in the folder.
bool CCloudClient::RenameCloudFile(int64_t id, const std::string& newName, NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        if (!nodeApi->getNode(id).get()) {
            m_Ok = true;
            return false;
        }
        auto body = std::make_shared<model::UpdateNodeBody>();
        body->setName(newName);
        try {
            (void)nodeApi->updateNode(id, body).get();
        } catch (const pplx::task_canceled&) {
        }
        m_Ok = true;
        return true;
    }
    QC_CLOUD_CATCH(false)
}

// Makes a file at the path that refers to an existing cell, so no content is downloaded or
// uploaded. It creates an empty file node and then puts the given cell in place of the node's own.
bool CCloudClient::CopyPhisCloudFile(int64_t cellId, const CloudPath& path, bool failIfExists,
                                     NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
        m_Ok = false;
        // Asked before anything is changed: a cell id that the service does not know must not cost
        // the file that stands at the path.
        if (!nodeApi->getCell(cellId).get()) {
            m_Ok = true;
            return false;
        }
        auto existing = FindNode(path, kFindAnyFile, nodeApi);
        if (!existing)
            return false;
        if (existing.value()) {
            // False with m_Ok true tells the caller that the file was there already and nothing
            // was touched.
            if (failIfExists) {
                m_Ok = true;
                return false;
            }
            (void)DeleteCloudFile(path, nodeApi);
        }
        auto node = CreateCloudFile(path, nodeApi);
        // CreateCloudFile sets m_Ok itself; it is reset so that it stays false if the exchange of
        // the cell throws.
        m_Ok = false;
        if (!node) {
            m_Ok = true;
            return false;
        }
        auto body = std::make_shared<model::CellReplaceBody>();
        body->setCellId(cellId);
        auto cell = nodeApi->replaceCellInNode(node->getId(), body).get();
        m_Ok = true;
        return cell != nullptr;
    }
    QC_CLOUD_CATCH(false)
}

// Looks for a free name by counting up: after clip.mp4 come clip_2.mp4, clip_3.mp4 and so on in
// the same folder. Each attempt costs one request.
std::optional<CloudPath> CCloudClient::GetUniqueCloudFileName(const CloudPath& path,
                                                              NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("%s", Printable(e.what()).c_str());
        KeepFailure(e);
        return std::nullopt;
    }
    if (FindFileId(path, nodeApi) == 0)
        return path;
    std::string base, extension;
    SplitCloudName(path.name, base, extension);
    CloudPath candidate{path.parentId, {}};
    for (long n = 2;; ++n) {
        candidate.name = base + "_" + std::to_string(n) + extension;
        // FindFileId gives 0 for a free name and for a failed lookup alike. Both end the loop, and
        // the check of m_Ok after it tells them apart.
        if (FindFileId(candidate, nodeApi) == 0 || !m_Ok)
            break;
    }
    if (!m_Ok)
        return std::nullopt;
    return candidate;
}

// Walks down the folders one request at a time. For a/b/clip.mp4 it finds a, then b under the id
// of a, and returns the id of b with the name clip.mp4. The last part is not looked up, so it need
// not exist. A path that ends in a separator has no name left and gives nullopt.
std::optional<CloudPath> CCloudClient::ResolveCloudPath(const std::string& path,
                                                        NodeApiPtr nodeApi) {
    try {
        nodeApi = Api(nodeApi);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("%s", Printable(e.what()).c_str());
        KeepFailure(e);
        return std::nullopt;
    }
    // A view into the argument, shortened from the front as the walk goes on; the text itself is
    // not copied.
    std::string_view rest(path);
    if (IsCloudPath(path))
        rest.remove_prefix(kCloudPathPrefix.size());
    int64_t folder = 0;
    while (!rest.empty()) {
        // Skips leading and repeated separators, so a//b is read like a/b.
        if (rest.front() == '/' || rest.front() == '\\') {
            rest.remove_prefix(1);
            continue;
        }
        const size_t separator = rest.find_first_of("/\\");
        if (separator == std::string_view::npos)
            return CloudPath{folder, std::string(rest)};
        // Folder names longer than 256 characters are not names the store gives.
        if (separator > 256)
            return std::nullopt;
        const std::string name(rest.substr(0, separator));
        rest.remove_prefix(separator + 1);
        auto found = FindNode({folder, name}, kFindFolder, nodeApi);
        // A failed lookup and a folder that does not exist both end the walk; the result does not
        // tell them apart.
        if (!found || !found.value())
            return std::nullopt;
        folder = found.value()->getId();
    }
    return std::nullopt;
}

namespace {
// Shared start of the overloads that take a path text. ok is the client's m_Ok: it is cleared
// before parsing, so unreadable text leaves it false, and the operation then sets it. The result
// type comes from the failure value, which is why callers write int64_t(0) or NodePtr().
template <class R, class F> R OnPseudoPath(bool& ok, const std::string& text, R failure, F&& run) {
    ok = false;
    const auto path = ParseCloudPath(text);
    if (!path)
        return failure;
    return run(*path);
}
} // namespace

int64_t CCloudClient::FindFileId(const std::string& pseudoPath, NodeApiPtr nodeApi) {
    return OnPseudoPath(m_Ok, pseudoPath, int64_t(0),
                        [&](const CloudPath& p) { return FindFileId(p, nodeApi); });
}
int64_t CCloudClient::FindFirstNode(const std::string& pseudoPath, NodeApiPtr nodeApi) {
    return OnPseudoPath(m_Ok, pseudoPath, int64_t(0),
                        [&](const CloudPath& p) { return FindFirstNode(p, nodeApi); });
}
CCloudClient::NodePtr CCloudClient::CreateCloudFile(const std::string& pseudoPath,
                                                    NodeApiPtr nodeApi) {
    return OnPseudoPath(m_Ok, pseudoPath, NodePtr(),
                        [&](const CloudPath& p) { return CreateCloudFile(p, nodeApi); });
}
CCloudClient::NodePtr CCloudClient::CreateCloudFolder(const std::string& pseudoPath,
                                                      NodeApiPtr nodeApi) {
    return OnPseudoPath(m_Ok, pseudoPath, NodePtr(),
                        [&](const CloudPath& p) { return CreateCloudFolder(p, nodeApi); });
}
bool CCloudClient::DeleteCloudFile(const std::string& pseudoPath, NodeApiPtr nodeApi) {
    return OnPseudoPath(m_Ok, pseudoPath, false,
                        [&](const CloudPath& p) { return DeleteCloudFile(p, nodeApi); });
}
bool CCloudClient::RecycleCloudFolder(const std::string& pseudoPath, NodeApiPtr nodeApi) {
    return OnPseudoPath(m_Ok, pseudoPath, false,
                        [&](const CloudPath& p) { return RecycleCloudFolder(p, nodeApi); });
}
// Only the old path is parsed here; the new one is passed on as text and parsed once the file has
// been found.
bool CCloudClient::RenameCloudFile(const std::string& pseudoPath, const std::string& newPseudoPath,
                                   NodeApiPtr nodeApi) {
    return OnPseudoPath(m_Ok, pseudoPath, false, [&](const CloudPath& p) {
        return RenameCloudFile(p, newPseudoPath, nodeApi);
    });
}

// Finds the ready file and gives it a new name. If there is no such file, the result is false with
// m_Ok true.
bool CCloudClient::RenameCloudFile(const CloudPath& path, const std::string& newPseudoPath,
                                   NodeApiPtr nodeApi) {
    try {
        m_Ok = false;
        nodeApi = Api(nodeApi);
        auto found = FindNode(path, kFindReadyFile, nodeApi);
        if (!found)
            return false;
        if (!found.value()) {
            m_Ok = true;
            return false;
        }
        // An unreadable new path returns false with m_Ok still false, so it counts as a failure
        // and not as a missing file.
        const auto target = ParseCloudPath(newPseudoPath);
        if (!target)
            return false;
        auto body = std::make_shared<model::UpdateNodeBody>();
        // Only the name of the new path is used. Its parent is not sent, so the file stays in its
        // folder.
        body->setName(target->name);
        try {
            (void)nodeApi->updateNode(found.value()->getId(), body).get();
        } catch (const pplx::task_canceled&) {
        }
        m_Ok = true;
        return true;
    }
    QC_CLOUD_CATCH(false)
}

// Needs two requests: the session tells the user's id, and the usage is then asked for that id.
// Success or failure is in the result, and m_Ok is not changed.
CloudResult<std::shared_ptr<model::UserStorageUsage>> CCloudClient::GetStorageUsage() {
    try {
        auto client = std::make_shared<api::ApiClient>(CreateApiConfiguration(m_Proxy, m_Token));
        auto iam = std::make_shared<api::IamApi>(client);
        const auto session = iam->toSession().get();
        // An answer without a user leaves no id to ask for. It is reported as CloudAPI, but no
        // failure text is stored, since nothing was thrown.
        if (!session || !session->userIsSet() || !session->getUser())
            return make_error_code(NetErrc::CloudAPI);
        auto users = std::make_shared<api::UsersApi>(client);
        return users->getUserStorage(session->getUser()->getId()).get();
    } catch (const web::http::http_exception& e) {
        QC_LOG_ERROR("%d - %s", e.error_code().value(), Printable(e.what()).c_str());
        KeepFailure(e);
        return make_error_code(NetErrc::CloudAPI);
    } catch (const std::exception& e) {
        QC_LOG_ERROR("%s", Printable(e.what()).c_str());
        KeepFailure(e);
        return make_error_code(NetErrc::Memory);
    }
}

} // namespace qc::cloud
