#pragma once
// Log lines of the GL device, written with the device's own function names
// ("opengl::COpenGL::InitGLDevice").

#include "platform/win/Log.h"

namespace qc::opengl {

void GLLog(qc::log::Level level, const char* file, int line, const char* function,
           const char* format, ...) __attribute__((format(printf, 5, 6)));

} // namespace qc::opengl

#define QC_GL_INFO(function, ...)                                                                  \
    ::qc::opengl::GLLog(::qc::log::Info, __FILE__, __LINE__, function, __VA_ARGS__)
#define QC_GL_ERROR(function, ...)                                                                 \
    ::qc::opengl::GLLog(::qc::log::Error, __FILE__, __LINE__, function, __VA_ARGS__)
