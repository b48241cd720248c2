#pragma once
// The project's cloud interface over a signed-in CCloudClient: its pseudo-paths are the id form
// of the cloud client ("\\.\zarnik_cloud\<folder id>\<name>"), its nodes the store's file nodes.

#include <memory>

#include "cloud/client/CloudClient.h"
#include "model/project/ProjectContexts.h"

namespace qc::cloud {

class ProjectCloudClient : public project::ICloudClient {
public:
    explicit ProjectCloudClient(std::shared_ptr<CCloudClient> client);

    // An id-form path as it stands, else a folder-name path resolved folder by folder.
    std::optional<std::pair<std::int64_t, std::string>>
    ResolveCloudPath(const std::string& path) override;
    project::CloudNodePtr FindCloudFileByPath(const std::string& path) override;
    project::CloudNodePtr CreateCloudFileByPath(const std::string& path) override;
    bool DeleteCloudFileByPath(const std::string& path) override;
    bool MoveCloudFileByPath(const std::string& from, const std::string& to) override;
    void SetCurrentNode(const project::CloudNodePtr& node) override;
    bool UploadContent(const std::string& localPath, const std::string& mimeType,
                       const project::CloudNodePtr& node) override;
    bool DownloadCloudFile(const project::CloudNodePtr& node,
                           const std::string& localPath) override;
    bool DeleteCloudFile(const project::CloudNodePtr& node) override;

    const std::shared_ptr<CCloudClient>& Client() const { return m_Client; }

private:
    std::shared_ptr<CCloudClient> m_Client;
};

} // namespace qc::cloud
