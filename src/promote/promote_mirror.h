// Seam for copying a source's catalogue rows from a promotion server's own catalogue before the
// meta-data promotion program is run. The library's default is PromoteMirrorFromMySQL; without a
// mirror (PromoteSetMirror(nullptr), as PromoteResetForTesting leaves it) meta-data promotion of
// an SQL catalogue goes straight to the program.
#pragma once

#include "promote/promote_types.h"

class Promote;

// Copies the rows of the source (local data key) for the object's range from the server's
// catalogue. Status: 0 rows copied including header/data rows, 1 copied without header/data
// rows, 2 failed (the meta-data promotion program is then run for the same server).
using PromoteMirrorFunction = int (*)(Promote &promote, const char *server, QUARN_ULONG key);

// The default: Promote::PromoteMetaForSource_MYSQL with the key, from the server's MySQL
// catalogue.
int PromoteMirrorFromMySQL(Promote &promote, const char *server, QUARN_ULONG key);

// Installs the mirror (null removes it).
void PromoteSetMirror(PromoteMirrorFunction mirror);
PromoteMirrorFunction PromoteGetMirror();
