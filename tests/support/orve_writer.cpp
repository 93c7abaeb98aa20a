/*
 * Builds ORVE header and data files as byte strings for tests, with every multi-byte value
 * big-endian. OrveHeader and OrveDataRecord collect fields through chained setters that each
 * return *this, and encode only when Bytes is called, so setters may come in any order and a
 * repeated setter keeps its last value. OrveHeaderFile appends encoded headers and returns each
 * one's byte offset, which a test hands to OrveDataRecord::Offsets so that data records point at
 * their headers. OrveDataFile encodes every record under the one OrveLayout it holds. Both file
 * classes write their accumulated bytes through WriteFile.
 */
#include "orve_writer.h"

#include <stdexcept>

#include "test_env.h"

namespace pallasite::testing {

// High byte first, so 0x1234 gives the two chars 0x12 then 0x34.
std::string OrveBe16(uint16_t v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v & 0xff)};
}

std::string OrveBe32(uint32_t v) {
    // Upper half then lower half, so 0x01020304 becomes bytes 01 02 03 04; the second cast keeps
    // only the low 16 bits.
    return OrveBe16(static_cast<uint16_t>(v >> 16)) + OrveBe16(static_cast<uint16_t>(v));
}

// ---------------------------------------------------------------------------------------------

OrveHeader &OrveHeader::Year(uint16_t year) {
    year_ = year;
    return *this;
}
OrveHeader &OrveHeader::Day(uint16_t day) {
    day_ = day;
    return *this;
}
OrveHeader &OrveHeader::Exponent(int8_t exponent) {
    exponent_ = exponent;
    return *this;
}
OrveHeader &OrveHeader::Times(int32_t t1, int32_t t2, int32_t t3, int32_t t4) {
    times_[0] = t1;
    times_[1] = t2;
    times_[2] = t3;
    times_[3] = t4;
    return *this;
}
OrveHeader &OrveHeader::Steps(const std::vector<uint16_t> &steps) {
    steps_ = steps;
    return *this;
}
OrveHeader &OrveHeader::StepCount(uint16_t m) {
    step_count_ = m;
    return *this;
}
OrveHeader &OrveHeader::Sensors(const std::vector<uint16_t> &sensors) {
    sensors_ = sensors;
    return *this;
}
OrveHeader &OrveHeader::SensorCount(uint16_t n) {
    sensor_count_ = n;
    return *this;
}
OrveHeader &OrveHeader::Quality(const std::vector<uint8_t> &bytes) {
    quality_ = bytes;
    return *this;
}
OrveHeader &OrveHeader::Modes(const std::vector<uint8_t> &bytes) {
    modes_ = bytes;
    return *this;
}
OrveHeader &OrveHeader::ModeCount(uint8_t q) {
    mode_count_ = q;
    return *this;
}
OrveHeader &OrveHeader::Tensor(uint16_t rank, const std::vector<std::vector<uint32_t>> &elements) {
    rank_ = rank;
    elements_ = elements;
    return *this;
}
OrveHeader &OrveHeader::Length(uint16_t length) {
    length_ = length;
    return *this;
}

// The order is: length word, year, day, exponent, Q, four times, N, then the step or tensor
// section, sensors, quality and modes. Each count falls back to the size of its vector unless it
// was overridden, which lets a test write counts that disagree with the data.
std::string OrveHeader::Bytes() const {
    std::string b;
    b += OrveBe16(year_) + OrveBe16(day_);
    b += static_cast<char>(exponent_);
    // Q is written before the mode bytes, which are appended last whatever Q says; without an
    // override it is modes_.size() cut to 8 bits.
    b += static_cast<char>(mode_count_.value_or(static_cast<uint8_t>(modes_.size())));
    for (int32_t t : times_)
        b += OrveBe32(static_cast<uint32_t>(t));
    b += OrveBe16(sensor_count_.value_or(static_cast<uint16_t>(sensors_.size())));
    // Calling Tensor replaces the step section: the rank and element count take the place of M and
    // the steps, and steps_ is not written at all.
    if (rank_) {
        b += OrveBe16(*rank_) + OrveBe32(static_cast<uint32_t>(elements_.size()));
        // Indices are written element after element, with no count per element.
        for (const auto &element : elements_)
            for (uint32_t index : element)
                b += OrveBe32(index);
    } else {
        b += OrveBe16(step_count_.value_or(static_cast<uint16_t>(steps_.size())));
        for (uint16_t s : steps_)
            b += OrveBe16(s);
    }
    for (uint16_t s : sensors_)
        b += OrveBe16(s);
    // Without Quality, one zero byte is written per entry of sensors_, not per the overridden N.
    std::vector<uint8_t> quality = quality_.value_or(std::vector<uint8_t>(sensors_.size(), 0));
    b.append(quality.begin(), quality.end());
    b.append(modes_.begin(), modes_.end());
    // The default length counts the 2-byte length word itself. With every default the body is
    // 2+2+1+1+16+2+2+2+2+1 = 31 bytes, so the length is 33.
    uint16_t length = length_.value_or(static_cast<uint16_t>(b.size() + 2));
    return OrveBe16(length) + b;
}

// ---------------------------------------------------------------------------------------------

uint32_t OrveHeaderFile::Add(const OrveHeader &header) {
    return Raw(header.Bytes());
}
uint32_t OrveHeaderFile::Los() {
    // Los and NextFile append only a 2-byte marker word (0xFFFF or 0xFFFE) and return its offset,
    // just as Add does for a record.
    return Raw(OrveBe16(0xFFFF));
}
uint32_t OrveHeaderFile::NextFile() {
    return Raw(OrveBe16(0xFFFE));
}
uint32_t OrveHeaderFile::Raw(const std::string &bytes) {
    // The offset is the file size before appending, so the first record sits at 0.
    uint32_t at = static_cast<uint32_t>(bytes_.size());
    bytes_ += bytes;
    return at;
}
void OrveHeaderFile::Write(const std::string &path) const {
    WriteFile(path, bytes_);
}

// ---------------------------------------------------------------------------------------------

OrveDataRecord &OrveDataRecord::Time(uint32_t ms) {
    time_ = ms;
    return *this;
}
OrveDataRecord &OrveDataRecord::SpinPeriod(int32_t ms) {
    period_ = ms;
    return *this;
}
OrveDataRecord &OrveDataRecord::Word3(uint32_t word) {
    word3_ = word;
    return *this;
}
OrveDataRecord &OrveDataRecord::Offsets(const std::vector<uint32_t> &offsets) {
    offsets_ = offsets;
    return *this;
}
OrveDataRecord &OrveDataRecord::SetCount(int32_t count) {
    set_count_ = count;
    return *this;
}
OrveDataRecord &OrveDataRecord::Nano(uint32_t ns) {
    nano_ = ns;
    return *this;
}
OrveDataRecord &OrveDataRecord::AddSet(const OrveSensorSet &set) {
    sets_.push_back(set);
    return *this;
}

OrveDataRecord OrveDataRecord::Los() {
    OrveDataRecord r;
    // When fill_offsets_ is set, Bytes writes this value into every one of the K offset slots and
    // ignores offsets_.
    r.fill_offsets_ = 0xFFFFFFFFu;
    return r;
}
OrveDataRecord OrveDataRecord::NextFile() {
    OrveDataRecord r;
    r.fill_offsets_ = 0xFFFFFFFEu;
    return r;
}

namespace {

// Counts the values in all four calibration arrays; SetStart adds this total to the sample count
// when it sizes a set.
size_t CalValues(const OrveSensorSet &set) {
    size_t n = 0;
    for (const auto &array : set.cal)
        n += array.size();
    return n;
}

// Ors a w-bit value into the record, most significant bit first, starting `bit` bits after
// byte `base`.
void PutBits(std::string *record, size_t base, size_t bit, int w, uint32_t value) {
    // Only 1 bits are ored in, so the record must already be zeroed; bit 0 is the 0x80 bit of byte
    // base. A zero value never reaches the bounds check.
    for (int i = 0; i < w; ++i) {
        if (!((value >> (w - 1 - i)) & 1u))
            continue;
        size_t at = bit + i;
        size_t byte = base + at / 8;
        if (byte >= record->size())
            throw std::length_error("ORVE data record: a sensor set overruns the record size");
        (*record)[byte] = static_cast<char>((*record)[byte] | (0x80 >> (at % 8)));
    }
}

size_t SampleStart(const OrveLayout &layout) {
    // Samples start after time, period, word 3, the set count (16 bytes in all), the K offset
    // words and the optional nano word. For example, K=2 without nano gives 16+8 = 24.
    return 16 + 4 * static_cast<size_t>(layout.max_nss) + (layout.nano ? 4 : 0);
}

}  // namespace

size_t OrveDataRecord::SetStart(const OrveLayout &layout, size_t j) const {
    size_t at = SampleStart(layout);
    for (size_t i = 0; i < j && i < sets_.size(); ++i)
        at += ((sets_[i].samples.size() + CalValues(sets_[i])) * layout.width + 7) / 8;
    return at;
}

std::string OrveDataRecord::Bytes(const OrveLayout &layout) const {
    std::string r;
    r += OrveBe32(time_) + OrveBe32(static_cast<uint32_t>(period_)) + OrveBe32(word3_);
    for (int k = 0; k < layout.max_nss; ++k) {
        uint32_t off = static_cast<size_t>(k) < offsets_.size() ? offsets_[k] : 0;
        r += OrveBe32(fill_offsets_.value_or(off));
    }
    r += OrveBe32(static_cast<uint32_t>(set_count_.value_or(static_cast<int32_t>(sets_.size()))));
    if (layout.nano)
        r += OrveBe32(nano_);
    // This check comes before the resize, because resize would otherwise truncate the fixed fields
    // silently.
    if (r.size() > layout.data_len)
        throw std::length_error("ORVE data record: the fixed fields overrun the record size");
    if (layout.width != 1 && layout.width != 2 && layout.width != 4 && layout.width != 8 &&
        layout.width != 16 && layout.width != 32)
        throw std::invalid_argument("ORVE data record: no such sample width");
    // Zero-filling to data_len is what PutBits relies on, and every set must fit inside this size.
    r.resize(layout.data_len, '\0');
    const int w = layout.width;
    for (size_t j = 0; j < sets_.size(); ++j) {
        const OrveSensorSet &set = sets_[j];
        size_t base = SetStart(layout, j);
        for (size_t i = 0; i < set.samples.size(); ++i)
            PutBits(&r, base, i * w, w, set.samples[i]);
        // Calibration values start at the byte boundary after the samples. With width 4 and 3
        // samples, 12 bits round up to bit 16; 3 cal values would then reach bit 28, past the
        // set's 24-bit size, and run into the next set.
        size_t bit = (set.samples.size() * w + 7) / 8 * 8;
        for (const auto &array : set.cal) {
            for (uint32_t v : array) {
                PutBits(&r, base, bit, w, v);
                bit += w;
            }
        }
    }
    return r;
}

// ---------------------------------------------------------------------------------------------

OrveDataFile &OrveDataFile::Add(const OrveDataRecord &record) {
    bytes_ += record.Bytes(layout_);
    return *this;
}
OrveDataFile &OrveDataFile::AddPartial(const OrveDataRecord &record, size_t bytes) {
    // The full record is encoded first and then cut; a count larger than the record keeps all of
    // it.
    bytes_ += record.Bytes(layout_).substr(0, bytes);
    return *this;
}
void OrveDataFile::Write(const std::string &path) const {
    WriteFile(path, bytes_);
}

}  // namespace pallasite::testing
