/*
 * Builds the readline init file given to child programs and owns it for the length of the run.
 * child_inputrc finds the user's own file, and InputrcFile writes a temporary file that includes
 * it and is unlinked on destruction. Failures to create or write it are not reported but leave the
 * path empty.
 */
#include "platform/backends/child_inputrc.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kestrel {

namespace {

std::string home_directory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

// With the error_code overload a failed lookup gives false instead of throwing.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// write may take only part of the text, so the loop goes on from what is done.
bool write_all(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

std::string user_inputrc() {
    // Taken as it stands, without the existence check the other candidates get.
    if (const char* own = std::getenv("INPUTRC"); own && *own) return own;
    if (std::string home = home_directory(); !home.empty() && exists(home + "/.inputrc"))
        return home + "/.inputrc";
    if (exists("/etc/inputrc")) return "/etc/inputrc";
    return "";
}

std::string inputrc_text(const std::string& user_file) {
    std::string text;
    // The include comes first so that the setting after it overrides the user's.
    if (!user_file.empty()) text += "$include " + user_file + "\n";
    text += "set enable-bracketed-paste off\n";
    return text;
}

InputrcFile::InputrcFile(const std::string& user_file) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    std::string name =
        ((ec ? std::filesystem::path("/tmp") : dir) / "kestrel-inputrc-XXXXXX").string();
    int fd = mkstemp(name.data());
    if (fd < 0) return;
    const bool written = write_all(fd, inputrc_text(user_file));
    // close stands first in the test so that the descriptor is released even after a failed write.
    if (::close(fd) == 0 && written)
        path_ = name;
    else
        ::unlink(name.c_str());
}

InputrcFile::~InputrcFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

const std::string& child_inputrc() {
    static const InputrcFile file(user_inputrc());
    return file.path();
}

}  // namespace kestrel
