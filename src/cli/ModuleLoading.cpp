#include "cli/ModuleLoading.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace sheaf::cli {

std::string executableFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string executable(path, std::size_t(n));
    const std::size_t slash = executable.rfind('/');
    return slash == std::string::npos ? std::string() : executable.substr(0, slash);
}

void* loadModule(const char* fileName, std::string* path, std::string* error)
{
    const std::string folder = executableFolder();
    if (folder.empty()) {
        *error = "the executable's folder cannot be found";
        return nullptr;
    }
    *path = folder + '/' + fileName;
    void* handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        const std::string reason = why ? why : "unknown error";
        // The loader's reason names the file already, most of the time.
        *error = "cannot load " + (reason.find(*path) == 0 ? reason : *path + ": " + reason);
    }
    return handle;
}

} // namespace sheaf::cli
