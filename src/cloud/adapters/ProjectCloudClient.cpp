/*
 * Carries out the project's cloud calls through CCloudClient, translating between
 * project::CloudNode and the client's model::Node. Results are reduced to an id and a name by
 * ToProjectNode; calls that need more of a node fetch it again by id. Failures come back as null,
 * nullopt or false.
 */
#include "cloud/adapters/ProjectCloudClient.h"

namespace qc::cloud {
namespace {

// Null passes through, so a failed lookup or creation reaches the project as a null node. The
// result is a copy and doesn't follow later changes to the stored node.
project::CloudNodePtr ToProjectNode(const std::shared_ptr<model::Node>& node) {
    if (!node)
        return nullptr;
    return std::make_shared<project::CloudNode>(project::CloudNode{node->getId(), node->getName()});
}

} // namespace

ProjectCloudClient::ProjectCloudClient(std::shared_ptr<CCloudClient> client)
    : m_Client(std::move(client)) {}

std::optional<std::pair<std::int64_t, std::string>>
ProjectCloudClient::ResolveCloudPath(const std::string& path) {
    // The id form is decoded without going through m_Client; the client is asked just for paths
    // that don't parse.
    std::optional<CloudPath> resolved = ParseCloudPath(path);
    if (!resolved)
        resolved = m_Client->ResolveCloudPath(path);
    if (!resolved)
        return std::nullopt;
    return std::make_pair(resolved->parentId, resolved->name);
}

project::CloudNodePtr ProjectCloudClient::FindCloudFileByPath(const std::string& path) {
    // Unlike ResolveCloudPath there is no fallback: a folder-name path gives null here, so resolve
    // it first.
    const auto parsed = ParseCloudPath(path);
    return parsed ? ToProjectNode(m_Client->FindNodes(*parsed)) : nullptr;
}

project::CloudNodePtr ProjectCloudClient::CreateCloudFileByPath(const std::string& path) {
    return ToProjectNode(m_Client->CreateCloudFile(path));
}

bool ProjectCloudClient::DeleteCloudFileByPath(const std::string& path) {
    return m_Client->DeleteCloudFile(path);
}

bool ProjectCloudClient::MoveCloudFileByPath(const std::string& from, const std::string& to) {
    return m_Client->RenameCloudFile(from, to);
}

// A null node sets the parent id to 0. The interface returns nothing, so the client's result is
// dropped.
void ProjectCloudClient::SetCurrentNode(const project::CloudNodePtr& node) {
    (void)m_Client->SetParentNodeId(node ? node->id : 0);
}

bool ProjectCloudClient::UploadContent(const std::string& localPath, const std::string& mimeType,
                                       const project::CloudNodePtr& node) {
    if (!node)
        return false;
    auto api = m_Client->GetNodeApi();
    // The project's node may be out of date, so its current record supplies the name and is what
    // the upload receives. A node that can't be fetched ends the upload.
    const auto stored = m_Client->GetNodeInfo(node->id, api);
    if (!stored)
        return false;
    // The type follows the name in the cloud, not the temporary local file.
    std::string base, extension;
    SplitCloudName(stored->getName(), base, extension);
    // A specific type such as "image/png" is kept; an empty or generic one is replaced by the type
    // for the stored name's extension.
    const std::string type = mimeType.empty() || mimeType == "application/octet-stream"
                                 ? GetMimeType(extension)
                                 : mimeType;
    return m_Client->UploadContent(nullptr, localPath, type, stored, api);
}

bool ProjectCloudClient::DownloadCloudFile(const project::CloudNodePtr& node,
                                           const std::string& localPath) {
    if (!node)
        return false;
    auto api = m_Client->GetNodeApi();
    const auto stored = m_Client->GetNodeInfo(node->id, api);
    // Content is addressed by cell id, not node id, so a node without one has nothing to download.
    if (!stored || !stored->cellIdIsSet())
        return false;
    return m_Client->DownloadContent(localPath, stored->getCellId(), api);
}

bool ProjectCloudClient::DeleteCloudFile(const project::CloudNodePtr& node) {
    if (!node)
        return false;
    // The client's overload takes a model::Node, so one carrying just the id is built instead of
    // fetching the record.
    auto stored = std::make_shared<model::Node>();
    stored->setId(node->id);
    return m_Client->DeleteCloudFile(stored);
}

} // namespace qc::cloud
