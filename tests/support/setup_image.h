#pragma once
// Setup files for runs of the built kestrel: the built-in record with a few fields changed.

#include <functional>
#include <string>

#include "core/setup_record.h"

namespace kestrel::testing {

// The bytes of a setup file: the built-in record after `change`.
inline std::string setup_image(const std::function<void(SetupRecord&)>& change) {
    SetupRecord record;
    change(record);
    return std::string(reinterpret_cast<const char*>(record.data()), SetupRecord::kSize);
}

}  // namespace kestrel::testing
