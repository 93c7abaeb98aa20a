// Time counts and the "between_times" coverage rule of the SQL catalogues.
#include "catalogue/timematch.h"

#include <sqlite3.h>

#include <limits>

namespace {

// The count in 128 bits: any 32-bit year, day and millisecond fits without overflow.
__int128 WideCount(int year, int day, int msec) {
    const __int128 t = static_cast<__int128>(year) - 1;
    // Truncating divisions, as the counts of the catalogue have always been formed.
    const __int128 days = t * 365 + t / 4 - t / 100 + t / 400 - 693500 + day;
    return days * 144000000 + msec;
}

int Matches(__int128 p, __int128 q, __int128 r, __int128 s) {
    if (r > p && r >= q)
        return 0;  // starts after the row's begin, at or after its end
    if (r >= p)
        return 1;          // starts at the row's begin or inside the row
    return p > s ? 0 : 1;  // starts before the row: must reach its begin
}

void BetweenTimesSql(sqlite3_context *context, int argc, sqlite3_value **argv) {
    if (argc != 12) {
        sqlite3_result_error(context, "between_times takes 12 arguments", -1);
        return;
    }
    int v[12];
    for (int i = 0; i < 12; ++i)
        v[i] = sqlite3_value_int(argv[i]);
    sqlite3_result_int(context, between_times(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8],
                                              v[9], v[10], v[11]));
}

}  // namespace

int64_t TimeToCount(int year, int day, int msec) {
    const __int128 count = WideCount(year, day, msec);
    if (count > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (count < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(count);
}

int between_times(int rowBeginYear, int rowBeginDay, int rowBeginMsec, int rowEndYear,
                  int rowEndDay, int rowEndMsec, int beginYear, int beginDay, int beginMsec,
                  int endYear, int endDay, int endMsec) {
    return Matches(WideCount(rowBeginYear, rowBeginDay, rowBeginMsec),
                   WideCount(rowEndYear, rowEndDay, rowEndMsec),
                   WideCount(beginYear, beginDay, beginMsec), WideCount(endYear, endDay, endMsec));
}

int RegisterBetweenTimes(sqlite3 *db) {
    return sqlite3_create_function(db, "between_times", 12, SQLITE_ANY, nullptr, BetweenTimesSql,
                                   nullptr, nullptr);
}
