#include "cloud/api/Apis.h"

namespace org::openapitools::client::api {
namespace {

Operation Define(const char* api, const char* name, const char* method, const char* path) {
    Operation op;
    op.apiName = api;
    op.name = name;
    op.method = method;
    op.path = path;
    return op;
}

Operation NodeOperation(const char* name, const char* method, const char* path) {
    return Define("NodeApi", name, method, path);
}

Operation WithId(Operation op, int64_t id) {
    op.pathParams["id"] = ApiClient::parameterToString(id);
    return op;
}

template <class M>
Operation WithBody(Operation op, const char* bodyName, std::shared_ptr<M> body, bool required) {
    op.takesBody = true;
    op.bodyRequired = required;
    op.bodyName = bodyName;
    op.body = std::move(body);
    return op;
}

template <class M> std::shared_ptr<M> Present(const std::optional<std::shared_ptr<M>>& body) {
    return body ? *body : nullptr;
}

} // namespace

NodeApi::NodeApi(std::shared_ptr<ApiClient> apiClient) : m_ApiClient(std::move(apiClient)) {}

pplx::task<void> NodeApi::abortCellUploading(
    int64_t id, std::optional<std::shared_ptr<model::CellAbortMultipartUploadingBody>> body) const {
    auto op = WithBody(
        WithId(NodeOperation("abortCellUploading", "POST", "/cells/{id}/upload/abort"), id),
        "cellAbortMultipartUploadingBody", Present(body), false);
    return ReadNothing(SendOperation(m_ApiClient, op));
}

pplx::task<void> NodeApi::completeCellUploading(
    int64_t id,
    std::optional<std::shared_ptr<model::CellCompleteMultipartUploadingBody>> body) const {
    auto op = WithBody(
        WithId(NodeOperation("completeCellUploading", "POST", "/cells/{id}/upload/complete"), id),
        "cellCompleteMultipartUploadingBody", Present(body), false);
    return ReadNothing(SendOperation(m_ApiClient, op));
}

pplx::task<std::shared_ptr<model::Node>>
NodeApi::createNode(std::shared_ptr<model::AddNodeBody> addNodeBody) const {
    auto op = WithBody(NodeOperation("createNode", "POST", "/nodes"), "addNodeBody",
                       std::move(addNodeBody), true);
    return ReadRecord<model::Node>(SendOperation(m_ApiClient, op), op.name);
}

pplx::task<void> NodeApi::deleteNode(int64_t id) const {
    auto op = WithId(NodeOperation("deleteNode", "DELETE", "/nodes/{id}"), id);
    return ReadNothing(SendOperation(m_ApiClient, op));
}

pplx::task<std::vector<std::shared_ptr<model::Node>>>
NodeApi::filterNodeList(std::optional<std::shared_ptr<model::FilterNodeList_request>> body) const {
    auto op = WithBody(NodeOperation("filterNodeList", "POST", "/nodes/filter"),
                       "filterNodeListRequest", Present(body), false);
    return ReadList<model::Node>(SendOperation(m_ApiClient, op), op.name);
}

pplx::task<std::shared_ptr<model::Cell>> NodeApi::getCell(int64_t id) const {
    auto op = WithId(NodeOperation("getCell", "GET", "/cells/{id}"), id);
    return ReadRecord<model::Cell>(SendOperation(m_ApiClient, op), op.name);
}

pplx::task<std::shared_ptr<model::CellDownloadInfo>>
NodeApi::getCellDownloadInfo(int64_t id, std::optional<std::string> name) const {
    auto op = WithId(NodeOperation("getCellDownloadInfo", "GET", "/cells/{id}/download"), id);
    if (name)
        op.queryParams["name"] = ApiClient::parameterToString(*name);
    return ReadRecord<model::CellDownloadInfo>(SendOperation(m_ApiClient, op), op.name);
}

pplx::task<std::shared_ptr<model::CellUploadingUrlList>>
NodeApi::getCellUploadUrls(int64_t id,
                           std::shared_ptr<model::CellUploadingBody> cellUploadingBody) const {
    auto op = WithBody(WithId(NodeOperation("getCellUploadUrls", "POST", "/cells/{id}/upload"), id),
                       "cellUploadingBody", std::move(cellUploadingBody), true);
    return ReadRecord<model::CellUploadingUrlList>(SendOperation(m_ApiClient, op), op.name);
}

pplx::task<std::shared_ptr<model::Node>> NodeApi::getNode(int64_t id) const {
    auto op = WithId(NodeOperation("getNode", "GET", "/nodes/{id}"), id);
    return ReadRecord<model::Node>(SendOperation(m_ApiClient, op), op.name);
}

pplx::task<std::vector<std::shared_ptr<model::Node>>>
NodeApi::getNodeList(std::optional<int64_t> parent, std::optional<int64_t> page,
                     std::optional<int64_t> perPage) const {
    auto op = NodeOperation("getNodeList", "GET", "/nodes");
    if (parent)
        op.queryParams["parent"] = ApiClient::parameterToString(*parent);
    if (page)
        op.queryParams["page"] = ApiClient::parameterToString(*page);
    if (perPage)
        op.queryParams["perPage"] = ApiClient::parameterToString(*perPage);
    return ReadList<model::Node>(SendOperation(m_ApiClient, op), op.name);
}

pplx::task<std::shared_ptr<model::Cell>>
NodeApi::replaceCellInNode(int64_t id,
                           std::shared_ptr<model::CellReplaceBody> cellReplaceBody) const {
    auto op = WithBody(WithId(NodeOperation("replaceCellInNode", "PUT", "/nodes/{id}/cells"), id),
                       "cellReplaceBody", std::move(cellReplaceBody), true);
    return ReadRecord<model::Cell>(SendOperation(m_ApiClient, op), op.name);
}

pplx::task<std::shared_ptr<model::Node>>
NodeApi::updateNode(int64_t id, std::shared_ptr<model::UpdateNodeBody> updateNodeBody) const {
    auto op = WithBody(WithId(NodeOperation("updateNode", "PATCH", "/nodes/{id}"), id),
                       "updateNodeBody", std::move(updateNodeBody), true);
    return ReadRecord<model::Node>(SendOperation(m_ApiClient, op), op.name);
}

UsersApi::UsersApi(std::shared_ptr<ApiClient> apiClient) : m_ApiClient(std::move(apiClient)) {}

pplx::task<std::shared_ptr<model::UserStorageUsage>> UsersApi::getUserStorage(int64_t id) const {
    auto op = WithId(Define("UsersApi", "getUserStorage", "GET", "/users/{id}/storage"), id);
    op.consumes.clear(); // none: the request type falls back to JSON
    return ReadRecord<model::UserStorageUsage>(SendOperation(m_ApiClient, op), op.name);
}

IamApi::IamApi(std::shared_ptr<ApiClient> apiClient) : m_ApiClient(std::move(apiClient)) {}

pplx::task<std::shared_ptr<model::UserSession>> IamApi::toSession() const {
    auto op = Define("IamApi", "toSession", "GET", "/whoami");
    return ReadRecord<model::UserSession>(SendOperation(m_ApiClient, op), op.name);
}

} // namespace org::openapitools::client::api
