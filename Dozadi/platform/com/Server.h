// In-process servers: the description of a library's creatable classes and
// type library, its class factories, its registration in HKEY_CLASSES_ROOT
// and the four entry points every in-process library exports.
//
// A library describes itself once and exports the entry points with one macro
// in one of its source files:
//
//   static dz::com::ServerModule& module() {
//       static dz::com::ServerModule m = [] {
//           dz::com::ServerModule s("QelMP_EBU", &module);
//           s.addClass({clsid, "QelMP_EBU.Calculator", "Calculator", &createCalculator});
//           return s;
//       }();
//       return m;
//   }
//   DZ_COM_EXPORT_SERVER(module())
//
// Registration writes, under HKEY_CLASSES_ROOT:
//   <ProgID>                      (default) = ProgID
//   <ProgID>\CLSID                (default) = {clsid}
//   CLSID\{clsid}                 (default) = ProgID
//   CLSID\{clsid}\ProgID          (default) = ProgID
//   CLSID\{clsid}\InprocServer32  (default) = the library's Windows path (REG_SZ),
//                                 ThreadingModel = "Apartment"
//   CLSID\{clsid}\TypeLib, \VERSION, \Programmable   when a type library is given
//   TypeLib\{libid}\<maj.min>     (default) = the library's name, with
//                                 <lcid hex>\win32 = the path, FLAGS, HELPDIR
//   Interface\{iid}               (default) = interface name, with \TypeLib
// and, for a class that asks for them, the keys containers of controls read:
//   CLSID\{clsid}\Control, \Insertable, \MiscStatus (= "0", \1 = status),
//   \ToolboxBitmap32 (= "<path>, n"), \Version, \VersionIndependentProgID,
//   <version-independent ProgID>\CurVer = ProgID
// The library's path is that of the loaded file in its Windows form (C:\...
// inside the prefix, Z:\... for any other host path).
#pragma once

#include "platform/com/Automation.h"
#include "platform/com/Dispatch.h"

#include <atomic>
#include <new>
#include <string>
#include <vector>

namespace dz::com {

// Creates one new object of a class (its first reference).
using CreateFn = DispatchRef (*)();

struct ServerClass {
    Guid clsid;
    std::string progId;      // "Library.Class"
    std::string className;   // "Class"
    CreateFn create = nullptr;
    std::string threadingModel = "Apartment";

    // What containers of controls read besides (all optional):
    std::string description{};            // default value of the class and ProgID keys (else the ProgID)
    std::string versionIndependentProgId{}; // a second ProgID naming progId as its CurVer
    bool control = false;                 // empty "Control" key: listed as a control
    bool insertable = false;              // empty "Insertable" key
    std::int32_t miscStatus = -1;         // "MiscStatus" = "0" with subkey "1" = this (none when < 0)
    int toolboxBitmap = -1;               // "ToolboxBitmap32" = "<library path>, <n>" (none when < 0)
    std::string version{};                // "Version" in place of the type library's "VERSION"
    bool typeLib = true;                  // "TypeLib" and version keys from the module's type library
    bool replaceClassKey = false;         // the class key is removed and written whole at registration
};

struct ServerInterface {
    Guid iid;
    std::string name;
};

struct ServerTypeLib {
    Guid libid;
    std::string name;
    int major = 1;
    int minor = 0;
    int lcid = 0;
    std::vector<ServerInterface> interfaces;
};

class IClassFactory : public IUnknown {
public:
    // outer must be null (no aggregation). The new object answers iid.
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** out) noexcept = 0;
    virtual HRESULT LockServer(bool lock) noexcept = 0;

protected:
    ~IClassFactory() = default;
};

class ServerModule {
public:
    // name: the library's name (the source of its errors). anchor: any
    // address inside the library, by which it finds its own file.
    ServerModule(std::string name, const void* anchor);

    ServerModule& addClass(ServerClass c);
    ServerModule& setTypeLib(ServerTypeLib t);
    // Unregistration leaves the type library registered (other libraries'
    // classes may describe themselves through it).
    ServerModule& keepTypeLibOnUnregister(bool keep = true) {
        keepTypeLib_ = keep;
        return *this;
    }

    const std::string& name() const { return name_; }
    const std::vector<ServerClass>& classes() const { return classes_; }
    // The library's file in Windows form.
    std::string libraryPath() const;

    // The objects of this library alive now (pass &liveObjects() to Automation).
    LiveCounter& liveObjects() { return *live_; }

    // The entry points.
    HRESULT registerServer();
    HRESULT unregisterServer();
    HRESULT getClassObject(const Guid& clsid, const Guid& iid, void** out);
    HRESULT canUnloadNow() const;

private:
    std::string name_;
    const void* anchor_;
    std::vector<ServerClass> classes_;
    std::vector<ServerTypeLib> typeLibs_;
    bool keepTypeLib_ = false;
    LiveCounter* live_;      // heap-held so the module may be moved
    std::atomic<long>* locks_;
};

// The C signatures of the four entry points (looked up with dlsym).
extern "C" {
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
}

} // namespace dz::com

// Exports the four entry points of an in-process library; `moduleExpr` gives
// the library's ServerModule&. Nothing thrown inside the library (not even by
// the first use of its description) crosses to the caller: the entry points
// answer a failure code instead.
#define DZ_COM_EXPORT_SERVER(moduleExpr)                                                          \
    extern "C" __attribute__((visibility("default"))) dz::com::HRESULT DllRegisterServer() {      \
        try {                                                                                     \
            return (moduleExpr).registerServer();                                                 \
        } catch (...) {                                                                           \
            return dz::com::SELFREG_E_CLASS;                                                      \
        }                                                                                         \
    }                                                                                             \
    extern "C" __attribute__((visibility("default"))) dz::com::HRESULT DllUnregisterServer() {    \
        try {                                                                                     \
            return (moduleExpr).unregisterServer();                                               \
        } catch (...) {                                                                           \
            return dz::com::SELFREG_E_CLASS;                                                      \
        }                                                                                         \
    }                                                                                             \
    extern "C" __attribute__((visibility("default"))) dz::com::HRESULT DllGetClassObject(         \
        const dz::com::Guid* clsid, const dz::com::Guid* iid, void** out) {                      \
        if (out) *out = nullptr;                                                                  \
        if (!clsid || !iid) return dz::com::E_POINTER;                                            \
        try {                                                                                     \
            return (moduleExpr).getClassObject(*clsid, *iid, out);                                \
        } catch (const std::bad_alloc&) {                                                         \
            return dz::com::E_OUTOFMEMORY;                                                        \
        } catch (...) {                                                                           \
            return dz::com::E_UNEXPECTED;                                                         \
        }                                                                                         \
    }                                                                                             \
    extern "C" __attribute__((visibility("default"))) dz::com::HRESULT DllCanUnloadNow() {        \
        try {                                                                                     \
            return (moduleExpr).canUnloadNow();                                                   \
        } catch (...) {                                                                           \
            return dz::com::S_FALSE;                                                              \
        }                                                                                         \
    }
