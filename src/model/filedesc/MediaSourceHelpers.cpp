/*
 * Gives callers that open sources three small steps: making a property document, removing the
 * output profile and recording an audio format. They share no state, and a step that cannot be
 * done leaves its target as it was or returns null.
 */
#include "model/filedesc/MediaSourceHelpers.h"

#include "model/filedesc/DstFileDesc.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/win/Log.h"

media::Ref<media::IPropertyBag> CreateMediaDocument(const char* caller) {
    media::Ref<media::IPropertyBag> document;
    const media::Result hr = media::create(media::CLSID_PropertyDocument, document);
    // A call can succeed and still leave the pointer null; that case is logged as E_NOINTERFACE,
    // so the log does not show a success code for a failure.
    if (FAILED(hr) || !document) {
        qc::log::Write(qc::log::Error, __FILE__, __LINE__, caller, "Create interface fail: 0x%.8X",
                       unsigned(FAILED(hr) ? hr : E_NOINTERFACE));
        return {};
    }
    return document;
}

// Each link may be missing, and then there is nothing to clear.
void ClearOutputProfile(CFileDesc& fileDesc) {
    if (fileDesc.m_pDstFileDesc)
        if (auto* profile = fileDesc.m_pDstFileDesc->GetProfileDesc())
            if (profile->m_pMediaFile)
                profile->m_pMediaFile->SetProfile(nullptr);
}

void AddAudioStreamInfo(media::IPropertyBag& document, media::Object* format) {
    media::Ref<media::IPropertyBag> entry;
    if (SUCCEEDED(
            document.AddChild(media::keys::AudioStreamInfo, -1, media::kChildElement, entry)) &&
        entry)
        entry->Put(media::keys::AVFormat, 0, media::Value(media::Ref<media::Object>(format)));
}
