// Compiled with the game's flags: Bullet is private to the engine and the vehicle package.
#include <btBulletDynamicsCommon.h>
