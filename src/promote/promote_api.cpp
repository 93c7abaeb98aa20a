/*
 * Wraps the Promote object for C callers, who hold it as an opaque pointer that PromoteNew creates
 * and PromoteDelete frees; each wrapper given a null pointer does nothing or returns 0. A caller
 * adds sources, builds the list, runs the promotion and may clean up, in that order. The one-shot
 * functions do all of this on a temporary object with progress printed, promoting only when the
 * list is not empty.
 */
#include "promote/promote_api.h"

#include <memory>

#include "promote/promote.h"

namespace {

// Cap passed as BuildDBList's limit per catalogue query.
constexpr int kListLimit = 1000;
// Filter value 1: Passes keeps only entries whose state equals 1, whereas 2 would keep every
// entry.
constexpr int kOffLineOnly = 1;

// Returns 0 when nothing was listed, else PromoteFiles' result; the unique_ptr frees the object on
// either return.
int PromoteOneShot(QUARN_ULONG key, int types, const PromoteTime &begin, const PromoteTime &end) {
    auto promote = std::make_unique<Promote>("UNKNOWN", 0);
    promote->AddSource(key);
    promote->SetStartTime(begin.Year(), begin.Day(), begin.Msec());
    promote->SetEndTime(end.Year(), end.Day(), end.Msec());
    promote->SetStatusWindow(0);
    if (promote->BuildDBList(types, kOffLineOnly, kListLimit) > 0)
        return promote->PromoteFiles();
    return 0;
}

// Sign-extends through int before the unsigned conversion, so -1 becomes 4294967295.
std::uint32_t Widen(short value) {
    return static_cast<std::uint32_t>(static_cast<int>(value));
}

}  // namespace

extern "C" {

Promote *PromoteNew(uint32_t beginYear, uint32_t beginDay, uint32_t beginMsec, uint32_t endYear,
                    uint32_t endDay, uint32_t endMsec, int statusWindow, const char *name,
                    QUARN_BOOL option) {
    Promote *promote = new Promote(name, option);
    promote->SetStartTime(beginYear, beginDay, beginMsec);
    promote->SetEndTime(endYear, endDay, endMsec);
    // Any flag other than 1, such as 2, selects printed progress lines.
    promote->SetStatusWindow(statusWindow == 1 ? 1 : 0);
    return promote;
}

Promote *PromoteNewDefault(uint32_t beginYear, uint32_t beginDay, uint32_t beginMsec,
                           uint32_t endYear, uint32_t endDay, uint32_t endMsec, int statusWindow) {
    return PromoteNew(beginYear, beginDay, beginMsec, endYear, endDay, endMsec, statusWindow,
                      "UNKNOWN", 0);
}

void PromoteDelete(Promote *promote) {
    delete promote;
}

void PromoteAddSource(Promote *promote, QUARN_ULONG key) {
    if (promote && key)
        promote->AddSource(key);
}

int PromoteBuildList(Promote *promote) {
    if (!promote)
        return 0;
    // BuildDBList returns -1 without sources, so that case also yields 0.
    return promote->BuildDBList(kEntryVidf | kEntryHeader | kEntryData | kEntryPidf, kOffLineOnly,
                                kListLimit) > 0
               ? 1
               : 0;
}

int PromoteRun(Promote *promote) {
    return promote ? promote->PromoteFiles() : 0;
}

int PromoteCleanUp(Promote *promote) {
    if (!promote)
        return 0;
    // Inverts CleanUp's convention: its 1 (all removed) becomes 0, and any other result becomes 1.
    return promote->CleanUp(0) == 1 ? 0 : 1;
}

void PromoteSetStatusWindow(Promote *promote, int flag) {
    if (promote)
        promote->SetStatusWindow(flag);
}

void PromoteSetMetaPromotion(Promote *promote, int flag) {
    if (promote)
        promote->SetMetaPromotion(flag);
}

int PromoteVidfFiles(QUARN_ULONG key, short beginYear, short beginDay, uint32_t beginMsec,
                     short endYear, short endDay, uint32_t endMsec) {
    PromoteTime begin, end;
    begin.Set(Widen(beginYear), Widen(beginDay), beginMsec);
    end.Set(Widen(endYear), Widen(endDay), endMsec);
    return PromoteOneShot(key, kEntryVidf, begin, end);
}

int PromotePidfFile(QUARN_ULONG key) {
    // The PIDF file belongs to no period: both times stay zero.
    return PromoteOneShot(key, kEntryPidf, PromoteTime(), PromoteTime());
}

}  // extern "C"
