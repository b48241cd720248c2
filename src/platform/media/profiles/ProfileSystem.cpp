/*
 * Keeps an ordered list of profile documents in memory and moves it to and from one file. Loading
 * reads the file into a separate list and then replaces the current one; saving gathers the
 * profiles into a new document and writes that. One mutex guards the list in all methods, but it
 * is not held during file access, so a slow disk does not block other callers. Indexes are checked
 * under the same lock as the access they protect.
 */
#include "platform/media/profiles/ProfileSystem.h"

#include <mutex>
#include <vector>

namespace media {
namespace {

class CProfileSystem final : public IProfileSystem {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IProfileSystem);
        return Object::Query(iid);
    }

    Result Load(const std::filesystem::path& path) override {
        std::vector<Ref<IPropertyBag>> loaded;
        // Runs before the lock is taken, since it fills only the local list.
        Result r = Read(path, loaded);
        std::lock_guard lock(m_lock);
        // A failed read may have filled part of the local list; it is dropped and the profile list
        // becomes empty.
        m_profiles = SUCCEEDED(r) ? std::move(loaded) : std::vector<Ref<IPropertyBag>>();
        return r;
    }

    Result Save(const std::filesystem::path& path) const override {
        auto list = CreatePropertyBag();
        list->SetRootName(kProfileListRoot);
        {
            // The inner scope releases the lock before SaveToFile. An error from SetChild returns
            // from here, before the target file is touched.
            std::lock_guard lock(m_lock);
            for (const auto& profile : m_profiles)
                if (Result r = list->SetChild(kProfileEntry, -1, profile.Get(), kChildElement);
                    FAILED(r))
                    return r;
        }
        return list->SaveToFile(path);
    }

    std::int32_t GetCount() const override {
        std::lock_guard lock(m_lock);
        return std::int32_t(m_profiles.size());
    }

    Result GetProfile(std::int32_t index, Ref<IPropertyBag>& profile) const override {
        profile.Reset();
        std::lock_guard lock(m_lock);
        if (!Inside(index))
            return E_INVALIDARG;
        // Hands out a reference to the listed document itself, which stays valid for the caller if
        // the entry is later deleted.
        profile = m_profiles[std::size_t(index)];
        return S_OK;
    }

    Result SetProfile(std::int32_t index, IPropertyBag* profile) override {
        std::lock_guard lock(m_lock);
        if (!profile || !Inside(index))
            return E_INVALIDARG;
        m_profiles[std::size_t(index)] = Ref<IPropertyBag>(profile);
        return S_OK;
    }

    Result AppendProfile(IPropertyBag* profile) override {
        std::lock_guard lock(m_lock);
        if (!profile)
            return E_INVALIDARG;
        m_profiles.emplace_back(profile);
        return S_OK;
    }

    Result InsertProfile(std::int32_t index, IPropertyBag* profile) override {
        std::lock_guard lock(m_lock);
        // Compares with > and not >=, so an index equal to the size is accepted and inserts at the
        // end.
        if (!profile || index < 0 || std::size_t(index) > m_profiles.size())
            return E_INVALIDARG;
        m_profiles.insert(m_profiles.begin() + index, Ref<IPropertyBag>(profile));
        return S_OK;
    }

    Result RemoveAll() override {
        std::lock_guard lock(m_lock);
        m_profiles.clear();
        return S_OK;
    }

    Result DeleteProfile(std::int32_t index) override {
        std::lock_guard lock(m_lock);
        if (!Inside(index))
            return E_INVALIDARG;
        m_profiles.erase(m_profiles.begin() + index);
        return S_OK;
    }

    Result MoveProfile(std::int32_t target, std::int32_t source) override {
        std::lock_guard lock(m_lock);
        if (!Inside(source) || !Inside(target))
            return E_INVALIDARG;
        // This reference keeps the document alive while its entry is erased.
        Ref<IPropertyBag> moved = m_profiles[std::size_t(source)];
        m_profiles.erase(m_profiles.begin() + source);
        // The target counts in the shortened list: moving 0 to 2 in A B C leaves B C, then gives B
        // C A. The largest target, count - 1, is then the end position, which insert accepts.
        m_profiles.insert(m_profiles.begin() + target, moved);
        return S_OK;
    }

private:
    // Callers must already hold m_lock; taking it again here would lock a std::mutex twice on one
    // thread.
    bool Inside(std::int32_t index) const {
        return index >= 0 && std::size_t(index) < m_profiles.size();
    }

    // Static, so it cannot touch the guarded list. A root without entries is a valid, empty list,
    // while one entry that cannot be read as a document fails the whole load.
    static Result Read(const std::filesystem::path& path, std::vector<Ref<IPropertyBag>>& out) {
        auto list = CreatePropertyBag();
        if (Result r = list->LoadFromFile(path); FAILED(r))
            return r;
        if (list->GetRootName() != kProfileListRoot)
            return E_INVALIDARG;
        const int count = list->GetCount(kProfileEntry);
        for (int i = 0; i < count; ++i) {
            Ref<IPropertyBag> profile;
            if (FAILED(list->GetChild(kProfileEntry, i, kChildElement, profile)))
                return E_INVALIDARG;
            out.push_back(profile);
        }
        return S_OK;
    }

    // Mutable so that the const methods can lock it.
    mutable std::mutex m_lock;
    std::vector<Ref<IPropertyBag>> m_profiles;
};

} // namespace

Ref<Object> CreateProfileSystem() {
    return Ref<Object>::Adopt(new CProfileSystem());
}

} // namespace media
