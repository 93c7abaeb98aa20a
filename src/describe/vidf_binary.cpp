#include "describe/vidf_binary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "describe/desc_language.h"
#include "describe/vidf_codes.h"

namespace {

// Reads the file's 32-bit little-endian words and blocks, never past its end.
class Reader {
  public:
    explicit Reader(const std::string &bytes) : s_(bytes) {}
    bool Word(uint32_t *w) {
        if (s_.size() - pos_ < 4)
            return false;
        const auto *p = reinterpret_cast<const unsigned char *>(s_.data() + pos_);
        *w = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        pos_ += 4;
        return true;
    }
    // Reads a block of `length` bytes as 32-bit words.
    bool Words(uint32_t length, std::vector<uint32_t> *out) {
        if (length % 4 != 0 || s_.size() - pos_ < length)
            return false;
        out->resize(length / 4);
        for (uint32_t &w : *out)
            Word(&w);
        return true;
    }
    bool Bytes(uint32_t length, std::vector<unsigned char> *out) {
        if (s_.size() - pos_ < length)
            return false;
        out->assign(s_.begin() + static_cast<long>(pos_),
                    s_.begin() + static_cast<long>(pos_ + length));
        pos_ += length;
        return true;
    }
    bool Skip(size_t n) {
        if (s_.size() - pos_ < n)
            return false;
        pos_ += n;
        return true;
    }

  private:
    const std::string &s_;
    size_t pos_ = 0;
};

bool WithinData(const std::vector<uint32_t> &offsets, uint32_t data_length) {
    return std::all_of(offsets.begin(), offsets.end(),
                       [&](uint32_t o) { return o <= data_length; });
}

int Load(vidf_str *r, const std::string &bytes) {
    Reader in(bytes);
    if (bytes.size() < 8)
        return -802;
    std::memcpy(r->version, bytes.data(), 8);
    r->version[8] = '\0';
    in.Skip(8);
    if (std::memcmp(r->version, "V2.1", 4) != 0)
        return -802;
    uint32_t l1, t, l2, k, l3, l4;
    std::vector<uint32_t> general, tables, constants;
    if (!in.Word(&l1) || l1 > 4 * kVidfGeneralOffsets || !in.Words(l1, &general))
        return -802;
    if (!in.Word(&t) || !in.Word(&l2) || !in.Words(l2, &tables))
        return -803;
    if (!in.Word(&k) || !in.Word(&l3) || !in.Words(l3, &constants))
        return -804;
    std::vector<unsigned char> data;
    if (!in.Word(&l4) || !in.Bytes(l4, &data))
        return -802;
    // Only offsets 0 to 52 address general fields; the rest of the block is not used.
    std::vector<uint32_t> used(general.begin(),
                               general.begin() + std::min<size_t>(general.size(), 53));
    if (!WithinData(used, l4))
        return -802;
    if (!WithinData(tables, l4))
        return -803;
    if (!WithinData(constants, l4))
        return -804;
    if (t > static_cast<uint32_t>(INT32_MAX))
        return -803;
    if (k > static_cast<uint32_t>(INT32_MAX))
        return -804;
    std::copy(general.begin(), general.end(), r->offsets);
    r->num_general = static_cast<uint32_t>(general.size());
    r->num_tbls = static_cast<int32_t>(t);
    r->num_consts = static_cast<int32_t>(k);
    r->tbl_offsets = std::move(tables);
    r->const_offsets = std::move(constants);
    r->data = std::move(data);
    return 1;
}

// The byte range [start, end) of offset `i` of a block; the end of the last field is the end
// of the data when the block holds no further offset. False when the field lies outside.
bool Range(const uint32_t *offsets, size_t count, size_t i, size_t data_size, size_t *start,
           size_t *end) {
    if (i >= count)
        return false;
    *start = offsets[i];
    *end = i + 1 < count ? offsets[i + 1] : data_size;
    return *start <= *end && *end <= data_size;
}

// Whether table `t` holds text values (its type byte, code 54, is 1).
bool TextTable(const vidf_str &r, size_t t) {
    size_t start, end;
    if (!Range(r.tbl_offsets.data(), r.tbl_offsets.size(), 15 * t + 2, r.data.size(), &start, &end))
        return false;
    return end > start && r.data[start] == 1;
}

}  // namespace

int create_struct(vidf_str **record) {
    vidf_str *r = new (std::nothrow) vidf_str();
    if (!r)
        return -801;
    *record = r;
    return 1;
}

void delete_vidf_str(vidf_str *record) {
    delete record;
}

int ParseOldVIDF(vidf_str *record, const char *path) {
    bool not_regular = false;
    FILE *stream = OpenRegularFile(path, &not_regular);
    if (!stream)
        return -809;
    std::string bytes;
    bool ok = ReadDescStream(stream, &bytes);
    std::fclose(stream);
    if (!ok)
        return -809;
    free_vidf_str(record);
    int r = Load(record, bytes);
    if (r != 1) {
        // Keep the tag for inspection; nothing of a malformed file is used.
        char tag[9];
        std::memcpy(tag, record->version, sizeof tag);
        free_vidf_str(record);
        std::memcpy(record->version, tag, sizeof tag);
    }
    return r;
}

void free_vidf_str(vidf_str *record) {
    if (!record)
        return;
    std::vector<unsigned char>().swap(record->data);
    std::vector<uint32_t>().swap(record->tbl_offsets);
    std::vector<uint32_t>().swap(record->const_offsets);
    std::memset(record->offsets, 0, sizeof record->offsets);
    std::memset(record->version, 0, sizeof record->version);
    record->num_general = 0;
    record->num_tbls = 0;
    record->num_consts = 0;
}

int ReadIdfMemInto(const vidf_str &r, VIDFOut out, int code, int index, uint32_t first,
                   int32_t count) {
    if (code < 0 || code > 71)
        return -806;
    const VIDFFieldInfo *info = VIDFFieldInfoOf(static_cast<unsigned>(code));
    size_t start = 0, end = 0;
    bool ok;
    if (code < 52) {
        ok =
            Range(r.offsets, r.num_general, static_cast<size_t>(code), r.data.size(), &start, &end);
    } else if (code <= 66) {
        if (index < 0 || index >= r.num_tbls)
            return -807;
        ok = Range(r.tbl_offsets.data(), r.tbl_offsets.size(),
                   15 * static_cast<size_t>(index) + static_cast<size_t>(code - 52), r.data.size(),
                   &start, &end);
    } else {
        if (index < 0 || index >= r.num_consts)
            return -808;
        ok = Range(r.const_offsets.data(), r.const_offsets.size(),
                   5 * static_cast<size_t>(index) + static_cast<size_t>(code - 67), r.data.size(),
                   &start, &end);
    }
    // An empty field is "empty" to a whole-field read and too short for any counted one.
    if (!ok || end == start)
        return count < 1 ? -806 : -805;
    const size_t field = end - start;
    const bool text_table = code == 66 && TextTable(r, static_cast<size_t>(index));
    const size_t s = text_table ? 21 : info->binary_size;
    const size_t record_len = text_table ? 21 : info->record;
    // Where the slice begins; a first element past the field is an error too.
    const uint64_t skip = uint64_t{s} * first;
    if (skip >= field)
        return -805;
    const size_t available = field - static_cast<size_t>(skip);
    size_t bytes;
    if (count < 1) {
        bytes = available;
    } else {
        bytes = static_cast<size_t>(count) * s;
        if (bytes > available)
            return -805;
    }
    const unsigned char *source = r.data.data() + start + skip;
    if (record_len == 0)
        return VIDFWritten(out.Write(0, source, bytes));

    // Text fields: one pointer per record, each record wholly inside the field.
    size_t pointers;
    size_t lead = 0;  // records skipped in front of the first pointer
    if (!text_table) {
        if (index < 0)
            return -805;
        lead = static_cast<size_t>(index);
    }
    if (count < 1) {
        size_t records = available / record_len;
        if (records <= lead)
            return -805;
        pointers = records - lead;
    } else {
        pointers = bytes / record_len;
        if ((lead + pointers) * record_len > available)
            return -805;
    }
    std::vector<const char *> slots(pointers);
    for (size_t i = 0; i < pointers; ++i)
        slots[i] = reinterpret_cast<const char *>(source + (lead + i) * record_len);
    return VIDFWritten(out.Write(0, slots.data(), pointers * sizeof(const char *)));
}

int ReadIdfInto(const vidf_str &r, int disk, VIDFOut out, int code, int index, uint32_t first,
                int32_t count) {
    // Fields a binary file cannot hold: fixed answers.
    VIDFFixedAnswer fixed;
    if (code >= 0 && VIDFBinaryFixedAnswer(static_cast<VIDFFieldCode>(code), &fixed))
        return VIDFWritten(out.WriteWord(0, fixed.bits, fixed.size));
    if (code < 0 || (code > 71 && code != 110 && code != 118 && code != 128))
        return -806;
    if (disk != 0) {
        std::fputs("read_idf_disk no longer supported!!!\n", stderr);
        return -810;
    }
    // One zero per calibration set or sensor, cut to the room of a cutting destination.
    auto zeros = [&out](size_t n, size_t width) {
        if (out.cuts())
            n = std::min(n, out.Room(width));
        return VIDFWritten(out.Zero(0, n * width));
    };
    if (code == 110 || code == 128) {
        // The number of calibration sets is the first byte of the whole field.
        std::vector<unsigned char> field;
        int res = ReadIdfMemInto(r, VIDFOut(&field), 18, 0, 0, -1);
        if (res != 1)
            return res;
        return zeros(field[0], 1);
    }
    if (code == 118) {
        uint16_t n = 0;
        int res = ReadIdfMemInto(r, VIDFOut(&n, 2), 23, 0, 0, 1);
        if (res != 1)
            return res;
        return zeros(n, 4);
    }
    if (code == 44) {
        std::vector<unsigned char> raw;
        int res = ReadIdfMemInto(r, VIDFOut(&raw), 44, index, first, count);
        if (res != 1)
            return res;
        std::vector<int16_t> values = VIDFElements<int16_t>(raw);
        // As many values as asked for; count -1 asks for the number of pitch-angle tables, and
        // any other count below 1 for none.
        size_t n = count >= 1 ? values.size() : 0;
        if (count == -1) {
            n = values.size();
            uint16_t tables = 0;
            if (ReadIdfMemInto(r, VIDFOut(&tables, 2), 42, 0, 0, 1) == 1)
                n = std::min<size_t>(n, tables);
        }
        for (size_t i = 0; i < n; ++i) {
            int32_t wide = values[i];
            if (!out.Write(4 * i, &wide, 4))
                return -805;
        }
        return 1;
    }
    return ReadIdfMemInto(r, out, code, index, first, count);
}

size_t VIDFBinaryElementBytes(const vidf_str &r, int code, int index) {
    if (code < 0)
        return 0;
    const VIDFFieldInfo *info = VIDFFieldInfoOf(static_cast<VIDFFieldCode>(code));
    if (!info)
        return 0;
    VIDFFixedAnswer fixed;
    if (VIDFBinaryFixedAnswer(static_cast<VIDFFieldCode>(code), &fixed))
        return fixed.size;
    switch (code) {
        case 44:  // 16-bit values widened to 32 bits
        case 118:
            return 4;
        case 110:
        case 128:
            return 1;
        default:
            break;
    }
    if (code == 66 && index >= 0 && TextTable(r, static_cast<size_t>(index)))
        return sizeof(const char *);
    // Text fields: one pointer per record of an element (five for a code-4 element).
    if (info->record)
        return info->binary_size / info->record * sizeof(const char *);
    return info->binary_size;
}

namespace {

// The destination of a classic read: with a count of 1 or more it holds that many elements.
VIDFOut ClassicOut(const vidf_str &r, void *destination, int code, int index, short count) {
    if (count < 1)
        return VIDFOut::Unbounded(destination);
    return VIDFOut::Cutting(destination,
                            static_cast<size_t>(count) * VIDFBinaryElementBytes(r, code, index));
}

}  // namespace

int read_idf(vidf_str *record, int disk, void *destination, short code, short index, unsigned first,
             short count) {
    return ReadIdfInto(*record, disk, ClassicOut(*record, destination, code, index, count), code,
                       index, first, count);
}

int read_idf_mem(vidf_str *record, void *destination, short code, short index, unsigned first,
                 short count) {
    return ReadIdfMemInto(*record, ClassicOut(*record, destination, code, index, count), code,
                          index, first, count);
}
