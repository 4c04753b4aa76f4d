#pragma once
// OpenGL 3.3 core, called directly (the system's libGL exports every core entry point).
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace stopline::window {

// Compiles and links a program; on failure writes the compiler's log to stderr and returns 0.
GLuint buildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

}  // namespace stopline::window
