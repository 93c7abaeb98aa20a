/* The coverage rule of the SQL catalogues in plain C, shared by the program (timematch.cpp) and
   the loadable function library that a MySQL/MariaDB catalogue server runs
   (server_functions/orve_functions.c), so that both decide alike. Counts are formed in 128 bits:
   any 32-bit year, day and millisecond fits without overflow. */
#ifndef PALLASITE_CATALOGUE_TIME_RULE_H
#define PALLASITE_CATALOGUE_TIME_RULE_H

/* Count of a (year, day of year, millisecond of day) time; a day counts 144,000,000 units, and
   the divisions truncate, as the counts of the catalogue have always been formed. */
static inline __int128 orve_time_count(int year, int day, int msec) {
    const __int128 t = (__int128)year - 1;
    const __int128 days = t * 365 + t / 4 - t / 100 + t / 400 - 693500 + day;
    return days * 144000000 + msec;
}

/* 1 when the row [p, q] matches the request [r, s], else 0. */
static inline int orve_counts_match(__int128 p, __int128 q, __int128 r, __int128 s) {
    if (r > p && r >= q)
        return 0; /* starts after the row's begin, at or after its end */
    if (r >= p)
        return 1;         /* starts at the row's begin or inside the row */
    return p > s ? 0 : 1; /* starts before the row: must reach its begin */
}

/* between_times of twelve integers: row begin, row end, request begin, request end. */
static inline int orve_between_times(const int v[12]) {
    return orve_counts_match(orve_time_count(v[0], v[1], v[2]), orve_time_count(v[3], v[4], v[5]),
                             orve_time_count(v[6], v[7], v[8]),
                             orve_time_count(v[9], v[10], v[11]));
}

/* compare_times of six integers (two time triples): -1 when the first is earlier, 0 when both
   are the same time, 1 when the first is later. */
static inline int orve_compare_times(const int v[6]) {
    const __int128 a = orve_time_count(v[0], v[1], v[2]);
    const __int128 b = orve_time_count(v[3], v[4], v[5]);
    return a < b ? -1 : (a > b ? 1 : 0);
}

#endif
