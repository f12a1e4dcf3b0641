/*
 * Passes the command line to RunTallyhall, whose result becomes the exit code.
 */
#include "Tallyhall/App.h"

int main(int argc, char** argv) { return RunTallyhall(argc, argv); }
