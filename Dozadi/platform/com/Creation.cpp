/*
 * Turns a ProgID or class identity into a live object, and runs a library's self-registration
 * entry points. CreateObject resolves the name through the registry to a Guid; createObjectByClsid
 * then finds the server path, loads it, and goes through its class factory. Both it and
 * registerLibrary load through serverLibrary, whose mutex-guarded table keeps a copy of each
 * loaded Library, so code behind live objects stays mapped after the local handle goes. An error
 * raised inside a factory comes back through a per-thread slot, not through the HRESULT. The last
 * functions maintain the registration program's link in the prefix.
 */
#include "platform/com/Creation.h"

#include "platform/com/LoadedLibraries.h"
#include "platform/com/Server.h"
#include "platform/fs/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Win1252.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <system_error>

namespace dz::com {

namespace {

using detail::libraryMutex;
using detail::serverLibraries;
using reg::HKEY_CLASSES_ROOT;

// Registry texts are kept in the ANSI code page.
std::optional<std::string> getText(const std::string& key) {
    auto v = reg::getString(HKEY_CLASSES_ROOT, rt::toWin1252(key), "");
    if (!v) return std::nullopt;
    return rt::fromWin1252(*v);
}

[[noreturn]] void cannotCreate(const std::string& why) {
    throw Error(429, "", rt::errorDescription(429) + " (" + why + ")");
}

// The server library a registry entry names, loaded once.
Library serverLibrary(const std::string& registeredPath, std::string* message) {
    // The lock is held across the load, so two threads asking for the same path cannot both miss
    // the table. Only successful loads are stored, so a path that failed is tried again next time.
    std::lock_guard lock(libraryMutex());
    auto& libs = serverLibraries();
    if (auto it = libs.find(registeredPath); it != libs.end()) return it->second;
    Library lib = loadHostLibrary(libraryHostPath(registeredPath), registeredPath, message);
    if (lib) libs.emplace(registeredPath, lib);
    return lib;
}

// A double backslash counts as a Windows path too, not only a drive letter. "C:\app\calc.dll" is
// mapped through the prefix, while "/opt/calc.so" is left alone.
bool looksLikeWindowsPath(std::string_view p) {
    return (p.size() >= 2 && p[1] == ':' &&
            ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) ||
           p.starts_with("\\\\");
}

} // namespace

std::filesystem::path libraryHostPath(std::string_view registeredPath) {
    if (looksLikeWindowsPath(registeredPath)) return fs::hostPath(registeredPath);
    return std::filesystem::path(std::string(registeredPath));
}

void* Library::symbol(std::string_view name) const {
    // On glibc a null handle makes dlsym search the program's default scope, so an empty Library
    // could otherwise return some other module's symbol.
    if (!handle_) return nullptr;
    return dlsym(handle_.get(), std::string(name).c_str());
}

Library loadLibrary(std::string_view path, std::string* message) {
    // A host path kept in the registry is taken as it stands.
    const std::filesystem::path hostPath =
        path.starts_with("/") ? std::filesystem::path(std::string(path)) : fs::hostPath(path);
    return loadHostLibrary(hostPath, path, message);
}

Library loadHostLibrary(const std::filesystem::path& hostPath, std::string_view path, std::string* message) {
    std::error_code ec;
    // For a file that exists the canonical path is absolute, so dlopen opens exactly that file and
    // does not search the library directories for a bare name.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(hostPath, ec);
    if (ec) canonical = hostPath;
    const std::string key = canonical.string();
    if (hostPath.empty() || !std::filesystem::exists(canonical, ec)) {
        if (message) *message = "file not found: " + (hostPath.empty() ? std::string(path) : hostPath.string());
        return {};
    }
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, instead of at some
    // later call. RTLD_LOCAL keeps exports apart, since every server exports the same entry point
    // names.
    void* h = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (message) {
            // Reading dlerror also clears it, so the text is fetched once and kept.
            const char* e = dlerror();
            *message = e ? e : ("cannot load " + key);
        }
        return {};
    }
    Library lib;
    lib.handle_ = std::shared_ptr<void>(h, [](void* handle) { dlclose(handle); });
    return lib;
}

Guid clsidFromProgId(std::string_view progId) {
    std::string name(progId);
    // At most four names are tried, which also ends a CurVer cycle. For example, "Lib.Class"
    // without a CLSID may lead to "Lib.Class.2", whose CLSID is then parsed. A CLSID that is
    // present but malformed gives a null Guid at once, without trying CurVer.
    for (int hops = 0; hops < 4 && !name.empty(); ++hops) {
        if (auto text = getText(name + "\\CLSID")) {
            if (auto g = Guid::parse(*text)) return *g;
            return {};
        }
        // A version-independent ProgID names its current version.
        auto cur = getText(name + "\\CurVer");
        if (!cur) break;
        name = *cur;
    }
    return {};
}

std::string progIdFromClsid(const Guid& clsid) {
    return getText("CLSID\\" + clsid.toString() + "\\ProgID").value_or("");
}

Object createObjectByClsid(const Guid& clsid) {
    auto server = getText("CLSID\\" + clsid.toString() + "\\InprocServer32");
    if (!server || server->empty()) cannotCreate("class " + clsid.toString() + " is not registered");
    std::string message;
    Library lib = serverLibrary(*server, &message);
    if (!lib) cannotCreate(*server + ": " + message);
    auto getClassObject = lib.function<DllGetClassObjectFn>("DllGetClassObject");
    if (!getClassObject) cannotCreate(*server + " has no DllGetClassObject");
    void* out = nullptr;
    HRESULT r = getClassObject(&clsid, &IID_IClassFactory, &out);
    if (FAILED(r) || !out) cannotCreate("the library does not serve class " + clsid.toString());
    // The factory already holds a reference for the caller, so it is adopted without adding
    // another.
    Ref<IClassFactory> factory = Ref<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
    out = nullptr;
    // Clears what an earlier creation on this thread may have left, so that the error taken below
    // can only belong to this CreateInstance.
    detail::setCreationError(std::nullopt);
    r = factory->CreateInstance(nullptr, IID_IDispatch, &out);
    // An error of the class itself reaches the caller with its own number instead of 429. If the
    // slot is empty, the general refusal below is raised.
    if (r == DISP_E_EXCEPTION) {
        if (auto e = detail::takeCreationError()) throw Error(e->number, e->source, e->description);
    }
    if (FAILED(r) || !out) cannotCreate("the class factory refused to create the object");
    return Object(DispatchRef::adopt(static_cast<IDispatch*>(out)));
}

Object CreateObject(std::string_view progId) {
    Guid clsid = clsidFromProgId(progId);
    if (clsid.isNull()) cannotCreate(std::string(progId) + " is not registered");
    return createObjectByClsid(clsid);
}

RegistrationResult registerLibrary(std::string_view path, bool unregister) {
    RegistrationResult result;
    const std::string shown(path);
    std::string message;
    Library lib = serverLibrary(std::string(path), &message);
    if (!lib) {
        result.exitCode = 3;
        result.message = "The module \"" + shown + "\" failed to load.\n\n" + message;
        return result;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = lib.function<DllRegisterServerFn>(entry);
    if (!fn) {
        result.exitCode = 4;
        result.message = "The module \"" + shown + "\" was loaded but the entry-point " + entry +
                         " was not found.";
        return result;
    }
    // Success codes other than S_OK also pass, because only FAILED results are reported.
    HRESULT r = fn();
    if (FAILED(r)) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(r));
        result.exitCode = 5;
        result.message = "The module \"" + shown + "\" was loaded but the call to " + entry +
                         " failed with error code " + code + ".";
        return result;
    }
    result.message = std::string(entry) + " in " + shown + " succeeded.";
    return result;
}

std::filesystem::path registrationProgramInPrefix() {
    return fs::hostPath("C:\\windows\\system32\\regsvr32.exe");
}

bool installRegistrationProgram(const std::filesystem::path& program) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::weakly_canonical(program, ec);
    // weakly_canonical accepts paths that do not exist, so existence needs its own check.
    if (ec || !std::filesystem::exists(target, ec)) return false;
    const std::filesystem::path link = registrationProgramInPrefix();
    if (link.empty()) return false;
    std::filesystem::create_directories(link.parent_path(), ec);
    if (ec) return false;
    if (std::filesystem::is_symlink(link, ec)) {
        // The link is compared with the canonical target, which is also what is written below, so
        // a repeated call changes nothing.
        if (std::filesystem::read_symlink(link, ec) == target) return true;
    }
    // Whatever else stands at that name, even a plain file, is removed. A failed removal is not
    // checked here: create_symlink then fails on the occupied name, and its result alone decides
    // the return value.
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(target, link, ec);
    return !ec;
}

} // namespace dz::com
