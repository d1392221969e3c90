// Compiled with the app's flags: the renderer is reached through platform/host/window.h only.
#include "render/gl_renderer.h"
