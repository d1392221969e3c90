/// The desktop's URL opener behind Engine::openUrl: a program started directly with the address as
/// its one argument (posix_spawn, no shell), the child reaped in the background. The engine refuses
/// anything but http and https first. Main thread only; the function may outlive the engine.
#pragma once

#include <functional>
#include <string>

namespace eng {

/// An opener that runs `program` (looked up on PATH unless it holds a '/') with the address.
/// A program that cannot be started is logged as a "URL:" error; its exit status is not awaited.
std::function<void(const std::string&)> makeUrlOpener(std::string program);

}  // namespace eng
