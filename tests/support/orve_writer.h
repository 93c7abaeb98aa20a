// Test support: ORVE header and data files (big-endian) made from a small description.
//
//   OrveHeader h;                                  // one header record
//   h.Year(2001).Day(45).Times(1000, 0, 0, 0).Steps({0, 1, 2}).Sensors({0, 1}).Quality({0, 1});
//   OrveHeaderFile hf;
//   uint32_t at = hf.Add(h);                       // its offset, for the data records
//   hf.Los();                                      // a loss-of-signal indicator
//   hf.Write(dir.file("XH"));
//
//   OrveLayout layout{.max_nss = 2, .data_len = 64, .width = 8};
//   OrveDataRecord r;
//   r.Time(3600000).SpinPeriod(6000).Offsets({at}).AddSet({.samples = {1, 2, 3, 4, 5, 6}});
//   OrveDataFile df(layout);
//   df.Add(r).Add(OrveDataRecord::NextFile());
//   df.Write(dir.file("XD"));
//
// Sensor sets are packed at the layout's sample width, most significant bit first: set j starts
// at the first sample plus the sizes of the sets before it, each (samples + calibration values) x
// width rounded up to whole bytes; its calibration arrays follow its samples from the next whole
// byte, bit-contiguous. Where a set's calibration arrays reach past that rounded size (widths
// below 8 whose samples end inside a byte), they overlap the next set exactly as a reader finds
// them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pallasite::testing {

// What a data file's layout takes from the data set's description.
struct OrveLayout {
    int max_nss = 1;         // K, header offsets per record
    uint32_t data_len = 64;  // record size in bytes
    bool nano = false;       // records carry a nanosecond word
    int width = 8;           // sample width in bits: 1, 2, 4, 8, 16 or 32
};

// One header record. The step count M is the number of steps given unless StepCount says
// otherwise (with `smp_id` 2 a header holds one step value whatever M is).
class OrveHeader {
  public:
    OrveHeader &Year(uint16_t year);
    OrveHeader &Day(uint16_t day);
    OrveHeader &Exponent(int8_t exponent);  // of time 1 (default -3: milliseconds)
    OrveHeader &Times(int32_t t1, int32_t t2, int32_t t3, int32_t t4);
    OrveHeader &Steps(const std::vector<uint16_t> &steps);
    OrveHeader &StepCount(uint16_t m);
    OrveHeader &Sensors(const std::vector<uint16_t> &sensors);  // N = their number
    OrveHeader &SensorCount(uint16_t n);                        // N as written
    OrveHeader &Quality(const std::vector<uint8_t> &bytes);     // default: 0 per sensor
    OrveHeader &Modes(const std::vector<uint8_t> &bytes);       // Q = their number
    OrveHeader &ModeCount(uint8_t q);                           // Q as written
    // Format 2 (tensor): rank n, and for each of the m elements its n indices.
    OrveHeader &Tensor(uint16_t rank, const std::vector<std::vector<uint32_t>> &elements);
    OrveHeader &Length(uint16_t length);  // the length word as written (default: the size)

    std::string Bytes() const;

  private:
    uint16_t year_ = 2000, day_ = 1;
    int8_t exponent_ = -3;
    int32_t times_[4] = {};
    std::vector<uint16_t> steps_ = {0};
    std::optional<uint16_t> step_count_;
    std::vector<uint16_t> sensors_ = {0};
    std::optional<uint16_t> sensor_count_;
    std::optional<std::vector<uint8_t>> quality_;
    std::vector<uint8_t> modes_;
    std::optional<uint8_t> mode_count_;
    std::optional<uint16_t> rank_;
    std::vector<std::vector<uint32_t>> elements_;
    std::optional<uint16_t> length_;
};

// A header file: records one after another, and the two indicator records.
class OrveHeaderFile {
  public:
    // Appends the record and returns its offset.
    uint32_t Add(const OrveHeader &header);
    uint32_t Los();
    uint32_t NextFile();
    uint32_t Raw(const std::string &bytes);

    const std::string &Bytes() const { return bytes_; }
    void Write(const std::string &path) const;

  private:
    std::string bytes_;
};

// One sensor set: its samples (N x M values, sensor-major) and the four calibration arrays.
struct OrveSensorSet {
    std::vector<uint32_t> samples;
    std::array<std::vector<uint32_t>, 4> cal = {};
};

class OrveDataRecord {
  public:
    OrveDataRecord &Time(uint32_t ms);
    OrveDataRecord &SpinPeriod(int32_t ms);  // data word 2
    OrveDataRecord &Word3(uint32_t word);
    OrveDataRecord &Offsets(const std::vector<uint32_t> &offsets);  // the rest are 0
    OrveDataRecord &SetCount(int32_t count);  // default: the number of sets added
    OrveDataRecord &Nano(uint32_t ns);        // written when the layout has the word
    OrveDataRecord &AddSet(const OrveSensorSet &set);

    // Records whose header offsets are all the indicator.
    static OrveDataRecord Los();
    static OrveDataRecord NextFile();

    // The record at the layout's size (throws std::length_error when the sets do not fit).
    std::string Bytes(const OrveLayout &layout) const;
    // Byte offset of set j from the record start under the layout.
    size_t SetStart(const OrveLayout &layout, size_t j) const;

  private:
    uint32_t time_ = 0, word3_ = 0, nano_ = 0;
    int32_t period_ = 0;
    std::vector<uint32_t> offsets_;
    std::optional<int32_t> set_count_;
    std::vector<OrveSensorSet> sets_;
    std::optional<uint32_t> fill_offsets_;
};

class OrveDataFile {
  public:
    explicit OrveDataFile(OrveLayout layout) : layout_(layout) {}
    OrveDataFile &Add(const OrveDataRecord &record);
    // A record cut short after `bytes` bytes (a record being written).
    OrveDataFile &AddPartial(const OrveDataRecord &record, size_t bytes);

    const std::string &Bytes() const { return bytes_; }
    void Write(const std::string &path) const;

  private:
    OrveLayout layout_;
    std::string bytes_;
};

// Big-endian encoders.
std::string OrveBe16(uint16_t v);
std::string OrveBe32(uint32_t v);

}  // namespace pallasite::testing
