/*
 * Runs the unzip library for a cUnzip object and carries the library's callbacks back to it.
 * Directory and Unzip each work on a copy of the options and go through mUnzip::RunUnzip, which
 * notes the object in g_served before the call; the callbacks receive no object from the library
 * and find it there. A listing comes in through MessageCallback, one entry at a time, and Unzip
 * later turns its selected entries into the names to extract. The globals describe one call, so
 * two calls must not overlap. Texts are UTF-8 with "\" on this side and Windows-1252 with "/" on
 * the library's.
 */
#include "Tallyhall/ebu/Unzip.h"

#include "platform/base/Error.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace dz::unzip32;

// ---- cUnzip ----

cUnzip::Entry& cUnzip::at(std::int32_t i) {
    // Entries count from 1 and the vector from 0: i = 1 reads entries_[0]. With an empty listing
    // every i raises error 9.
    if (i < 1 || i > FileCount())
        dz::rt::raiseRuntime(9, "cUnzip");
    return entries_[static_cast<std::size_t>(i - 1)];
}

const cUnzip::Entry& cUnzip::at(std::int32_t i) const { return const_cast<cUnzip*>(this)->at(i); }

// The product is taken in 64 bits because it can pass the 32-bit range before the division: factor
// 50 and size 100,000,000 give 5,000,000,000, then 50,000,000. The division drops the fraction.
std::int32_t cUnzip::FilePackedSize(std::int32_t i) const {
    const Entry& e = at(i);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(e.factor) * e.size / 100);
}

// An entry without a file name is left out, which is how a folder's own entry ("docs/", split into
// "docs" and an empty name) stays off the listing.
void cUnzip::AddListingEntry(const std::string& name, const std::string& folder, double date, std::int32_t size,
                             std::int32_t crc, bool encrypted, std::int32_t factor, const std::string& method) {
    if (name.empty() || name == std::string(1, '\0'))
        return;
    // The values follow the order of Entry's members, not that of the parameters. The last one
    // marks the entry selected, so a fresh listing extracts whole.
    entries_.push_back({name, folder, method, date, size, crc, factor, encrypted, true});
}

// Without a handler the response keeps the value the caller gave it; the same holds for the cancel
// flag and the password in the other events.
void cUnzip::RaiseOverwritePrompt(const std::string& file, std::int32_t& response) {
    if (OverwritePrompt)
        OverwritePrompt(file, response);
}

void cUnzip::RaiseProgress(std::int32_t count, const std::string& message) {
    if (Progress)
        Progress(count, message);
}

void cUnzip::RaiseCancel(const std::string& message, bool& cancel) {
    if (Cancel)
        Cancel(message, cancel);
}

void cUnzip::RaisePasswordRequest(std::string& password, bool& cancel) {
    if (PasswordRequest)
        PasswordRequest(password, cancel);
}

// The listing must go with the old name, or Unzip would ask the new archive for entries of the old
// one.
void cUnzip::setZipFile(const std::string& path) {
    zipFile_ = path;
    entries_.clear();
}

// The listing switch is set on a copy, so it does not stay on for a later Unzip. A second call for
// the same archive lists its entries again after the first ones.
std::int32_t cUnzip::Directory() {
    Options o = options_;
    o.verboseListing = 1;
    mUnzip::RunUnzip(*this, o, {}, {});
    return 0;
}

bool cUnzip::Unzip() {
    if (zipFile_.empty())
        return false;
    std::vector<std::string> include;
    // Stays true when there is no listing or no entry was deselected.
    bool all = true;
    for (const Entry& e : entries_) {
        if (!e.selected) {
            all = false;
            continue;
        }
        // Rebuilds the name as the archive spells it: folder "docs\old" and name "a.txt" give
        // "docs/old/a.txt".
        std::string entrySpec = e.folder.empty() ? e.name : e.folder + "/" + e.name;
        std::replace(entrySpec.begin(), entrySpec.end(), '\\', '/');
        include.push_back(entrySpec);
    }
    // An empty include list stands for the whole archive, so a fully selected listing of 5000
    // entries does not meet RunUnzip's limit of 1023 names.
    if (all)
        include.clear();
    Options o = options_;
    o.verboseListing = 0;
    std::int32_t rc = mUnzip::RunUnzip(*this, o, include, {});
    return rc != 0;
}

void cUnzip::GetVersion(std::int16_t& major, std::int16_t& minor, std::int16_t& revision, double& /*date*/,
                        std::string& extra) {
    mUnzip::Library lib;
    try {
        lib = mUnzip::library();
    } catch (const dz::com::Error& e) {
        throw dz::com::Error(e.number(), "cUnzip", e.description());
    }
    VersionRecord record{};
    record.size = sizeof record;
    lib.version(&record);
    major = record.windowsDll[0];
    minor = record.windowsDll[1];
    revision = record.windowsDll[2];
    // The text may fill its array without a closing NUL, so its length is bounded by the array.
    extra = dz::rt::fromWin1252(std::string(record.betaLevel, strnlen(record.betaLevel, sizeof record.betaLevel)));
}

// ---- mUnzip ----

namespace mUnzip {

namespace {

std::mutex g_libraryMutex;
std::optional<Library> g_testLibrary;

// The object being served by the call in progress, and whether the user
// refused a password during it.
cUnzip* g_served = nullptr;
// Reset by RunUnzip, so a refusal holds for one call only.
bool g_passwordRefused = false;

// Copies up to the first NUL or the limit, whichever comes first; null gives an empty text.
std::string cText(const char* text, std::size_t limit) {
    if (!text)
        return {};
    return std::string(text, strnlen(text, limit));
}

} // namespace

Library loadLibrary();   // UnzipLibrary.cpp

Library library() {
    {
        // The block ends the lock before loadLibrary, which takes a lock of its own.
        std::lock_guard<std::mutex> lock(g_libraryMutex);
        if (g_testLibrary)
            return *g_testLibrary;
    }
    return loadLibrary();
}

void setLibraryForTesting(std::optional<Library> library) {
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    g_testLibrary = library;
}

std::int32_t ForwardSlashesToBack(std::string& text) {
    // Positions count characters, as Left and Mid do; "/" is never part of
    // a longer UTF-8 sequence.
    std::int32_t position = 0, last = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted: in "é/a" the slash
        // is the third byte but position 2, and the answer is 3.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++position;
        if (text[i] == '/' && i > 0) {
            text[i] = '\\';
            last = position;
        }
    }
    return last + 1;
}

// For "docs/a.txt" the slash is at position 5 and p is 6: the first 4 characters are the folder,
// and the name starts at the 6th. Without a slash p is 1 and the whole text is the name.
void SplitEntryPath(const std::string& entry, std::string& folder, std::string& name) {
    std::string text = entry.substr(0, entry.find('\0'));
    std::int32_t p = ForwardSlashesToBack(text);
    folder.clear();
    name = text;
    if (p > 1) {
        // p counts characters of the text as the program holds it.
        folder = dz::rt::Left(text, static_cast<std::size_t>(p - 2));
        name = dz::rt::Mid(text, static_cast<std::size_t>(p));
    }
}

std::int32_t RunUnzip(cUnzip& object, Options options, const std::vector<std::string>& include,
                      const std::vector<std::string>& exclude) {
    g_served = &object;
    try {
        Callbacks callbacks{PrintCallback, nullptr, ReplaceCallback, PasswordCallback, MessageCallback,
                            ServiceCallback, 0, 0, 0, 0, 0};
        // Each list has 1024 places and the last name needs the end mark after it.
        if (include.size() > 1023 || exclude.size() > 1023)
            dz::rt::raiseRuntime(9, "cUnzip");
        Library lib = library();
        // The texts in the ANSI code page, each list ended by an empty name.
        std::vector<std::string> includeAnsi, excludeAnsi;
        for (const auto& n : include) includeAnsi.push_back(dz::rt::toWin1252(n));
        for (const auto& n : exclude) excludeAnsi.push_back(dz::rt::toWin1252(n));
        static char endMark[] = "";
        // The pointers are taken only after both vectors of texts are complete, since adding a
        // text can move the earlier ones.
        std::vector<char*> includeList(1024, nullptr), excludeList(1024, nullptr);
        for (std::size_t i = 0; i < includeAnsi.size(); ++i) includeList[i] = includeAnsi[i].data();
        includeList[includeAnsi.size()] = endMark;
        for (std::size_t i = 0; i < excludeAnsi.size(); ++i) excludeList[i] = excludeAnsi[i].data();
        excludeList[excludeAnsi.size()] = endMark;
        std::string archive = dz::rt::toWin1252(object.ZipFile());
        std::string folder = dz::rt::toWin1252(options.verboseListing ? std::string() : object.UnzipFolder());
        // These pointers lead into locals of this function, which live until the library returns;
        // options is this function's own copy, so the object never holds them.
        options.archivePath = archive.c_str();
        options.extractionFolder = folder.c_str();
        g_passwordRefused = false;
        if (lib.setExtractionLimit)
            lib.setExtractionLimit(object.MaxExtractedBytes());
        return lib.singleEntryUnzip(static_cast<std::int32_t>(includeAnsi.size()), includeList.data(),
                                    static_cast<std::int32_t>(excludeAnsi.size()), excludeList.data(), &options,
                                    &callbacks);
    } catch (const dz::com::Error& e) {
        g_served = nullptr;
        throw dz::com::Error(e.number(), "cUnzip", e.description());
    }
}

// Exceptions stop in each callback, as the caller is the library and cannot let them through.
// Texts of one byte, or of 1024 and more, raise no event.
std::int32_t PrintCallback(char* buffer, std::uint32_t length) {
    try {
        if (g_served && buffer && length > 1 && length < 1024) {
            std::string text = dz::rt::fromWin1252(std::string(buffer, length));
            ForwardSlashesToBack(text);
            g_served->RaiseProgress(1, text);
        }
    } catch (...) {
    }
    return 0;
}

std::int32_t ReplaceCallback(char* name) {
    // The answer when nobody handles the event; a handler that throws also counts as no.
    std::int32_t response = ReplaceNo;
    try {
        if (g_served && name) {
            std::string text = dz::rt::fromWin1252(cText(name, 4096));
            ForwardSlashesToBack(text);
            g_served->RaiseOverwritePrompt(text, response);
        }
    } catch (...) {
        return ReplaceNo;
    }
    return response;
}

std::int32_t PasswordCallback(char* buffer, std::int32_t size, const char*, const char*) {
    try {
        // After one refusal the remaining requests of the same call are refused without asking
        // again.
        if (g_passwordRefused || !g_served || !buffer || size < 1)
            return 1;
        std::string password;
        bool cancel = false;
        g_served->RaisePasswordRequest(password, cancel);
        password = dz::rt::Trim(password);
        if (password.empty() || cancel) {
            g_passwordRefused = true;
            return 1;
        }
        std::string ansi = dz::rt::toWin1252(password);
        // Leaves room for the closing NUL: with a size of 80 at most 79 bytes are copied. The size
        // is at least 1 here, so the subtraction cannot go below 0.
        std::size_t n = std::min<std::size_t>({ansi.size(), 254, static_cast<std::size_t>(size - 1)});
        std::memcpy(buffer, ansi.data(), n);
        buffer[n] = '\0';
        return 0;
    } catch (...) {
        return 1;
    }
}

void MessageCallback(std::uint32_t, std::uint32_t compressedSize, std::uint32_t factor, std::uint32_t month,
                     std::uint32_t day, std::uint32_t year, std::uint32_t hour, std::uint32_t minute, char,
                     char* name, char* method, std::uint32_t crc, char encryption) {
    try {
        if (!g_served)
            return;
        std::string folder, file;
        SplitEntryPath(dz::rt::fromWin1252(cText(name, 256)), folder, file);
        double date = dz::rt::combineDateTime(
            dz::rt::DateSerial(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)),
            dz::rt::TimeSerial(static_cast<int>(hour), static_cast<int>(minute), 0));
        g_served->AddListingEntry(file, folder, date, static_cast<std::int32_t>(compressedSize),
                                  static_cast<std::int32_t>(crc), (encryption & EncryptedMarker) != 0,
                                  static_cast<std::int32_t>(factor), dz::rt::fromWin1252(cText(method, 64)));
    } catch (...) {
    }
}

// Answers 1 to stop the library. A name whose length is out of range raises no event, and so
// cannot be cancelled at; a handler that throws lets the work go on.
std::int32_t ServiceCallback(const char* name, std::uint32_t number) {
    try {
        if (!g_served || !name || number <= 1 || number >= 1024)
            return 0;
        std::string text = dz::rt::fromWin1252(cText(name, number));
        ForwardSlashesToBack(text);
        bool cancel = false;
        g_served->RaiseCancel(text, cancel);
        return cancel ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace mUnzip
