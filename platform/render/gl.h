// The one place that includes the GL headers: OpenGL ES 3.0 only, so WebGL2 draws the same. Nothing in
// render/ creates a context; it draws with whatever context is current (a window's, EGL's in tests).
#pragma once

#include <GLES3/gl3.h>
