// Other processes for tests: a forked copy of the test running a function, a
// program started with extra environment, a shell command, and a look at a
// process the code under test left running.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dz::testing {

// Runs fn in a copy of this process and answers the copy's exit code (what fn
// answered; 3 when it threw), or -1 when the copy did not end normally.
int runInChild(const std::function<int()>& fn);

// Makes every write of this process past `bytes` into any file fail as a
// full disk makes it fail (for a copy made by runInChild; for good).
void limitFileSizes(unsigned long long bytes);

// Lets this process's address space grow by at most `bytes` from its size
// now: an allocation past that fails (std::bad_alloc) instead of growing.
// For a copy made by runInChild; false when the limit could not be set.
bool limitMemoryGrowth(unsigned long long bytes);

// Runs a command line through the shell and answers its exit code, or -1
// when it did not end normally.
int runShell(const std::string& commandLine);

// A program started with this process's environment plus some variables
// ("NAME=value"), its standard output discarded.
class ChildProcess {
public:
    static ChildProcess start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess(); // waits for a child not yet waited for

    bool started() const { return pid_ > 0; }
    // Waits for the end; the exit code, or -1 when it did not end normally.
    int wait();

private:
    explicit ChildProcess(int pid) : pid_(pid) {}
    int pid_ = -1;
};

// True while a process of that id runs; ends it (politely).
bool processIsRunning(int pid);
void terminateProcess(int pid);

} // namespace dz::testing
