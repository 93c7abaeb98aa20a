/*
 * Implements the default New, Open and Save operations: each runs its registered callback with its
 * data, if any, then clears the modified flag and returns 1; reset forgets every callback.
 */
#include "convert/document.h"

int Document::newDocument() {
    if (_newCallback)
        _newCallback(_newData);
    _modified = 0;
    return 1;
}

int Document::open(const char *) {
    if (_openCallback)
        _openCallback(_openData);
    _modified = 0;
    return 1;
}

int Document::save(const char *) {
    if (_saveCallback)
        _saveCallback(_saveData);
    _modified = 0;
    return 1;
}

void Document::reset() {
    _newCallback = nullptr;
    _saveCallback = nullptr;
    _openCallback = nullptr;
    _newData = nullptr;
    _openData = nullptr;
    _saveData = nullptr;
    _modified = 0;
}
