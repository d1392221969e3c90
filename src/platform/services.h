/// The outside services the game reaches (remote configuration, ad networks, analytics, ...),
/// looked up by their interface type. The application provides them at start-up; a service that
/// was not provided is null, and callers treat that as "not available".
#pragma once

#include <map>
#include <memory>
#include <typeindex>

namespace eng {

class Services {
 public:
  template <class I>
  void provide(std::shared_ptr<I> service) {
    entries_[typeid(I)] = std::static_pointer_cast<void>(std::move(service));
  }
  template <class I>
  I* get() const {
    auto it = entries_.find(typeid(I));
    return it == entries_.end() ? nullptr : static_cast<I*>(it->second.get());
  }
  void clear() { entries_.clear(); }

 private:
  std::map<std::type_index, std::shared_ptr<void>> entries_;
};

}  // namespace eng
