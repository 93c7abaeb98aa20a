// For tests only: puts the configuration's process-wide state back to what a new process has
// (empty environment table, no project tree, static buffers cleared), freeing what was loaded.
#pragma once

void CfgResetForTesting();
