// The own store's look-ups in its dBase catalogue files. Reading those files is not part of
// this build: the look-ups answer the catalogue's query failure with a text that says why.
#include <cstdint>
#include <cstdio>

#include "catalogue/backend.h"
#include "catalogue/catalogue.h"
#include "catalogue/nalo_store.h"

namespace {

int NotAvailable(const char *operation) {
    char text[125];
    std::snprintf(text, sizeof text,
                  "ERROR - %s - the dBase catalogue files cannot be read by this build!",
                  operation);
    NaloSetError(text);
    return DB_QUERY_FAILED;
}

}  // namespace

int Nalo_dbORVEGetFile(uint32_t, int16_t, int16_t, int32_t, int16_t, int16_t, int32_t, unsigned,
                       const char *, char *, char *) {
    return NotAvailable("dbORVEGetFile");
}

int Nalo_dbGetVidfBeginTime(uint32_t, uint16_t *, uint16_t *, uint32_t *) {
    return NotAvailable("dbGetVidfBeginTime");
}
