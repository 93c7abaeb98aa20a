// Time matching of the SQL catalogues: whether a catalogued file covers a requested period is
// decided inside the database by the SQL function "between_times", built on TimeToCount.
#pragma once

#include <cstdint>

// Monotonic count of a (year, day of year, millisecond of day) time. A day counts 144,000,000
// units, so any millisecond of day below that keeps different days apart and in order.
int64_t TimeToCount(int year, int day, int msec);

// 1 when the catalogued file [row begin, row end] matches the request [begin, end]: the request
// starts at the row's begin, or inside the row (the row's end is exclusive), or before the row
// and ends at or after its begin (the request's end is inclusive); else 0.
int between_times(int rowBeginYear, int rowBeginDay, int rowBeginMsec, int rowEndYear,
                  int rowEndDay, int rowEndMsec, int beginYear, int beginDay, int beginMsec,
                  int endYear, int endDay, int endMsec);

struct sqlite3;
// Registers "between_times" (12 integer arguments) on a SQLite connection; the SQLite result
// code of the registration.
int RegisterBetweenTimes(sqlite3 *db);
