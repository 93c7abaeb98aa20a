// For tests only: puts the catalogue's process-wide state back to what a new process has (own
// store active, connections closed, names, flags, caches and error texts cleared).
#pragma once

void dbResetForTesting();
