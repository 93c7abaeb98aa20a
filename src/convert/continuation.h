// The continuation run: when the data change their number of samples per record in the middle
// of the period, the current product ends with the chunks written so far and the rest of the
// period goes to a new batch run of the program, started on an answer file (the document with
// the new start) and waited for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orve/orve.h"

class Pallasitedata;

// Starts the continuation from the begin of `latest` (the record whose sample count changed);
// always answers 999. Nothing is started when the new start lies after the stop time. The
// answer file holds the new start and the document's stop, normalised; a start whose product
// would be named as the open one goes on to the next minute. The answer file is removed once the
// child has ended, should the child have left it.
int16_t StartContinuation(Pallasitedata *doc, const IDF_DATA *latest);

// The new start of a continuation: the changed record's begin, moved to the next whole minute
// when its date, hour and minute equal the given start (the document's, normalised, from which
// the open product is named), normalised into the next day and year.
struct ContinuationStart {
    uint16_t year = 0, day = 0;
    int32_t seconds = 0;
    uint32_t nanoseconds = 0;
};
ContinuationStart ContinuationStartTime(int start_year, int start_day, int32_t start_seconds,
                                        const ContinuationStart &record_begin);

// Runs a program (argv[0], searched on PATH when it has no "/") without a shell, with `input` on
// its standard input when not empty (otherwise standard input is inherited), after flushing
// standard output; waits for it. Its exit status, or -1 when it could not be started or did not
// exit normally.
int SpawnAndWait(const std::vector<std::string> &argv, const std::string &input = "");

// The program a continuation runs: the running program's path as started (programPath) unless a
// test names another.
void SetContinuationProgramForTesting(const std::string &program);

// True once the continuation of the current run could not be started or failed (cleared when a
// run starts).
bool ContinuationFailed();
void ClearContinuationFailed();
