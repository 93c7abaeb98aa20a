// Texts of the data-access statuses. Every failure status of the library names, at the head of
// its text, the operation that met it ("FILE_POS: READ ERROR ON DATA FILE."); the spin states 15
// and 18 have texts too. Every other value (success, the reading states, 1200, the catalogue
// codes) gets the text "ERROR CODE <n> NOT RECOGNIZED BY ORVE READ ROUTINES.".
//
// A few texts name a file of the data set: the data file for -417, -412, -389, -121 and -11, the
// header file for -120 and -10. The caller passes both names (those of the current data set);
// a null name counts as empty. -496 takes, in the data file's place, the VIDF file that could
// not be opened with the system's reason (err_msg passes it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the status's text into buf, cut to size - 1 characters and always terminated when size
// is at least 1 (size 0 writes nothing, and buf may then be null). Returns the length of the
// whole text, without the terminator, whatever fitted: a result of size or more means the text
// was cut.
std::size_t orve_status_text(int status, const char *header_name, const char *data_name, char *buf,
                             std::size_t size);

// The same text as a string.
std::string OrveStatusText(int status, const char *header_name, const char *data_name);

// True when the status has a text of its own rather than the "NOT RECOGNIZED" one.
bool orve_status_has_text(int status);

// The text of a status of the current data set (its header and data file names fill the texts
// that name a file) into buf of size bytes, cut and terminated as orve_status_text does; returns
// buf.
char *err_msg(int16_t status, char *buf, std::size_t size);
