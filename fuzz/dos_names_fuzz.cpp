// MS-DOS names and wildcards on any input, over a small directory tree with long, dotted and
// colliding host names, which is drive D:. The input is a search pattern, a newline and a file
// name, both taken on D: (a drive letter of their own is dropped). Checked: every entry a search
// lists is an 8.3 name that the pattern matches, listed once, and it reaches a host file of its
// own; a name never resolves outside the drive's directory.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/dos_files.h"
#include "support/temp_dir.h"

namespace {

using namespace kestrel;

struct Tree {
    testing::TempDir dir;
    Tree() {
        for (const char* name : {"report-18.txt", "report-43.txt", "averylongname.text", "a.b.c",
                                 "NOTES.TXT", "notes.txt.bak", ".hidden", "x y.z"})
            dir.write(name, name);
        std::filesystem::create_directories(dir.file("sub/inner"));
        dir.write("sub/inner/deep.dat", "deep");
        dir.write("sub/top.dat", "top");
    }
};

// The name on drive D:.
std::string on_drive_d(std::string_view name) {
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    return "D:" + std::string(name);
}

// The part of a pattern before its last component: where the listed names lie.
std::string_view directory_of(std::string_view pattern) {
    const size_t cut = pattern.find_last_of("\\/");
    if (cut != std::string_view::npos) return pattern.substr(0, cut + 1);
    if (pattern.size() >= 2 && pattern[1] == ':') return pattern.substr(0, 2);
    return {};
}

std::string_view last_component(std::string_view pattern) {
    return pattern.substr(directory_of(pattern).size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Tree tree;
    DosFileSystem fs(tree.dir.path());
    FUZZ_CHECK(fs.add_drive('D', tree.dir.path()));

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\n');
    const std::string pattern = on_drive_d(input.substr(0, split));
    const std::string name =
        on_drive_d(split == std::string_view::npos ? "" : input.substr(split + 1));

    FindData found;
    std::set<std::string> listed, reached;
    const uint8_t attrs = kAttrHidden | kAttrSystem | kAttrDirectory;
    for (DosResult<uint16_t> r = fs.find_first(pattern, attrs, found); r.ok() && listed.size() < 64;
         r = fs.find_next(found)) {
        const std::string entry = found.name;
        if (entry == "." || entry == "..") continue;
        FUZZ_CHECK(is_dos_83_name(entry));
        FUZZ_CHECK(dos_wildcard_match(last_component(pattern), entry) ||
                   last_component(pattern).find_first_of("*?") == std::string_view::npos);
        FUZZ_CHECK(listed.insert(entry).second);
        const std::string host = fs.host_path(std::string(directory_of(pattern)) + entry);
        FUZZ_CHECK(!host.empty());
        FUZZ_CHECK(reached.insert(host).second);
    }

    const std::string host = fs.host_path(name);
    static const std::string root = std::filesystem::canonical(tree.dir.path()).string();
    FUZZ_CHECK(host.empty() || host == root || host.compare(0, root.size() + 1, root + "/") == 0);
    return 0;
}
