#include "model/filedesc/DstFileDesc.h"

#include <algorithm>

#include "platform/media/classes/Create.h"

CProfileFileDesc::CProfileFileDesc() {
    media::create(media::CLSID_MediaFile, m_pMediaFile);
}

CDstFileDesc::CDstFileDesc(IFileDescProfileManager* profileManager, bool withProfile)
    : m_pProfileManager(profileManager) {
    if (withProfile)
        m_pProfileDesc = std::make_unique<CProfileFileDesc>();
    // The encoder is optional: without the class the descriptor works without it.
    media::create(media::CLSID_Sequence, m_pEncoder);
}

void CDstFileDesc::AddSource(CFileDesc* source) {
    if (source && std::find(m_Sources.begin(), m_Sources.end(), source) == m_Sources.end())
        m_Sources.push_back(source);
}

HRESULT CDstFileDesc::ReleaseEncoderResources(std::int32_t stream, std::uint32_t mask) {
    auto source = media::Query<media::IMediaSource>(m_pEncoder);
    if (!source)
        return E_FAIL;
    return source->ReleaseResources(stream, mask);
}
