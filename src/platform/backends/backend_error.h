#pragma once
// The failure to set up a line or printer backend: a bad specification, a device that cannot be
// opened, a host that cannot be reached. The message is meant for the user as it stands.

#include <stdexcept>
#include <string>

namespace kestrel {

class BackendError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace kestrel
