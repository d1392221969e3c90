/// Parameterless events. Listeners wired in scene data name a target component and one of its
/// registered operations with an optional argument; code may add plain callbacks too. invoke()
/// calls the wired listeners in their order, then the callbacks. A listener whose target has been
/// destroyed is skipped.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/handle.h"

namespace eng {

class Component;
struct OpInfo;

/// Argument of a wired operation: none, int, float, bool or text.
using OpArg = std::variant<std::monostate, int, float, bool, std::string>;

class Event {
 public:
  struct Wired {
    Ref<Component> target;
    const OpInfo* op = nullptr;
    OpArg arg;
  };

  void addListener(std::function<void()> fn) { callbacks_.push_back(std::move(fn)); }
  void addWired(Wired w) { wired_.push_back(std::move(w)); }
  void removeAllListeners() {
    callbacks_.clear();
    wired_.clear();
  }
  std::size_t listenerCount() const { return callbacks_.size() + wired_.size(); }
  /// The listeners wired from scene data, in their order.
  const std::vector<Wired>& wired() const { return wired_; }
  void invoke() const;

 private:
  std::vector<Wired> wired_;
  std::vector<std::function<void()>> callbacks_;
};

}  // namespace eng
