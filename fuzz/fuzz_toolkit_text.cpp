// The toolkit's readers of text from outside: compound-string table resources, the spin field's
// typed text (read, taken into a bounded value) and digit filter, help page names, the time
// dialog's stored start/stop texts, and the time entry rules over arbitrary numbers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "convert/orve_source.h"
#include "toolkit/help_client.h"
#include "toolkit/numeric_model.h"
#include "toolkit/time_dialog.h"
#include "toolkit/time_rules.h"
#include "toolkit/ui_component.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// The spin field's model never repeats here: no arrow is armed.
class NoTimer : public RepeatTimer {
  public:
    void start(unsigned long, std::function<void()>) override {}
    void stop() override {}
    bool pending() const override { return false; }
};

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

    // Typed into a field bounded as a day of year: taken only when it reads and lies inside.
    NoTimer timer;
    NumericModel field(timer, [] {});
    field.setRange(1, 366);
    check(field.setValue(100));
    const std::optional<int> typed = NumericModel::readText(c);
    const bool inside = typed && *typed >= 1 && *typed <= 366;
    check(field.takeText(c) == inside);
    check(field.value() == (inside ? *typed : 100));

    // A stored start or stop text: two-digit hour, minute and second, or -1 and -2 as they stand.
    const int seconds = TimeDialog::parseSecondsOfDay(c);
    check(seconds >= -(9 * 3600 + 9 * 60 + 9) && seconds <= 99 * 3600 + 99 * 60 + 99);
    SdvData slot{7, "unchanged"};
    int32_t storedYear = 1, storedDay = 2;
    TimeDialog::setTimeEntry(c, &slot, &storedYear, &storedDay);
    if (slot.value == 7 && std::strcmp(slot.text, "unchanged") == 0) {
        check(storedYear == 1 && storedDay == 2);
    } else {
        check(std::strlen(slot.text) < sizeof slot.text);
        check(std::strncmp(slot.text, c, sizeof slot.text - 1) == 0);
        check(slot.value == TimeDialog::parseSecondsOfDay(slot.text));
    }

    std::vector<char> edit(c, c + length + 1);
    int editLength = static_cast<int>(length);
    NumericModel::filterEdit(0, 0, edit.data(), &editLength);
    check(editLength >= 0 && static_cast<size_t>(editLength) <= length);
    for (int i = 0; i < editLength; ++i) check(edit[i] >= '0' && edit[i] <= '9');

    check(hlp_strip_file_url(c).size() <= length);
    // A page name's anchor is what stripping drops: the two make up the name again.
    if (const std::optional<std::string> anchor = hlp_get_anchor(c)) {
        const std::string plain = std::strncmp(c, "file:", 5) == 0 ? c + 5 : c;
        check(hlp_strip_file_url(c) + "#" + *anchor == plain);
    }
    check(!hlp_is_html_gz(c) || !hlp_is_html(c));
    check(!hlp_is_gif(c) || !hlp_is_html(c));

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
