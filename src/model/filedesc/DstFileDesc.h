#pragma once
// The destination descriptor of an opened source: the encoder object of the conversion (created by
// class id; absent while the layer has no encoder), the profile descriptor with its own media-file
// object and tags, the list of source descriptors and the delete-zone lists of the outputs.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/PropertyBag.h"

class CFileDesc;
class IFileDescProfileManager;

struct TDeleteZone {
    double Start = 0;  // milliseconds
    double Length = 0; // milliseconds
    std::int32_t Block = 0;
};

// The profile descriptor: its media-file object and the tags the output gets.
class CProfileFileDesc {
public:
    CProfileFileDesc();
    media::Ref<media::IMediaFile> m_pMediaFile;
    media::Ref<media::IPropertyBag> m_pTagsDocument;
};

class CDstFileDesc {
public:
    CDstFileDesc(IFileDescProfileManager* profileManager, bool withProfile);
    CDstFileDesc(const CDstFileDesc&) = delete;
    CDstFileDesc& operator=(const CDstFileDesc&) = delete;

    void SetProfileManager(IFileDescProfileManager* profileManager) {
        m_pProfileManager = profileManager;
    }
    IFileDescProfileManager* GetProfileManager() const { return m_pProfileManager; }
    CProfileFileDesc* GetProfileDesc() { return m_pProfileDesc.get(); }

    void AddSource(CFileDesc* source);
    const std::vector<CFileDesc*>& GetSources() const { return m_Sources; }

    // The encoder's release-resources operation (stream, mask); E_FAIL without an encoder.
    HRESULT ReleaseEncoderResources(std::int32_t stream, std::uint32_t mask);
    bool HasEncoder() const { return bool(m_pEncoder); }

    // Delete zones of the video and audio outputs.
    std::vector<TDeleteZone> m_VideoDelZones;
    std::vector<TDeleteZone> m_AudioDelZones;

private:
    IFileDescProfileManager* m_pProfileManager = nullptr;
    std::unique_ptr<CProfileFileDesc> m_pProfileDesc;
    media::Ref<media::Object> m_pEncoder;
    std::vector<CFileDesc*> m_Sources;
};
