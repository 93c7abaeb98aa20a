// For tests only: the ORVE library's process-wide state.
#pragma once

// Releases every record, IDF_DATA and buffer, clears the flags kept outside the table block and
// the initialisation guard, as a new process has them.
void OrveResetForTesting();
