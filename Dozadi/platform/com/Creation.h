// Creating objects of registered classes, loading in-process libraries and
// registering them.
//
// CreateObject("Library.Class") reads HKEY_CLASSES_ROOT\<ProgID>\CLSID, then
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 (the library's Windows
// path), loads that library with loadLibrary(), asks its DllGetClassObject for the
// class factory and creates one object. Loaded libraries stay loaded for the
// life of the process (objects and per-thread state of a library may outlive
// any one caller's references).
//
// Failures raise 429 ("ActiveX component can't create object") with the
// reason appended to the description: class not registered, library file
// missing, entry point missing, or the factory refusing.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/Library.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace dz::com {

// Creates an object by its ProgID; raises 429 on any failure.
Object CreateObject(std::string_view progId);
// Creates an object by its class identity ("{...}"); raises 429.
Object createObjectByClsid(const Guid& clsid);
// The class identity registered for a ProgID, or a null Guid.
Guid clsidFromProgId(std::string_view progId);
// The ProgID registered for a class, or "".
std::string progIdFromClsid(const Guid& clsid);

// The host path of a library path as the registry keeps it: a Windows path
// (drive letter) through the prefix's drives, anything else as a host path.
std::filesystem::path libraryHostPath(std::string_view registeredPath);

// What the registration program does for one library.
struct RegistrationResult {
    int exitCode = 0;     // 0 success; 3 load failed; 4 entry point missing; 5 entry point failed
    std::string message;  // the text to show the user
};
RegistrationResult registerLibrary(std::string_view path, bool unregister);

// Places the registration program in the prefix's System folder as
// "regsvr32.exe" (C:\windows\system32\regsvr32.exe), as a symbolic link to
// `program`, so that a Windows command line naming it there reaches it.
// Replaces an older link; false when the link cannot be made.
bool installRegistrationProgram(const std::filesystem::path& program);
// The host path of that System-folder entry in the current prefix.
std::filesystem::path registrationProgramInPrefix();

} // namespace dz::com
