#include "platform/fs/Files.h"
#include "platform/base/Error.h"
namespace dz::fs {
bool exists(std::string_view) { return false; }
bool fileExists(std::string_view) { return false; }
bool folderExists(std::string_view) { return false; }
std::uint32_t attributes(std::string_view) { return INVALID_FILE_ATTRIBUTES; }
bool setAttributes(std::string_view, std::uint32_t, std::error_code*) { return false; }
bool makeFolder(std::string_view, std::error_code*) { return false; }
bool makeFolders(std::string_view, std::error_code*) { return false; }
bool removeFolder(std::string_view, std::error_code*) { return false; }
bool removeFolderTree(std::string_view, std::error_code*) { return false; }
bool copyFile(std::string_view, std::string_view, bool, std::error_code*) { return false; }
bool moveFile(std::string_view, std::string_view, std::error_code*) { return false; }
bool moveFileReplace(std::string_view, std::string_view, std::error_code*) { return false; }
bool deleteFile(std::string_view, std::error_code*) { return false; }
std::vector<DirEntry> list(std::string_view) { return {}; }
std::vector<std::string> listNames(std::string_view) { return {}; }
std::optional<std::uint64_t> fileSize(std::string_view) { return {}; }
std::optional<double> modifiedTime(std::string_view) { return {}; }
bool setModifiedTime(std::string_view, double, std::error_code*) { return false; }
std::optional<std::uint64_t> freeSpace(std::string_view) { return {}; }
std::optional<std::string> readFile(std::string_view, std::error_code*) { return {}; }
bool writeFile(std::string_view, std::string_view, std::error_code*) { return false; }
bool appendFile(std::string_view, std::string_view, std::error_code*) { return false; }
std::string tempFolder() { return {}; }
std::int32_t vbErrorNumber(const std::error_code&, bool) { return vbErrPathFileAccess; }
void raiseFileError(const std::error_code&, std::string_view source, bool) { throw dz::com::Error(75, std::string(source), "Path/File access error"); }
void fileCopy(std::string_view, std::string_view) {}
void kill(std::string_view) {}
void mkDir(std::string_view) {}
void rmDir(std::string_view) {}
void nameAs(std::string_view, std::string_view) {}
std::uint64_t fileLen(std::string_view) { return 0; }
double fileDateTime(std::string_view) { return 0; }
std::uint32_t getAttr(std::string_view) { return 0; }
void setAttr(std::string_view, std::uint32_t) {}
}
