/*
 * Hands the project model wrappers that gather playback settings first and build the emulator
 * late. The setters only store what they are given. GetMediaSource then makes a new emulator over
 * the stored project or scene, copies the settings onto it and returns it as a media source, so a
 * setting changed afterwards reaches only the next source. The installed factory supplies the GL
 * device that each wrapper passes on.
 */
#include "media/projectplayback/ProjectEmulatorFactory.h"

#include <optional>

#include "media/projectplayback/ProjectPlayback.h"
#include "model/project/Scene.h"
#include "platform/win/Log.h"

namespace qc {

namespace {

class CProjectEmulator final : public project::IProjectFileEmulator {
public:
    explicit CProjectEmulator(opengl::COpenGL* device) : m_Device(device) {}

    void SetProject(project::CProject* project) override { m_Project = project; }
    void SetScene(project::CScene* scene) override { m_Scene = scene; }
    void SetBackgroundDrawingMode(int mode) override { m_DrawingMode = mode; }
    void SetPreviewQuality(int quality) override { m_PreviewQuality = quality; }
    void SetDropFrames(int value) override { m_DropFrames = value; }
    void SetFormat(int width, int height, int x, int y, double zoom,
                   std::uint32_t colour) override {
        m_Format = Format{width, height, x, y, zoom, colour};
    }

    media::Ref<media::Object> GetMediaSource() override {
        if (!m_Project)
            return {};
        media::Ref<CFileEmulator> emulator;
        const HRESULT hr = CreateProjectEmulator(*m_Project, m_Scene, emulator);
        // The failure is logged here because the caller receives only an empty reference, the same
        // as when no project was set.
        if (FAILED(hr) || !emulator) {
            QC_LOG_ERROR("CreateProjectEmulator fail: 0x%.8X", unsigned(hr));
            return {};
        }
        // CreateProjectEmulator has already chosen the export drawing mode, so a mode the caller
        // never set must not overwrite it; quality and frame step are passed on even when unset,
        // as 0.
        if (m_DrawingMode)
            emulator->SetBackgroundDrawingMode(*m_DrawingMode);
        emulator->SetPreviewQuality(m_PreviewQuality);
        emulator->SetFrameStep(m_DropFrames);
        emulator->SetGLDevice(m_Device);
        if (m_Format)
            emulator->SetFormat(m_Format->width, m_Format->height, m_Format->x, m_Format->y,
                                m_Format->zoom, m_Format->colour);
        return media::Ref<media::Object>(static_cast<media::IMediaSource*>(emulator.Get()));
    }

private:
    struct Format {
        int width, height, x, y;
        double zoom;
        std::uint32_t colour;
    };

    opengl::COpenGL* m_Device;
    project::CProject* m_Project = nullptr;
    project::CScene* m_Scene = nullptr;
    std::optional<int> m_DrawingMode;
    int m_PreviewQuality = 0;
    int m_DropFrames = 0;
    std::optional<Format> m_Format;
};

} // namespace

std::unique_ptr<project::IProjectFileEmulator> CProjectEmulatorFactory::CreateFileEmulator() {
    return std::make_unique<CProjectEmulator>(m_Device);
}

void InstallProjectEmulatorFactory(opengl::COpenGL* device) {
    static std::unique_ptr<CProjectEmulatorFactory> factory;
    // The assignment below destroys any factory of an earlier call, so the project model has to
    // drop its raw pointer first.
    project::SetFileEmulatorFactory(nullptr);
    factory = std::make_unique<CProjectEmulatorFactory>(device);
    project::SetFileEmulatorFactory(factory.get());
}

} // namespace qc
