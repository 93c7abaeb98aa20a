// The error routine of a conversion: the document's side of HandlePallasiteError.
#include "convert/pallasite_error.h"
#include "convert/pallasitedata.h"
#include "convert/pds_data.h"
#include "orve/orve.h"

int Pallasitedata::handleError(int16_t code, uint8_t freeBuffers) {
    PallasiteErrorSite site;
    site.documentPath = path();
    site.dataFileName = dataFileName();
    site.interactive = _interactive != 0;
    site.closeProducts = [this] {
        if (_pds)
            _pds->closeProductFiles();
    };
    // The data library's records with everything hung from them.
    site.freeBuffers = [] { free_ex(); };
    site.releaseRun = [this] {
        deletePromote();
        if (_allSensors)
            freeExtraSources();
    };
    return HandlePallasiteError(site, code, freeBuffers);
}
