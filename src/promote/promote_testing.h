// For tests only: the process-wide state of promotion and the waits and ports of the status
// window connection, so that tests neither wait nor touch the real port service.
#pragma once

#include <functional>

// Puts every process-wide promotion state back to what a new process has: the remembered
// "PostTimePath" of entries, the shared format buffers, and the defaults below; except that no
// catalogue mirror is installed (a new process has PromoteMirrorFromMySQL), so that meta-data
// promotion runs the program unless a test installs a mirror itself.
void PromoteResetForTesting();

// The wait between connection attempts (default: sleep for the seconds given).
void PromoteSetWaitForTesting(std::function<void(unsigned seconds)> wait);
// The port of the port service (default 11012).
void PromoteSetPortServiceForTesting(int port);
// How long the port service may take to answer, in milliseconds (default 2000).
void PromoteSetPortServiceTimeoutForTesting(int milliseconds);

// Parts of PromoteResetForTesting, one per source file.
void PromoteTimeResetForTesting();
void EntryResetForTesting();
void StatusWindowResetForTesting();
