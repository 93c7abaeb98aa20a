/*
 * Reads and writes a plain-text document of keyword lines in a fixed order: a time block, a PDS
 * label block, a source block, a count of data items followed by each item, then three closing
 * flags. PlxReader takes lines one at a time from a stream, keeping a line number, a byte total
 * and the open block's name, and keeps only the first failure as "name:line: message". The keyword
 * blocks are parsed by readers outside this class that take the raw stream, so PlxRead bounds them
 * with BlockBounds and adds their lines and bytes back through BlockEnded to keep the reader's
 * counters right. PlxWrite emits the same order that PlxRead expects.
 */
#include "convert/plx_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// True for an empty line as well, so nextContent passes over both empty and all-space lines.
bool IsBlank(const std::string &line) {
    for (char c : line)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Splits off the first word (after leading white space); `rest` is what follows the one
// separator behind it.
void SplitWord(const std::string &line, std::string *word, std::string *rest) {
    // Only one separator is dropped, so for "KEY  5" the rest is " 5"; number trims it, but
    // textEntry keeps such leading space. A line holding just the word gives an empty rest.
    size_t start = 0;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start])))
        ++start;
    size_t end = start;
    while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
        ++end;
    *word = line.substr(start, end - start);
    *rest = end < line.size() ? line.substr(end + 1) : std::string();
}

std::string Trimmed(const std::string &text) {
    size_t start = 0, end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(start, end - start);
}

constexpr int kSecondsPerDay = 86400;
constexpr int64_t kNanosecondsPerSecond = 1000000000;

struct TimeSlotCheck {
    int slot;
    const char *keyword;
};

// The time block's slots as read: complete texts, seconds of day, units and residuals. Only the
// slots that the block set are checked (the others keep the document's values); the rows of the
// time's keyword table are its slots in order, so a slot's row line is the line that set it.
bool CheckTime(PlxReader &in, const OrveTime &time, const ParseFieldsCount &count, int blockEnd) {
    const auto lineOf = [&](int row) { return blockEnd - count.lines + count.rowLines[row]; };
    for (const TimeSlotCheck &c :
         {TimeSlotCheck{kTimeStart, "START_TIME"}, TimeSlotCheck{kTimeStop, "STOP_TIME"}}) {
        // A zero row line means this block never set the slot, so it is not checked.
        if (count.rowLines[c.slot] == 0)
            continue;
        const SdvData &slot = time.slots[c.slot];
        int y, d, h, m, s;
        // All five fields must scan, or the text is refused.
        if (OrveTimeScanText(slot.text, &y, &d, &h, &m, &s) != 5)
            return in.failAt(lineOf(c.slot), std::string(c.keyword) + " \"" + slot.text +
                                                 "\" is not \"yyyyddd hh mm ss\"");
        // Both ends are allowed, so 86400 itself passes.
        if (slot.value < 0 || slot.value > kSecondsPerDay)
            return in.failAt(lineOf(c.slot), std::string(c.keyword) + " second of day " +
                                                 std::to_string(slot.value) +
                                                 " is outside 0 to 86400");
    }
    struct ResidualCheck {
        int value, unit;
        const char *keyword;
    };
    for (const ResidualCheck &c :
         {ResidualCheck{kTimeStartResidual, kTimeStartResidualUnit, "START_TIME"},
          ResidualCheck{kTimeStopResidual, kTimeStopResidualUnit, "STOP_TIME"}}) {
        if (count.rowLines[c.unit] != 0) {
            const int32_t unit = time.slots[c.unit].value;
            // Only the three unit codes from nanoseconds to milliseconds are allowed.
            if (unit < kResidualNanoseconds || unit > kResidualMilliseconds)
                return in.failAt(lineOf(c.unit), std::string(c.keyword) + "_RESIDUAL_UNIT " +
                                                     std::to_string(unit) + " is not 0, 1 or 2");
        }
        // A residual is checked when either its value or its unit was set, because either one
        // changes the nanoseconds that the residual gives.
        if (count.rowLines[c.value] == 0 && count.rowLines[c.unit] == 0)
            continue;
        const int64_t ns = c.value == kTimeStartResidual ? OrveTimeStartResidual(&time)
                                                         : OrveTimeStopResidual(&time);
        if (ns < 0 || ns > kNanosecondsPerSecond) {
            // The failure is put on the value's line when the block set the value, else on the
            // unit's line.
            const int row = count.rowLines[c.value] != 0 ? c.value : c.unit;
            return in.failAt(lineOf(row), std::string(c.keyword) + " residual of " +
                                              std::to_string(ns) +
                                              " ns is outside 0 to one second");
        }
    }
    return true;
}

}  // namespace

// ---- PlxReader ----

bool PlxReader::next(std::string *line) {
    line->clear();
    int c = 0;
    bool any = false;
    while ((c = std::getc(_stream)) != EOF) {
        // Every byte counts against the document limit, newlines included. The line number is
        // raised before failing so the message names the line being read.
        if (++_bytes > kMaxDocument) {
            ++_line;
            return fail((_block.empty() ? std::string("the document")
                                        : "the block " + _block + " is not ended: the document") +
                        " is longer than " + std::to_string(kMaxDocument) + " bytes");
        }
        any = true;
        if (c == '\n')
            break;
        // The limit counts the line's characters without its newline.
        if (line->size() >= kMaxLine) {
            ++_line;
            return fail("line longer than " + std::to_string(kMaxLine) + " characters");
        }
        line->push_back(static_cast<char>(c));
    }
    // False only when the stream gave no byte at all, so a last line without a newline is still
    // returned.
    if (!any)
        return false;
    ++_line;
    // Trailing carriage returns are dropped, so lines ending in CR LF read like LF lines.
    while (!line->empty() && line->back() == '\r')
        line->pop_back();
    return true;
}

bool PlxReader::nextContent(std::string *line) {
    while (next(line))
        if (!IsBlank(*line))
            return true;
    return false;
}

bool PlxReader::entry(const char *keyword, std::string *rest) {
    std::string line;
    if (!nextContent(&line)) {
        // When nextContent stopped on a read failure, that message stands and no end-of-file
        // message is added.
        if (_error.empty())
            fail(std::string("the file ends where ") + keyword + " is expected");
        return false;
    }
    std::string word;
    SplitWord(line, &word, rest);
    if (word != keyword)
        return fail(std::string(keyword) + " expected, found \"" + word + "\"");
    return true;
}

bool PlxReader::number(const char *keyword, const std::string &rest, long min, long max,
                       long *value) {
    const std::string number = Trimmed(rest);
    char *end = nullptr;
    errno = 0;
    // Base 10 only. The number must fill the whole trimmed text: " 12 " gives 12, while "12x", an
    // empty text and a value past the range of long fail.
    const long v = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || errno == ERANGE)
        return fail(std::string(keyword) + " needs a whole number, found \"" + number + "\"");
    if (v < min || v > max)
        return fail(std::string(keyword) + " " + number + " is outside " + std::to_string(min) +
                    " to " + std::to_string(max));
    *value = v;
    return true;
}

bool PlxReader::intEntry(const char *keyword, long min, long max, long *value) {
    std::string rest;
    return entry(keyword, &rest) && number(keyword, rest, min, max, value);
}

bool PlxReader::shortEntry(const char *keyword, int16_t *field) {
    long v = 0;
    if (!intEntry(keyword, INT16_MIN, INT16_MAX, &v))
        return false;
    *field = static_cast<int16_t>(v);
    return true;
}

bool PlxReader::byteEntry(const char *keyword, int8_t *field) {
    long v = 0;
    if (!intEntry(keyword, INT8_MIN, INT8_MAX, &v))
        return false;
    *field = static_cast<int8_t>(v);
    return true;
}

bool PlxReader::optionalIntEntry(const char *keyword, long min, long max, long *value,
                                 bool *present) {
    *present = false;
    std::string line;
    // A clean end of file means the entry is absent (true, present false). A different word is a
    // failure, not an absent entry.
    if (!nextContent(&line))
        return _error.empty();
    std::string word, rest;
    SplitWord(line, &word, &rest);
    if (word != keyword)
        return fail(std::string(keyword) + " expected, found \"" + word + "\"");
    *present = true;
    return number(keyword, rest, min, max, value);
}

bool PlxReader::floatEntry(const char *keyword, float *value) {
    std::string rest;
    if (!entry(keyword, &rest))
        return false;
    const std::string number = Trimmed(rest);
    char *end = nullptr;
    errno = 0;
    const float v = std::strtof(number.c_str(), &end);
    // A range error is refused only when the result is infinite, so values too small to represent
    // are taken as read.
    if (number.empty() || *end != '\0' || (errno == ERANGE && std::isinf(v)))
        return fail(std::string(keyword) + " needs a number, found \"" + number + "\"");
    *value = v;
    return true;
}

bool PlxReader::textEntry(const char *keyword, std::string *text) {
    return entry(keyword, text);
}

bool PlxReader::longText(const char *bytesKeyword, const char *keyword, const char *marker,
                         std::string *text) {
    long bytes = 0;
    if (!intEntry(bytesKeyword, 0, LONG_MAX, &bytes))
        return false;
    std::string first;
    if (!entry(keyword, &first))
        return false;
    // Failures from here on name the keyword line, where the text began, not the line reached.
    const int start = _line;
    const std::string markerLine = std::string("   ") + marker;
    std::string collected = first + "\n";
    std::string line;
    for (;;) {
        // Lines are taken raw, blank ones included, until a line equal to three spaces and the
        // marker.
        if (!next(&line)) {
            if (_error.empty())
                failAt(start, std::string(keyword) + " text is not ended by " + marker);
            return false;
        }
        if (line == markerLine)
            break;
        collected += line;
        collected += '\n';
        // The size is checked after each line is added, so the collected text never passes
        // kMaxText by more than one line.
        if (collected.size() > kMaxText)
            return failAt(start, std::string(keyword) + " text is longer than " +
                                     std::to_string(kMaxText) + " bytes");
    }
    // Safe to drop because the keyword line always adds a newline, even when its own text is
    // empty.
    collected.pop_back();  // the newline the writer put after the text
    *text = std::move(collected);
    return true;
}

bool PlxReader::blockStart(const char *base, int *version) {
    std::string line;
    if (!nextContent(&line)) {
        if (_error.empty())
            fail(std::string("the file ends where ") + base + " is expected");
        return false;
    }
    std::string word, rest;
    SplitWord(line, &word, &rest);
    const size_t baseLength = std::strlen(base);
    // The block word must be alone on its line and begin with the base name.
    if (!Trimmed(rest).empty() || word.compare(0, baseLength, base) != 0)
        return fail(std::string(base) + " expected, found \"" + Trimmed(line) + "\"");
    const std::string tail = word.substr(baseLength);
    // The bare base name means a block without a version, given as -1.
    if (tail.empty()) {
        *version = -1;
        _block = word;
        return true;
    }
    const std::string digits = tail.size() > 2 ? tail.substr(2) : std::string();
    // Only "_V" and one to six digits are accepted after the base, so "BASE_V12" gives 12 and
    // "BASE_X1" fails.
    if (tail.compare(0, 2, "_V") != 0 || digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return fail("unknown block \"" + word + "\"");
    *version = std::atoi(digits.c_str());
    // The block name is kept for the byte-limit message in next until endWord clears it.
    _block = word;
    return true;
}

bool PlxReader::endWord(const char *word) {
    std::string line;
    if (!nextContent(&line)) {
        if (_error.empty())
            fail(std::string("the file ends where ") + word + " is expected");
        return false;
    }
    if (Trimmed(line) != word)
        return fail(std::string(word) + " expected, found \"" + Trimmed(line) + "\"");
    _block.clear();
    return true;
}

bool PlxReader::fail(const std::string &what) {
    return failAt(_line, what);
}

bool PlxReader::failAt(int line, const std::string &what) {
    // Later failures are dropped, so the message names where reading first went wrong.
    if (_error.empty())
        _error = _name + ":" + std::to_string(line) + ": " + what;
    return false;
}

// ---- the whole file ----

namespace {

// Bounds a keyword block's read by the block's line limit and what is left of the document.
ParseFieldsCount BlockBounds(const PlxReader &in) {
    ParseFieldsCount count;
    count.maxLines = PlxReader::kMaxBlockLines;
    // A block may use no more bytes than the document limit leaves.
    count.maxBytes = in.bytesLeft();
    return count;
}

// After a keyword block's read: the lines and bytes it took, and false (failed) when it was not
// ended, saying whether a bound stopped it.
bool BlockEnded(PlxReader &in, const ParseFieldsCount &count, const char *block) {
    // The counts are added even on failure, so the message carries the line where the block
    // stopped.
    in.addLines(count.lines);
    in.addBytes(count.bytes);
    if (count.endMet)
        return true;
    std::string what = std::string("the ") + block + " is not ended by END";
    // Reaching the line limit means the line bound stopped the block; otherwise it was the byte
    // bound.
    if (count.limitMet)
        what += count.lines >= PlxReader::kMaxBlockLines
                    ? " within " + std::to_string(PlxReader::kMaxBlockLines) + " lines"
                    : ": the document is longer than " + std::to_string(PlxReader::kMaxDocument) +
                          " bytes";
    return in.fail(what);
}

}  // namespace

bool PlxRead(PlxReader &in, PlxContent *content) {
    ParseFieldsCount count = BlockBounds(in);
    OrveTimeRead(in.stream(), &content->time, &count);
    if (!BlockEnded(in, count, "time block (ORVE_TIME)"))
        return false;
    // By now the reader's line is the block's last line, which is the end that lineOf counts back
    // from.
    if (!CheckTime(in, content->time, count, in.line()))
        return false;

    if (!content->pds.read(in))
        return false;

    count = BlockBounds(in);
    OrveSourceRead(in.stream(), &content->source, &count);
    if (!BlockEnded(in, count, "source block (OrveSource)"))
        return false;

    long items = 0;
    if (!in.intEntry("NUM_SOURCES_DEFINED", 0, INT32_MAX, &items))
        return false;
    content->items.clear();
    for (long i = 1; i <= items; ++i) {
        // Items are numbered from 1 in the order they are read.
        auto item = std::make_unique<Dsrc_Data>(static_cast<int32_t>(i));
        if (!item->read(in))
            return false;
        content->items.push_back(std::move(item));
    }

    if (!in.byteEntry("ALL_SENSOR_FLAG", &content->allSensors) ||
        !in.shortEntry("SCF_INPUT_VAR", &content->scfInputVar))
        return false;
    long value = 0;
    // Files written before the data-quality flag existed end here: the quality column is on.
    bool present = false;
    if (!in.optionalIntEntry("RETURN_DATA_QUALITY", INT8_MIN, INT8_MAX, &value, &present))
        return false;
    content->returnDataQuality = present ? static_cast<int8_t>(value) : int8_t{1};
    std::string line;
    // A present flag must be the document's last content; anything after it is a failure.
    if (present && in.nextContent(&line))
        return in.fail("text after the RETURN_DATA_QUALITY line");
    // nextContent also returns false on a read failure, so the recorded error is checked before
    // reading is taken as done.
    if (!in.error().empty())
        return false;

    // The oldest label block leaves "Wait": the prefix is the virtual instrument's name (cut to
    // the prefix's width by its setter).
    if (std::strcmp(content->pds.fileNamePrefix(), "Wait") == 0)
        content->pds.setFileNamePrefix(content->source.slots[kSourceVirtualInstrument].text);
    return true;
}

void PlxWrite(FILE *stream, OrveTime *time, const PDS_Data &pds, OrveSource *source,
              const std::vector<const Dsrc_Data *> &items, int8_t allSensors, int16_t scfInputVar,
              int8_t returnDataQuality) {
    // Written in the order PlxRead takes. The quality flag is always written, so a file written
    // here never takes the reader's absent-flag default.
    OrveTimeWrite(stream, time, 0);
    pds.write(stream, 0);
    OrveSourceWrite(source, stream, 0);
    std::fprintf(stream, "NUM_SOURCES_DEFINED %d\n", static_cast<int>(items.size()));
    for (const Dsrc_Data *item : items)
        item->write(stream, 0);
    std::fprintf(stream, "ALL_SENSOR_FLAG %d\n", allSensors);
    std::fprintf(stream, "SCF_INPUT_VAR %ld\n", static_cast<long>(scfInputVar));
    std::fprintf(stream, "RETURN_DATA_QUALITY %d\n", returnDataQuality);
}
