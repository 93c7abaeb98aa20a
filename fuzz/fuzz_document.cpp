// The document file reader: the input is read as a document of the catalogued source
// P/M/E/I/ABC. Whatever it accepts must be written as a file that it reads again, and that file
// must stay the same from then on.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue_fixture.h"
#include "convert/pallasitedata.h"
#include "fuzz_input.h"
#include "golden_document.h"

namespace {

using pallasite::testing::CataloguedSource;
using pallasite::testing::ReadDocumentText;
using pallasite::testing::WrittenDocument;

// A document whose time does not follow the clock, so that two writes can be compared.
struct FixedDocument : Pallasitedata {
    FixedDocument() { OrveTimeSetAt(timeRecord(), 0); }
};

// Reads a text into a new document and returns what it writes; aborts when the text is refused.
std::string Rewritten(const std::string &text) {
    FixedDocument doc;
    if (ReadDocumentText(doc, text, "rewritten") != 1) {
        std::fprintf(stderr, "written document refused: %s\n", doc.readError().c_str());
        std::abort();
    }
    return WrittenDocument(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static CataloguedSource source;
    const std::string path = pallasite::fuzz::WriteInput("document.PLX", data, size);
    FILE *stream = std::fopen(path.c_str(), "r");
    if (!stream)
        return 0;
    FixedDocument doc;
    const int status = doc.read(stream, "input");
    std::fclose(stream);
    if (status != 1)
        return 0;
    const std::string second = Rewritten(WrittenDocument(doc));
    if (Rewritten(second) != second)
        std::abort();
    return 0;
}
