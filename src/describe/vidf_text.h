// The VIDF text format ("V.v3" files): parsing into a key tree of dotted keys, answering the
// field codes from it, and the process-wide cache of table values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "describe/desc_language.h"
#include "describe/vidf_codes.h"
#include "describe/vidf_out.h"

// One value of the key tree: a 32-bit word with its kind, or an owned text.
using VIDFValue = DescValue;
// The values of one key, in order. Array slots the file left without a value are kept as a
// count and read 0, 0.0 or "": a tree takes memory for what the file holds, not for what it
// declares.
using VIDFValues = DescValueList;

// Dotted key ("VIDF.Sensor3.d_type") to its values, in the order they were added. Texts handed
// out as pointers stay valid while the tree lives and is not added to.
class VIDFTree {
  public:
    VIDFTree();
    // Distinct for every tree the process makes, so that a tree that takes the place of a freed
    // one is never mistaken for it.
    uint64_t serial() const { return serial_; }
    void Add(const std::string &key, VIDFValue value) { map_[key].push_back(std::move(value)); }
    void Add(const std::string &key, VIDFValues values) {
        VIDFValues &slot = map_[key];
        if (slot.empty())
            slot = std::move(values);
        else
            slot.Append(values);
    }
    const VIDFValues *Find(const std::string &key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : &it->second;
    }
    const std::unordered_map<std::string, VIDFValues> &entries() const { return map_; }

  private:
    uint64_t serial_;
    std::unordered_map<std::string, VIDFValues> map_;
};

// Parses the file into a new tree (replacing *tree). 1, or -1 when the file cannot be opened
// (with perror "ParseVIDF: ERROR - opening VIDF"; errno left as the open set it). Syntax errors
// are reported once per file and do not change the result; the tree holds the last complete
// block, or nothing.
int ParseVIDF(std::unique_ptr<VIDFTree> *tree, const char *path);
// Moves the values of a parse tree's members into the tree under their dotted keys (the parse
// tree keeps its shape, without values). The top-level block sets the prefix to its name.
void BuildVIDFTree(VIDFTree *tree, std::vector<std::unique_ptr<DescNode>> &nodes,
                   const std::string &prefix);
// The values of a key, or null when it is absent.
const VIDFValues *FindVIDFValues(const VIDFTree &tree, const std::string &key);
void FreeVIDFTree(std::unique_ptr<VIDFTree> *tree);
// Writes "VIDF:" and one "<key> - <value>" line per value to standard output (sorted by key).
void PrintVIDFTree(const VIDFTree &tree);

// The reporter of the VIDF reader: one message per file.
DescErrorReporter &VidfError();

// Plain look-up of a code's key: -811 when the code has no key or the key is absent.
int GetFromNewVIDF(const VIDFTree &tree, VIDFOut out, VIDFFieldCode code, int index);
// Writes the first value, or every value for the "all" codes, at the code's width. Text codes
// get one pointer per value. 1, or -805 (nothing written) when the destination is too small;
// a cutting destination gets the values that fit.
int VIDFCheckReturnType(VIDFFieldCode code, const VIDFValues &values, VIDFOut out);
// Answers a field code from a text-format description. `count` < 0 asks for all elements; the
// "all" codes deliver every value whatever the count.
int ReadNewVIDF(const VIDFTree &tree, VIDFOut out, VIDFFieldCode code, int index, uint32_t first,
                int32_t count);
// The classic form: with a count of 1 or more it writes at most `count` elements (their width
// is VIDFTextElementBytes; an "all" code's values are cut to that many); with a count below 1
// the destination must hold the whole answer.
int ReadNewVIDF(const VIDFTree *tree, void *destination, VIDFFieldCode code, short index,
                unsigned first, short count);
// Bytes of one element of a code's answer from this description: the code's width, a pointer
// for the values of a text table, three 16-bit values for code 41.
size_t VIDFTextElementBytes(const VIDFTree &tree, VIDFFieldCode code, int index);

// An array kept by the cache, at its delivered width, in runs: each run
// `unfilled` slots that all read `gap` (one element: 0, or a pointer to an empty text) and then
// the values the file gave. Unfilled slots take no memory.
struct VIDFCachedArray {
    struct Run {
        size_t start = 0;  // element position of the run
        size_t unfilled = 0;
        std::vector<unsigned char> gap;
        std::vector<unsigned char> bytes;  // the given values, back to back
    };
    size_t width = 0;
    std::vector<Run> runs;
};

struct CacheEntry {
    const void *tree = nullptr;  // identity of the tree, not owned
    uint64_t serial = 0;         // with the tree's serial number
    uint32_t code = 0;
    uint16_t index = 0;
    std::unique_ptr<VIDFCachedArray> array;  // owned data
    intptr_t number = 0;                     // a number kept in the data's place
    uint8_t owned = 0;
};

// Cache of the table values (code 66) and their lengths (code 53), one per process while any
// VIDF is loaded.
class CacheType {
  public:
    virtual ~CacheType() = default;
    // The first entry with these three values, or null.
    const CacheEntry *Find(const VIDFTree *tree, uint32_t code, uint16_t index) const;
    void Insert(const VIDFTree *tree, uint32_t code, uint16_t index,
                std::unique_ptr<VIDFCachedArray> array, intptr_t number);
    void Erase(size_t position);
    size_t size() const { return entries_.size(); }

  private:
    std::vector<CacheEntry> entries_;
};

// The process's cache (created by NewVIDFCache, null before).
CacheType *VIDFCache();
void NewVIDFCache();
void DeleteVIDFCache();
