// Product names and the texts that go into a product's quoted fields.
//
// A product is two files in the current directory, <name>.CSV and <name>.LBL. The name is the
// label settings' prefix (at most 8 characters), the start as "%04d%03d%02d%02d" (year, day of
// year, hour, minute), at most 5 characters of the first item's short name and the file version
// ("S%02d", or "%02d" for data whose sample identifier is 2), cleaned so that it holds only
// upper-case letters, digits and "_".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Upper-cases the first `length` bytes of text in place (ASCII letters only change).
void upper_case_str(char *text, uint32_t length);
void UpperCase(std::string *text);

// The raw product name (before cleaning) from its pieces. `start_seconds` is the START_TIME
// second of day; only its hour and minute appear.
std::string RawProductName(std::string_view prefix, int16_t start_year, int16_t start_day,
                           int32_t start_seconds, std::string_view short_name,
                           int16_t file_version, uint8_t smp_id);

// Every character except the last that is not an ASCII letter or digit becomes "_" (bytes above
// 127 included); then every character is upper-cased.
void CleanProductName(std::string *name);
// Every character but the last that is not an ASCII letter or digit becomes "_" (a short name).
void CleanShortName(std::string *name);

// A text made safe for a quoted CSV field (names, units) and for every quoted label value: a
// double quote becomes a single quote, and every control character (CR and LF among them, DEL)
// and every byte above 127 a blank; commas and everything else stay. The result is cut to `max`
// characters.
std::string QuotedFieldText(std::string_view text, size_t max);

// The CSV name of a product name: ".CSV" appended unless the name already holds ".CSV".
std::string CsvFileName(std::string_view data_file_name);
// The label name: the data-file name cut at its first ".CSV" (if any) with ".LBL" appended.
std::string LabelFileName(std::string_view data_file_name);

// ---- the run's product ----
class Pallasitedata;

// Names the product (the document's data-file name); 1 when the run may go on, 0 when the user
// refused to overwrite an existing product (window mode only).
int32_t create_format_file(Pallasitedata *doc, uint8_t prefix_flag);
// The raw product name of the run (before cleaning).
void format_fname(Pallasitedata *doc, std::string *out, uint8_t prefix_flag);
// The cleaned product name that a run of the current data set starting at `start` (year, day,
// second of day, normalised) gets, as the run names its products (with the prefix).
struct ContinuationStart;
std::string ContinuationProductName(Pallasitedata *doc, const ContinuationStart &start);
// 1 = overwrite, 0 = keep. Batch mode never asks.
int32_t overwrite_file(Pallasitedata *doc, const char *file);
