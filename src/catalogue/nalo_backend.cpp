// The own dBase store as a back end: it opens nothing at start-up, answers the general SQL
// operations with nothing, and looks names and keys up in the configuration tree.
#include <cstdint>
#include <string>

#include "catalogue/backend.h"
#include "catalogue/datakey.h"
#include "catalogue/nalo_store.h"
#include "util/strhier.h"

namespace {

// Cleared by close and resetForTesting, set by open and initialize; the file look-ups only print a
// warning while it is false and still answer.
bool g_initialised = false;

// Nothing is opened here: the call marks the store ready, clears the error text and always returns
// 1, so repeating it is harmless.
int Nalo_dbInitialize() {
    g_initialised = true;
    NaloSetError("");
    return 1;
}

class NaloBackend : public DbBackend {
  public:
    int open() override { return Nalo_dbInitialize(); }
    int initialize() override { return Nalo_dbInitialize(); }
    void close() override { g_initialised = false; }
    // The store has no SQL, so a query gets no result; queryStore does the same.
    DbResult query(const char *) override { return nullptr; }
    uint32_t keyFromNames(const char *project, const char *mission, const char *experiment,
                          const char *instrument, const char *virt) override {
        return Nalo_dbKeyFromNames(project, mission, experiment, instrument, virt);
    }
    const char *virtualName(uint32_t key) override { return Nalo_dbVirtualName(key); }
    // A null buffer or a size of zero or less returns 0 before the store is asked, so a negative
    // size never turns into a huge size_t.
    int getVirtualName(uint32_t key, char *buffer, int size) override {
        if (!buffer || size <= 0)
            return 0;
        return Nalo_dbGetVirtualName(key, buffer, static_cast<size_t>(size));
    }
    // Both hierarchy methods forward to the same store call with the same arguments.
    int hierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                       char *instrument, char *virt) override {
        return Nalo_dbGetHierarchyNames(key, project, mission, experiment, instrument, virt);
    }
    int getHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                          char *instrument, char *virt) override {
        return Nalo_dbGetHierarchyNames(key, project, mission, experiment, instrument, virt);
    }
    // When the key names no node, 0 is returned and name is left unchanged.
    int getVirtualNameText(uint32_t key, std::string &name) override {
        StrHier *node = Nalo_SourceNode(key);
        if (!node)
            return 0;
        name = node->name;
        return 1;
    }
    int getSourceNames(uint32_t key, DbSourceNames &names) override {
        return Nalo_dbSourceNames(key, names);
    }
    StrHier *sourceNode(uint32_t key) override { return Nalo_SourceNode(key); }
    DbResult queryStore(const char *) override { return nullptr; }
    const char *errorMsg() override { return Nalo_dbErrorText(); }
    // Reports open even after close, since the store holds no connection or files between calls.
    int isOpen() override { return 1; }
    int orveGetFile(uint32_t key, int16_t beginYear, int16_t beginDay, int32_t beginMsec,
                    int16_t endYear, int16_t endDay, int32_t endMsec, unsigned kind,
                    const char *suffix, char *path, char *dataPath) override {
        return Nalo_dbORVEGetFile(key, beginYear, beginDay, beginMsec, endYear, endDay, endMsec,
                                  kind, suffix, path, dataPath);
    }
    void setError(const char *text) override { NaloSetError(text); }
    // Only the flag is reset; the store's error text stays as it was.
    void resetForTesting() override { g_initialised = false; }

  protected:
    const char *backendName() const override { return "own dBase"; }
};

}  // namespace

bool Nalo_IsInitialised() {
    return g_initialised;
}

// A function-local static, so every caller gets the same instance, built on the first call.
DbBackend &NaloBackendInstance() {
    static NaloBackend backend;
    return backend;
}
