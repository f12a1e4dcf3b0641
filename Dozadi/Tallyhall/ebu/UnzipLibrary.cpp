// Loading "unzip32.dll" from the program's folder.
#include "Tallyhall/ebu/Unzip.h"

#include "platform/base/Error.h"
#include "platform/com/Library.h"
#include "platform/fs/Paths.h"
#include "shared/BridgeShares.h"

#include <mutex>

namespace mUnzip {

Library loadLibrary() {
    static std::mutex mutex;
    // Kept for the life of the program, so the entry points handed out stay valid. A failed load
    // leaves it empty and the next call tries again.
    static dz::com::Library loaded;
    std::lock_guard<std::mutex> lock(mutex);
    if (!loaded) {
        std::string path = BridgeShares::AppendToPath(dz::fs::programFolder(), "unzip32.dll");
        std::string message;
        loaded = dz::com::loadLibrary(path, &message);
        if (!loaded)
            throw dz::com::Error(53, "mUnzip", "File not found: unzip32.dll");
    }
    Library lib;
    lib.singleEntryUnzip = loaded.function<dz::unzip32::SingleEntryUnzipFn>("Wiz_SingleEntryUnzip");
    lib.version = loaded.function<dz::unzip32::VersionFn>("UzpVersion2");
    // Not checked like the other two: RunUnzip tests this pointer before using it.
    lib.setExtractionLimit = loaded.function<dz::unzip32::SetExtractionLimitFn>("SetExtractionLimit");
    if (!lib.singleEntryUnzip)
        throw dz::com::Error(453, "mUnzip", "Can't find DLL entry point Wiz_SingleEntryUnzip in unzip32.dll");
    if (!lib.version)
        throw dz::com::Error(453, "mUnzip", "Can't find DLL entry point UzpVersion2 in unzip32.dll");
    return lib;
}

} // namespace mUnzip
