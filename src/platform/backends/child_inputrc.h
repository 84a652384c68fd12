#pragma once
// readline (bash and many others) turns bracketed paste on in every terminal but "dumb" and
// then sends ESC [?2004h before each prompt, which a Z19 shows as text. Programs on a pty get a
// readline init file of kestrel's own instead: the user's file, included, then bracketed paste
// off.

#include <string>

namespace kestrel {

// The init file readline would read for the user: $INPUTRC when set, else ~/.inputrc when it
// exists, else /etc/inputrc when it exists; empty when there is none.
std::string user_inputrc();

// The text of kestrel's init file on top of `user_file` (none when empty).
std::string inputrc_text(const std::string& user_file);

// A private temporary file (mode 0600) holding inputrc_text(user_file), removed with the object.
// The path is empty when the file could not be written.
class InputrcFile {
  public:
    explicit InputrcFile(const std::string& user_file);
    ~InputrcFile();
    InputrcFile(const InputrcFile&) = delete;
    InputrcFile& operator=(const InputrcFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The init file of this run, written the first time it is asked for and removed when kestrel
// ends; empty when it could not be written.
const std::string& child_inputrc();

}  // namespace kestrel
