/*
 * Finds the drawing-library module once per process: a pointer given to useGuiModule is used as it
 * is, otherwise the first guiModule call loads the file beside the executable and checks its entry
 * before publishing it.
 */
#include "cli/GuiModule.h"
#include "cli/ModuleLoading.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace sheaf::cli {

namespace {

std::atomic<const GuiModule*> g_module { nullptr };
std::once_flag g_loadOnce;
std::string g_loadError;

void load()
{
    std::string path;
    void* handle = loadModule(guiModuleFileName, &path, &g_loadError);
    if (!handle)
        return;
    using Entry = const GuiModule* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "sheaf_cli_gui_module"));
    const GuiModule* module = entry ? entry() : nullptr;
    // A missing entry, another layout version or any null function pointer refuses the module.
    if (!module || module->version != guiModuleVersion || !module->runPdfCommand || !module->decodePicture
        || !module->runSealCommand) {
        g_loadError = path + " is not a module of this sheaf-cli";
        return;
    }
    const GuiModule* expected = nullptr;
    // Stored only while the pointer is still null, so a module given to useGuiModule in the
    // meantime is kept.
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
    // load runs once, so every later failing call reports the same g_loadError.
    std::call_once(g_loadOnce, load);
    const GuiModule* module = g_module.load();
    if (!module && error)
        *error = g_loadError;
    return module;
}

} // namespace sheaf::cli
