// The checks of the PDS label dialog's entries, apart from the widgets: the length of a text,
// the ranges of the file version, release and revision numbers, and the strict form of a
// column's data format. Each returns the messages the dialog shows, in order; none means the
// entry passes.
#pragma once

#include <string>
#include <vector>

namespace pds_checks {

// The message of a text longer than limit characters (the dialog then cuts the text to limit);
// empty when it fits. fieldLabel is the field's name in the message ("Target Name").
std::string lengthMessage(const std::string &text, int limit, const char *fieldLabel);

// The numbers as the dialog reads them: blanks, a sign, the leading digits (none gives 0).
// A number beyond int falls beyond the field's maximum (below int: its minimum).
std::string fileVersionMessage(const char *text);
std::string releaseIdMessage(const char *text);
std::string revisionIdMessage(const char *text);
// The number of an entry that passed its check.
int numberOf(const char *text);

// The data format's messages: 'I' followed by nothing or by digits giving a width of 1 to 12;
// 'F' or 'E' followed by nothing, or by optional digits giving a width of 1 to 32 (F) or 28
// (E), a '.', and digits giving 1 to 20 decimals. Anything else left over fails the rule it
// stands in; a format wrong before and after the '.' gives both messages.
std::vector<std::string> dataFormatMessages(const char *text);

}  // namespace pds_checks
