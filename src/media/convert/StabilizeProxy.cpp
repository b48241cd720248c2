#include "media/convert/StabilizeProxy.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

extern "C" {
#include <vid.stab/libvidstab.h>
}

#include "base/appparams/AppParameters.h"
#include "platform/media/core/Frames.h"
#include "platform/win/Log.h"

namespace qc {

namespace {

// vid.stab's own messages go to the program's log.
int LibraryLog(int type, const char* tag, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = std::string(tag ? tag : "vid.stab") + ": " + text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    qc::log::Level level = type == VS_ERROR_TYPE  ? qc::log::Error
                           : type == VS_WARN_TYPE ? qc::log::Warning
                                                  : qc::log::Debug;
    ::qc::log::WriteText(level, __FILE__, __LINE__, "vs_log", line);
    return VS_OK;
}

// The frame's planes 0 to 3 as vid.stab reads them.
bool DescribeFrame(media::Object* object, std::int32_t width, std::int32_t height, VSFrame& frame) {
    auto video = media::Query<media::IVideoFrame>(object);
    if (!video || video->GetPixelFormat() != 0 || video->GetWidth() != width ||
        video->GetHeight() != height)
        return false;
    for (int p = 0; p < 4; ++p) {
        std::int32_t pitch = 0;
        frame.data[p] = video->GetPlane(p, &pitch);
        frame.linesize[p] = frame.data[p] ? pitch : 0;
    }
    return frame.data[0] != nullptr;
}

} // namespace

struct CStabilizeProxy::Library {
    VSMotionDetect* detect = nullptr;
    VSTransformData* transform = nullptr;
    VSTransformations* transforms = nullptr;
    FILE* file = nullptr;
};

CStabilizeProxy::CStabilizeProxy() : m_Lib(std::make_unique<Library>()) {
    vs_log = LibraryLog;
}

CStabilizeProxy::~CStabilizeProxy() {
    EndAnalysis();
    EndPass();
}

double CStabilizeProxy::AngleFromDegrees(std::int32_t degrees) {
    return degrees == -1 ? -1.0 : degrees * 3.141592653589793 / 180;
}

void CStabilizeProxy::ApplyAppParameters() {
    m_Shakiness = base::GetAppParameterInt("StabShakiness", m_Shakiness);
    m_Accuracy = base::GetAppParameterInt("StabAccuracy", m_Accuracy);
    m_StepSize = base::GetAppParameterInt("StabStepSize", m_StepSize);
    m_Algo = base::GetAppParameterInt("StabAlgo", m_Algo);
    m_ContrastThreshold = base::GetAppParameterDouble("StabContrastThreshold", m_ContrastThreshold);
    m_Show = base::GetAppParameterInt("StabShow", m_Show);
    m_VirtualTripod = base::GetAppParameterInt("StabVirtualTripod", m_VirtualTripod);
    m_Smoothing = base::GetAppParameterInt("StabSmoothing", m_Smoothing);
    m_CamPathAlgo = base::GetAppParameterInt("StabCamPathAlgo", m_CamPathAlgo);
    m_MaxShift = base::GetAppParameterInt("StabMaxShift", m_MaxShift);
    m_MaxAngle = AngleFromDegrees(base::GetAppParameterInt("StabMaxAngle", -1));
    m_Crop = base::GetAppParameterInt("StabCrop", m_Crop);
    m_Invert = base::GetAppParameterInt("StabInvert", m_Invert);
    m_Relative = base::GetAppParameterInt("StabRelative", m_Relative);
    m_Zoom = base::GetAppParameterInt("StabZoom", m_Zoom);
    m_OptZoom = base::GetAppParameterInt("StabOptZoom", m_OptZoom);
    m_ZoomSpeed = base::GetAppParameterDouble("StabZoomSpeed", m_ZoomSpeed);
    m_SmoothZoom = base::GetAppParameterInt("StabSmoothZoom", m_SmoothZoom);
    m_InterpolType = base::GetAppParameterInt("StabInterpolType", m_InterpolType);
    m_SimpleMotionCalculation =
        base::GetAppParameterInt("StabSimpleMotionCalculation", m_SimpleMotionCalculation);
}

bool CStabilizeProxy::Start1Stabilization(const std::string& folder) {
    EndAnalysis();
    m_Lib->detect = static_cast<VSMotionDetect*>(calloc(1, sizeof(VSMotionDetect)));
    if (!m_Lib->detect)
        return false;
    VSFrameInfo info;
    vsFrameInfoInit(&info, m_Width, m_Height, PF_YUV420P);
    VSMotionDetectConfig conf = vsMotionDetectGetDefaultConfig("vidstabdetect");
    conf.shakiness = m_Shakiness;
    conf.accuracy = m_Accuracy;
    conf.stepSize = m_StepSize;
    conf.algo = m_Algo;
    conf.contrastThreshold = m_ContrastThreshold;
    conf.show = m_Show;
    conf.virtualTripod = m_VirtualTripod;
    int r = vsMotionDetectInit(m_Lib->detect, &conf, &info);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsMotionDetectInit failed: %d", r);
        free(m_Lib->detect);
        m_Lib->detect = nullptr;
        return false;
    }
    // A unique name made with O_EXCL and mode 0600: the folder is shared by every run.
    std::string path = folder + "vid_stab_XXXXXX.stat";
    int fd = mkstemps(path.data(), 5);
    m_Lib->file = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!m_Lib->file) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
        QC_LOG_ERROR("Stat file creating failed: %s", path.c_str());
        return false;
    }
    m_StatPath = path;
    r = vsPrepareFile(m_Lib->detect, m_Lib->file);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsPrepareFile failed: %d", r);
        return false;
    }
    return true;
}

bool CStabilizeProxy::ProcessStep1Video(media::Object* object) {
    if (!m_Lib->detect || !m_Lib->file)
        return false;
    VSFrame frame{};
    if (!DescribeFrame(object, m_Width, m_Height, frame))
        return false;
    LocalMotions motions;
    int r = vsMotionDetection(m_Lib->detect, &motions, &frame);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsMotionDetection failed: %d", r);
        return false;
    }
    r = vsWriteToFile(m_Lib->detect, m_Lib->file, &motions);
    vs_vector_del(&motions);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsWriteToFile failed: %d", r);
        return false;
    }
    return true;
}

void CStabilizeProxy::EndAnalysis() {
    if (m_Lib->file)
        fclose(m_Lib->file);
    m_Lib->file = nullptr;
    if (m_Lib->detect) {
        vsMotionDetectionCleanup(m_Lib->detect);
        free(m_Lib->detect);
    }
    m_Lib->detect = nullptr;
}

bool CStabilizeProxy::Start2Stabilization() {
    EndPass();
    m_Lib->transform = static_cast<VSTransformData*>(calloc(1, sizeof(VSTransformData)));
    m_Lib->transforms = static_cast<VSTransformations*>(calloc(1, sizeof(VSTransformations)));
    if (!m_Lib->transform || !m_Lib->transforms)
        return false;
    VSFrameInfo src, dest;
    vsFrameInfoInit(&src, m_Width, m_Height, PF_YUV420P);
    vsFrameInfoInit(&dest, m_Width, m_Height, PF_YUV420P);
    VSTransformConfig conf = vsTransformGetDefaultConfig("vidstabtransform");
    conf.smoothing = EffectiveSmoothing();
    conf.camPathAlgo = VSCamPathAlgo(m_CamPathAlgo);
    conf.maxShift = m_MaxShift;
    conf.maxAngle = m_MaxAngle;
    conf.crop = VSBorderType(m_Crop);
    conf.invert = m_Invert;
    conf.relative = EffectiveRelative();
    conf.zoom = double(m_Zoom);
    conf.optZoom = m_OptZoom;
    conf.zoomSpeed = m_ZoomSpeed;
    conf.smoothZoom = m_SmoothZoom;
    conf.interpolType = VSInterpolType(m_InterpolType);
    conf.simpleMotionCalculation = m_SimpleMotionCalculation;
    conf.storeTransforms = 0;
    vsTransformationsInit(m_Lib->transforms);
    int r = vsTransformDataInit(m_Lib->transform, &conf, &src, &dest);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsTransformDataInit failed: %d", r);
        free(m_Lib->transform);
        m_Lib->transform = nullptr;
        return false;
    }
    FILE* file = m_StatPath.empty() ? nullptr : fopen(m_StatPath.c_str(), "r");
    if (!file) {
        QC_LOG_ERROR("Stat file opening failed: %s", m_StatPath.c_str());
        return false;
    }
    VSManyLocalMotions many;
    r = vsReadLocalMotionsFile(file, &many);
    if (r == VS_OK) {
        r = vsLocalmotions2Transforms(m_Lib->transform, &many, m_Lib->transforms);
        for (int i = 0; i < vs_vector_size(&many); ++i) {
            auto* lm = static_cast<LocalMotions*>(vs_vector_get(&many, i));
            if (lm)
                vs_vector_del(lm);
        }
        vs_vector_del(&many);
        if (r != VS_OK) {
            QC_LOG_ERROR("vsLocalmotions2Transforms failed: %d", r);
            fclose(file);
            return false;
        }
    } else {
        QC_LOG_ERROR("vsReadLocalMotionsFile failed: %d", r);
        if (!vsReadOldTransforms(m_Lib->transform, file, m_Lib->transforms)) {
            QC_LOG_ERROR("vsReadOldTransforms failed: %d", 0);
            fclose(file);
            return false;
        }
    }
    fclose(file);
    r = vsPreprocessTransforms(m_Lib->transform, m_Lib->transforms);
    if (r != VS_OK) {
        QC_LOG_ERROR("vsPreprocessTransforms failed: %d", r);
        return false;
    }
    return true;
}

bool CStabilizeProxy::TransformFrame(media::Object* object) {
    if (!m_Lib->transform || !m_Lib->transforms)
        return true;
    VSFrame frame{};
    if (!DescribeFrame(object, m_Width, m_Height, frame))
        return true;
    vsTransformPrepare(m_Lib->transform, &frame, &frame);
    vsDoTransform(m_Lib->transform, vsGetNextTransform(m_Lib->transform, m_Lib->transforms));
    vsTransformFinish(m_Lib->transform);
    return true;
}

void CStabilizeProxy::EndPass() {
    if (m_Lib->transform) {
        vsTransformDataCleanup(m_Lib->transform);
        free(m_Lib->transform);
    }
    m_Lib->transform = nullptr;
    if (m_Lib->transforms) {
        vsTransformationsCleanup(m_Lib->transforms);
        free(m_Lib->transforms);
    }
    m_Lib->transforms = nullptr;
}

} // namespace qc
