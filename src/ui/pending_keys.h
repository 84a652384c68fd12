#pragma once
// Decoded keys on their way into the console's keyboard queue: what the queue has no room for
// waits here, in order, until it has.

#include <functional>
#include <string>

#include "platform/console.h"
#include "ui/key_table.h"

namespace kestrel {

class PendingKeys {
  public:
    // Where a decoder appends the keys it decodes.
    std::string& decoded() { return keys_; }
    bool waiting() const { return head_ < keys_.size(); }

    // Moves keys into the queue while it has room. A key the console refuses with room to spare
    // is lost, as on a disabled keyboard. kestrel's own keys go to `own` in their turn. A key
    // that `filter` takes (a view of kestrel's own that reads the keys) goes no further.
    void push(Console& console, const std::function<void(OwnKey)>& own = {},
              const std::function<bool(char)>& filter = {}) {
        while (head_ < keys_.size() && console.key_room() > 0) {
            const char key = keys_[head_++];
            if (filter && filter(key)) continue;
            if (const std::optional<OwnKey> k = own_key_of(key)) {
                if (own) own(*k);
            } else if (key == kEscAlone)
                console.push_escape_alone();
            else
                console.push_key(static_cast<uint8_t>(key));
        }
        if (head_ == keys_.size()) {
            keys_.clear();
            head_ = 0;
        }
    }

  private:
    std::string keys_;
    size_t head_ = 0;
};

}  // namespace kestrel
