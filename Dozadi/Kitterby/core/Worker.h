// The installer's worker: the state of one run and the loop that reads the
// package's records one by one and hands each to the handler of its
// directive. The loop lives in Interpreter.cpp, the directive handlers in
// Handlers.cpp. Shared by those two files alone.
#pragma once

#include "Kitterby/core/AppendixReader.h"
#include "Kitterby/core/InstallUi.h"
#include "Kitterby/core/LogFile.h"
#include "Kitterby/core/QelString.h"
#include "Kitterby/core/QelStringList.h"

#include <cstdint>

namespace kitterby::detail {

struct InstallRun {
    QelString OutputFolder;
    QelString ErrorText;
    QelString RunAtEnd;
    QelString InventoryPath;
    QelString LogName{"Install Log.txt"};
    QelString LogPath;
    LogFile InventoryFile;
    LogFile LogFileHandle;
    QelString Conditions;
    int RemoveShared = 0;
    int UrlArmed = 0;
    int UpdateOnly = 0;
    QelString LinkGroup;
    QelString StartIn;
    QelStringList AltSeparators;
    int EndReached = 0;
    bool Abandoned = false;
};

class Worker {
public:
    Worker(AppendixReader& reader) : r_(reader) {}
    int Run();

private:
    void Start();
    void MainLoop();
    void DiagnosticListing();
    void Handle(std::int32_t code, const QelString& text);
    bool Mandatory(int number);
    void EndOfRun();
    bool TidyTemporaryFiles();
    void Box(const QelString& t) { LogLine(t); }
    void Log(const QelString& t) { WriteLogLine(run_.LogFileHandle, t); }
    void Inv(const QelString& t) { WriteLogLine(run_.InventoryFile, t); }
    void BoxInv(const QelString& t) { Box(t); Inv(t); }
    void BoxLog(const QelString& t) { Box(t); Log(t); }
    void InstallAndTrack(bool updateOnly, bool* written = nullptr);
    void DeleteFiles(const QelString& text);
    void DeleteOnReboot(const QelString& text);
    void Unregister(const QelString& text);
    QelString RegsvrCommand(const char* switches, const QelString& path);

    AppendixReader& r_;
    InstallRun run_;
};

} // namespace kitterby::detail
