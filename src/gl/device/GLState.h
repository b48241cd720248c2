#pragma once
// Small pieces of GL state the device's operations set again and again. GL thread only; include
// after <epoxy/gl.h>.

#include <epoxy/gl.h>

namespace qc::opengl {

// Parameters of the bound 2-D texture: wrap mode in S and T, both filters, replace environment.
inline void SetTextureParameters(GLenum wrap, GLenum filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

// The quad's vertex layout: attribute 0 = 3 floats at offset 0, attribute 1 = 2 floats at offset
// 12, stride 20 bytes, both enabled; the array buffer is unbound afterwards.
inline void SetQuadVertexLayout(GLuint vertexBuffer) {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace qc::opengl
