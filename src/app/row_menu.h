#pragma once
// A pop-up of kestrel's own on the row below the status line: a list of names, each with the
// key that chooses it (1 to 9, then a to z). ESC, or the kestrel key that opens it, closes it;
// choosing a name closes it too. While it is open the typed keys are the menu's and reach no
// host. The phone book (profiles) and the menu of scripts are such menus.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/line_status_row.h"
#include "ui/key_table.h"

namespace kestrel {

class RowMenu {
  public:
    struct Texts {
        std::string title;  // before the names: "Phone book (key, ESC closes):"
        std::string empty;  // in their place when there are none
    };
    // The names to list, asked each time the menu opens.
    using Names = std::function<std::vector<std::string>()>;
    using Choose = std::function<void(const std::string& name)>;
    // `marked`: a name shown with a "*" after it (the profile in use).
    RowMenu(Texts texts, OwnKey key, LineStatusRow& row, Names names, Choose choose,
            std::string marked = {})
        : texts_(std::move(texts)),
          key_(key),
          row_(row),
          list_names_(std::move(names)),
          choose_(std::move(choose)),
          marked_(std::move(marked)) {}

    // Called with true when the menu opens, false when it closes.
    void on_open(std::function<void(bool open)> shown) { shown_ = std::move(shown); }

    bool is_open() const { return open_; }
    void open(uint64_t now_us);
    void close(uint64_t now_us);
    // A decoded key: while the menu is open it takes every key (true) and acts on those it
    // knows; closed, it takes none.
    bool take(char key, uint64_t now_us);

    // The text of the open menu.
    std::string text() const;

  private:
    Texts texts_;
    OwnKey key_;
    LineStatusRow& row_;
    Names list_names_;
    Choose choose_;
    std::string marked_;
    std::function<void(bool)> shown_;
    std::vector<std::string> names_;
    bool open_ = false;
};

}  // namespace kestrel
