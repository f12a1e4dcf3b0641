/*
 * Implements the server half of the object layer: a ServerModule holds a library's class and type
 * library descriptions, writes them to or removes them from the registry, and hands out factories.
 * Descriptions are added with addClass and setTypeLib, and must be in place before registration or
 * getClassObject can use them. getClassObject makes a ClassFactory for a known class, and its
 * CreateInstance calls that class's create function. Factories share the module's lock count,
 * which canUnloadNow reads together with the live count. Exceptions are turned into HRESULTs
 * before they leave the registration and factory methods.
 */
#include "platform/com/Server.h"

#include "platform/com/LoadedLibraries.h"

#include "platform/fs/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Win1252.h"

#include <cstdio>

namespace dz::com {

namespace {

using reg::HKEY_CLASSES_ROOT;

// One factory per class, handed out by DllGetClassObject.
class ClassFactory final : public IClassFactory {
public:
    ClassFactory(CreateFn create, std::atomic<long>* locks) : create_(create), locks_(locks) {}

    HRESULT QueryInterface(const Guid& iid, void** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // A factory answers only for its two interfaces; for any other, *out stays null and no
        // reference is added.
        if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() noexcept override { return refs_.add(); }
    std::uint32_t Release() noexcept override {
        // The count is kept in a local because refs_ is gone once the object deletes itself.
        std::uint32_t n = refs_.release();
        if (n == 0) delete this;
        return n;
    }
    // Failures of create_ are sorted by kind: lack of memory, an Error with details, anything
    // else. Only an Error leaves details for the creating thread to pick up.
    HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) noexcept override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        DispatchRef obj;
        try {
            obj = create_();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (const Error& e) {
            // A creation that fails with an error of its own: the creator
            // raises it as it stands.
            try {
                // Copying the strings can itself throw. The result is still DISP_E_EXCEPTION then,
                // and the creating side falls back to its general error.
                detail::setCreationError(detail::CreationError{e.number(), e.source(), e.description()});
            } catch (...) {
            }
            return DISP_E_EXCEPTION;
        } catch (...) {
            return E_FAIL;
        }
        if (!obj) return E_FAIL;
        // obj gives up its own reference on return, so the caller's comes from this query. If iid
        // is refused, the new object is not handed out.
        return obj->QueryInterface(iid, out);
    }
    HRESULT LockServer(bool lock) noexcept override {
        if (lock) {
            ++*locks_;
            return S_OK;
        }
        // An unlock without a lock must not leave the count below zero, or
        // the library would never again be free to unload.
        long n = locks_->load();
        // A failed exchange reloads n and tries again. With a count of 1 the exchange stores 0
        // while n remains 1, so S_OK is returned; with a count of 0 the loop never runs and the
        // result is E_UNEXPECTED.
        while (n > 0 && !locks_->compare_exchange_weak(n, n - 1)) {
        }
        return n > 0 ? S_OK : E_UNEXPECTED;
    }

private:
    // Private, so that a factory can be destroyed only through Release.
    ~ClassFactory() = default;
    RefCount refs_;
    CreateFn create_;
    std::atomic<long>* locks_;
};

// Gives the locale key in lower-case hex without padding: 1033 becomes "409".
std::string hexLcid(int lcid) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", lcid);
    return buf;
}

// Registry texts are kept in the ANSI code page, as the rest of the suite keeps them.
bool setText(const std::string& key, std::string_view name, std::string_view value) {
    // Key and value are converted, but the value name is passed on unchanged.
    return reg::setString(HKEY_CLASSES_ROOT, rt::toWin1252(key), name, rt::toWin1252(value));
}

std::string version(int major, int minor) { return std::to_string(major) + "." + std::to_string(minor); }

} // namespace

// anchor must be an address inside the library being served, because the registered file path is
// derived from it. Each ClassFactory keeps the locks_ pointer, so that counter must outlive them.
ServerModule::ServerModule(std::string name, const void* anchor)
    : name_(std::move(name)), anchor_(anchor), live_(new LiveCounter(0)), locks_(new std::atomic<long>(0)) {}

ServerModule& ServerModule::addClass(ServerClass c) {
    classes_.push_back(std::move(c));
    return *this;
}

ServerModule& ServerModule::setTypeLib(ServerTypeLib t) {
    // Replaces any earlier type library, so after this call there is exactly one.
    typeLibs_.assign(1, std::move(t));
    return *this;
}

std::string ServerModule::libraryPath() const { return fs::moduleFileOf(anchor_); }

// Writes are not rolled back: after a failure, the keys already written remain.
HRESULT ServerModule::registerServer() {
    try {
        const std::string path = libraryPath();
        if (path.empty()) return SELFREG_E_CLASS;
        // The registry keeps texts in the ANSI code page: a path it cannot
        // hold would be written mangled, and every later creation would fail
        // to find the library. Refuse before writing anything.
        bool lossless = true;
        rt::toWin1252(path, &lossless);
        if (!lossless) return SELFREG_E_CLASS;
        // Results are gathered with &=, which does not short-circuit, so one failed write does not
        // stop the ones after it.
        bool ok = true;
        for (const ServerTypeLib& t : typeLibs_) {
            const std::string lib = "TypeLib\\" + t.libid.toString() + "\\" + version(t.major, t.minor);
            ok &= setText(lib, "", t.name);
            // For version 1.0 and locale 1033 the key is TypeLib\{libid}\1.0\409\win32.
            ok &= setText(lib + "\\" + hexLcid(t.lcid) + "\\win32", "", path);
            ok &= setText(lib + "\\FLAGS", "", "0");
            ok &= setText(lib + "\\HELPDIR", "", fs::programFolderOf(anchor_));
            for (const ServerInterface& i : t.interfaces) {
                const std::string key = "Interface\\" + i.iid.toString();
                ok &= setText(key, "", i.name);
                ok &= setText(key + "\\ProxyStubClsid32", "",
                                     "{00020424-0000-0000-C000-000000000046}");
                ok &= setText(key + "\\TypeLib", "", t.libid.toString());
                ok &= setText(key + "\\TypeLib", "Version", version(t.major, t.minor));
            }
        }
        // Class keys refer to the type library, so none are written unless its own entries
        // succeeded.
        if (!ok) return SELFREG_E_TYPELIB;
        for (const ServerClass& c : classes_) {
            const std::string clsid = c.clsid.toString();
            const std::string key = "CLSID\\" + clsid;
            const std::string shown = c.description.empty() ? c.progId : c.description;
            // Must come before the writes below, which fill the same key again. It clears subkeys
            // that an earlier registration left and this one would not overwrite.
            if (c.replaceClassKey) reg::deleteKeyTree(HKEY_CLASSES_ROOT, key);
            ok &= setText(c.progId, "", shown);
            ok &= setText(c.progId + "\\CLSID", "", clsid);
            if (!c.versionIndependentProgId.empty()) {
                ok &= setText(c.versionIndependentProgId, "", shown);
                // This is the link clsidFromProgId follows when a version-independent name has no
                // CLSID of its own.
                ok &= setText(c.versionIndependentProgId + "\\CurVer", "", c.progId);
                ok &= setText(key + "\\VersionIndependentProgID", "", c.versionIndependentProgId);
            }
            ok &= setText(key, "", shown);
            ok &= setText(key + "\\ProgID", "", c.progId);
            ok &= setText(key + "\\InprocServer32", "", path);
            ok &= setText(key + "\\InprocServer32", "ThreadingModel", c.threadingModel);
            ok &= reg::createKey(HKEY_CLASSES_ROOT, key + "\\Programmable");
            if (c.control) ok &= reg::createKey(HKEY_CLASSES_ROOT, key + "\\Control");
            if (c.insertable) ok &= reg::createKey(HKEY_CLASSES_ROOT, key + "\\Insertable");
            // A negative number means the class has no such entry, while zero is a real value and
            // is written. The toolbox bitmap follows the same rule.
            if (c.miscStatus >= 0) {
                ok &= setText(key + "\\MiscStatus", "", "0");
                ok &= setText(key + "\\MiscStatus\\1", "", std::to_string(c.miscStatus));
            }
            if (c.toolboxBitmap >= 0)
                ok &= setText(key + "\\ToolboxBitmap32", "", path + ", " + std::to_string(c.toolboxBitmap));
            if (!typeLibs_.empty() && c.typeLib) {
                const ServerTypeLib& t = typeLibs_.front();
                ok &= setText(key + "\\TypeLib", "", t.libid.toString());
                // A version given by the class takes precedence, and the type library's is used
                // only when there is none. A class with neither gets no version entry.
                if (c.version.empty()) ok &= setText(key + "\\VERSION", "", version(t.major, t.minor));
            }
            if (!c.version.empty()) ok &= setText(key + "\\Version", "", c.version);
        }
        return ok ? S_OK : SELFREG_E_CLASS;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

HRESULT ServerModule::unregisterServer() {
    try {
        for (const ServerClass& c : classes_) {
            const std::string clsid = c.clsid.toString();
            // The ProgID is removed only when it still names this class, so that
            // unregistering an old library does not break a newer one's name.
            auto registered = reg::getString(HKEY_CLASSES_ROOT, c.progId + "\\CLSID", "");
            // Parsed identities are compared, not texts, so a difference in letter case or braces
            // does not matter.
            if (registered && Guid::parse(*registered) == std::optional<Guid>(c.clsid))
                reg::deleteKeyTree(HKEY_CLASSES_ROOT, c.progId);
            if (!c.versionIndependentProgId.empty()) {
                auto cur = reg::getString(HKEY_CLASSES_ROOT, c.versionIndependentProgId + "\\CurVer", "");
                // The version-independent name goes only if it still leads to this ProgID. If
                // CurVer has moved from "Lib.Class.1" to "Lib.Class.2", unregistering the first
                // leaves it alone.
                if (cur && *cur == c.progId) reg::deleteKeyTree(HKEY_CLASSES_ROOT, c.versionIndependentProgId);
            }
            // The class key has no such check and is removed even if another library has since
            // registered the same class.
            reg::deleteKeyTree(HKEY_CLASSES_ROOT, "CLSID\\" + clsid);
        }
        if (keepTypeLib_) return S_OK;
        for (const ServerTypeLib& t : typeLibs_) {
            for (const ServerInterface& i : t.interfaces)
                reg::deleteKeyTree(HKEY_CLASSES_ROOT, "Interface\\" + i.iid.toString());
            const std::string lib = "TypeLib\\" + t.libid.toString();
            reg::deleteKeyTree(HKEY_CLASSES_ROOT, lib + "\\" + version(t.major, t.minor));
            // Other versions may share this libid: removing 1.0 while 1.1 is registered leaves the
            // parent key in place.
            if (reg::subKeys(HKEY_CLASSES_ROOT, lib).empty()) reg::deleteKey(HKEY_CLASSES_ROOT, lib);
        }
        // The results of the deletions are not examined, so unregistering something that was never
        // registered also succeeds.
        return S_OK;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

HRESULT ServerModule::getClassObject(const Guid& clsid, const Guid& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (const ServerClass& c : classes_) {
        if (c.clsid != clsid) continue;
        ClassFactory* f = nullptr;
        try {
            f = new ClassFactory(c.create, locks_);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        // This reference covers the query. On success QueryInterface adds the caller's own, which
        // remains after the Release.
        f->AddRef();
        HRESULT r = f->QueryInterface(iid, out);
        f->Release();
        return r;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Both counts must be zero. Merely holding a ClassFactory does not raise locks_, so a client that
// needs the library kept loaded calls LockServer.
HRESULT ServerModule::canUnloadNow() const { return (live_->load() == 0 && locks_->load() == 0) ? S_OK : S_FALSE; }

} // namespace dz::com
