// The manager as a program: its windows are started by loading the main
// window, whose load brings everything up; the program ends when the main
// window unloads.
#pragma once

// Runs the manager in a new application; answers the exit code.
int RunTallyhall(int argc, char** argv);
