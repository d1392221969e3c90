// A backend: its own library, not another backend's.
#include <AL/al.h>
#include <SDL2/SDL.h>  // forbidden
