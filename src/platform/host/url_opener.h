/// The desktop's URL opener behind Engine::openUrl: a program started directly with the address as
/// its one argument (posix_spawn, no shell, so nothing in the address is ever interpreted), with
/// the child reaped in the background. The engine refuses anything but http and https before it
/// gets here. Main thread only; the returned function may outlive the engine.
#pragma once

#include <functional>
#include <string>

namespace eng {

/// An opener that runs `program` (looked up on PATH unless it holds a '/') with the address.
/// A program that cannot be started is logged as a "URL:" error; its exit status is not awaited.
std::function<void(const std::string&)> makeUrlOpener(std::string program);

}  // namespace eng
