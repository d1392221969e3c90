// The host side may use the whole platform.
#pragma once

#include "platform/engine.h"
#include "platform/host/engine_host.h"
