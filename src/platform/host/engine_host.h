/// The host's side of an engine: the frame function and the wiring a runtime, a test or a
/// benchmark does around it (input writes, device overrides, audio and render outputs, the URL
/// handler). Game code cannot reach any of it. EngineHost and its writers are light views: they
/// hold a reference to the engine and must not outlive it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/input.h"

namespace eng {

class AudioOutput;

/// Draws a frame of an engine; the window backend is one. The frame function calls it last.
class RenderOutput {
 public:
  virtual ~RenderOutput() = default;
  virtual void render(Engine& engine) = 0;
};

/// Writes the input of the coming frame: the window backend, the headless autopilot and tests.
/// Edges (pressed, released, key presses, drag) last until the end of the next frame. Each write
/// of a press or a movement also notes the device it came from (Input::lastDevice).
class InputWriter {
 public:
  explicit InputWriter(Input& input) : input_(input) {}
  /// The mouse: where it is and whether its left button is down.
  void setPointer(glm::vec2 position, bool held);
  /// A finger, by the host's id for it (1 and up, never reused): down and moving while `held`,
  /// lifted when not.
  void setTouch(PointerId id, glm::vec2 position, bool held);
  void setAxis(const std::string& name, float value);
  /// A key, or a gamepad button by its key name ("pad a").
  void setKey(const std::string& name, bool down);
  void setAcceleration(glm::vec3 a);
  /// A gamepad's stick or trigger moved: its buttons note themselves through setKey.
  void noteGamepad() { input_.lastDevice_ = InputDevice::Gamepad; }
  /// The rumble the game asked for since the last call, taken; none has 0 seconds.
  RumbleRequest takeRumble();

 private:
  void writePointer(PointerId id, glm::vec2 position, bool held, InputDevice device);
  Input& input_;
};

/// Overrides the device facts: the command line (--memory-mb), the window (screen size) and tests.
class DeviceOverrides {
 public:
  explicit DeviceOverrides(Device& device) : device_(device) {}
  void setSystemMemoryMB(int mb) { device_.memoryMB_ = mb; }
  void setScreenSize(int width, int height) {
    device_.width_ = width;
    device_.height_ = height;
  }
  void setPlatform(std::string name) { device_.platform_ = std::move(name); }
  void setNow(LocalDateTime t) { device_.fixedNow_ = t; }
  void seedRandom(std::uint32_t seed) { device_.rng_.seed(seed); }

 private:
  Device& device_;
};

class EngineHost {
 public:
  explicit EngineHost(Engine& engine) : engine_(engine) {}

  /// Runs one frame of `unscaledDelta` seconds (clamped to Time::kMaxDeltaTime); see frame.cpp.
  void frame(float unscaledDelta) { engine_.frame(unscaledDelta); }

  InputWriter input() { return InputWriter(engine_.input_); }
  DeviceOverrides device() { return DeviceOverrides(engine_.device_); }

  /// Replaces the audio backend; null is silent (see Audio for what moves to the new one).
  void setAudioOutput(std::unique_ptr<AudioOutput> output);
  /// The output every frame renders to, or null for none (headless). Not owned: detach it before
  /// it goes.
  void setRenderOutput(RenderOutput* output) { engine_.renderOutput_ = output; }
  /// Opens web addresses for Engine::openUrl; without one they are only logged.
  void setUrlOpener(std::function<void(const std::string&)> opener) {
    engine_.urlOpener_ = std::move(opener);
  }
  /// Called after each fixed step, once its physics and contact callbacks have run: the state a
  /// step leaves, whatever the frames around it. Empty: none. Replaces an earlier one.
  void setStepObserver(std::function<void()> observer) {
    engine_.stepObserver_ = std::move(observer);
  }
  /// Called at the end of each frame, after deferred destruction and before a requested scene
  /// load replaces the active scene. Empty: none. Replaces an earlier one.
  void setFrameObserver(std::function<void()> observer) {
    engine_.frameObserver_ = std::move(observer);
  }

 private:
  Engine& engine_;
};

inline EngineHost host(Engine& engine) {
  return EngineHost(engine);
}

}  // namespace eng
