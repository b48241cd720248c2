#include "model/project/ProjectBuild.h"

#include "base/appparams/AppParameters.h"

namespace qc::project {
namespace {

// The output tags as entries of a property document.
class CDocumentTags : public xmp::IOutputTags {
public:
    explicit CDocumentTags(media::IPropertyBag& document) : m_Document(document) {}

    HRESULT SetStringProperty(const std::string& name, int index,
                              const std::string& value) override {
        return m_Document.Put(name, index, media::Value(value));
    }
    HRESULT SetIntProperty(const std::string& name, int index, std::int64_t value) override {
        return m_Document.Put(name, index, media::Value(value));
    }
    HRESULT SetStreamProperty(const std::string& name, int index, std::int64_t,
                              const IStreamPtr& stream) override {
        media::Bytes bytes;
        if (!stream || FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
            return E_FAIL;
        std::uint8_t chunk[65536];
        for (ULONG done = 0;;) {
            if (FAILED(stream->Read(chunk, sizeof chunk, &done)))
                return E_FAIL;
            if (done == 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + done);
        }
        return m_Document.Put(name, index, media::Value(std::move(bytes)));
    }

private:
    media::IPropertyBag& m_Document;
};

} // namespace

bool SetIntSetting(std::string_view name, std::int32_t value) {
    const base::AppParameterEntry* entry = base::FindAppParameter(name);
    if (!entry || !entry->variable ||
        (entry->type != base::kAppParamInt && entry->type != base::kAppParamBool))
        return false;
    *static_cast<std::int32_t*>(entry->variable) = value;
    return true;
}

void FillMetaTagsDocument(const xmp::ProjectMetaTags& tags, media::IPropertyBag& document) {
    CDocumentTags output(document);
    tags.ApplyTagsToOutput(&output);
}

} // namespace qc::project
