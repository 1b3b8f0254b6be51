#include "cli/GuiModule.h"

#include <atomic>
#include <climits>
#include <dlfcn.h>
#include <mutex>
#include <unistd.h>

namespace sheaf::cli {

namespace {

std::atomic<const GuiModule*> g_module { nullptr };
std::once_flag g_loadOnce;
std::string g_loadError;

// The folder of the running executable, from /proc/self/exe (never from argv or the environment,
// which could name a library elsewhere); empty when it cannot be read.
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

void load()
{
    const std::string folder = executableFolder();
    if (folder.empty()) {
        g_loadError = "the executable's folder cannot be found";
        return;
    }
    const std::string path = folder + '/' + guiModuleFileName;
    // The module is self-contained (its own copies of the store, the PDF layer and MuPDF, bound to
    // themselves): RTLD_LOCAL keeps its symbols out of everything else. It stays loaded.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const std::string reason = ::dlerror() ?: "unknown error";
        // The loader's reason names the file already, most of the time.
        g_loadError = "cannot load " + (reason.find(path) == 0 ? reason : path + ": " + reason);
        return;
    }
    using Entry = const GuiModule* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "sheaf_cli_gui_module"));
    const GuiModule* module = entry ? entry() : nullptr;
    if (!module || module->version != guiModuleVersion || !module->runPdfCommand || !module->decodePicture
        || !module->runSealCommand) {
        g_loadError = path + " is not a module of this sheaf-cli";
        return;
    }
    const GuiModule* expected = nullptr;
    g_module.compare_exchange_strong(expected, module);
}

} // namespace

void useGuiModule(const GuiModule* module)
{
    g_module.store(module);
}

const GuiModule* guiModule(std::string* error)
{
    if (const GuiModule* module = g_module.load())
        return module;
    std::call_once(g_loadOnce, load);
    const GuiModule* module = g_module.load();
    if (!module && error)
        *error = g_loadError;
    return module;
}

} // namespace sheaf::cli
