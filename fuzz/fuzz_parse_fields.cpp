// The keyword-table reader: "KEYWORD value" lines through every kind of setter, a block ended by
// "END", then a second block up to another end keyword, then a counted block and a bounded one.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "util/utilities.h"

namespace {

struct Record {
    char c = 0;
    short s = 0;
    int i = 0;
    float f = 0;
    double d = 0;
    char *string = nullptr;
    char text[kParseFieldTextSize] = {};
};

const FieldDesc kTable[] = {
    {"CHAR", offsetof(Record, c), ParseFieldChar},
    {"SHORT", offsetof(Record, s), ParseFieldShort},
    {"INT", offsetof(Record, i), ParseFieldInt},
    {"FLOAT", offsetof(Record, f), ParseFieldFloat},
    {"DOUBLE", offsetof(Record, d), ParseFieldDouble},
    {"STRING", offsetof(Record, string), ParseFieldString},
    {"TEXT", offsetof(Record, text), ParseFieldText},
    {"SKIP", 0, nullptr},
    {nullptr, 0, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = pallasite::fuzz::WriteInput("fields.txt", data, size);
    FILE *stream = std::fopen(path.c_str(), "r");
    if (!stream)
        return 0;
    Record record;
    ParseFields(stream, &record, kTable);
    ParseFieldsUntil(stream, &record, kTable, "STOP");
    ParseFieldsCount count;
    ParseFieldsCounted(stream, &record, kTable, &count);
    // A bounded block: at most 3 lines and 64 bytes, read from what is left.
    ParseFieldsCount bounded;
    bounded.maxLines = 3;
    bounded.maxBytes = 64;
    ParseFieldsCounted(stream, &record, kTable, &bounded);
    if (bounded.lines > 3 || bounded.bytes > 64 || (bounded.endMet && bounded.limitMet))
        std::abort();
    std::fclose(stream);
    std::free(record.string);
    return 0;
}
