/*
 * Takes the place of a real audio processor so that what an effect hands over can be inspected
 * without processing sound. The setters keep counted references to their arguments, and every
 * configuring call adds its name to one list, so both the last values and the call order can be
 * read back. RecorderClass routes creation of a class id to this recorder for as long as it lives.
 */
#pragma once
// A processor that records what an effect configures: its class, properties, zones and source.

#include <string>
#include <vector>

#include "platform/media/core/ClassRegistry.h"
#include "platform/media/processors/AudioProcessor.h"

namespace qc::audio::testing {

class CRecordingProcessor final : public media::IAudioProcessor {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IAudioProcessor);
        return Object::Query(iid);
    }
    media::Result SetProperties(media::IPropertyBag* p) override {
        properties = media::Ref<media::IPropertyBag>(p);
        calls.push_back("properties");
        return S_OK;
    }
    media::Result SetZones(media::IRangeList* z) override {
        zones = media::Ref<media::IRangeList>(z);
        calls.push_back("zones");
        return S_OK;
    }
    media::Result SetSource(media::Object* s) override {
        source = media::Ref<media::Object>(s);
        calls.push_back("source");
        return S_OK;
    }
    media::Result Initialize(std::int32_t) override {
        calls.push_back("initialize");
        return S_OK;
    }
    media::Ref<media::IPropertyBag> properties;
    media::Ref<media::IRangeList> zones;
    media::Ref<media::Object> source;
    std::vector<std::string> calls;
};

// Registers the recorder for a class while it lives, then puts the class's maker back.
class RecorderClass {
public:
    // The old maker is looked up before the recorder replaces it. Two guards for one class must
    // end in reverse order, or the recorder stays registered.
    explicit RecorderClass(const CLSID& clsid)
        : m_Clsid(clsid), m_Previous(media::FindClass(clsid)) {
        media::RegisterClass(clsid, [] {
            return media::Ref<media::Object>(media::MakeRef<CRecordingProcessor>().Get());
        });
    }
    ~RecorderClass() { media::RegisterClass(m_Clsid, m_Previous); }

private:
    CLSID m_Clsid;
    media::ClassFactory m_Previous;
};

} // namespace qc::audio::testing
