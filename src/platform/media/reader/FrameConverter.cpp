#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "platform/media/core/Frames.h"
#include "platform/media/core/Tables.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/reader/Reader.h"

namespace media {

namespace {

constexpr std::uint32_t kPixelFormatYuv420p = 0;

class CFrameConverter final : public IFrameConverter {
public:
    ~CFrameConverter() override { ff::FreeScaler(&m_sws); }

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IFrameConverter);
        return Object::Query(iid);
    }

    Result Command(std::int32_t code, Object* input, Ref<Object>* output) override {
        if (output)
            output->Reset();
        if (code == kConverterSetOutput)
            return SetOutput(input);
        if (code == kConverterConvert)
            return Convert(input, output);
        return E_NOTIMPL;
    }

private:
    // The output size is checked here, before any frame of that size is allocated.
    Result SetOutput(Object* input) {
        Ref<IVideoFormat> fmt = media::Query<IVideoFormat>(input);
        if (!fmt)
            return E_INVALIDARG;
        VideoFormatInfo info = fmt->GetInfo();
        if (info.width <= 0 || info.height <= 0 || info.width > kMaxFrameDimension ||
            info.height > kMaxFrameDimension)
            return E_INVALIDARG;
        // Packed layouts, or planar YUV 4:2:0 (what the stabiliser reads).
        if (!PackedBytesPerPixel(info.pixelFormat) && info.pixelFormat != kPixelFormatYuv420p)
            return E_INVALIDARG;
        m_output = info;
        m_hasOutput = true;
        return S_OK;
    }

    Result Convert(Object* input, Ref<Object>* output) {
        if (!output)
            return E_POINTER;
        Ref<IVideoFrame> in = media::Query<IVideoFrame>(input);
        if (!in)
            return E_INVALIDARG;
        if (!m_hasOutput)
            return E_FAIL;
        // Nothing to do: the caller keeps the input.
        if (in->GetWidth() == m_output.width && in->GetHeight() == m_output.height &&
            in->GetPixelFormat() == m_output.pixelFormat)
            return S_OK;
        const char* srcName = PixelFormatName(in->GetPixelFormat());
        AVPixelFormat src = srcName ? av_get_pix_fmt(srcName) : AV_PIX_FMT_NONE;
        if (src == AV_PIX_FMT_NONE || !PackedBytesPerPixel(in->GetPixelFormat()))
            return E_INVALIDARG;
        // Wrap the input as a picture (top-down row order through its pitch).
        AVFrame* pic = av_frame_alloc();
        if (!pic)
            return E_OUTOFMEMORY;
        std::int32_t pitch = 0;
        pic->data[0] = in->GetPlane(0, &pitch);
        pic->linesize[0] = pitch;
        pic->width = in->GetWidth();
        pic->height = in->GetHeight();
        pic->format = src;
        Ref<IVideoFrame> out;
        Result r = ff::ScalePicture(pic, m_output.width, m_output.height, m_output.pixelFormat,
                                    &m_sws, out);
        pic->data[0] = nullptr;
        av_frame_free(&pic);
        if (FAILED(r))
            return r;
        if (in->GetFlags() & kFrameHasAlpha)
            out->SetFlags(out->GetFlags() | kFrameHasAlpha);
        // A planar picture names the matrix the scaler converted with (its default, BT.601), so
        // a consumer in another matrix (an HD stream in BT.709) converts it instead of taking its
        // samples as its own.
        if (m_output.pixelFormat == kPixelFormatYuv420p)
            out->SetFlags(WithFrameMatrix(out->GetFlags(), AVCOL_SPC_SMPTE170M));
        auto inTimes = media::Query<IMediaSample>(in);
        auto outTimes = media::Query<IMediaSample>(out);
        if (inTimes && outTimes)
            outTimes->SetTimes(inTimes->GetStart(), inTimes->GetDuration());
        *output = Ref<Object>(out.Get());
        return S_OK;
    }

    VideoFormatInfo m_output;
    bool m_hasOutput = false;
    SwsContext* m_sws = nullptr;
};

} // namespace

Ref<Object> CreateFrameConverter() {
    return Ref<Object>::Adopt(new CFrameConverter());
}

} // namespace media
