/* Plain functions with C linkage around the promotion object, for procedural callers. The object
 * is passed as an opaque pointer. PromoteVidfFiles and PromotePidfFile do a whole promotion in
 * one call, printing their progress on standard output. */
#pragma once

#include <stdint.h>

#include "promote/promote_types.h"

#ifdef __cplusplus
class Promote;
extern "C" {
#else
typedef struct Promote Promote;
#endif

/* A new promotion object for the range; status window 1 reports to the status window, anything
 * else prints progress lines. */
Promote *PromoteNew(uint32_t beginYear, uint32_t beginDay, uint32_t beginMsec, uint32_t endYear,
                    uint32_t endDay, uint32_t endMsec, int statusWindow, const char *name,
                    QUARN_BOOL option);
/* As PromoteNew with the name "UNKNOWN" and option 0. */
Promote *PromoteNewDefault(uint32_t beginYear, uint32_t beginDay, uint32_t beginMsec,
                           uint32_t endYear, uint32_t endDay, uint32_t endMsec, int statusWindow);
void PromoteDelete(Promote *promote);
void PromoteAddSource(Promote *promote, QUARN_ULONG key);
/* Lists the off-line VIDF, header, data and PIDF files: 1 when at least one was listed. */
int PromoteBuildList(Promote *promote);
/* Fetches the listed files: 1 when all were fetched, 0 otherwise or for a null object. */
int PromoteRun(Promote *promote);
/* Removes the fetched files: 0 when every removal succeeded (or none was needed), 1 when one
 * failed. */
int PromoteCleanUp(Promote *promote);
void PromoteSetStatusWindow(Promote *promote, int flag);
void PromoteSetMetaPromotion(Promote *promote, int flag);
/* One-shot promotion of a source's VIDF files for the range: 1 when the listed files were
 * fetched; 0 when nothing was listed or a file could not be fetched. */
int PromoteVidfFiles(QUARN_ULONG key, short beginYear, short beginDay, uint32_t beginMsec,
                     short endYear, short endDay, uint32_t endMsec);
/* One-shot promotion of a source's PIDF file, with the same result. */
int PromotePidfFile(QUARN_ULONG key);

#ifdef __cplusplus
}
#endif
