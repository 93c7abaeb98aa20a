/*
 * Builds a shell command from a program text and its arguments, each argument quoted by
 * ShellQuote, and runs it with system(). RunProgram gathers its variadic arguments into a vector
 * for RunProgramArgs.
 */
#include "promote/program_runner.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "util/utilities.h"

std::string ProgramCommandLine(const char *program, const std::vector<std::string> &arguments) {
    std::string command = program ? program : "";
    for (const std::string &argument : arguments) {
        command += ' ';
        command += ShellQuote(argument);
    }
    return command;
}

int RunProgramArgs(const char *program, const std::vector<std::string> &arguments) {
    const std::string command = ProgramCommandLine(program, arguments);
    // Our own buffered output must come before anything the program writes.
    std::fflush(nullptr);
    return std::system(command.c_str());
}

int RunProgram(const char *program, ...) {
    std::vector<std::string> arguments;
    va_list list;
    va_start(list, program);
    // The first variadic argument is read and dropped. A null there ends the list at once, so the
    // program then runs with no arguments.
    const char *base = va_arg(list, const char *);
    if (base) {
        while (const char *argument = va_arg(list, const char *))
            arguments.emplace_back(argument);
    }
    va_end(list);
    return RunProgramArgs(program, arguments);
}
