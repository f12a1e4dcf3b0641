#include "platform/testing/TempPrefix.h"
#include "platform/fs/Paths.h"
namespace dz::testing {
struct TempPrefix::State { std::vector<dz::shell::ShellExecuteRequest> requests; };
TempPrefix::TempPrefix() : state_(new State) {}
TempPrefix::~TempPrefix() { delete state_; }
std::filesystem::path TempPrefix::host(const std::string& w) const { return dz::fs::hostPath(w); }
const std::vector<dz::shell::ShellExecuteRequest>& TempPrefix::shellRequests() const { return state_->requests; }
ShellRecorder::ShellRecorder(bool) {}
ShellRecorder::~ShellRecorder() {}
}
