// Base class of an editable document: three callbacks that the window registers (after New,
// after Open, before Save) and a modified flag. The File menu drives any document through the
// virtual New, Open and Save operations.
#pragma once

#include <cstdint>

class Document {
  public:
    using Callback = void (*)(void *data);

    Document() { Document::reset(); }
    virtual ~Document() { Document::reset(); }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Each calls its callback when one is registered, clears `modified` and returns 1.
    virtual int newDocument();
    virtual int open(const char *path);
    virtual int save(const char *path);
    // Forgets the callbacks and their data; modified := 0.
    virtual void reset();

    void setNewCallback(Callback callback, void *data) {
        _newCallback = callback;
        _newData = data;
    }
    void setOpenCallback(Callback callback, void *data) {
        _openCallback = callback;
        _openData = data;
    }
    void setSaveCallback(Callback callback, void *data) {
        _saveCallback = callback;
        _saveData = data;
    }
    int32_t isModified() const { return _modified; }
    void setModified() { _modified = 1; }

  private:
    Callback _newCallback = nullptr;
    Callback _saveCallback = nullptr;
    Callback _openCallback = nullptr;
    void *_newData = nullptr;
    void *_openData = nullptr;
    void *_saveData = nullptr;
    int32_t _modified = 0;
};
