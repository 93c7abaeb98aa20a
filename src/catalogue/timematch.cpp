// Time counts and the "between_times" coverage rule of the SQL catalogues.
#include "catalogue/timematch.h"

#include <sqlite3.h>

#include <limits>

#include "catalogue/time_rule.h"

namespace {

// SQLite calls this for each row that uses between_times. The registration fixes the count at 12,
// so the argc check only guards a direct call.
void BetweenTimesSql(sqlite3_context *context, int argc, sqlite3_value **argv) {
    if (argc != 12) {
        sqlite3_result_error(context, "between_times takes 12 arguments", -1);
        return;
    }
    int v[12];
    for (int i = 0; i < 12; ++i)
        v[i] = sqlite3_value_int(argv[i]);
    sqlite3_result_int(context, orve_between_times(v));
}

}  // namespace

// Saturates the 128-bit count into the int64 range. For example, 1900 day 1 gives t = 1899 and
// days = 693135 + 474 - 18 + 4 - 693500 + 1 = 96, so the count is 13,824,000,000. Near the largest
// int year the count would reach about 1.1e20, so it returns INT64_MAX.
int64_t TimeToCount(int year, int day, int msec) {
    const __int128 count = orve_time_count(year, day, msec);
    if (count > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    if (count < std::numeric_limits<int64_t>::min())
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(count);
}

int between_times(int rowBeginYear, int rowBeginDay, int rowBeginMsec, int rowEndYear,
                  int rowEndDay, int rowEndMsec, int beginYear, int beginDay, int beginMsec,
                  int endYear, int endDay, int endMsec) {
    const int v[12] = {rowBeginYear, rowBeginDay, rowBeginMsec, rowEndYear, rowEndDay, rowEndMsec,
                       beginYear,    beginDay,    beginMsec,    endYear,    endDay,    endMsec};
    return orve_between_times(v);
}

// The function is registered as a scalar function (no step or final callbacks) with no user data,
// for any text encoding.
int RegisterBetweenTimes(sqlite3 *db) {
    return sqlite3_create_function(db, "between_times", 12, SQLITE_ANY, nullptr, BetweenTimesSql,
                                   nullptr, nullptr);
}
