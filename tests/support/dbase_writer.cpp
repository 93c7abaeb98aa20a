#include "dbase_writer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_testing.h"
#include "catalogue/dbf.h"

namespace pallasite::testing {

namespace {

struct FieldLayout {
    const char *name;
    char type;
    unsigned length;
};
// The table's fields in record order; the first four are the index key.
constexpr FieldLayout kFields[] = {
    {"V_INST", 'C', 8}, {"B_YR", 'N', 4},  {"B_DAY", 'N', 3},  {"B_MSEC", 'N', 8},
    {"E_YR", 'N', 4},   {"E_DAY", 'N', 3}, {"E_MSEC", 'N', 8},
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];
constexpr size_t kKeyLength = 8 + 4 + 3 + 8;
constexpr size_t kRecordLength = 1 + kKeyLength + 4 + 3 + 8;

void Put16(std::string &out, size_t at, uint32_t v) {
    out[at] = static_cast<char>(v & 0xff);
    out[at + 1] = static_cast<char>((v >> 8) & 0xff);
}

void Put32(std::string &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

std::string Cut(std::string bytes, size_t cut) {
    bytes.resize(bytes.size() - std::min(cut, bytes.size()));
    return bytes;
}

}  // namespace

DbaseWriter &DbaseWriter::Add(const std::string &vinst, CatalogueTime begin, CatalogueTime end) {
    rows_.push_back({vinst, begin, end});
    return *this;
}

std::string DbaseWriter::RecordText(const Row &r) const {
    char text[kRecordLength + 1];
    std::snprintf(text, sizeof text, " %-8.8s%4d%3d%8d%4d%3d%8d", r.vinst.c_str(), r.begin.year,
                  r.begin.day, r.begin.msec, r.end.year, r.end.day, r.end.msec);
    return std::string(text, kRecordLength);
}

std::string DbaseWriter::DbfBytes(const DbaseCorruption &c) const {
    const size_t headerLength = 32 + 32 * kFieldCount + (c.noTerminator ? 0 : 1);
    std::string out(headerLength, '\0');
    out[0] = static_cast<char>(c.version);
    out[1] = 107;  // 2007
    out[2] = 3;
    out[3] = 14;
    Put32(out, 4, static_cast<uint32_t>(static_cast<long>(rows_.size()) + c.recordCountDelta));
    Put16(out, 8, static_cast<uint32_t>(headerLength));
    Put16(out, 10, static_cast<uint32_t>(static_cast<int>(kRecordLength) + c.recordLengthDelta));
    for (size_t i = 0; i < kFieldCount; ++i) {
        const size_t at = 32 + 32 * i;
        std::copy_n(kFields[i].name, std::char_traits<char>::length(kFields[i].name),
                    out.begin() + static_cast<long>(at));
        out[at + 11] = i + 1 == kFieldCount ? c.lastFieldType : kFields[i].type;
        out[at + 16] = static_cast<char>(kFields[i].length);
    }
    if (!c.noTerminator)
        out[headerLength - 1] = 13;
    for (size_t n = 0; n < rows_.size(); ++n) {
        std::string record = RecordText(rows_[n]);
        if (c.badNumberRow == n + 1)
            record.replace(c.badNumberField == "E_MSEC" ? kRecordLength - 8 : 1 + 8 + 4 + 3, 8,
                           (c.badNumber + std::string(8, ' ')).substr(0, 8));
        out += record;
    }
    out += '\x1a';
    return Cut(std::move(out), c.cutDbf);
}

std::string DbaseWriter::NdxBytes(const DbaseCorruption &c) const {
    std::string header(96, '\0');
    header[1] = 107;
    header[2] = 2;
    header[3] = 14;
    const long count = static_cast<long>(rows_.size());
    const long entryCount = c.droppedEntry > 0 && c.droppedEntry <= count ? count - 1 : count;
    Put32(header, 4, static_cast<uint32_t>(entryCount + c.entryCountDelta));
    Put32(header, 8, static_cast<uint32_t>(entryCount + c.storedCountDelta));
    const int keyFields = c.keyFields < 0 ? static_cast<int>(c.keyLayout.size()) : c.keyFields;
    Put32(header, 12, static_cast<uint32_t>(keyFields));
    size_t keyLength = 0;
    for (size_t i = 0;
         i < c.keyLayout.size() && i < static_cast<size_t>(std::max(keyFields, 0)) && i < 5; ++i) {
        const FieldLayout &field = kFields[c.keyLayout[i]];
        const size_t at = 16 + 16 * i;
        const std::string name = i == 0 && !c.firstKeyName.empty() ? c.firstKeyName : field.name;
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 10),
                    header.begin() + static_cast<long>(at));
        header[at + 10] = field.type;
        header[at + 11] = static_cast<char>(field.length);
    }
    // The entries hold the whole layout's key, whatever count the header claims.
    for (size_t f : c.keyLayout)
        keyLength += kFields[f].length;
    // Field positions in a record's text (byte 0 is the deletion flag).
    size_t offsets[kFieldCount];
    for (size_t i = 0, at = 1; i < kFieldCount; at += kFields[i].length, ++i)
        offsets[i] = at;
    // Entries: the key texts, sorted by their bytes (stable: equal keys keep record order).
    std::vector<std::pair<std::string, uint32_t>> entries;
    for (size_t n = 0; n < rows_.size(); ++n) {
        const std::string record = RecordText(rows_[n]);
        std::string key;
        for (size_t f : c.keyLayout)
            key += record.substr(offsets[f], kFields[f].length);
        entries.emplace_back(key, static_cast<uint32_t>(n + 1));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    if (c.unsorted)
        std::reverse(entries.begin(), entries.end());
    if (c.repeatedEntry > 1 && c.repeatedEntry <= count)
        entries[c.repeatedEntry - 1].second = entries[c.repeatedEntry - 2].second;
    if (c.droppedEntry > 0 && c.droppedEntry <= count)
        entries.erase(entries.begin() + (c.droppedEntry - 1));
    const size_t padded = (keyLength + 3) / 4 * 4;
    std::string out = header;
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string entry = entries[i].first + std::string(padded - keyLength + 4, '\0');
        const uint32_t record = c.badRecordEntry == static_cast<long>(i + 1)
                                    ? static_cast<uint32_t>(count + 1)
                                    : entries[i].second;
        Put32(entry, padded, record);
        out += entry;
    }
    return Cut(std::move(out), c.cutNdx);
}

void DbaseWriter::Write(const std::string &stem, const DbaseCorruption &c) const {
    WriteFile(stem + ".DBF", DbfBytes(c));
    WriteFile(stem + ".NDX", NdxBytes(c));
}

std::string OwnStoreBase(const std::string &databasePath, const std::vector<std::string> &n) {
    return databasePath + "/" + n[0] + "/" + n[1] + "/" + n[2] + "/Database/" + n[3];
}

OwnStoreSource::OwnStoreSource() : OwnStoreSource(Options()) {}

OwnStoreSource::OwnStoreSource(Options options) : options_(std::move(options)) {
    config_.AddSource(options_.names);
    const std::vector<std::string> project{options_.names.front()};
    config_.AddItem("NetID", {"net"}).SetItem(project, "NetID", {"net"});
    if (options_.databasePath)
        config_.AddItem("DatabasePath", {config_.file("db")});
    if (!options_.postTimePath.empty())
        config_.AddItem("PostTimePath", {options_.postTimePath});
    if (!options_.realTimePath.empty())
        config_.AddItem("RealTimePath", {options_.realTimePath});
    if (options_.configure)
        options_.configure(config_);
    dbResetForTesting();
    DbfResetForTesting();
    type_ = std::make_unique<ScopedEnv>("QUARN_DB_TYPE", std::nullopt);
    config_.Load();
    dbInitialize();
    const auto &n = options_.names;
    if (n.size() == 5)
        key_ = dbKeyFromNames(n[0].c_str(), n[1].c_str(), n[2].c_str(), n[3].c_str(), n[4].c_str());
}

OwnStoreSource::~OwnStoreSource() {
    dbResetForTesting();
    DbfResetForTesting();
}

std::string OwnStoreSource::base() const {
    return OwnStoreBase(config_.file("db"), options_.names);
}

}  // namespace pallasite::testing
