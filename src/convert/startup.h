// Start-up of the converter: the order in which main sets up the configuration, the catalogue
// and the command line, and the batch run started with "-FName".
#pragma once

#include <cstddef>
#include <string>

#include "convert/arginfo.h"

class Pallasitedata;
struct OrveTime;

// Size of programPath, terminator included.
constexpr size_t kProgramPathSize = 4096;

// The name the program was started under (its first argument), kept for the continuation run,
// which starts the program again. Empty until PallasiteMain has run, and when that name does not
// fit (a cut name could start some other program).
extern char programPath[kProgramPathSize];

// Copies path into programPath; a path of kProgramPathSize characters or more leaves it empty.
void SetProgramPath(const char *path);

// Exit statuses besides 0 (success), 1 (invalid "-BTime"/"-ETime", or no display for the
// window), 2 and 3 (configuration missing or unreadable) and -1 (batch set-up or conversion
// failure, or a catalogue that cannot be opened):
// a part of the program this build does not hold (the window) was asked for;
constexpr int kExitUnavailable = 4;
// a batch run wrote its product, but the run that was to convert the rest of the period after a
// change of samples per record could not be started or failed.
constexpr int kExitContinuationFailed = 5;

// Name of the file a batch run reads for the "-FName" word: a name that ends in ".ans" is an
// answer file (written by a continuation run, deleted once read) and is taken as it is; any other
// name is given without its extension and gets ".PLX" appended.
std::string BatchFileName(const std::string &given, bool *answerFile);

// The notices of the options a batch run accepts but does not use, in the order "-CTbl", "-G",
// "-W", "-H", "-OName", each on its own line on standard output.
void PrintUnusedOptionNotices(const ArgInfo &args);

// Fills a batch run's document from the file named by "-FName" (see BatchFileName), prints the
// notices of the unused options and applies the "-BTime"/"-ETime" overrides. Ends the process
// with -1 after printing why on standard output when no file is named, the file cannot be opened
// or read (the reader's "file:line: what"), or the overrides put the start at or after the stop.
// An answer file is deleted once it was read whole; one that cannot be read is kept.
void batch_setup(ArgInfo *args, Pallasitedata *document);

// Sets the start (stop) of the time record from "-BTime" ("-ETime") when it was given: year,
// day, second of day and its text, and the residual in nanoseconds.
void ApplyTimeOverrides(const ArgInfo &args, OrveTime *time);

// 1 when the start (year, day, second of day, residual) is at or after the stop, else 0.
int chk_new_times(OrveTime *time);

// The window of an interactive run, given the argument count and vector as the command-line
// parse left them (toolkit options included); returns the process status.
using WindowMain = int (*)(int argc, char **argv);

// The program: loads the configuration (status 2 or 3 when it is missing or unreadable), chooses
// the catalogue, keeps argv[0] in programPath, catches SIGXFSZ (a write past a file-size limit
// fails instead of ending the process), parses the command line, then runs one batch conversion
// when "-FName" names a file, else the window (without one, the program says the window is not
// available and returns kExitUnavailable). Returns the process status.
int PallasiteMain(int argc, char **argv, WindowMain window = nullptr);
