/*
 * Resets each source file's promotion state, then removes the catalogue mirror.
 */
#include "promote/promote_testing.h"

#include "promote/promote_mirror.h"

void PromoteResetForTesting() {
    PromoteTimeResetForTesting();
    EntryResetForTesting();
    StatusWindowResetForTesting();
    PromoteSetMirror(nullptr);
}
