#pragma once
// kestrel's modules: the parts of the program that need libraries the rest does without (the
// window's SDL2 and X11, the sixel output's libsixel), built as shared objects of their own
// and opened when first used, so that a run without them maps none of those libraries.
//
// A module kestrel-NAME.so lies beside the executable (a build folder) or in the folder an
// installation puts modules in (KESTREL_MODULE_DIR, relative to the executable's folder). It
// exports one ModuleInfo, kestrel_module_NAME, whose version must be the executable's: the
// module and the executable share kestrel's types, so they must come from one build. The
// module's code calls the executable's functions that the executable exports for it.

#include <stdexcept>
#include <string>

namespace kestrel {

struct ModuleInfo {
    const char* version;  // kestrel's version the module was built with
    const void* entry;    // the module's own table of what it offers
};

// Defines module NAME's ModuleInfo, with `entry` (an object of static storage) as its table.
#define KESTREL_MODULE(NAME, ENTRY)                   \
    extern "C" __attribute__((visibility("default"))) \
    const ::kestrel::ModuleInfo kestrel_module_##NAME = {KESTREL_VERSION, &(ENTRY)}

// Why a module cannot be had, in words that name the file or library.
class ModuleError : public std::runtime_error {
  public:
    enum class Why {
        NotFound,        // the module is in none of the places
        LibraryMissing,  // the loader cannot open it: a library it needs is missing
        OtherBuild,      // it is another version's, or no module of kestrel's
    };
    ModuleError(Why why, const std::string& what) : std::runtime_error(what), why_(why) {}
    Why why() const { return why_; }

  private:
    Why why_;
};

// Opens module `name` the first time (it stays open) and returns its table; throws
// ModuleError.
const void* open_module(const std::string& name);

template <class Entry>
const Entry& module_entry(const std::string& name) {
    return *static_cast<const Entry*>(open_module(name));
}

}  // namespace kestrel
