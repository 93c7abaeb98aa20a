// Shared between the PIDF source files: the cache's copying look-ups and the routed answer
// that every public form of the query is built on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "describe/desc_language.h"

namespace pidf_detail {

// Longest list a PIDF answer holds: counts read from a file are cut to it, and a key with more
// values (slots the file declared without values included) answers as missing, so that a short
// file cannot make a question fill gigabytes.
inline constexpr int32_t kMaxListLength = 1 << 20;

// One question, from its first item read to its last: while a scope is open on this thread,
// the entry that the first successful look-up found is used by every later read of the same data
// key, so the file is examined for a change (and parsed again) once per question, not once per
// item read. Scopes nest; the outermost one ends the question.
class QueryScope {
  public:
    QueryScope();
    ~QueryScope();
    QueryScope(const QueryScope &) = delete;
    QueryScope &operator=(const QueryScope &) = delete;
};

// IntroPIDF, with the entry's virtual instrument name copied (within a QueryScope, once per
// question).
int Intro(uint32_t data_key, std::string *name);
// Copies the values stored under key in entry `index`; false when the key has none.
bool Lookup(int index, const std::string &key, DescValueList *values);
// Adds the integers, in order, under "v2_<name>.<field>" in the data key's entry: 1, or
// IntroPIDF's code.
int AddInts(uint32_t data_key, const std::string &field, const std::vector<int32_t> &values);

// The shape of an answer.
enum class Shape { Float, Int, Text, Char, Ints, Bytes, Texts };

// One answer of the query, whatever its shape.
struct Answer {
    Shape shape = Shape::Int;
    uint32_t word = 0;  // Float, Int (the 4 bytes)
    std::string text;   // Text, cut to 39 characters
    char character = 0;
    std::vector<int32_t> ints;
    std::vector<char> bytes;
    std::vector<std::string> texts;  // each cut to 39 characters
    // The scalar word holds a value even though the code is not 1 (the bins answer writes the
    // number of bin sets before a failing read).
    bool word_on_failure = false;
    // A list answered by one item read (bounded by its count item), not by a combined answer.
    bool item_list = false;
};

// The routed answer of (section, index1, index2, item): 1 or a code. Lists that stop part-way
// hold the values met before the failure.
int Query(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
          Answer *answer);
// One item read.
int ItemRead(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
             Answer *answer);
// The combined answers; false when (section, item) is not one of them.
bool Combined(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
              Answer *answer, int *result);

// The count item whose answer bounds list item `item` of the section when the caller gives no
// room: 1 with the count, or the count's code.
int ListBound(uint32_t data_key, uint32_t section, int32_t index1, int32_t index2, uint32_t item,
              int32_t *bound);

}  // namespace pidf_detail
