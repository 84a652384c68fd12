/*
 * Finds a module's shared object, checks that it belongs to this build and hands out its table.
 * open_module() keeps the tables by name under a lock and calls load() only for a name it has not
 * opened yet; load() looks in two folders derived from the executable's own path.
 */
#include "ui/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

namespace kestrel {

namespace {

// The executable's folder, from the link the kernel keeps (symbolic links to the executable
// resolved, as an installation's may be).
std::string executable_folder() {
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating zero, so the length it returns marks the end of the path.
    const std::string_view whole(path.data(), static_cast<size_t>(n));
    const size_t slash = whole.rfind('/');
    return slash == std::string_view::npos ? "." : std::string(whole.substr(0, slash));
}

const void* load(const std::string& name) {
    const std::string file = "kestrel-" + name + ".so";
    const std::string folder = executable_folder();
    const std::string places[] = {folder, folder + "/" + KESTREL_MODULE_DIR};
    for (const std::string& place : places) {
        const std::string path = place + "/" + file;
        // Only an absent file leads on to the next folder; one that exists but fails below throws
        // at once.
        if (access(path.c_str(), F_OK) != 0) continue;
        // RTLD_NOW resolves the module's functions here, so that an unresolved one fails the
        // opening and not a later call.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw ModuleError(ModuleError::Why::LibraryMissing, dlerror());
        const std::string symbol = "kestrel_module_" + name;
        const auto* info = static_cast<const ModuleInfo*>(dlsym(handle, symbol.c_str()));
        if (!info)
            throw ModuleError(ModuleError::Why::OtherBuild,
                              path + " is no module of kestrel's (no " + symbol + ")");
        // Must come before the table is handed out, because module_entry casts it to the caller's
        // type unchecked.
        if (std::string_view(info->version) != KESTREL_VERSION)
            throw ModuleError(
                ModuleError::Why::OtherBuild,
                path + " is of kestrel " + info->version + ", not of " + KESTREL_VERSION);
        return info->entry;
    }
    throw ModuleError(ModuleError::Why::NotFound,
                      file + " is in neither " + places[0] + " nor " + places[1]);
}

}  // namespace

const void* open_module(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, const void*> opened;
    // Held during load() too, so that two threads asking for one name open it once. If load()
    // throws, nothing is stored and the next call tries again.
    const std::lock_guard lock(mutex);
    auto found = opened.find(name);
    if (found != opened.end()) return found->second;
    const void* entry = load(name);
    opened.emplace(name, entry);
    return entry;
}

}  // namespace kestrel
