// "unzip32.dll": our unzip library over the platform's zip reader, with the
// single-call interface of Unzip32.h.
//
// Whatever the options, no entry is written outside the target folder: an
// entry whose name is absolute, has a drive letter or a ".." part is skipped
// with a message, and the run answers RcWarning.
#include "platform/outside/unzip32/Unzip32.h"

#include "platform/fs/FileSystem.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Win1252.h"
#include "platform/zip/Zip.h"

#include <zipconf.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

using namespace dz::unzip32;

namespace {

// Shared by all runs in the process. extract copies it into its own budget at the start, so a new
// value counts from the next extraction on.
std::uint64_t g_extractionLimit = kDefaultExtractionLimit;

// State of one call: the outcome so far and the caller's standing answers about existing files. It
// refers to the caller's records without copying them, so it must not outlive the call.
struct Run {
    const Options& options;
    Callbacks* callbacks;
    std::int32_t rc = RcOk;
    bool replaceAll = false;
    bool replaceNone = false;

    // Codes are compared by rank because their numbers do not follow seriousness. After RcDamaged
    // (2) a later RcWarning changes nothing, while RcDiskFailed raises the result to 50. RcStopped
    // and RcNothingMatched share the top rank, and between equal ranks the first code stays.
    void worse(std::int32_t code) {
        // The most serious outcome wins; a stop ends the run at once.
        auto rank = [](std::int32_t c) {
            switch (c) {
            case RcOk: return 0;
            case RcWarning: return 1;
            case RcDamaged: return 2;
            case RcDiskFailed: return 3;
            default: return 4;
            }
        };
        if (rank(code) > rank(rc))
            rc = code;
    }

    // The length is passed beside the text and counts Windows-1252 bytes, which can be fewer than
    // the UTF-8 bytes that came in. The callback's answer is ignored.
    void print(const std::string& utf8) const {
        if (!callbacks || !callbacks->print)
            return;
        std::string ansi = dz::rt::toWin1252(utf8);
        callbacks->print(ansi.data(), static_cast<std::uint32_t>(ansi.size()));
    }

    // The number counts the closing NUL, so "a.csv" is reported with 6. Any answer other than 0
    // means stop, and without a service callback a run is never stopped. The function only asks:
    // the caller has to record RcStopped and leave.
    bool stopAfter(const std::string& name) const {
        if (!callbacks || !callbacks->service)
            return false;
        std::string ansi = dz::rt::toWin1252(name);
        return callbacks->service(ansi.c_str(), static_cast<std::uint32_t>(ansi.size() + 1)) != 0;
    }
};

// Equality is tried before the pattern, so an entry can also be chosen by its literal name. An
// empty list matches nothing, which is why callers test include.empty() themselves to let a
// missing include list mean every entry.
bool matchesAny(const std::vector<std::string>& patterns, const std::string& name) {
    for (const auto& p : patterns)
        if (p == name || dz::fs::matchesPattern(p, name))
            return true;
    return false;
}

// The count decides how far the list is read. A null slot is skipped and does not end the list,
// and a null list gives no names whatever the count.
std::vector<std::string> namesOf(std::int32_t count, char** list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; list && i < count; ++i)
        if (list[i])
            names.push_back(dz::rt::fromWin1252(list[i]));
    return names;
}

// "data/qz.csv" becomes "qz.csv"; a name without a slash is returned whole.
std::string baseName(const std::string& name) {
    std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Newer in the archive than the file on disk (both in local time).
bool archiveIsNewer(const dz::zip::Entry& e, const std::string& target) {
    auto onDisk = dz::fs::modifiedTime(target);
    // Without a time to compare against, the entry counts as newer and stays eligible for writing.
    if (!onDisk)
        return true;
    double entry = dz::rt::combineDateTime(dz::rt::DateSerial(e.year, e.month, e.day),
                                           dz::rt::TimeSerial(e.hour, e.minute, e.second));
    // Times are fractions of a day, so 1/86400 is one second. That margin absorbs rounding:
    // against an entry of 12:00:02, a file of 12:00:00 is older, but one of 12:00:01.5 counts as
    // up to date.
    return entry > *onDisk + 1.0 / 86400.0;
}

// Loads the whole file and rewrites it in place. "a\nb\r\n" becomes "a\r\nb\r\n": existing pairs
// stay as they are, so a second pass would change nothing. A file that cannot be read is left
// alone.
void addCrBeforeLf(const std::string& target) {
    auto bytes = dz::fs::readFile(target);
    if (!bytes)
        return;
    std::string out;
    out.reserve(bytes->size() + bytes->size() / 16);
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        char c = (*bytes)[i];
        // Looks back at the source bytes, not at the output; i == 0 is tested first because there
        // is no byte before the first one.
        if (c == '\n' && (i == 0 || (*bytes)[i - 1] != '\r'))
            out += '\r';
        out += c;
    }
    dz::fs::writeFile(target, out);
}

// Applies the same selection as extract, with exclude winning over include. It never touches the
// return code, so a listing that selects nothing still ends with RcOk.
void list(Run& run, const dz::zip::Archive& archive, const std::vector<std::string>& include,
          const std::vector<std::string>& exclude) {
    Callbacks* cb = run.callbacks;
    for (const auto& e : archive.entries()) {
        if ((!include.empty() && !matchesAny(include, e.name)) || matchesAny(exclude, e.name))
            continue;
        if (!cb || !cb->message)
            continue;
        // Percentage saved: 1000 bytes packed into 250 give 100 - 25 = 75. An empty entry would
        // divide by zero, and one that grew in packing would fall below zero, so both report 0.
        std::uint32_t factor = e.size == 0 ? 0
                                           : static_cast<std::uint32_t>(
                                                 e.compressedSize >= e.size ? 0 : 100 - e.compressedSize * 100 / e.size);
        // Local copies, because the callback takes writable pointers; they are valid only until it
        // returns.
        std::string name = dz::rt::toWin1252(e.name);
        std::string method = dz::zip::methodName(e.method);
        cb->message(static_cast<std::uint32_t>(e.size), static_cast<std::uint32_t>(e.compressedSize), factor,
                    static_cast<std::uint32_t>(e.month), static_cast<std::uint32_t>(e.day),
                    static_cast<std::uint32_t>(e.year), static_cast<std::uint32_t>(e.hour),
                    static_cast<std::uint32_t>(e.minute), ' ', name.data(), method.data(), e.crc,
                    e.encrypted ? EncryptedMarker : 0);
    }
}

// Asks the caller for passwords until one opens the entry or the caller gives
// up; the first answer that works is kept for the rest of the run.
dz::zip::ExtractResult withPassword(Run& run, const dz::zip::Entry& e, std::string& known,
                                    const std::function<dz::zip::ExtractResult(const char*)>& attempt) {
    // A password that opened an earlier entry is tried first, without asking. If it does not fit
    // this entry, the caller is asked as usual and the older password stays known until another
    // one works.
    if (!known.empty()) {
        auto r = attempt(known.c_str());
        if (r != dz::zip::ExtractResult::WrongPassword && r != dz::zip::ExtractResult::NeedPassword)
            return r;
    }
    // Three questions at most for one entry; the attempt with the known password is not counted.
    for (int tries = 0; tries < 3; ++tries) {
        if (!run.callbacks || !run.callbacks->password)
            break;
        char buffer[256] = {0};
        std::string entry = dz::rt::toWin1252(e.name);
        if (run.callbacks->password(buffer, sizeof buffer, "Enter password for: ", entry.c_str()) != 0)
            break;
        // Ends the text even if the callback filled all 256 bytes.
        buffer[sizeof buffer - 1] = 0;
        std::string password = dz::rt::fromWin1252(buffer);
        auto r = attempt(password.c_str());
        // Any other result means the password was accepted, even if the entry then proves damaged
        // or cannot be written. Asking again would not help, so that result goes back as it is.
        if (r != dz::zip::ExtractResult::WrongPassword && r != dz::zip::ExtractResult::NeedPassword) {
            known = password;
            return r;
        }
    }
    // A missing callback, a refusal and three wrong answers all end here, so the caller handles
    // them alike.
    return dz::zip::ExtractResult::WrongPassword;
}

// Takes the entries in archive order. Each selected entry is checked by name, then tested, made as
// a folder or written as a file, and finally reported to the service callback. Failures are
// recorded in the run and the loop goes on; only a stop leaves early.
void extract(Run& run, const dz::zip::Archive& archive, const std::vector<std::string>& include,
             const std::vector<std::string>& exclude) {
    const Options& o = run.options;
    std::string folder = o.extractionFolder && *o.extractionFolder ? dz::rt::fromWin1252(o.extractionFolder)
                                                                   : dz::fs::currentFolder();
    bool any = false;
    // Lives outside the loop so that one correct answer serves the later entries too.
    std::string password;
    // Bytes this run may still write. With a limit of 1200 and three entries of 400 bytes it goes
    // to 800, 400 and 0.
    std::uint64_t budget = g_extractionLimit;
    const auto& entries = archive.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        if ((!include.empty() && !matchesAny(include, e.name)) || matchesAny(exclude, e.name))
            continue;
        // Set before the name check, so an archive whose selected entries are all skipped answers
        // RcWarning and not RcNothingMatched.
        any = true;
        // Tests the full stored name before baseName can shorten it. "../x" is therefore skipped
        // even when folder names are dropped and it would end up as plain "x".
        if (dz::zip::unsafeEntryName(e.name)) {
            run.print("warning:  skipped \"" + e.name + "\": its name leads outside the target folder\n");
            run.worse(RcWarning);
            if (run.stopAfter(e.name)) {
                run.worse(RcStopped);
                return;
            }
            continue;
        }
        // Testing writes nothing and leaves the budget alone. A refused password is only a warning
        // here; any other failure counts as damage.
        if (o.test) {
            auto r = e.encrypted ? withPassword(run, e, password, [&](const char* pw) { return archive.test(i, pw); })
                                 : archive.test(i);
            run.print("    testing: " + e.name + (r == dz::zip::ExtractResult::Ok ? "   OK\n" : "   bad\n"));
            if (r != dz::zip::ExtractResult::Ok)
                run.worse(r == dz::zip::ExtractResult::WrongPassword ? RcWarning : RcDamaged);
        } else if (e.folder) {
            // The last character, the slash of "data/", is cut off before the path is built. When
            // folder names are not used the entry creates nothing, but it is still reported to the
            // service callback.
            if (o.useFolderNames)
                dz::fs::makeFolders(dz::zip::targetPath(folder, e.name.substr(0, e.name.size() - 1)));
        } else {
            // Without folder names, "a/x.txt" and "b/x.txt" share one target. The second then
            // finds the first on disk and goes through the same replace rules as any existing
            // file.
            std::string name = o.useFolderNames ? e.name : baseName(e.name);
            if (o.spaceToUnderscore)
                std::replace(name.begin(), name.end(), ' ', '_');
            std::string target = dz::zip::targetPath(folder, name);
            bool exists = dz::fs::fileExists(target);
            bool write = true;
            // The order matters: freshen and extractOnlyNewer can only rule an entry out. A newer
            // entry that passes both still needs overwrite, an earlier ReplaceAll or a fresh
            // answer before it replaces a file.
            if (o.freshen && !exists)
                write = false;
            else if (exists && o.extractOnlyNewer && !archiveIsNewer(e, target))
                write = false;
            else if (exists && !o.overwrite && !run.replaceAll) {
                // The file on disk is kept unless someone says otherwise, so a missing callback,
                // an earlier ReplaceNone or an unknown answer all leave it alone.
                std::int32_t answer = ReplaceNo;
                if (!run.replaceNone && run.callbacks && run.callbacks->replace) {
                    std::string ansi = dz::rt::toWin1252(target);
                    ansi.push_back('\0');
                    answer = run.callbacks->replace(ansi.data());
                }
                if (answer == ReplaceAll)
                    run.replaceAll = true;
                if (answer == ReplaceNone)
                    run.replaceNone = true;
                write = answer == ReplaceYes || answer == ReplaceAll;
            }
            if (write) {
                dz::zip::ExtractBounds bounds;
                // Keeps the budget as it stood before this entry; the TooLarge case below compares
                // against this value, not the reduced one.
                bounds.maxBytes = budget;
                // Lets the service callback end the run in the middle of an entry. The lambda
                // refers to locals of this loop pass, so it is of use only during the extraction
                // below.
                bounds.keepGoing = [&] { return !run.stopAfter(e.name); };
                std::uint64_t written = 0;
                auto r = e.encrypted ? withPassword(run, e, password,
                                                    [&](const char* pw) {
                                                        return archive.extract(i, target, pw, bounds, &written);
                                                    })
                                     : archive.extract(i, target, nullptr, bounds, &written);
                // The budget is unsigned; taking the smaller value stops it at 0 where a plain
                // subtraction could wrap to a huge number.
                budget -= std::min(budget, written);
                switch (r) {
                case dz::zip::ExtractResult::Ok:
                    if (o.crToCrLf)
                        addCrBeforeLf(target);
                    // Method 0 is stored data, which is copied and not inflated.
                    run.print((e.method == 0 ? " extracting: " : "  inflating: ") + target + "\n");
                    break;
                case dz::zip::ExtractResult::WriteFailed:
                    run.print("error:  cannot create " + target + "\n");
                    run.worse(RcDiskFailed);
                    break;
                case dz::zip::ExtractResult::NeedPassword:
                case dz::zip::ExtractResult::WrongPassword:
                    run.print("skipping: " + e.name + "  incorrect password\n");
                    run.worse(RcWarning);
                    break;
                case dz::zip::ExtractResult::ReadFailed:
                    run.print("error:  " + e.name + " is damaged\n");
                    run.worse(RcDamaged);
                    break;
                case dz::zip::ExtractResult::TooLarge:
                    // Tells two causes apart. An entry declaring 400 bytes with 399 left runs into
                    // the limit; one declaring 1000 with megabytes left can only have unpacked to
                    // more than it declared, which is damage.
                    if (e.size > bounds.maxBytes) {
                        run.print("error:  " + e.name + " is larger than the " + std::to_string(g_extractionLimit) +
                                  " bytes an extraction may write\n");
                        run.worse(RcDiskFailed);
                    } else {
                        run.print("error:  " + e.name + " is damaged: it unpacks to more than its size\n");
                        run.worse(RcDamaged);
                    }
                    break;
                case dz::zip::ExtractResult::Stopped:
                    run.worse(RcStopped);
                    return;
                }
            }
        }
        // Reached for every selected entry, including those kept, refused or failed, so the caller
        // can follow progress by name.
        if (run.stopAfter(e.name)) {
            run.worse(RcStopped);
            return;
        }
    }
    if (!any)
        run.worse(RcNothingMatched);
}

} // namespace

extern "C" {

// Bad arguments are answered before any callback runs. After that the archive is opened, the
// totals are filled in, and the selected entries are listed or extracted; a listing takes
// precedence over the test option.
__attribute__((visibility("default"))) std::int32_t Wiz_SingleEntryUnzip(std::int32_t includeCount,
                                                                          char** includeList,
                                                                          std::int32_t excludeCount,
                                                                          char** excludeList, Options* options,
                                                                          Callbacks* callbacks) {
    if (!options || !options->archivePath || includeCount < 0 || excludeCount < 0)
        return RcBadArguments;
    try {
        Run run{*options, callbacks};
        std::string archivePath = dz::rt::fromWin1252(options->archivePath);
        std::string message;
        auto archive = dz::zip::Archive::open(archivePath, &message);
        if (!archive) {
            run.print("error:  cannot open " + archivePath + " as a zip archive: " + message + "\n");
            return RcNoArchive;
        }
        // The totals cover the whole archive, not just the selected entries, and are ready before
        // the first entry is reported. The factor is worked out from the 64-bit sums, before they
        // are narrowed to the record's 32-bit fields.
        if (callbacks) {
            std::uint64_t packed = 0, size = 0;
            for (const auto& e : archive->entries()) {
                packed += e.compressedSize;
                size += e.size;
            }
            callbacks->totalCompressedSize = static_cast<std::uint32_t>(packed);
            callbacks->totalSize = static_cast<std::uint32_t>(size);
            callbacks->compressionFactor =
                size == 0 || packed >= size ? 0 : static_cast<std::uint32_t>(100 - packed * 100 / size);
            callbacks->entryCount = static_cast<std::uint32_t>(archive->entries().size());
            callbacks->commentLength = 0;
        }
        auto include = namesOf(includeCount, includeList);
        auto exclude = namesOf(excludeCount, excludeList);
        if (options->verboseListing)
            list(run, *archive, include, exclude);
        else
            extract(run, *archive, include, exclude);
        return run.rc;
    } catch (...) {
        // Nothing unwinds into the caller, which may not be C++.
        return RcDamaged;
    }
}

__attribute__((visibility("default"))) void SetExtractionLimit(std::uint64_t bytes) {
    g_extractionLimit = bytes;
}

__attribute__((visibility("default"))) std::uint32_t UzpVersion2(VersionRecord* record) {
    // The caller states the record's size before calling. On a mismatch the layout is unknown, so
    // nothing is written to it.
    if (!record || record->size != sizeof(VersionRecord))
        return 1;
    // Starts after the 4-byte size field so that the caller's value survives. The zeros also end
    // the texts copied below, since each copy stops one byte short of its field.
    std::memset(reinterpret_cast<char*>(record) + 4, 0, sizeof(VersionRecord) - 4);
    std::strncpy(record->date, __DATE__, sizeof record->date - 1);
    std::strncpy(record->zlibVersion, LIBZIP_VERSION, sizeof record->zlibVersion - 1);
    const std::uint8_t version[4] = {1, 0, 0, 0};
    std::memcpy(record->unzip, version, 4);
    std::memcpy(record->zipInfo, version, 4);
    std::memcpy(record->windowsDll, version, 4);
    return 0;
}

} // extern "C"
