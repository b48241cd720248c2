/*
 * Keeps one process-wide template list and the address of the template set, both behind the same
 * mutex. InitParticleTemplates installs a filled list; without it the first lookup creates an
 * empty one. Import and download only pick the list and address, then hand over to the shared
 * catalogue functions.
 */
#include "effects/nature/ParticleTemplates.h"

#include <mutex>

#include "base/fsutil/ShellFolders.h"

namespace qc::effects::nature {

namespace {

class CMemoryTemplateList : public ITemplateList {
public:
    explicit CMemoryTemplateList(std::string folder = {}) : m_Folder(std::move(folder)) {}
    std::vector<TemplateRecord>& Records() override { return m_Records; }
    // An explicit folder wins; with neither that nor a user data folder the result is empty.
    std::string UserFolder() const override {
        if (!m_Folder.empty())
            return m_Folder;
        const std::string data = qc::fsutil::GetUserDataFolder();
        return data.empty() ? std::string() : data + "Templates/Particles/";
    }

private:
    std::string m_Folder;
    std::vector<TemplateRecord> m_Records;
};

std::mutex g_Lock;
std::shared_ptr<ITemplateList> g_List;

std::string& TemplateSetUrl() {
    static std::string url;
    return url;
}

} // namespace

ITemplateList& GetParticleTemplateList() {
    std::lock_guard lock(g_Lock);
    if (!g_List)
        g_List = std::make_shared<CMemoryTemplateList>();
    // The lock covers the lookup only, so the reference must not be used after the list has been
    // replaced and released.
    return *g_List;
}

void SetParticleTemplateList(std::shared_ptr<ITemplateList> list) {
    std::lock_guard lock(g_Lock);
    g_List = std::move(list);
}

void InitParticleTemplates(const std::string& shippedFolder, const std::string& userFolder) {
    // Filled before it is installed, so no other thread sees a half-read list.
    auto list = std::make_shared<CMemoryTemplateList>(userFolder);
    if (!shippedFolder.empty())
        ReadTemplateFolder(shippedFolder, list->Records());
    if (!userFolder.empty())
        ReadTemplateFolder(userFolder, list->Records());
    SetParticleTemplateList(std::move(list));
}

bool ImportTemplateFiles(std::string* md5Out) {
    return ImportTemplateFilesInto(GetParticleTemplateList(), md5Out);
}

void SetParticleTemplateSetUrl(const std::string& url) {
    std::lock_guard lock(g_Lock);
    TemplateSetUrl() = url;
}

std::string ParticleTemplateSetUrl() {
    std::lock_guard lock(g_Lock);
    return TemplateSetUrl();
}

bool DownloadParticleTemplateSet(ITemplateList& list, std::string* md5Out) {
    return DownloadTemplateSetInto(list, ParticleTemplateSetUrl(), "Particle templates", md5Out);
}

} // namespace qc::effects::nature
