/// The audio backend's function list. Stand-in until the audio module lands.
#pragma once

namespace eng {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
};

}  // namespace eng
