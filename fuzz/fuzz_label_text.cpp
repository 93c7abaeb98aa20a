// The product writers' readers of document texts: the first line is a DATA_FORMAT (parsed, and
// when accepted used to format extreme values), the rest the texts of a label (NOTE, DESCRIPTION
// and quoted settings).
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "convert/data_format.h"
#include "convert/label_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const size_t eol = input.find('\n');
    const std::string format_text = input.substr(0, eol);
    const std::string text = eol == std::string::npos ? "" : input.substr(eol + 1);

    LabelContent c;
    c.samples = 3;
    if (ParseDataFormat(format_text, &c.format)) {
        const float values[] = {0.0f, -3e38f, 2.9e38f, -2.9e38f, 1e-30f, -1.5f,
                                std::numeric_limits<float>::quiet_NaN()};
        char buf[kValueRoom];
        for (float v : values)
            if (FormatValue(c.format, v, buf) > kValueRoom)
                std::abort();
        // Values that fit every format are written within the label's ITEM_BYTES.
        for (float v : {0.0f, -1.5f, 1e-30f})
            if (FormatValue(c.format, v, buf) > static_cast<size_t>(c.format.ItemBytes()))
                std::abort();
    }
    c.note = text;
    c.description = text;
    // The settings at most as wide as their fields (the setters cut them): DATA_SET_ID 40,
    // INSTRUMENT_HOST_NAME 60 characters, the short name 5.
    c.data_set_id = text.substr(0, 40);
    c.short_name = text.substr(0, 5);
    c.instrument_host_name = text.substr(0, 60);
    c.data_file = "P.CSV";
    c.product_name = "P";
    const std::string label = BuildLabel(c);
    if (label.size() < 2 || label.compare(label.size() - 2, 2, "\r\n") != 0)
        std::abort();
    // Every line ends with CR LF: no lone CR or LF is left in the label, and every other byte is
    // printable ASCII (the texts' control characters and bytes above 127 became blanks).
    for (size_t i = 0; i < label.size(); ++i) {
        if ((label[i] == '\r') != (i + 1 < label.size() && label[i + 1] == '\n'))
            std::abort();
        const auto b = static_cast<unsigned char>(label[i]);
        if (b != '\r' && b != '\n' && (b < 0x20 || b >= 0x7F))
            std::abort();
    }
    return 0;
}
