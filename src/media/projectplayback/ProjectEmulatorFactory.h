#pragma once
// The file emulator as projects ask for it when they build for playback or export: a factory the
// program installs into the project model, handing out wrappers that collect the caller's
// settings and make the emulator over the project (or one of its scenes) when its source is taken.

#include "model/project/PlaybackHosts.h"

namespace qc::opengl {
class COpenGL;
}

namespace qc {

class CProjectEmulatorFactory final : public project::IFileEmulatorFactory {
public:
    // device: the application's GL device for scenes processed in OpenGL (null: CPU only).
    explicit CProjectEmulatorFactory(opengl::COpenGL* device = nullptr) : m_Device(device) {}
    std::unique_ptr<project::IProjectFileEmulator> CreateFileEmulator() override;

private:
    opengl::COpenGL* m_Device;
};

// Installs one factory for the program's life (the GL device may be null).
void InstallProjectEmulatorFactory(opengl::COpenGL* device = nullptr);

} // namespace qc
