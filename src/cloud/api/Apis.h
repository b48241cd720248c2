#pragma once
// The API classes of the cloud file-store REST API. Each holds a shared reference to its
// ApiClient and runs every operation through SendOperation (ApiClient.h): the building steps
// throw at once, the reply's failures end the returned task.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pplx/pplxtasks.h>

#include "cloud/api/ApiClient.h"
#include "cloud/model/Records.h"

namespace org::openapitools::client::api {

// The nodes (files and folders) and cells (stored contents).
class NodeApi {
public:
    explicit NodeApi(std::shared_ptr<ApiClient> apiClient);
    virtual ~NodeApi() = default;

    pplx::task<void> abortCellUploading(
        int64_t id,
        std::optional<std::shared_ptr<model::CellAbortMultipartUploadingBody>> body) const;
    pplx::task<void> completeCellUploading(
        int64_t id,
        std::optional<std::shared_ptr<model::CellCompleteMultipartUploadingBody>> body) const;
    pplx::task<std::shared_ptr<model::Node>>
    createNode(std::shared_ptr<model::AddNodeBody> addNodeBody) const;
    pplx::task<void> deleteNode(int64_t id) const;
    pplx::task<std::vector<std::shared_ptr<model::Node>>>
    filterNodeList(std::optional<std::shared_ptr<model::FilterNodeList_request>> body) const;
    pplx::task<std::shared_ptr<model::Cell>> getCell(int64_t id) const;
    pplx::task<std::shared_ptr<model::CellDownloadInfo>>
    getCellDownloadInfo(int64_t id, std::optional<std::string> name) const;
    pplx::task<std::shared_ptr<model::CellUploadingUrlList>>
    getCellUploadUrls(int64_t id,
                      std::shared_ptr<model::CellUploadingBody> cellUploadingBody) const;
    pplx::task<std::shared_ptr<model::Node>> getNode(int64_t id) const;
    pplx::task<std::vector<std::shared_ptr<model::Node>>>
    getNodeList(std::optional<int64_t> parent, std::optional<int64_t> page,
                std::optional<int64_t> perPage) const;
    pplx::task<std::shared_ptr<model::Cell>>
    replaceCellInNode(int64_t id, std::shared_ptr<model::CellReplaceBody> cellReplaceBody) const;
    pplx::task<std::shared_ptr<model::Node>>
    updateNode(int64_t id, std::shared_ptr<model::UpdateNodeBody> updateNodeBody) const;

protected:
    std::shared_ptr<ApiClient> m_ApiClient;
};

// The users resource.
class UsersApi {
public:
    explicit UsersApi(std::shared_ptr<ApiClient> apiClient);
    virtual ~UsersApi() = default;
    pplx::task<std::shared_ptr<model::UserStorageUsage>> getUserStorage(int64_t id) const;

protected:
    std::shared_ptr<ApiClient> m_ApiClient;
};

// The identity part: who bears the session token.
class IamApi {
public:
    explicit IamApi(std::shared_ptr<ApiClient> apiClient);
    virtual ~IamApi() = default;
    pplx::task<std::shared_ptr<model::UserSession>> toSession() const;

protected:
    std::shared_ptr<ApiClient> m_ApiClient;
};

} // namespace org::openapitools::client::api
