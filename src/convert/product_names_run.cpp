// The run's product name and the overwrite question.
#include "convert/product_names.h"

#include <sys/stat.h>

#include "convert/continuation.h"
#include "convert/csv_writer.h"
#include "convert/orve_source.h"
#include "convert/pallasitedata.h"
#include "convert/pds_data.h"
#include "convert/run.h"
#include "convert/tab_data.h"

namespace {

// The raw name of a product of the current data set starting at (year, day, seconds).
std::string RawRunName(Pallasitedata *doc, int16_t year, int16_t day, int32_t seconds,
                       uint8_t prefix_flag) {
    const EX_INFO *ex = ex_info_table.current;
    const std::string short_name =
        ex && ex->tab_data_count > 0 ? ex->tab_data_array[0].short_name : std::string();
    return RawProductName(prefix_flag ? doc->pdsData()->fileNamePrefix() : "", year, day,
                          seconds, short_name, doc->pdsData()->fileVersion(),
                          ex ? ex->smp_id : 0);
}

}  // namespace

void format_fname(Pallasitedata *doc, std::string *out, uint8_t prefix_flag) {
    // The start the run uses: a second of day at or past 86400 (as "-BTime" may give) is moved
    // into the following days, so that the name shows the date and time of START_TIME.
    int16_t by, bd, ey, ed;
    int32_t bs, bns, es, ens;
    get_time(doc, &by, &bd, &bs, &bns, &ey, &ed, &es, &ens);
    *out = RawRunName(doc, by, bd, bs, prefix_flag);
}

std::string ContinuationProductName(Pallasitedata *doc, const ContinuationStart &start) {
    std::string name = RawRunName(doc, static_cast<int16_t>(start.year),
                                  static_cast<int16_t>(start.day), start.seconds, 1);
    CleanProductName(&name);
    return name;
}

int32_t overwrite_file(Pallasitedata *doc, const char *file) {
    if (!doc->interactive())
        return 1;
    const RunDialogs &dialogs = CurrentRunDialogs();
    if (!dialogs.ask)
        return 1;
    return dialogs.ask("Overwrite the file " + std::string(file) + "? ") ? 1 : 0;
}

int32_t create_format_file(Pallasitedata *doc, uint8_t prefix_flag) {
    ORVE_params(doc);
    std::string name;
    format_fname(doc, &name, prefix_flag);
    CleanProductName(&name);
    doc->setDataFileName(name.c_str());
    const std::string csv = name + ".CSV";
    struct stat st;
    if (::stat(csv.c_str(), &st) == 0) {
        const int32_t answer = overwrite_file(doc, csv.c_str());
        doc->setFileCreated(static_cast<int8_t>(answer));
        if (answer == 0)
            return 0;
        return 1;
    }
    doc->setFileCreated(1);
    return 1;
}
