// For tests only: the ORVE library's process-wide state.
#pragma once

// Releases every record, IDF_DATA and buffer, clears the flags kept outside the table block and
// the initialisation guard, as a new process has them.
void OrveResetForTesting();

#include <functional>

// Real-time polling: the number of attempts to open a newer file and the pause between two
// (0.5 s); tests replace both so that nothing waits. An empty pause restores the real one.
void SetOrveRealTimePollingForTesting(int attempts, std::function<void()> pause);

#include <cstdint>

// Nothing in the library turns the Euler-angle computations on; tests do it for the data set.
// 1, or -3 when the data set was never opened.
int16_t SetOrveEulerComputationsForTesting(uint32_t data_key, const char *ext, uint16_t version,
                                           uint32_t on);
