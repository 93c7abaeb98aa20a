// The window's readers of typed text: the label dialog's length, number and data-format checks,
// the attributes dialog's cut-off and override numbers, and the items dialog's input variable.
// Besides running them on any text, it checks that what a dialog lets through is what its
// callers rely on: a number inside the field's range, a finite value, a data format that the
// conversion run accepts as well.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/data_format.h"
#include "gui/att_form.h"
#include "gui/dsrc_form.h"
#include "gui/pds_checks.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// A number check that passes leaves the number the dialog stores inside [low, high].
void checkNumber(const std::string &message, const char *text, int low, int high) {
    if (message.empty()) {
        const int n = pds_checks::numberOf(text);
        check(n >= low && n <= high);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const char *text = input.c_str();  // up to the first NUL, as a text field gives it
    const std::string typed(text);

    check(pds_checks::lengthMessage(typed, 20, "Target Name").empty() == (typed.size() <= 20));
    checkNumber(pds_checks::fileVersionMessage(text), text, 1, 99);
    checkNumber(pds_checks::releaseIdMessage(text), text, 1, 9999);
    checkNumber(pds_checks::revisionIdMessage(text), text, 0, 9999);

    // A format the label dialog accepts is one the run can write.
    if (pds_checks::dataFormatMessages(text).empty()) {
        DataFormat format;
        check(ParseDataFormat(typed, &format));
    }

    float value = 0.0f;
    if (AttParseNumber(text, &value))
        check(std::isfinite(value));

    if (DsrcInputVariableError(text) == nullptr) {
        errno = 0;
        const long n = std::strtol(text, nullptr, 10);
        check(errno == 0 && n >= -1 && n <= 32767);
    }
    return 0;
}
