#include "platform/media/core/Formats.h"

#include <mutex>

#include "platform/media/core/Frames.h"

namespace media {

namespace {

class CAVFormatBase : public virtual IAVFormat {
public:
    Ref<IPropertyBag> GetProperties() override { return m_props; }

protected:
    Ref<IPropertyBag> m_props = CreatePropertyBag();
};

class CVideoFormat final : public IVideoFormat, public IColorInfo, public CAVFormatBase {
public:
    CVideoFormat(const VideoFormatInfo& info, const ColorInfo& color)
        : m_info(info), m_color(color) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IVideoFormat);
        MEDIA_ANSWER(IColorInfo);
        MEDIA_ANSWER(IAVFormat);
        return Object::Query(iid);
    }
    VideoFormatInfo GetInfo() const override {
        std::lock_guard l(m_lock);
        return m_info;
    }
    void SetInfo(const VideoFormatInfo& info) override {
        std::lock_guard l(m_lock);
        m_info = info;
    }
    ColorInfo GetColor() const override {
        std::lock_guard l(m_lock);
        return m_color;
    }
    void SetColor(const ColorInfo& color) override {
        std::lock_guard l(m_lock);
        m_color = color;
    }

private:
    mutable std::mutex m_lock;
    VideoFormatInfo m_info;
    ColorInfo m_color;
};

class CAudioFormat final : public IAudioFormat, public CAVFormatBase {
public:
    explicit CAudioFormat(const AudioFormatInfo& info) : m_info(info) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IAudioFormat);
        MEDIA_ANSWER(IAVFormat);
        return Object::Query(iid);
    }
    AudioFormatInfo GetInfo() const override {
        std::lock_guard l(m_lock);
        return m_info;
    }
    void SetInfo(const AudioFormatInfo& info) override {
        std::lock_guard l(m_lock);
        m_info = info;
    }

private:
    mutable std::mutex m_lock;
    AudioFormatInfo m_info;
};

class CDataFormat final : public CAVFormatBase {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IAVFormat);
        return Object::Query(iid);
    }
};

} // namespace

Ref<Object> CreateVideoFormat(const VideoFormatInfo& info, const ColorInfo& color) {
    return Ref<Object>::Adopt(new CVideoFormat(info, color));
}
Ref<Object> CreateAudioFormat(const AudioFormatInfo& info) {
    return Ref<Object>::Adopt(new CAudioFormat(info));
}
Ref<Object> CreateDataFormat() {
    return Ref<Object>::Adopt(new CDataFormat());
}

Result CheckVideoOutputFormat(const VideoFormatInfo& format) {
    if (format.width < 0 || format.height < 0 || format.width > kMaxFrameDimension ||
        format.height > kMaxFrameDimension ||
        (format.pixelFormat & ~kPixelFormatBottomUp) != kPixelFormatBGRA)
        return E_INVALIDARG;
    return S_OK;
}

Result CheckAudioOutputFormat(const AudioFormatInfo& format) {
    if (format.sampleRate < 0 || format.sampleRate > 768000 || format.channels < 0 ||
        format.channels > 64)
        return E_INVALIDARG;
    return S_OK;
}

} // namespace media
