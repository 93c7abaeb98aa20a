// The document file (".PLX", also the answer file ".ans" of a batch run): the time block, the
// PDS label-settings block, the data-source block, the item count, one attribute block per item
// and three flag lines. The keyword blocks (time, source) are read by keyword; every other part
// by position, each line's keyword checked. A file that is cut short or has a line missing,
// misplaced or malformed is refused with "file:line: what"; the reader accepts the older block
// versions, blank lines outside the multi-line texts, comment lines inside the keyword blocks, a
// file that ends after the SCF_INPUT_VAR line, and CR LF line ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "convert/dsrc_data.h"
#include "convert/orve_source.h"
#include "convert/pds_data.h"

// Line reader of a document file: counts lines and holds the first failure as
// "name:line: what".
class PlxReader {
  public:
    PlxReader(FILE *stream, std::string name) : _stream(stream), _name(std::move(name)) {}

    FILE *stream() const { return _stream; }
    // The number of the line read last (1-based; 0 before the first).
    int line() const { return _line; }
    // Adds lines and bytes that another reader (the keyword-block reader) consumed.
    void addLines(int n) { _line += n; }
    void addBytes(size_t n) { _bytes += n; }
    // Bytes of the document read so far, and what is left of kMaxDocument.
    size_t bytes() const { return _bytes; }
    size_t bytesLeft() const { return _bytes < kMaxDocument ? kMaxDocument - _bytes : 0; }

    // The next line without its newline and the carriage returns before it; false at the end of the
    // stream or for a line longer than kMaxLine or one past kMaxDocument (then failed).
    bool next(std::string *line);
    // The next line that is not blank; false at the end of the stream.
    bool nextContent(std::string *line);

    // Positional lines: the first word must be `keyword`.
    // A number in [min, max] after the keyword.
    bool intEntry(const char *keyword, long min, long max, long *value);
    // intEntry into a 16-bit or 8-bit field, within its range.
    bool shortEntry(const char *keyword, int16_t *field);
    bool byteEntry(const char *keyword, int8_t *field);
    // As intEntry, where the stream may end instead (*present false, true returned).
    bool optionalIntEntry(const char *keyword, long min, long max, long *value, bool *present);
    bool floatEntry(const char *keyword, float *value);
    // The rest of the line after the keyword and one blank ("" when nothing follows).
    bool textEntry(const char *keyword, std::string *text);
    // A multi-line text: its BYTES line, the keyword line and the lines up to the marker line
    // (three blanks and the marker), the last newline dropped.
    bool longText(const char *bytesKeyword, const char *keyword, const char *marker,
                  std::string *text);
    // A block line `base` (version -1) or `base` "_V" digits (the version).
    bool blockStart(const char *base, int *version);
    // A line holding only `word`.
    bool endWord(const char *word);

    // Records "name:line: what" (the first failure only) and returns false.
    bool fail(const std::string &what);
    bool failAt(int line, const std::string &what);
    const std::string &error() const { return _error; }

    // Longest line and longest multi-line text accepted.
    static constexpr size_t kMaxLine = 1 << 20;
    static constexpr size_t kMaxText = 1 << 20;
    // Largest document, and most lines of a keyword block, accepted: far above anything the
    // window writes, and low enough that a file that never ends (a link to a device, a pipe)
    // is refused instead of read for ever.
    static constexpr size_t kMaxDocument = 16 << 20;
    static constexpr int kMaxBlockLines = 100000;

  private:
    // The next content line split into its first word and the rest; fails at the end.
    bool entry(const char *keyword, std::string *rest);
    // The whole number in `rest` within [min, max].
    bool number(const char *keyword, const std::string &rest, long min, long max, long *value);

    FILE *_stream;
    std::string _name;
    int _line = 0;
    size_t _bytes = 0;
    std::string _block;  // the positional block being read ("" between blocks)
    std::string _error;
};

// Everything a document file holds. The reader fills a copy of the document's records, so what
// the file does not mention keeps its value.
struct PlxContent {
    OrveTime time{};
    PDS_Data pds;
    OrveSource source{};
    std::vector<std::unique_ptr<Dsrc_Data>> items;
    int8_t allSensors = 0;
    int16_t scfInputVar = -1;
    int8_t returnDataQuality = -1;
};

// Reads a whole document file into `content`; false with in.error() set on the first fault.
bool PlxRead(PlxReader &in, PlxContent *content);

// Writes a whole document file: the blocks at depth 0 in file order.
void PlxWrite(FILE *stream, OrveTime *time, const PDS_Data &pds, OrveSource *source,
              const std::vector<const Dsrc_Data *> &items, int8_t allSensors, int16_t scfInputVar,
              int8_t returnDataQuality);
