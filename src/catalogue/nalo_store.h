// The own dBase store's file look-ups (the dBase catalogue files beside the data).
#pragma once

#include <cstdint>

// The contract of dbORVEGetFile on the own store.
int Nalo_dbORVEGetFile(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                       int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                       const char *suffix, char *path, char *dataPath);
// Begin of the source's first VIDF file: 1, or 1200, -1010, -1011, -1170.
int Nalo_dbGetVidfBeginTime(uint32_t key, uint16_t *year, uint16_t *day, uint32_t *msec);
