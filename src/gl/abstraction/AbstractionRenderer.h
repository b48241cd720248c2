#pragma once
// The abstraction objects' visualisation renderer over libprojectM. Every GL call of it runs on
// the GL device's thread as a job with the device's context current: the renderer draws into a
// framebuffer of its own of the frame format's size and reads the picture back.

#include "platform/media/analysis/AudioAbstraction.h"

namespace qc::opengl {

class COpenGL;

// A renderer on `device` (null: the device running when a call needs it).
media::Ref<media::Object> CreateAbstractionRenderer(COpenGL* device = nullptr);
// Registers the renderer by its class id with media::create.
void RegisterAbstractionRenderer();

} // namespace qc::opengl
