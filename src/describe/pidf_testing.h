// For tests only: the PIDF cache's process-wide state.
#pragma once

// Empties the cache (as a new process has it) and forgets the last reported file.
void PidfResetForTesting();
// Number of cache entries, and the state of one (PidfEntryState; -1 for no such entry).
int PidfEntryCountForTesting();
int PidfEntryStateForTesting(int index);
// Number of times a loaded entry's file was examined for a change since the last reset.
int PidfFileChecksForTesting();
