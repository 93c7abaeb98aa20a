// The own dBase store's file look-ups (the dBase catalogue files beside the data).
#pragma once

#include <cstddef>
#include <cstdint>

#include "catalogue/catalogue.h"

// The contract of dbORVEGetFile on the own store; a begin year of -1 or -2 asks for the
// real-time names. Codes 1, 1200, -1002, -1010 (files cannot be opened), -1011 (a record or
// field cannot be read), -1170 (no "DatabasePath", "PostTimePath" or "RealTimePath", or no user
// directory for a suffixed name).
int Nalo_dbORVEGetFile(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                       int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                       const char *suffix, char *path, char *dataPath);
// The same with the found record's begin and end (B_YR ... E_MSEC) in *row when row is not
// null.
int Nalo_dbORVEGetFileRow(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                          int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                          const char *suffix, char *path, char *dataPath, DbFileRow *row);
// The same for kinds 1-3 with widened times (kind 0 writes the data path too).
int get_file_name(uint32_t key, long beginYear, long beginDay, long beginMsec, long endYear,
                  long endDay, long endMsec, unsigned kind, const char *suffix, char *path,
                  char *dataPath, DbFileRow *row = nullptr);
// dbORVEGetNextFileRow on the own store: the source's records in index order after the key of
// the given begin. Codes as Nalo_dbORVEGetFile (-1011 also for a found record's times that it
// cannot trust: an end outside its day or before its begin).
int Nalo_dbORVEGetNextFileRow(uint32_t key, int16_t afterYear, int16_t afterDay, int32_t afterMsec,
                              const char *suffix, char *path, char *dataPath, DbFileRow *row);
// Real-time names of the source in its "RealTimePath" directory.
int Nalo_dbRealTimeFile(uint32_t key, unsigned kind, const char *suffix, char *path,
                        char *dataPath);
// Begin of the source's first VIDF file in index order: 1, or 1200, -1002, -1010, -1011, -1170.
int Nalo_dbGetVidfBeginTime(uint32_t key, uint16_t *year, uint16_t *day, uint32_t *msec);
// "%s%04ld%03ld%02hd%02hd%c" of the name and begin time, in a process-wide text.
const char *DbfTimeFileName(const char *virt, long year, long day, long msec, char letter);
// The base of the source's store files (<DatabasePath>/P/M/E/Database/<instrument>) into a
// buffer of `size` bytes, or null when the source has no "DatabasePath" or it does not fit.
char *Nalo_dbDatabasePath(uint32_t key, char *buffer, size_t size);
// The same in a process-wide text.
const char *Nalo_dbDatabaseDir(uint32_t key);
// Whether the own store was initialised (dbInitialize).
bool Nalo_IsInitialised();
