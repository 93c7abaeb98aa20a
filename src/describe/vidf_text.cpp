#include "describe/vidf_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What a text field holds when its key holds a number.
const char kEmptyText[] = "";

std::unique_ptr<CacheType> &CacheSlot() {
    static std::unique_ptr<CacheType> cache;
    return cache;
}

// Writes one value at element position `element` at the given width.
bool PutValue(VIDFOut &out, size_t element, VIDFWidth width, const VIDFValue &v) {
    size_t size = VIDFWidthBytes(width);
    if (width == VIDFWidth::Text) {
        const char *p = v.kind == DescValueKind::String ? v.text.c_str() : kEmptyText;
        return out.Write(element * size, &p, size);
    }
    // A text in a numeric field is no number: 0. Otherwise the word's low-order bytes.
    return out.WriteWord(element, v.kind == DescValueKind::String ? 0 : v.word, size);
}

// Reads a count field (index 0 unless given) as an unsigned number; 0 when absent.
int64_t ReadCount(const VIDFTree &tree, VIDFFieldCode code, int index = 0) {
    const VIDFFieldInfo *info = VIDFFieldInfoOf(code);
    const VIDFValues *values = FindVIDFValues(tree, VIDFKey(code, index));
    if (!values || values->empty() || (*values)[0].kind == DescValueKind::String)
        return 0;
    uint32_t w = (*values)[0].word;
    switch (info->width) {
        case VIDFWidth::U8:
            return static_cast<uint8_t>(w);
        case VIDFWidth::I16:
            return static_cast<uint16_t>(w);
        default:
            return static_cast<int32_t>(w);
    }
}

// A table's variable (code 57) is signed: a negative one names a calibration set.
int TableVariable(const VIDFTree &tree, int index) {
    return static_cast<int8_t>(static_cast<uint8_t>(ReadCount(tree, 57, index)));
}

// Whether a table holds texts: its type (code 54) is 1.
bool TextTable(const VIDFTree &tree, int index) {
    return ReadCount(tree, 54, index) == 1;
}

// Element loops: one key per sensor, calibration set or status.
int ReadElements(const VIDFTree &tree, VIDFOut &out, VIDFFieldCode code, uint32_t first,
                 int32_t count) {
    VIDFFieldCode count_code = code == 31                                  ? 21
                               : (code >= 45 && code <= 48) || code == 118 ? 23
                                                                           : 18;
    VIDFFieldCode item_code = code == 31 ? 73 : code;
    const VIDFFieldInfo *info = VIDFFieldInfoOf(item_code);
    size_t width = VIDFWidthBytes(info->width);
    int64_t n = ReadCount(tree, count_code);
    int64_t stop = count < 0 ? n : std::min<int64_t>(n, int64_t{first} + count);
    bool stop_at_failure = code == 31 || (code >= 49 && code <= 51);
    bool zero_when_absent = code == 110 || code == 118 || code == 128;
    for (int64_t e = first; e < stop; ++e) {
        VIDFOut element = out.At(static_cast<size_t>(e - first) * width);
        int r = GetFromNewVIDF(tree, element, item_code, static_cast<int>(e));
        if (r == -805)
            return -805;
        if (r == 1)
            continue;
        if (zero_when_absent) {
            if (!element.Zero(0, width))
                return -805;
        } else if (stop_at_failure) {
            break;
        }
    }
    return 1;
}

// Length of the whole array of a table or constant.
int64_t ArrayLength(const VIDFTree &tree, VIDFFieldCode code, int index) {
    switch (code) {
        case 60:
        case 61:
        case 70:
        case 71:
            return ReadCount(tree, 23);
        case 62:
            return ReadCount(tree, 59, index);
        case 63:
        case 64:
            // Mode-dependent tables (variable 4 or more) have one element per status byte,
            // all others (calibration-set tables too) one per sensor.
            return TableVariable(tree, index) >= 4 ? ReadCount(tree, 21) : ReadCount(tree, 23);
        case 65: {
            int64_t n = ReadCount(tree, 52, index);
            return n < 0 ? -n : n;
        }
        default:  // 66
            return ReadCount(tree, 53, index);
    }
}

// One element of `width` holding value `v`.
std::vector<unsigned char> ElementBytes(VIDFWidth width, const VIDFValue &v) {
    std::vector<unsigned char> bytes;
    VIDFOut sink(&bytes);
    PutValue(sink, 0, width, v);
    return bytes;
}

// The first min(n, size) elements of the key at their width: the values the file gave, and
// unfilled slots as one element each run reads.
std::unique_ptr<VIDFCachedArray> BuildArray(const VIDFValues &values, VIDFWidth width, int64_t n) {
    auto array = std::make_unique<VIDFCachedArray>();
    array->width = VIDFWidthBytes(width);
    const size_t limit = static_cast<size_t>(n);
    values.ForEachRun([&](const VIDFValues::Run &run) {
        if (run.start >= limit)
            return;
        VIDFCachedArray::Run out;
        out.start = run.start;
        out.unfilled = std::min(run.unfilled, limit - run.start);
        if (out.unfilled)
            out.gap = ElementBytes(width, values[run.start]);
        size_t held = std::min(run.held_count, limit - run.start - out.unfilled);
        VIDFOut sink(&out.bytes);
        for (size_t i = 0; i < held; ++i)
            PutValue(sink, i, width, run.held[i]);
        array->runs.push_back(std::move(out));
    });
    return array;
}

// Copies elements first .. first + count - 1 of an array of n elements (count clipped to what
// exists); elements past the key's values are zero. Writes nothing when they do not fit.
int CopySlice(const VIDFCachedArray &array, int64_t n, VIDFOut &out, uint32_t first,
              int32_t count) {
    int64_t c = (count < 0 || count > n) ? n : count;
    if (int64_t{first} >= n)
        return 1;
    if (int64_t{first} + c > n)
        c = n - first;
    const size_t w = array.width;
    const size_t from = static_cast<size_t>(first);
    const size_t end = from + static_cast<size_t>(c);
    if (!out.Fits(0, (end - from) * w))
        return -805;
    size_t pos = from;  // next element to write
    for (const VIDFCachedArray::Run &run : array.runs) {
        const size_t gap_end = run.start + run.unfilled;
        const size_t held_end = gap_end + run.bytes.size() / w;
        if (held_end <= pos)
            continue;
        if (run.start >= end)
            break;
        // Unfilled slots: zero in one piece, or the run's element one by one.
        const size_t gap_stop = std::min(end, gap_end);
        if (pos < gap_stop) {
            if (std::all_of(run.gap.begin(), run.gap.end(), [](unsigned char b) { return !b; })) {
                out.Zero((pos - from) * w, (gap_stop - pos) * w);
            } else {
                for (size_t i = pos; i < gap_stop; ++i)
                    out.Write((i - from) * w, run.gap.data(), w);
            }
            pos = gap_stop;
        }
        const size_t held_stop = std::min(end, held_end);
        if (pos < held_stop) {
            out.Write((pos - from) * w, run.bytes.data() + (pos - gap_end) * w,
                      (held_stop - pos) * w);
            pos = held_stop;
        }
    }
    if (pos < end)
        out.Zero((pos - from) * w, (end - pos) * w);
    return 1;
}

int ReadWholeArray(const VIDFTree &tree, VIDFOut &out, VIDFFieldCode code, int index,
                   uint32_t first, int32_t count) {
    const VIDFTree *id = &tree;
    uint16_t cache_index = static_cast<uint16_t>(index);
    // The cache keeps 16-bit table numbers; a number outside them is read without it.
    const bool cached = code == 66 && index >= INT16_MIN && index <= INT16_MAX;
    if (cached) {
        CacheType *cache = VIDFCache();
        if (cache) {
            const CacheEntry *hit = cache->Find(id, 66, cache_index);
            const CacheEntry *len = cache->Find(id, 53, cache_index);
            if (hit && len)
                return CopySlice(*hit->array, len->number, out, first, count);
        }
    }
    int64_t n = ArrayLength(tree, code, index);
    if (n <= 0)
        return 1;
    const VIDFValues *values = FindVIDFValues(tree, VIDFKey(code, index));
    if (!values)
        return 1;  // a missing array leaves the destination as it was
    // Only the values of a text table are delivered as pointers; a text in any other array is
    // no number and reads 0 at the array's own width.
    const VIDFWidth width =
        code == 66 && TextTable(tree, index) ? VIDFWidth::Text : VIDFFieldInfoOf(code)->width;
    std::unique_ptr<VIDFCachedArray> array = BuildArray(*values, width, n);
    int r = CopySlice(*array, n, out, first, count);
    if (cached && VIDFCache()) {
        VIDFCache()->Insert(id, 66, cache_index, std::move(array), 0);
        VIDFCache()->Insert(id, 53, cache_index, nullptr, static_cast<intptr_t>(n));
    }
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

VIDFTree::VIDFTree() {
    static std::atomic<uint64_t> next{1};
    serial_ = next.fetch_add(1, std::memory_order_relaxed);
}

DescErrorReporter &VidfError() {
    static DescErrorReporter reporter(DescDialect::Vidf());
    return reporter;
}

int ParseVIDF(std::unique_ptr<VIDFTree> *tree, const char *path) {
    // Regular files only: a FIFO or device at the path would block the load for ever.
    bool not_regular = false;
    FILE *stream = OpenRegularFile(path, &not_regular);
    if (!stream) {
        const int failure = errno;  // kept for the caller, whatever the report does to it
        if (not_regular)
            std::fputs("ParseVIDF: ERROR - opening VIDF: not a regular file\n", stderr);
        else
            std::perror("ParseVIDF: ERROR - opening VIDF");
        errno = failure;
        return -1;
    }
    std::string text;
    bool read_ok = ReadDescStream(stream, &text);
    if (std::fclose(stream) != 0)
        std::perror("ParseVIDF: ERROR - closing VIDF");
    if (!read_ok)
        text.clear();  // an unreadable file parses as an empty one
    std::unique_ptr<DescNode> root = ParseDescBuffer(text, path, DescDialect::Vidf(), VidfError());
    auto built = std::make_unique<VIDFTree>();
    if (root) {
        std::vector<std::unique_ptr<DescNode>> top;
        top.push_back(std::move(root));
        BuildVIDFTree(built.get(), top, "");
    }
    *tree = std::move(built);
    return 1;
}

void BuildVIDFTree(VIDFTree *tree, std::vector<std::unique_ptr<DescNode>> &nodes,
                   const std::string &prefix) {
    for (const auto &node : nodes) {
        switch (node->type) {
            case DescType::Block:
                BuildVIDFTree(tree, node->members, node->name);
                break;
            case DescType::Struct:
                BuildVIDFTree(tree, node->members, prefix + "." + node->name);
                break;
            case DescType::Char:
            case DescType::Int:
            case DescType::Float:
            case DescType::String:
                if (node->values.empty())
                    break;  // a CHAR array keeps no values: no key
                tree->Add(prefix + "." + node->name, std::move(node->values));
                break;
        }
    }
}

const VIDFValues *FindVIDFValues(const VIDFTree &tree, const std::string &key) {
    return tree.Find(key);
}

void FreeVIDFTree(std::unique_ptr<VIDFTree> *tree) {
    tree->reset();
}

void PrintVIDFTree(const VIDFTree &tree) {
    std::vector<const std::string *> keys;
    for (const auto &entry : tree.entries())
        keys.push_back(&entry.first);
    std::sort(keys.begin(), keys.end(), [](auto *a, auto *b) { return *a < *b; });
    std::printf("VIDF:\n");
    for (const std::string *key : keys) {
        for (const VIDFValue &v : *tree.Find(*key)) {
            switch (v.kind) {
                case DescValueKind::Float: {
                    float f;
                    std::memcpy(&f, &v.word, 4);
                    std::printf("%s - %f\n", key->c_str(), f);
                    break;
                }
                case DescValueKind::Int:
                    std::printf("%s - %d\n", key->c_str(), static_cast<int32_t>(v.word));
                    break;
                case DescValueKind::String:
                    std::printf("%s - %s\n", key->c_str(), v.text.c_str());
                    break;
                case DescValueKind::Char:
                    std::printf("%s - %c\n", key->c_str(), static_cast<char>(v.word));
                    break;
            }
        }
    }
    std::fflush(stdout);
}

int VIDFCheckReturnType(VIDFFieldCode code, const VIDFValues &values, VIDFOut out) {
    const VIDFFieldInfo *info = VIDFFieldInfoOf(code);
    if (!info || code == _PA_DEFINED || info->width == VIDFWidth::Text80)
        return -811;
    const size_t width = VIDFWidthBytes(info->width);
    size_t n = info->all ? values.size() : std::min<size_t>(values.size(), 1);
    if (info->all && out.cuts())
        n = std::min(n, out.Room(width));
    // Whole or nothing: an answer that does not fit writes nothing.
    if (!out.Fits(0, n * width))
        return -805;
    for (size_t i = 0; i < n; ++i)
        PutValue(out, i, info->width, values[i]);
    return 1;
}

int GetFromNewVIDF(const VIDFTree &tree, VIDFOut out, VIDFFieldCode code, int index) {
    std::string key = VIDFKey(code, index);
    if (key.empty()) {
        // Codes 56 and 69 (binary description texts) simply have no key.
        if (code != 56 && code != 69) {
            std::fputs("Unknown what!!!!", stdout);
            std::fflush(stdout);
        }
        return -811;
    }
    const VIDFValues *values = FindVIDFValues(tree, key);
    if (!values)
        return -811;
    return VIDFCheckReturnType(code, *values, out);
}

int ReadNewVIDF(const VIDFTree &tree, VIDFOut out, VIDFFieldCode code, int index, uint32_t first,
                int32_t count) {
    switch (code) {
        // Fields of the binary format only.
        case 5:
            return VIDFWritten(out.WriteWord(0, 0, 1));
        case 6:
            return 1;
        case 55:
        case 68:
            return VIDFWritten(out.WriteWord(0, 0, 2));
        // Presence of a block.
        case 22:
        case 82:
        case 98:
        case 119: {
            VIDFFieldCode probe = code == 22 ? 35 : code == 82 ? 94 : code == 98 ? 99 : 120;
            bool present = FindVIDFValues(tree, VIDFKey(probe, index)) != nullptr;
            return VIDFWritten(out.WriteWord(0, present ? 1 : 0, 1));
        }
        // Optional keys with defaults.
        case 78:
        case 79:
        case 80:
        case 81:
        case 95:
        case 96:
        case 97:
        case 111:
        case 112: {
            int r = GetFromNewVIDF(tree, out, code, index);
            if (r != -811)
                return r;
            // Absent: what a binary file answers.
            VIDFFixedAnswer fallback{};
            VIDFBinaryFixedAnswer(code, &fallback);
            return VIDFWritten(out.WriteWord(0, fallback.bits, fallback.size));
        }
        case 41:
            for (int i = 0; i < 3; ++i) {
                int r = GetFromNewVIDF(tree, out.At(2 * static_cast<size_t>(i)), 74 + i, 0);
                if (r == -805)
                    return r;
                if (r != 1)
                    break;
            }
            return 1;
        case 31:
        case 45:
        case 46:
        case 47:
        case 48:
        case 49:
        case 50:
        case 51:
        case 110:
        case 118:
        case 128:
            return ReadElements(tree, out, code, first, count);
        case 60:
        case 61:
        case 62:
        case 63:
        case 64:
        case 65:
        case 66:
        case 70:
        case 71:
            return ReadWholeArray(tree, out, code, index, first, count);
        default:
            return GetFromNewVIDF(tree, out, code, index);
    }
}

size_t VIDFTextElementBytes(const VIDFTree &tree, VIDFFieldCode code, int index) {
    const VIDFFieldInfo *info = VIDFFieldInfoOf(code);
    if (!info)
        return 0;
    if (code == 41)
        return 3 * VIDFWidthBytes(VIDFWidth::I16);
    if (code == 66 && TextTable(tree, index))
        return VIDFWidthBytes(VIDFWidth::Text);
    return VIDFWidthBytes(info->width);
}

int ReadNewVIDF(const VIDFTree *tree, void *destination, VIDFFieldCode code, short index,
                unsigned first, short count) {
    VIDFOut out = count >= 1
                      ? VIDFOut::Cutting(destination, static_cast<size_t>(count) *
                                                          VIDFTextElementBytes(*tree, code, index))
                      : VIDFOut::Unbounded(destination);
    return ReadNewVIDF(*tree, out, code, index, first, count);
}

// ---------------------------------------------------------------------------------------------
// Cache

const CacheEntry *CacheType::Find(const VIDFTree *tree, uint32_t code, uint16_t index) const {
    for (const CacheEntry &e : entries_) {
        if (e.tree == tree && e.serial == tree->serial() && e.code == code && e.index == index)
            return &e;
    }
    return nullptr;
}

void CacheType::Insert(const VIDFTree *tree, uint32_t code, uint16_t index,
                       std::unique_ptr<VIDFCachedArray> array, intptr_t number) {
    CacheEntry e;
    e.tree = tree;
    e.serial = tree->serial();
    e.code = code;
    e.index = index;
    e.owned = array ? 1 : 0;
    e.array = std::move(array);
    e.number = number;
    entries_.push_back(std::move(e));
}

void CacheType::Erase(size_t position) {
    if (position < entries_.size())
        entries_.erase(entries_.begin() + static_cast<long>(position));
}

CacheType *VIDFCache() {
    return CacheSlot().get();
}

void NewVIDFCache() {
    if (!CacheSlot())
        CacheSlot() = std::make_unique<CacheType>();
}

void DeleteVIDFCache() {
    CacheSlot().reset();
}
