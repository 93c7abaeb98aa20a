// The playback loop of a run: positions the data set at the start time, then reads one chunk
// (one record position for every data item) after another, converts every entry's values to
// units and has the CSV writer append the chunk's rows, moving on to the next data file at a loss
// of signal or a file's end, until the data pass the stop time, run out, or change their number
// of samples per record.
#pragma once

#include <cstdint>

#include "convert/tab_data.h"

class Pallasitedata;

void PLX_position_orve_data(Pallasitedata *doc);
void orve_pback(Pallasitedata *doc, int8_t kinds);
// 1 (chunk ready), -2029 (chunk ready; the next data file begins after the stop time) or 999
// (no chunk: the run is over).
int16_t pback_iacq(Pallasitedata *doc, Time_Block *sample_span, Time_Block *set_span,
                   uint32_t chunk);
// The status of the chunk's last sensor read, or 999.
int16_t PLX_pback_orve_data_pointers(Pallasitedata *doc, Time_Block *sample_span,
                                     Time_Block *set_span, uint16_t version, uint32_t chunk);
void pback_iprocess(Pallasitedata *doc);
void reset_sys(Pallasitedata *doc);
void los_status(Pallasitedata *doc, uint8_t *end);
void set_los(Pallasitedata *doc);
// 1, or -2029 when the next data file begins after the stop time.
int16_t los_nfile(Pallasitedata *doc);
void PLX_promote_orve_pa_data(Pallasitedata *doc, uint32_t data_key, const char *ext,
                              uint16_t version);

// Seconds of day and nanoseconds of a library time in milliseconds of day and nanoseconds.
void MillisToSeconds(uint32_t milli, uint32_t nano, uint32_t *sec, uint32_t *nsec);
