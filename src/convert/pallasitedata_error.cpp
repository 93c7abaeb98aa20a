// The error routine of a conversion run: the document hands its path, data-file name, mode and
// the run's release steps to HandlePallasiteError.
#include <cstdio>

#include "convert/csv_writer.h"
#include "convert/pallasite_error.h"
#include "convert/pallasitedata.h"
#include "convert/run.h"

void Pallasitedata::handleError(int code, int freeBuffers) {
    PallasiteErrorSite site;
    site.documentPath = path();
    site.dataFileName = dataFileName();
    site.interactive = interactive() != 0;
    // The label is written and closed in one step, so only the data file can be open here.
    site.closeProducts = [this] {
        ResetCsvOutput();
        if (FILE *stream = _pds->dataFile())
            std::fclose(stream);
        _pds->setDataFile(nullptr);
        _pds->setLabelFile(nullptr);
    };
    site.freeBuffers = [] { free_exp(); };
    site.releaseRun = [this] {
        deletePromote();
        freeExtraSources();
    };
    HandlePallasiteError(site, static_cast<int16_t>(code), static_cast<uint8_t>(freeBuffers));
}
