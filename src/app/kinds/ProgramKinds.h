#pragma once
// Registers what the program can make from stored records: the object classes, the resource
// kinds, and the scenes and resource library of projects; and installs what the object base draws
// through the effects layer (the base colour adjustments, the inpainting and sub-pixel kernels).
// Libraries register nothing on their own, so a project opened before this runs keeps what it
// cannot make as stored.

#include <cstdint>
#include <string>

namespace qc {
class CFilePreRender;
class CRenderingThreads;
} // namespace qc
namespace qc::opengl {
class COpenGL;
}
namespace qc::settings {
class CAppSettings;
}
namespace qc::project {
class ITransitionServices;
}

namespace qc::app {

// Who gives the projects their pools (what their scenes share: the transitions).
enum class ProgramPools {
    // The transitions embedded in project files and the template scenes a saved project keeps
    // beside the links to them: every tool that opens projects.
    Embedded,
    // The application's, once its settings are read (InstallProgramPools): the program.
    Application,
};

// The one start-up routine of the program and of every tool that opens projects, so that no tool
// renders a project differently from the program. Safe to call more than once: a second
// registration replaces the first with the same maker, and asking for the embedded pools keeps an
// application's pools installed before.
void RegisterProgramKinds(ProgramPools pools = ProgramPools::Embedded);

// Installs the pools for every project made afterwards: with the application's transition services
// (its transitions project and template catalogue), or, when given none, the pool of the
// transitions embedded in project files and of the template scenes kept beside their links (read
// into a transitions project of the process's own; no catalogue).
void InstallProgramPools(project::ITransitionServices* services);

// The application's running services as the video objects and the project players use them: the
// pre-reading service, the GL device (null: the CPU only) and its adapter name, and the
// low-memory threshold in bytes. Called again with none before the services stop.
struct ProgramMediaServices {
    CFilePreRender* preReader = nullptr;
    opengl::COpenGL* device = nullptr;
    std::string deviceName;
    std::uint64_t lowMemoryThreshold = 0;
};
void InstallProgramMediaServices(const ProgramMediaServices& services);
// The running GL device changed (a start on request, or null before a stop): the video objects
// draw on it from now on. Any thread.
void HandOverProgramDevice(opengl::COpenGL* device);

// The media objects' waveform peaks are computed by the caching workers of the rendering threads.
void InstallProgramWavePeaks(CRenderingThreads& threads);

// Loads the audio visualisation presets of the folder (ends in "/") into the settings and hands
// them to the abstraction objects; whether any preset is left.
bool InstallAudioPresets(settings::CAppSettings& settings, const std::string& folder);

// The LUT effects' list becomes the settings' LUT presets: what they import is written to the
// user's "LUTs/luts.xml" and is there at the next start.
void InstallUserLutList(settings::CAppSettings& settings);

// Hands the settings' colour-twist presets to the twist effects.
void InstallTwistTemplates(const settings::CAppSettings& settings);

} // namespace qc::app
