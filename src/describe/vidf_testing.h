// Test hooks of the loaded-VIDF table. Only tests include this header.
#pragma once

#include <cstdint>

// The catalogue look-up that LoadVIDF uses (the signature of dbORVEGetFile).
using VIDFFileLookup = int (*)(uint32_t key, int16_t begin_year, int16_t begin_day,
                               int32_t begin_msec, int16_t end_year, int16_t end_day,
                               int32_t end_msec, unsigned kind, const char *suffix, char *path,
                               char *data_path);

// Replaces the catalogue look-up; null puts dbORVEGetFile back.
void SetVIDFFileLookupForTesting(VIDFFileLookup lookup);
// Releases every loaded description, forgets the reporter's last file and puts the catalogue
// look-up back.
void ResetVIDFForTesting();
