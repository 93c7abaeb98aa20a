// The rows of a product's CSV data file.
//
// Every row ends with CR LF; fields are separated by ","; names and units are quoted. A data row
// is START TIME, STOP TIME, DATA TYPE NAME, DATA TYPE ID, DATA NAME, DATA UNIT, the row's values
// and, when the quality column is on, DATA QUALITY VALUE. A value outside -3e38 to 3e38 (the fill
// value among them) or NaN is an empty field. A MODE DATA row has as many fields as a data row:
// its one value, then empty fields.
//
//   CsvWriter csv(stream, format, quality, samples_per_row);
//   csv.SetSampleSpan(sample_span);        // once per chunk: the time text is built here
//   csv.DataRow(1, "Flux", "counts", values, n, quality_value);
//   csv.SetModeSpan(sensor_set_span);
//   csv.ModeRow("Mode 0", "", value);
//   if (!csv.ok()) ... the disk is full or the stream failed
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "convert/data_format.h"

// "%04d-%03dT%02d:%02d:%02d.%03ld" of a time (second of day and nanoseconds; hour, minute,
// second and millisecond by integer division) into buf (kValueRoom bytes); returns the length.
// The separator between date and time may be replaced (the label's NOTE uses a blank).
size_t FormatProductTime(int year, int day, uint32_t seconds, uint32_t nanoseconds, char *buf,
                         char separator = 'T');

// The DATA TYPE NAME of an entry type (1, 2, 3, 4, 6, 7, 8); empty for any other.
std::string_view DataTypeName(int type);

class CsvWriter {
  public:
    // `samples_per_row` is the product's number of values per row (the label's ITEMS).
    CsvWriter(FILE *stream, const DataFormat &format, bool quality, int samples_per_row);

    // The begin and end of the data rows that follow, and of the MODE DATA rows that follow.
    void SetSampleSpan(int byear, int bday, uint32_t bsec, uint32_t bnsec, int eyear, int eday,
                       uint32_t esec, uint32_t ensec);
    void SetModeSpan(int byear, int bday, uint32_t bsec, uint32_t bnsec, int eyear, int eday,
                     uint32_t esec, uint32_t ensec);

    // One data row of an entry of the given type with `count` values; `quality` is written in
    // the quality column of a sensor row (type 1), other types leave it empty. The row holds
    // `samples_per_row` value fields: missing values are empty, values beyond are left out.
    void DataRow(int type, std::string_view name, std::string_view unit, const float *values,
                 size_t count, float quality);
    // One MODE DATA row.
    void ModeRow(std::string_view name, std::string_view unit, float value);

    // False once a write failed.
    bool ok() const { return ok_; }
    // Rows handed to the stream.
    long rows() const { return rows_; }
    // The widest value written so far (its field padding included; the quality column does not
    // count) and the longest row with its CR LF: the label's byte counts must cover both.
    int widest_value() const { return widest_value_; }
    long longest_row() const { return longest_row_; }

  private:
    void AppendValue(float value);
    void Flush();

    FILE *stream_;
    DataFormat format_;
    bool quality_;
    int samples_;
    bool ok_ = true;
    long rows_ = 0;
    int widest_value_ = 0;
    long longest_row_ = 0;
    std::string sample_span_, mode_span_;  // "begin,end," of each
    std::string row_;                      // the row being built; its room is kept
};

// ---- the run's data file ----
class Pallasitedata;
class Time_Block;

// Fills the name, unit and short name of every entry of the run (data and mode entries).
void ORVE_params(Pallasitedata *doc);
// Opens the data file at chunk 0 (the data-file name gets ".CSV"), then appends the chunk's rows.
void PLX_create_PDS_format_ORVE_data_file(Pallasitedata *doc, Time_Block *sample_span,
                                          Time_Block *set_span, int32_t chunk);
// Appends one chunk's rows (and the MODE DATA rows of a chunk that ends a sensor set).
void ORVE_data_dfile(Pallasitedata *doc, Time_Block *sample_span, Time_Block *set_span);
// Appends one MODE DATA row per mode entry; returns the status of selecting the data set again.
int32_t ORVE_mode_dfile(Pallasitedata *doc, Time_Block *set_span);
// Rows of the data file after `chunks` chunks.
int32_t ORVE_count_drows(Pallasitedata *doc, int32_t chunks);
// Ends the product: the label and the closed data file, or the no-data notice.
void close_PDS_data(Pallasitedata *doc, Time_Block *sample_span, int32_t chunks,
                    uint8_t count_flag, uint8_t kinds);
// Forgets the run's data-file writer (its stream is closed by whoever owns it).
void ResetCsvOutput();
// The run's data-file writer while its file is open; null otherwise.
const CsvWriter *CsvOutput();
