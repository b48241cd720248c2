#pragma once
// The resource library's cloud interface over a signed-in CCloudClient: cloud copies of media by
// cell id, the per-kind folders under the base folder (the client's parent node), uploads and
// downloads with the library's progress.

#include <memory>

#include "cloud/client/CloudClient.h"
#include "model/library/LibraryServices.h"

namespace qc::cloud {

class ResourceCloudClient : public library::IResourceCloudClient {
public:
    explicit ResourceCloudClient(std::shared_ptr<CCloudClient> client);

    std::optional<Node> ResolveCloudPath(const std::string& cloudPath) override;
    bool HasCellNode(std::int64_t cellId) override;
    bool DownloadContent(std::int64_t cellId, const std::string& targetPath,
                         const library::TransferProgress& progress) override;
    std::int64_t GetRememberedFolder(int type) override;
    void RememberFolder(int type, std::int64_t folder) override;
    std::int64_t GetBaseFolder() override;
    std::int64_t FindFirstNode(std::int64_t parent, const std::string& name) override;
    std::int64_t CreateCloudFolder(std::int64_t parent, const std::string& name) override;
    std::string MakeFreeName(std::int64_t folder, const std::string& name) override;
    bool CopyPhisCloudFile(std::int64_t cellId, std::int64_t folder,
                           const std::string& name) override;
    std::optional<std::int64_t>
    UploadCloudStream(IStream* stream, std::int64_t folder, const std::string& name,
                      const library::TransferProgress& progress) override;
    std::optional<std::int64_t> UploadCloudFile(const std::string& path, std::int64_t folder,
                                                const std::string& name,
                                                const library::TransferProgress& progress) override;

private:
    std::optional<std::int64_t> CellOf(const std::shared_ptr<model::Node>& node);
    std::shared_ptr<CCloudClient> m_Client;
};

} // namespace qc::cloud
