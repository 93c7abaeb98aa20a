// One data item of a document: its attributes (owned) and its 1-based position in the item
// list.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "convert/att_data.h"

class Dsrc_Data {
  public:
    explicit Dsrc_Data(int32_t number = 0)
        : _attData(std::make_unique<Att_Data>()), _number(number) {}
    Dsrc_Data(const Dsrc_Data &) = delete;
    Dsrc_Data &operator=(const Dsrc_Data &) = delete;

    Att_Data *attData() const { return _attData.get(); }
    int32_t number() const { return _number; }
    void setNumber(int32_t number) { _number = number; }

    // Copies the other item's attributes into this item's own record, and its number.
    void copy(const Dsrc_Data &other);

    void write(FILE *stream, uint16_t depth) const { _attData->write(stream, depth); }
    bool read(PlxReader &in) { return _attData->read(in); }

  private:
    std::unique_ptr<Att_Data> _attData;
    int32_t _number;
};
