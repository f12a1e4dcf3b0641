// Names of host folders by their case-folded form, so that a Windows name is
// found without reading the whole folder at every look-up.
//
// An index is built once (one read of the folder) and kept while the folder
// is unchanged. Changes reach it two ways:
//  - a watch on the folder reports every entry made, renamed or removed on
//    this machine, by this process or any other; the reports are applied
//    before each look-up, so a change made before the look-up is always seen;
//  - the folder's change time is compared at each look-up: a change that no
//    report explains (a folder on a network share, where other machines'
//    changes are not reported) rebuilds the index.
// Where no watch can be had the change time alone decides, and an index read
// within the clock's granularity of the folder's last change is not trusted.
#include "platform/fs/Internal.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <list>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace dz::fs {

namespace {

constexpr std::size_t kMaxIndexes = 256;
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

struct Index {
    int watch = -1;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};          // the folder's change time when last checked
    bool reported = false;       // reports applied since that check
    bool trusted = true;         // false: read too close to a change to rely on the time
    std::unordered_map<std::string, std::set<std::string>> names; // folded key -> names in name order
    std::list<std::string>::iterator use;                         // place in the use order
};

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

class FolderIndexes;
FolderIndexes& indexes();

class FolderIndexes {
public:
    std::optional<std::string> find(const std::string& folder, std::string_view name, const struct stat* given) {
        std::lock_guard lock(mutex_);
        ensureInstance();
        applyReports();
        struct stat st {};
        if (given) st = *given;
        else if (::stat(folder.c_str(), &st) != 0) st.st_mode = 0;
        if (!S_ISDIR(st.st_mode)) {
            drop(folder);
            return std::nullopt;
        }
        auto it = indexes_.find(folder);
        if (it != indexes_.end() && !current(it->second, st)) {
            drop(folder);
            it = indexes_.end();
        }
        if (it == indexes_.end()) {
            it = build(folder, st);
            if (it == indexes_.end()) return std::nullopt;
        }
        Index& index = it->second;
        uses_.splice(uses_.end(), uses_, index.use);
        auto found = index.names.find(nameKey(name));
        if (found == index.names.end() || found->second.empty()) return std::nullopt;
        return *found->second.begin();
    }

    void forgetAll() {
        std::lock_guard lock(mutex_);
        while (!indexes_.empty()) drop(indexes_.begin()->first);
    }

private:
    // The reports of a copy of this process (made by fork) would be shared
    // with the original: the copy starts afresh with its own.
    void ensureInstance() {
        if (!started_) {
            started_ = true;
            // A fork waits until no look-up is under way, so that the copy
            // finds the indexes whole and unlocked.
            ::pthread_atfork([] { indexes().mutex_.lock(); }, [] { indexes().mutex_.unlock(); },
                             [] {
                                 forked() = true;
                                 indexes().mutex_.unlock();
                             });
        } else if (forked()) {
            forked() = false;
            if (instance_ >= 0) ::close(instance_);
            instance_ = -1;
            indexes_.clear();
            byWatch_.clear();
            uses_.clear();
        } else {
            return;
        }
        instance_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }

    // Set in a copy of the process, which must not read the original's reports.
    static bool& forked() {
        static bool f = false;
        return f;
    }

    bool current(Index& index, const struct stat& st) {
        if (index.device != st.st_dev || index.inode != st.st_ino) return false;
        if (sameTime(index.changed, st.st_mtim)) return index.trusted;
        // Changed: explained by the reports applied since the last check, or
        // not (then the index is read again).
        if (index.watch < 0 || !index.reported) return false;
        index.changed = st.st_mtim;
        index.reported = false;
        return true;
    }

    std::unordered_map<std::string, Index>::iterator build(const std::string& folder, const struct stat& st) {
        while (indexes_.size() >= kMaxIndexes && !uses_.empty()) drop(uses_.front());
        Index index;
        index.device = st.st_dev;
        index.inode = st.st_ino;
        index.changed = st.st_mtim;
        // The watch is in place before the folder is read, so that nothing
        // made while it is read goes unreported.
        if (instance_ >= 0) {
            const int w = ::inotify_add_watch(instance_, folder.c_str(), kWatchMask);
            // One folder reached by two paths (through a link) shares
            // its watch: the reports go to both indexes.
            if (w >= 0) index.watch = w;
        }
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            if (index.watch >= 0 && byWatch_.find(index.watch) == byWatch_.end())
                ::inotify_rm_watch(instance_, index.watch); // no other path uses it
            return indexes_.end();
        }
        while (const dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            index.names[nameKey(n)].emplace(n);
        }
        ::closedir(dir);
        if (index.watch < 0) {
            // Without reports, a change in the same tick of the file clock
            // as the read would leave the time unchanged.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            const auto changed = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
            index.trusted = now - changed > std::chrono::seconds(2);
        }
        uses_.push_back(folder);
        index.use = std::prev(uses_.end());
        if (index.watch >= 0) byWatch_[index.watch].push_back(folder);
        return indexes_.emplace(folder, std::move(index)).first;
    }

    void drop(const std::string& folder) {
        auto it = indexes_.find(folder);
        if (it == indexes_.end()) return;
        if (const int w = it->second.watch; w >= 0) {
            auto users = byWatch_.find(w);
            if (users != byWatch_.end()) {
                std::erase(users->second, folder);
                if (users->second.empty()) {
                    byWatch_.erase(users);
                    ::inotify_rm_watch(instance_, w);
                }
            }
        }
        uses_.erase(it->second.use);
        indexes_.erase(it);
    }

    void applyReports() {
        if (instance_ < 0) return;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(instance_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return; // nothing more (EAGAIN) or no reports to read
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                apply(*e);
            }
        }
    }

    void apply(const inotify_event& e) {
        if (e.mask & IN_Q_OVERFLOW) {
            // Reports were lost: nothing indexed can be relied on.
            while (!indexes_.empty()) drop(indexes_.begin()->first);
            return;
        }
        auto w = byWatch_.find(e.wd);
        if (w == byWatch_.end()) return;
        const std::vector<std::string> folders = w->second;
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
            if (e.mask & IN_IGNORED) { // the watch is gone already
                for (const std::string& folder : folders) {
                    auto it = indexes_.find(folder);
                    if (it != indexes_.end()) it->second.watch = -1;
                }
                byWatch_.erase(w);
            }
            for (const std::string& folder : folders) drop(folder);
            return;
        }
        if (e.len == 0) return;
        const std::string name(e.name); // padded with zero bytes
        const std::string key = nameKey(name);
        for (const std::string& folder : folders) {
            auto found = indexes_.find(folder);
            if (found == indexes_.end()) continue;
            Index& index = found->second;
            if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
                index.names[key].insert(name);
            } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
                auto it = index.names.find(key);
                if (it != index.names.end()) {
                    it->second.erase(name);
                    if (it->second.empty()) index.names.erase(it);
                }
            }
            index.reported = true;
        }
    }

public:
    std::mutex mutex_;

private:
    bool started_ = false;
    int instance_ = -1;
    std::unordered_map<std::string, Index> indexes_;
    std::unordered_map<int, std::vector<std::string>> byWatch_; // the folders each watch serves
    std::list<std::string> uses_; // least recently used first
};

FolderIndexes& indexes() {
    static auto* i = new FolderIndexes();
    return *i;
}

} // namespace

std::optional<std::string> findNameInFolder(const std::string& hostFolder, std::string_view name,
                                            const void* folderStatus) {
    return indexes().find(hostFolder, name, static_cast<const struct stat*>(folderStatus));
}

void forgetFolderIndexes() { indexes().forgetAll(); }

} // namespace dz::fs
