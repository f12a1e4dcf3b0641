// The unzip adapter: cUnzip holds an archive's name, the target folder, the
// extraction options and an optional listing of the archive's entries, and
// raises events; mUnzip builds the argument records of "unzip32.dll" (beside
// the program), hands it five callbacks, makes the call and turns each
// callback into an event of the cUnzip being served.
#pragma once

#include "platform/outside/unzip32/Unzip32.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class cUnzip {
public:
    bool ExtractOnlyNewer() const { return options_.extractOnlyNewer != 0; }
    void setExtractOnlyNewer(bool v) { options_.extractOnlyNewer = v ? 1 : 0; }
    bool SpaceToUnderScore() const { return options_.spaceToUnderscore != 0; }
    void setSpaceToUnderScore(bool v) { options_.spaceToUnderscore = v ? 1 : 0; }
    bool PromptToOverwrite() const { return options_.promptToOverwrite != 0; }
    void setPromptToOverwrite(bool v) { options_.promptToOverwrite = v ? 1 : 0; }
    std::int32_t MessageLevel() const { return options_.quietLevel; }
    void setMessageLevel(std::int32_t v) { options_.quietLevel = v; }
    bool TestZip() const { return options_.test != 0; }
    void setTestZip(bool v) { options_.test = v ? 1 : 0; }
    bool UseFolderNames() const { return options_.useFolderNames != 0; }
    void setUseFolderNames(bool v) { options_.useFolderNames = v ? 1 : 0; }
    bool OverwriteExisting() const { return options_.overwrite != 0; }
    void setOverwriteExisting(bool v) { options_.overwrite = v ? 1 : 0; }
    bool ConvertCRToCRLF() const { return options_.crToCrLf != 0; }
    void setConvertCRToCRLF(bool v) { options_.crToCrLf = v ? 1 : 0; }
    bool CaseSensitiveFileNames() const { return options_.caseFlag != 0; }
    void setCaseSensitiveFileNames(bool v) { options_.caseFlag = v ? 1 : 0; }

    // Used by the callbacks only.
    void AddListingEntry(const std::string& name, const std::string& folder, double date, std::int32_t size,
                         std::int32_t crc, bool encrypted, std::int32_t factor, const std::string& method);
    void RaiseOverwritePrompt(const std::string& file, std::int32_t& response);
    void RaiseProgress(std::int32_t count, const std::string& message);
    void RaiseCancel(const std::string& message, bool& cancel);
    void RaisePasswordRequest(std::string& password, bool& cancel);

    // The listing, entries from 1 (Directory fills it).
    std::int32_t FileCount() const { return static_cast<std::int32_t>(entries_.size()); }
    std::string Filename(std::int32_t i) const { return at(i).name; }
    std::string FileDirectory(std::int32_t i) const { return at(i).folder; }
    std::int32_t FileSize(std::int32_t i) const { return at(i).size; }
    std::int32_t FilePackedSize(std::int32_t i) const;
    std::int32_t FileCompressionRatio(std::int32_t i) const { return at(i).factor; }
    double FileDate(std::int32_t i) const { return at(i).date; }
    std::int32_t FileCRC(std::int32_t i) const { return at(i).crc; }
    std::string FileCompressionMethod(std::int32_t i) const { return at(i).method; }
    bool FileEncrypted(std::int32_t i) const { return at(i).encrypted; }
    bool FileSelected(std::int32_t i) const { return at(i).selected; }
    void setFileSelected(std::int32_t i, bool selected) { at(i).selected = selected; }

    // Lists the archive, appending to the listing; always 0.
    std::int32_t Directory();
    // Extracts (the selected entries of a listing, else all); True when the
    // library answered anything but success. False at once without an
    // archive name.
    bool Unzip();

    std::string UnzipFolder() const { return unzipFolder_; }
    void setUnzipFolder(const std::string& folder) { unzipFolder_ = folder; }
    std::string ZipFile() const { return zipFile_; }
    // Also empties the listing.
    void setZipFile(const std::string& path);

    // The most one extraction may write, all entries together; handed to a
    // library that takes such a limit.
    std::uint64_t MaxExtractedBytes() const { return maxExtractedBytes_; }
    void setMaxExtractedBytes(std::uint64_t bytes) { maxExtractedBytes_ = bytes; }

    // The library's version (its own group) and beta text; date is left as it is.
    void GetVersion(std::int16_t& major, std::int16_t& minor, std::int16_t& revision, double& date,
                    std::string& extra);

    // Events.
    std::function<void(const std::string& message, bool& cancel)> Cancel;
    std::function<void(const std::string& file, std::int32_t& response)> OverwritePrompt;
    std::function<void(std::string& password, bool& cancel)> PasswordRequest;
    std::function<void(std::int32_t count, const std::string& message)> Progress;

private:
    struct Entry {
        std::string name, folder, method;
        double date = 0;
        std::int32_t size = 0, crc = 0, factor = 0;
        bool encrypted = false, selected = true;
    };
    Entry& at(std::int32_t i);
    const Entry& at(std::int32_t i) const;

    dz::unzip32::Options options_{};
    std::string zipFile_;
    std::string unzipFolder_;
    std::vector<Entry> entries_;
    std::uint64_t maxExtractedBytes_ = dz::unzip32::kDefaultExtractionLimit;
};

namespace mUnzip {

// The library's entry points.
struct Library {
    dz::unzip32::SingleEntryUnzipFn singleEntryUnzip = nullptr;
    dz::unzip32::VersionFn version = nullptr;
    // Our library's own entry point; a library without it keeps its own limit.
    dz::unzip32::SetExtractionLimitFn setExtractionLimit = nullptr;
};

// "unzip32.dll" beside the program, loaded on first use; raises 53 ("File not
// found: unzip32.dll") when it is missing and 453 when an entry point is.
Library library();
// Tests put their own entry points in place of the library (nothing
// restores the real one).
void setLibraryForTesting(std::optional<Library> library);

// One library call for the object: the option record, and the include and
// exclude names (at most 1023 each). Answers the library's return code; a
// failure to make the call is raised again with source "cUnzip".
std::int32_t RunUnzip(cUnzip& object, dz::unzip32::Options options, const std::vector<std::string>& include,
                      const std::vector<std::string>& exclude);

// Turns every "/" but one in the first place into "\"; answers 1 + the
// position (from 1) of the last one turned, or 1 when none was.
std::int32_t ForwardSlashesToBack(std::string& text);
// An entry's name cut at its first NUL, split into its folder ("\"-separated)
// and its file name.
void SplitEntryPath(const std::string& entry, std::string& folder, std::string& name);

// The callbacks.
std::int32_t PrintCallback(char* buffer, std::uint32_t length);
std::int32_t ReplaceCallback(char* name);
std::int32_t PasswordCallback(char* buffer, std::int32_t size, const char* prompt, const char* entry);
void MessageCallback(std::uint32_t uncompressedSize, std::uint32_t compressedSize, std::uint32_t factor,
                     std::uint32_t month, std::uint32_t day, std::uint32_t year, std::uint32_t hour, std::uint32_t minute,
                     char marker, char* name, char* method, std::uint32_t crc, char encryption);
std::int32_t ServiceCallback(const char* name, std::uint32_t number);

} // namespace mUnzip
