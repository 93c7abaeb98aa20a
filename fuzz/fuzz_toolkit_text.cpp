// The toolkit's readers of text from outside: compound-string table resources, the spin field's
// typed text and digit filter, help page names, and the time entry rules over arbitrary numbers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/help_client.h"
#include "toolkit/numeric_model.h"
#include "toolkit/time_rules.h"
#include "toolkit/ui_component.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const char *c = text.c_str();  // up to the first NUL, as the toolkit sees it
    const size_t length = std::strlen(c);

    size_t kept = 0;
    for (const std::string &item : splitStringTableItems(c)) kept += item.size();
    check(kept <= length);

    if (std::optional<int> n = NumericModel::readText(c))
        check(NumericModel::readText(std::to_string(*n).c_str()) == n);

    std::vector<char> edit(c, c + length + 1);
    int editLength = static_cast<int>(length);
    NumericModel::filterEdit(0, 0, edit.data(), &editLength);
    check(editLength >= 0 && static_cast<size_t>(editLength) <= length);
    for (int i = 0; i < editLength; ++i) check(edit[i] >= '0' && edit[i] <= '9');

    check(hlp_strip_file_url(c).size() <= length);

    // Two times from the raw bytes, each field any int.
    int fields[14] = {};
    std::memcpy(fields, data, std::min(size, sizeof fields));
    const TimeEntry start{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                          fields[6]};
    const TimeEntry stop{fields[7], fields[8], fields[9], fields[10], fields[11], fields[12],
                         fields[13]};
    const int code = TimeRules::validate(start, stop, 2026);
    check(code >= 0 && code <= 7);
    int month = 0, day = 0, doy = 0;
    TimeRules::doyToMonthDay(start.year, start.dayOfYear, &month, &day);
    check(month >= 0 && month <= 11);
    TimeRules::monthDayToDoy(start.year, start.hour, start.minute, &doy);
    return 0;
}
