// Turning media files and streams into library resources, reusing an equal resource that is already
// in the library.
#include "base/digest/Hashes.h"
#include "base/streams/MemoryStream.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceLibrary.h"
#include "platform/win/Text.h"

using qc::text::EqualsNoCase;

using namespace qc::library;

namespace {

// The medium of a resource as a stream from its start: its file when there is one, else its open
// stream.
IStreamPtr OpenMedium(const CResourceObject& resource) {
    IStreamPtr stream;
    // An existing file is opened afresh, so reading begins at its start. A file that is missing or
    // cannot be opened falls back to the resource's stream, which may be null.
    if (PathFileExists(resource.m_strCachedFile) &&
        FileStream::Open(resource.m_strCachedFile, false, &stream) >= 0)
        return stream;
    return resource.m_MediaStream;
}

// Sounds and videos are matched by a fingerprint of three samples; two files that share those are
// the same medium only when their bytes agree.
bool ConfirmSameMedium(int type, const CResourceObject& existing, IStream* candidate) {
    // Types without a quick fingerprint need no second look: equal keys settle the match and
    // neither medium is read.
    if (!CResourceObject::UseQuickMD5(type))
        return true;
    // A null medium counts as different in SameStreamContent, so a resource whose medium is gone
    // is not reused.
    IStreamPtr medium = OpenMedium(existing);
    return SameStreamContent(medium.get(), candidate);
}

} // namespace

// Returns the first match in list order, or null. When both keys are present they are compared
// without regard to case, and confirm, if given, has the last word; a refusal moves on to the next
// entry, so different media with one fingerprint can sit side by side. When either key is empty
// the paths are compared instead, and then resources with m_bObjectInStream set are passed over.
ResourceObjectRef
CResourceLibrary::FindEqual(const List& list, const std::string& key, const std::string& cachedPath,
                            const std::function<std::string(const CResourceObject&)>& keyOf,
                            const std::function<bool(const CResourceObject&)>& confirm) {
    for (const ResourceObjectRef& r : list) {
        const std::string rKey = keyOf(*r);
        if (rKey.empty() || key.empty()) {
            if (!r->m_bObjectInStream && EqualsNoCase(r->m_strCachedFile, cachedPath))
                return r;
        } else if (EqualsNoCase(rKey, key) && (!confirm || confirm(*r))) {
            return r;
        }
    }
    return {};
}

ResourceAddResult CResourceLibrary::GetOrAddResource(int type, const std::string& path) {
    // A type of -1 searches list 0, but the creation at the end still receives -1.
    const List& list = m_Lists[std::size_t(ListIndexOf(type == -1 ? 0 : type))];
    std::string md5;
    // With nothing to compare against, the file is not hashed, and the new resource is created
    // with an empty digest.
    if (!list.empty()) {
        md5 = qc::hashes::GetFileMD5(path, CResourceObject::UseQuickMD5(type));
        IStreamPtr file;
        ResourceObjectRef match = FindEqual(
            list, md5, path, [](const CResourceObject& r) { return r.m_strMD5; },
            [&](const CResourceObject& r) {
                // The file is opened at the first candidate with an equal key and kept for later
                // ones, which works because each comparison starts from the beginning. If it
                // cannot be opened, no candidate is confirmed.
                if (!file && FileStream::Open(path, false, &file) < 0)
                    return false;
                return ConfirmSameMedium(type, r, file.get());
            });
        if (match)
            return {match, false};
    }
    // The flag only says that no match was found. The resource beside it is null when creation
    // failed, so callers must test both.
    return {CreateResourceFromFile(type, md5, path), true};
}

ResourceAddResult CResourceLibrary::GetOrAddResource(int type, IStream* stream,
                                                     const std::string& name) {
    const List& list = m_Lists[std::size_t(ListIndexOf(type == -1 ? 0 : type))];
    std::string md5;
    if (!list.empty()) {
        md5 = qc::hashes::StreamMD5(stream, false);
        // No confirm is passed, so equal digests alone decide. The name takes the place of the
        // path when a key is empty.
        ResourceObjectRef match = FindEqual(
            list, md5, name, [](const CResourceObject& r) { return r.m_strMD5; }, nullptr);
        if (match)
            return {match, false};
    }
    return {CreateResourceFromStream(type, md5, stream, name), true};
}

ResourceObjectRef CResourceLibrary::GetOrAddImage(const std::string& path) {
    return GetOrAddResource(kResourceImage, path).resource;
}
ResourceObjectRef CResourceLibrary::GetOrAddAudio(const std::string& path) {
    return GetOrAddResource(kResourceAudio, path).resource;
}
ResourceObjectRef CResourceLibrary::GetOrAddVideo(const std::string& path) {
    return GetOrAddResource(kResourceVideo, path).resource;
}
ResourceObjectRef CResourceLibrary::GetOrAddTelemetry(const std::string& path) {
    return GetOrAddResource(kResourceTelemetry, path).resource;
}
ResourceObjectRef CResourceLibrary::GetOrAddImageFromStream(IStream* stream,
                                                            const std::string& name) {
    return GetOrAddResource(kResourceImage, stream, name).resource;
}

// Adds a resource that already exists as an object and returns the one to use from then on. When a
// match is found the passed resource is not inserted, so callers must go on with the returned
// reference. Without duplicateTest only the same object counts as present; an equal copy is
// inserted as well.
ResourceObjectRef CResourceLibrary::AddTypedResource(int type, const ResourceObjectRef& resource,
                                                     bool duplicateTest) {
    if (!resource)
        return {};
    if (!duplicateTest) {
        const List& own = m_Lists[std::size_t(ListIndexOf(type))];
        for (const ResourceObjectRef& r : own)
            if (r == resource)
                return r;
        InsertResource(resource);
        return resource;
    }
    // Lookup tables are compared by GetLUTMD5, the same key that FindLUTByLUTMD5 searches.
    const auto keyOf = [type](const CResourceObject& r) {
        return type == kResourceLUT ? r.GetLUTMD5() : r.m_strMD5;
    };
    ResourceObjectRef match;
    VisitCategory(type, [&](const List& list) {
        if (list.empty())
            return;
        IStreamPtr medium;
        match = FindEqual(list, keyOf(*resource), resource->m_strCachedFile, keyOf,
                          [&](const CResourceObject& r) {
                              // The resource may already be in the list. It matches itself at
                              // once, without its medium being compared with itself.
                              if (&r == resource.Get())
                                  return true;
                              // Opened on first need and kept for the remaining candidates.
                              if (!medium)
                                  medium = OpenMedium(*resource);
                              return ConfirmSameMedium(type, r, medium.get());
                          });
    });
    if (match)
        return match;
    InsertResource(resource);
    return resource;
}

ResourceObjectRef CResourceLibrary::CreateResourceFromFile(int type, const std::string& md5,
                                                           const std::string& path) {
    ResourceObjectRef resource = MakeResource(type);
    if (!resource)
        return {};
    resource->m_strMD5 = md5;
    // The resource enters the library only after a successful load, so a failure leaves the lists
    // as they were and the new object goes with its last reference.
    if (!resource->LoadFromFile(path))
        return {};
    InsertResource(resource);
    return resource;
}

ResourceObjectRef CResourceLibrary::CreateResourceFromStream(int type, const std::string& md5,
                                                             IStream* stream,
                                                             const std::string& name) {
    ResourceObjectRef resource = MakeResource(type);
    if (!resource)
        return {};
    resource->m_strMD5 = md5;
    // As with files, a failed load returns null before anything is inserted.
    if (!resource->LoadFromStream(stream, name))
        return {};
    InsertResource(resource);
    return resource;
}

// Touches the list alone: no duplicate test, no notice to the listener and no change to
// m_nModified.
void CResourceLibrary::AppendToCategory(int type, const ResourceObjectRef& resource) {
    m_Lists[std::size_t(ListIndexOf(type))].push_back(resource);
}

void CResourceLibrary::InsertIntoCategory(int type, std::size_t index,
                                          const ResourceObjectRef& resource) {
    List& list = m_Lists[std::size_t(ListIndexOf(type))];
    // An index beyond the end is cut to the size: 9 in a list of 4 becomes 4, which appends.
    list.insert(list.begin() + std::ptrdiff_t(std::min(index, list.size())), resource);
}
