// The detached PDS3 label of a product (<name>.LBL).
//
// BuildLabel writes the whole label text from a LabelContent, which holds everything the label
// states; PLX_create_PDS_label_file gathers that content from the run and writes the text to the
// label file. Every line ends with CR LF. Lines whose text is 78 characters or longer (CR LF
// counted) are broken at a blank: a keyword line after its opening quote, a NOTE or DESCRIPTION
// line at its last blank at or before the 78th character.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "convert/data_format.h"

// A time of the label: year, day of year, second of day, nanoseconds.
struct LabelTime {
    int year = 0, day = 0;
    uint32_t seconds = 0, nanoseconds = 0;
};

// Everything a label states.
struct LabelContent {
    long rows = 0;                // FILE_RECORDS and ROWS
    std::string data_set_id;
    std::string file_name_prefix;
    std::string short_name;       // the first data entry's; at most 5 characters are used
    std::string product_name;     // the data file's name without ".CSV"
    std::string data_file;        // the data file's name (product name and ".CSV")
    std::tm creation{};           // broken-down UTC creation time
    int release_id = 1, revision_id = 0;
    LabelTime start, stop;        // begin of the first chunk, end of the last
    std::string instrument_host_name, instrument_host_id, mission_name, target_name,
        target_type_name, instrument_name, instrument_id, producer_id, producer_full_name;
    std::string note, description;
    DataFormat format;
    int samples = 0;              // values per row (ITEMS)
    // What the data file holds (0 when unknown): its widest value, padding included, and its
    // longest row with the CR LF. ITEM_BYTES is the larger of the format's rule and the widest
    // value, ROW_BYTES the larger of the rule's row and the longest row.
    int widest_value = 0;
    long longest_row = 0;
    bool quality = false;         // the quality column is on
    uint8_t kinds = 0;            // kinds mask: 0x01 start az, 0x02 stop az, 0x04 pitch angle,
                                  // 0x08 calibration, 0x10 mode data, 0x20 scan
    std::vector<std::string> quality_names;  // one per data-quality value
};

// Appends one long line to out, broken into pieces. Kind 0: a keyword line whose value begins
// with a double quote (the second character after "="); the rest after the quote goes on lines
// indented by 8 blanks. Kind 1: a NOTE or DESCRIPTION line (starting with CR LF and its indent);
// the rest goes on lines indented by 4 blanks and the last piece gets no line end. A piece is
// broken at its last blank at or before the 78th character; a piece without such a blank after
// its indent is cut after the 77th character.
void label_str_breakup(std::string *out, std::string_view line, uint8_t kind);

// The NOTE or DESCRIPTION block of a text (keyword "NOTE" or "DESCRIPTION"): the keyword line
// with the opening quote, then every non-empty line of the text indented by 4 blanks, the last
// closed by the quote. In each line the first "$FILE_NAME" (when `file_name` is not empty), the
// first "$START_TIME" and the first "$STOP_TIME" are replaced. An empty text gives "" as value.
void AppendTextBlock(std::string *out, std::string_view keyword, std::string_view text,
                     std::string_view file_name, const LabelTime &start, const LabelTime &stop);

// The label's text.
std::string BuildLabel(const LabelContent &content);

// ---- the run's label ----
class Pallasitedata;
class Time_Block;

// Writes the label of the run's product (the data-file name cut at ".CSV", with ".LBL").
void PLX_create_PDS_label_file(Pallasitedata *doc, Time_Block *sample_span, int32_t chunks,
                               uint8_t count_flag, uint8_t kinds);
// The current time, broken down in UTC (tests fix it with SetLabelClockForTesting).
void gen_time(std::tm *out);
void SetLabelClockForTesting(std::time_t (*clock)());
// The default DESCRIPTION and NOTE texts of a source.
void update_desc(Pallasitedata *doc, uint32_t data_key);
void update_note(Pallasitedata *doc, uint32_t data_key);
// The quality names of a source over a period as the label lists them: one per data-quality
// value (n_qual of them); a value the description names not gets an empty name. A negative VIDF
// status is returned in *status.
std::vector<std::string> QualityNames(uint32_t data_key, int16_t byear, int16_t bday,
                                      int32_t bsec, int32_t bnsec, int16_t eyear, int16_t eday,
                                      int32_t esec, int32_t ensec, int *status);
