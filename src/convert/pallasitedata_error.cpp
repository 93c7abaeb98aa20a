// The error routine of a conversion run: the document hands its path, data-file name, mode and
// the run's release steps to HandlePallasiteError (or, for a run ended otherwise, to
// ReleaseFailedRun).
#include "convert/csv_writer.h"
#include "convert/pallasite_error.h"
#include "convert/pallasitedata.h"
#include "convert/pds_data.h"
#include "convert/run.h"

PallasiteErrorSite Pallasitedata::errorSite() {
    PallasiteErrorSite site;
    site.documentPath = path();
    site.dataFileName = dataFileName();
    site.interactive = interactive() != 0;
    site.closeProducts = [this] {
        ResetCsvOutput();
        if (_pds)
            _pds->closeProductFiles();
    };
    site.freeBuffers = [] { free_exp(); };
    site.releaseRun = [this] {
        deletePromote();
        freeExtraSources();  // only with ALL_SENSOR set
    };
    return site;
}

int Pallasitedata::handleError(int16_t code, uint8_t freeBuffers) {
    return HandlePallasiteError(errorSite(), code, freeBuffers);
}

void Pallasitedata::releaseFailedRun() {
    ReleaseFailedRun(errorSite(), true);
}
