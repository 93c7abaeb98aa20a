// The converter's command line: the options of a batch run ("-FName", "-BTime", "-ETime") and
// the options it accepts but does not use ("-OName", "-CTbl", "-G", "-W", "-H"), parsed into one
// ArgInfo record per process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A time given on the command line: "YYYY/DDD:HH:MM:SS.fff".
struct ArgTime {
    uint16_t year = 0;
    uint16_t day = 0;          // day of year
    uint32_t second = 0;       // second of day
    uint32_t nanoseconds = 0;  // whole milliseconds x 1000000
};

struct ArgInfo {
    std::optional<std::string> fileName;     // "-FName": document or answer file (batch mode)
    std::optional<std::string> outputName;   // "-OName"
    std::optional<std::string> colourTable;  // "-CTbl", resolved to $Nalo_GHOME/ctable/<word>
    std::optional<std::string> beginText;    // "-BTime" as given
    std::optional<std::string> endText;      // "-ETime" as given
    int32_t group = -1;          // "-G"
    int32_t width = -1;          // "-W", 1 or more
    int32_t height = -1;         // "-H", 1 or more
    ArgTime begin;               // parsed from "-BTime"
    ArgTime end;                 // parsed from "-ETime"
};

// Parses the options of argv[0 .. *argc - 1] into a new record (release it with ArgInfoFree).
// Each recognised option with its value is taken out of the vector (ArgInfoShift); other words
// stay where they are, so that the toolkit still sees its own options. Problems are reported on
// standard output and never stop the process, except an invalid "-BTime"/"-ETime" text, which
// ends it with status 1 (ArgInfoParseTime).
ArgInfo *ArgInfoParse(int *argc, char **argv);

// Removes argv[index] and argv[index + 1]: the entries behind move down by two, *argc drops by
// two and the two freed slots at the end are set to null.
void ArgInfoShift(int *argc, char **argv, int index);

// Reads "YYYY/DDD:HH:MM:SS[.fff]" into time. Year, day, hour, minute and seconds must all be
// there (each read as atoi reads it); the first three digits of the fraction are the
// milliseconds (".7" is 700 ms, ".12345" 123 ms), further digits are ignored. The hour, minute
// and seconds are not range-checked (an hour of 34 is 10:00 of the next day), but each of them
// and the second of day (hour x 3600 + minute x 60 + seconds) must fit a signed 32-bit number;
// the year and the day must lie in 0 to 32767 (a day above 366 is kept as given).
// False when a part is missing or a number does not fit (time is then unchanged).
bool ArgTimeFromText(const char *text, ArgTime *time);

// ArgTimeFromText; an invalid text prints "\n Invalid time: <text>   Aborting...\n" on standard
// output and ends the process with status 1.
void ArgInfoParseTime(const char *text, ArgTime *time);

// Frees the record with its texts; null is accepted.
void ArgInfoFree(ArgInfo *info);
