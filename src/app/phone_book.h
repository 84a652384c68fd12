#pragma once
// The phone book: kestrel's own pop-up (Ctrl Alt P, or at the start) that lists the profiles
// of the configuration file on the row below the status line, each with the key that chooses
// it (1 to 9, then a to z). Choosing one ends this run of the program, and kestrel starts the
// chosen profile as `kestrel --profile NAME` would: its line closes, the profile's setup file
// is read at the start and its line opens. ESC, or Ctrl Alt P again, closes the book and the
// run goes on. While it is open the typed keys are the book's and reach no host.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/line_status_row.h"

namespace kestrel {

class PhoneBook {
  public:
    using Choose = std::function<void(const std::string& profile)>;
    PhoneBook(std::vector<std::string> profiles, std::string current, LineStatusRow& row,
              Choose choose)
        : profiles_(std::move(profiles)),
          current_(std::move(current)),
          row_(row),
          choose_(std::move(choose)) {}

    // Called with true when the book opens, false when it closes.
    void on_open(std::function<void(bool open)> shown) { shown_ = std::move(shown); }

    bool is_open() const { return open_; }
    void open(uint64_t now_us);
    void close(uint64_t now_us);
    // A decoded key: while the book is open it takes every key (true) and acts on those it
    // knows; closed, it takes none.
    bool take(char key, uint64_t now_us);

    // The text of the open book.
    std::string text() const;

  private:
    std::vector<std::string> profiles_;
    std::string current_;
    LineStatusRow& row_;
    Choose choose_;
    std::function<void(bool)> shown_;
    bool open_ = false;
};

}  // namespace kestrel
