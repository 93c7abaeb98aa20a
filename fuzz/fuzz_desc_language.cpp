// The description-file language in both dialects (VIDF and PIDF), parsed from the bytes.
#include "describe/desc_language.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text = pallasite::fuzz::InputText(data, size);
    for (const DescDialect *dialect : {&DescDialect::Vidf(), &DescDialect::Pidf()}) {
        DescErrorReporter reporter(*dialect);
        ParseDescBuffer(text, "input", *dialect, reporter);
    }
    return 0;
}
