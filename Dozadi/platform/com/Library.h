// Loading libraries by path and looking up their entry points: the one
// loader behind CreateObject, the registration program and every caller that
// loads a library of its own ("Dunzip32.dll" of an install).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace dz::com {

// A loaded library. Copies share one load; the library is unloaded when the
// last copy goes (a library that CreateObject loaded stays for the life of
// the process, as objects and per-thread state of it may outlive any caller).
class Library {
public:
    Library() = default;

    explicit operator bool() const { return handle_ != nullptr; }
    // The address of an exported entry point, or null when there is none.
    void* symbol(std::string_view name) const;
    // The same, as a function pointer of the caller's type.
    template <class Function>
    Function function(std::string_view name) const {
        return reinterpret_cast<Function>(symbol(name));
    }

    // Two handles on one loaded library compare equal.
    friend bool operator==(const Library& a, const Library& b) { return a.handle_.get() == b.handle_.get(); }

private:
    friend Library loadHostLibrary(const std::filesystem::path& hostPath, std::string_view path, std::string* message);
    std::shared_ptr<void> handle_;
};

// Loads the library at a Windows path (a path the registry keeps as a host
// path is taken as it stands), resolving every symbol now. An empty Library,
// with the reason in *message, when the file is missing or cannot be loaded.
Library loadLibrary(std::string_view path, std::string* message = nullptr);
// The same for a host path (`path` is the path as the caller named it).
Library loadHostLibrary(const std::filesystem::path& hostPath, std::string_view path, std::string* message = nullptr);

} // namespace dz::com
