#pragma once
// The menu of scripts: kestrel's own pop-up (Ctrl Alt L) that lists the scripts of the scripts
// folder (scripts_in(), read as it opens) on the row below the status line, each with the key
// that starts it (1 to 9, then a to z). ESC, or Ctrl Alt L again, closes it. While it is open
// the typed keys are the menu's and reach no host.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/line_status_row.h"

namespace kestrel {

class ScriptMenu {
  public:
    using Start = std::function<void(const std::string& file)>;
    ScriptMenu(std::string scripts_dir, LineStatusRow& row, Start start)
        : dir_(std::move(scripts_dir)), row_(row), start_(std::move(start)) {}

    // Called with true when the menu opens, false when it closes.
    void on_open(std::function<void(bool open)> shown) { shown_ = std::move(shown); }

    bool is_open() const { return open_; }
    void open(uint64_t now_us);
    void close(uint64_t now_us);
    // A decoded key: while the menu is open it takes every key (true); closed, none.
    bool take(char key, uint64_t now_us);

    std::string text() const;

  private:
    std::string dir_;
    LineStatusRow& row_;
    Start start_;
    std::function<void(bool)> shown_;
    std::vector<std::string> names_;
    bool open_ = false;
};

}  // namespace kestrel
