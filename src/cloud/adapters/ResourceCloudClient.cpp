/*
 * Serves the resource library's cloud calls through CCloudClient, passing folder and name pairs on
 * as CloudPath and reducing returned nodes to ids. Uploads from an IStream go through
 * IStreamBuffer, which lets the client read and seek it as a std::istream; CellOf then takes the
 * cell id from the uploaded node. Missing results become 0, an empty string or nullopt, depending
 * on the method.
 */
#include "cloud/adapters/ResourceCloudClient.h"

#include <istream>
#include <streambuf>

#include "platform/win/Stream.h"

namespace qc::cloud {
namespace {

// A read-only std::streambuf over an IStream (seekable), so a stream uploads part by part.
class IStreamBuffer : public std::streambuf {
public:
    explicit IStreamBuffer(IStream* stream) : m_Stream(stream) {
        // An empty get area makes the first read call underflow, so nothing is taken from the
        // stream before it is needed.
        setg(m_Buffer, m_Buffer, m_Buffer);
    }

protected:
    int_type underflow() override {
        ULONG read = 0;
        // A short read is not an error and its bytes are used; just a failure or zero bytes ends
        // the input. The caller can't tell these two apart.
        if (FAILED(m_Stream->Read(m_Buffer, sizeof m_Buffer, &read)) || read == 0)
            return traits_type::eof();
        setg(m_Buffer, m_Buffer, m_Buffer + read);
        // to_int_type keeps a 0xFF byte distinct from eof, which a plain char conversion could
        // confuse.
        return traits_type::to_int_type(m_Buffer[0]);
    }
    // The IStream stands at the end of the buffered block, ahead of the reader. With 65536 bytes
    // buffered and 100 consumed, a tellg asks for offset 0 from the current position; it becomes
    // -65436 and the seek lands on 100.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (dir == std::ios_base::cur)
            off -= egptr() - gptr(); // the buffered bytes are not read yet
        const DWORD origin = dir == std::ios_base::beg   ? STREAM_SEEK_SET
                             : dir == std::ios_base::end ? STREAM_SEEK_END
                                                         : STREAM_SEEK_CUR;
        ULONGLONG position = 0;
        if (FAILED(m_Stream->Seek(off, origin, &position)))
            return pos_type(off_type(-1));
        // The buffered bytes no longer match the new position, so they are dropped and the next
        // read refills. This holds for tellg too. After a failed seek they are kept.
        setg(m_Buffer, m_Buffer, m_Buffer);
        return pos_type(off_type(position));
    }
    // Needed for seekg with an absolute position, as the base class version just reports failure.
    pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override {
        return seekoff(off_type(pos), std::ios_base::beg, mode);
    }

private:
    // Borrowed without AddRef or Release, so the stream must outlive this buffer.
    IStream* m_Stream;
    char m_Buffer[64 * 1024];
};

} // namespace

ResourceCloudClient::ResourceCloudClient(std::shared_ptr<CCloudClient> client)
    : m_Client(std::move(client)) {}

std::optional<library::IResourceCloudClient::Node>
ResourceCloudClient::ResolveCloudPath(const std::string& cloudPath) {
    std::optional<CloudPath> path = ParseCloudPath(cloudPath);
    if (!path)
        path = m_Client->ResolveCloudPath(cloudPath);
    if (!path)
        return std::nullopt;
    // Resolving the path isn't enough here: the node itself must exist, or the caller gets
    // nullopt.
    const auto node = m_Client->FindNodes(*path);
    if (!node)
        return std::nullopt;
    // A node without a cell is still returned, with 0 as its cell id.
    return Node{node->getId(), node->cellIdIsSet() ? node->getCellId() : 0, node->getName()};
}

bool ResourceCloudClient::HasCellNode(std::int64_t cellId) {
    return m_Client->HasCellNode(cellId);
}

bool ResourceCloudClient::DownloadContent(std::int64_t cellId, const std::string& targetPath,
                                          const library::TransferProgress& progress) {
    return m_Client->DownloadContent(targetPath, cellId, nullptr, progress);
}

std::int64_t ResourceCloudClient::GetRememberedFolder(int type) {
    // Types outside 0 to 7 never reach the client: reading gives 0, as for no folder, and
    // RememberFolder ignores them.
    return type >= 0 && type < 8 ? m_Client->GetFolderId(type) : 0;
}

void ResourceCloudClient::RememberFolder(int type, std::int64_t folder) {
    if (type >= 0 && type < 8)
        (void)m_Client->SetFolderId(type, folder);
}

std::int64_t ResourceCloudClient::GetBaseFolder() {
    return m_Client->GetParentNodeId();
}

std::int64_t ResourceCloudClient::FindFirstNode(std::int64_t parent, const std::string& name) {
    return m_Client->FindFirstNode(CloudPath{parent, name});
}

std::int64_t ResourceCloudClient::CreateCloudFolder(std::int64_t parent, const std::string& name) {
    const auto node = m_Client->CreateCloudFolder(CloudPath{parent, name});
    // Callers see a failed creation as id 0.
    return node ? node->getId() : 0;
}

std::string ResourceCloudClient::MakeFreeName(std::int64_t folder, const std::string& name) {
    const auto free = m_Client->GetUniqueCloudFileName(CloudPath{folder, name});
    // An empty string means that no free name was obtained, so check it before using it as a name.
    return free ? free->name : std::string();
}

bool ResourceCloudClient::CopyPhisCloudFile(std::int64_t cellId, std::int64_t folder,
                                            const std::string& name) {
    return m_Client->CopyPhisCloudFile(cellId, CloudPath{folder, name}, true);
}

// Shared by both uploads: a failed upload and a node without a cell both give nullopt, never a
// cell id of 0.
std::optional<std::int64_t> ResourceCloudClient::CellOf(const std::shared_ptr<model::Node>& node) {
    if (!node || !node->cellIdIsSet())
        return std::nullopt;
    return node->getCellId();
}

std::optional<std::int64_t>
ResourceCloudClient::UploadCloudStream(IStream* stream, std::int64_t folder,
                                       const std::string& name,
                                       const library::TransferProgress& progress) {
    if (!stream)
        return std::nullopt;
    // The buffer is declared first so that it outlives the istream pointing at it. Nothing here
    // rewinds the stream, so it is handed over at its current position.
    IStreamBuffer buffer(stream);
    std::istream in(&buffer);
    return CellOf(m_Client->UploadCloudStream(in, CloudPath{folder, name}, nullptr, progress));
}

std::optional<std::int64_t>
ResourceCloudClient::UploadCloudFile(const std::string& path, std::int64_t folder,
                                     const std::string& name,
                                     const library::TransferProgress& progress) {
    return CellOf(m_Client->UploadCloudFile(path, CloudPath{folder, name}, nullptr, progress));
}

} // namespace qc::cloud
