// Runs the promotion programs through the shell.
#pragma once

#include <string>
#include <vector>

#define PALLASITE_PROMOTE_SENTINEL __attribute__((sentinel))

// Runs the program with the arguments that follow it, up to a terminating null. The first
// argument after the program (by convention the program's base name) is skipped. The program
// text is handed to the shell as it stands (it may carry options of its own); every argument is
// quoted, so blanks, shell characters and empty arguments arrive intact. Result: the value of
// system(), 0 when the program ran and ended with exit status 0.
int RunProgram(const char *program, ...) PALLASITE_PROMOTE_SENTINEL;

// The same with the arguments (without the skipped base name) in a vector.
int RunProgramArgs(const char *program, const std::vector<std::string> &arguments);

// The command line RunProgramArgs hands to the shell: the program text, then a blank and the
// quoted argument for each argument.
std::string ProgramCommandLine(const char *program, const std::vector<std::string> &arguments);
