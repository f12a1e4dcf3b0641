// The advanced user's choices: where links go and whether the log is verbose.
#pragma once

namespace kitterby {

struct InstallOptions {
    int Verbose = 0;
    // 0 all users if possible, else the current user; 1 all users; 2 the
    // current user; 3 no link.
    int StartMenuChoice = 0;
    int DesktopChoice = 3;
};

// The one record of the process.
InstallOptions& Options();

} // namespace kitterby
