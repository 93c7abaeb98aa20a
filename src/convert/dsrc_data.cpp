/*
 * Copies one data item into another: its attributes by value and its number.
 */
#include "convert/dsrc_data.h"

void Dsrc_Data::copy(const Dsrc_Data &other) {
    if (&other == this)
        return;
    *_attData = *other._attData;
    _number = other._number;
}
