#pragma once
// OpenGL 3.3 core, called directly (the system's libGL exports every core entry point); in
// the browser, WebGL 2 through emscripten's OpenGL ES 3.0.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
inline void glClearDepth(double depth) { glClearDepthf(static_cast<GLfloat>(depth)); }
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <string>

namespace stopline::window {

// A shader's full source: the version line (and default precisions where the GL needs them),
// then `defines`, then `body`. Bodies carry no #version line and keep to what GLSL 3.30 core and
// GLSL ES 3.00 share (no noperspective, no implicit int-to-float conversions, explicit
// locations only on vertex inputs and fragment outputs), so the same sources build for both.
std::string shaderSource(const char* defines, const char* body);

// Compiles and links a program; on failure writes the compiler's log to stderr and returns 0.
GLuint buildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

}  // namespace stopline::window
