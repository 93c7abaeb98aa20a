/*
 * Turns an error code into the run's message and acts on it. HandlePallasiteError builds a
 * Pallasiteerror, whose constructor calls err_str; err_str asks get_error_str for the library
 * ranges first and falls back to the converter's table, and only the table's -2018 clears the
 * fatal flag. A fatal error then goes through ReleaseFailedRun, which closes the streams, removes
 * a started product pair and calls the buffer and release hooks, before the pointer is thrown or
 * the message printed and the process ended.
 */
#include "convert/pallasite_error.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "describe/pidf.h"
#include "orve/orve_errors.h"

namespace {

// One row of the converter's table; lookups compare the code exactly, so a code absent here falls
// through to the "not found" text.
struct CodeText {
    int16_t code;
    const char *text;
};

// The converter's codes with their texts. The SCF codes belong to a data path this program does
// not convert; their texts stay so that every code reads as something.
constexpr CodeText kConverterTexts[] = {
    {-2001, "create_PDS_data(): No data items to process."},
    {-2002, "PLX_check_orve_file_status(): Unknown data source hierarchy."},
    {-2003, "PLX_check_orve_data_online(): Error creating promote_t structure."},
    {-2004, "PLX_check_orve_file_status(): Error encountered in the promotion of data."},
    {-2005, "PLX_orve_pa_src(): Unknown data source hierarchy for pitch angles."},
    {-2006, "create_PDS_data(): Error returned from PIDF for SOURCE flag."},
    {-2007, "PLX_alloc_orve_data_item(): No memory for tab_data structure."},
    {-2008, "PLX_alloc_orve_data_item(): No memory for expansion of tab_data structure(s)."},
    {-2009, "PLX_position_orve_data(): Data set could not be positioned."},
    {-2010, "PLX_get_data_type_unit(): Error allocating space for unit numbers."},
    {-2011,
     "PLX_allocate_data_orve(): The ex structure being requested has never been allocated."},
    {-2012, "PLX_last_sweep_values(): No memory for last plotted data value(s)."},
    {-2013, "PLX_acquire_orve_data (): realtime processing not supported."},
    {-2014,
     "PLX_create_PDS_format_ORVE_data_file (): Error opening PDS compliant CSV format file."},
    {-2015, "PLX_create_PDF_format_SCF_data_file (): Error opening PDS compliant CSV format file."},
    {-2016, "PLX_create_PDS_label_file (): Error opening PDS compliant LBL format file."},
    {-2017, "create_PDS_data(): SCF data products cannot be processed in PDS file format."},
    {-2018,
     "PLX_set_scf_vector_accum_rate(): Delta-t cannot be specified for non-scalar SCF data.  "
     "SCF software will determine the rate."},
    {-2019, "create_PDS_data(): Mixture of SCF and ORVE data not allowed."},
    {-2020, "PLX_check_scf_file_status(): Error encountered in the promotion of ORVE data."},
    {-2021,
     "PLX_promote_orve_pa_data(): Error encountered in the promotion of pitch angle data source. "
     "Turn off the pitch angle data selection in order to process the primary data selected."},
    {-2022,
     "PLX_check_same_scf_file(): Data products from different SCF files cannot be processed "
     "together."},
    {-2023, "PLX_alloc_scf_data_item(): No memory for tab_data structure."},
    {-2024, "PLX_alloc_scf_data_item(): No memory for expansion of tab_data structure(s)."},
    {-2025, "PLX_scf_last_sample_values(): No memory for last plotted data value(s)."},
    {-2026, "PLX_set_units_structure (): No memory for table application flags and operators."},
    {-2027, "PLX_same_scan (): No memory for tbl_off values for all sensors."},
    {-2034, "PLX_same_scan (): The VIDF's sensor count (n_sensors) is bad: it gives no sensors."},
    {-2028,
     "PLX_pback_orve_data_pointers (): The number of data samples has changed and a new layout "
     "file could not be created."},
    {-2030,
     "PLX_check_data_format(): DATA_FORMAT must be a letter, an optional width and an optional "
     "'.' with digits; widths up to 12 (I), 28 (E), 32 (others), precision up to 20."},
    {-2031, "PLX_create_PDS_format_ORVE_data_file (): Error writing PDS compliant CSV format file."},
    {-2032, "PLX_create_PDS_label_file (): Error writing PDS compliant LBL format file."},
    {-2033, "set_val2(): The data or scan unit chosen is not in the sensor's unit list."},
    {1200, "Database code : No data found in database."},
    {-1170, "DB_ERROR: No directory is configured for the files of this data source."},
};

// The one code whose error lets the run go on.
constexpr int16_t kNonFatalCode = -2018;

// The last path component: "/data/run.PLX" gives "run.PLX", a bare "run.PLX" stays as it is, and a
// null path gives "", so the message then starts with the two blanks.
const char *BaseName(const char *path) {
    if (path == nullptr)
        return "";
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void RemoveIfPresent(const std::string &name) {
    // A product file that is not there is no error.
    if (!name.empty())
        ::unlink(name.c_str());
}

}  // namespace

// Linear scan over the table, first matching row wins; null tells err_str to use its own "Error
// code <n> not found." text.
const char *ConverterErrorText(int16_t code) {
    for (const CodeText &entry : kConverterTexts)
        if (entry.code == code)
            return entry.text;
    return nullptr;
}

Pallasiteerror::Pallasiteerror(int16_t code, const char *documentPath) : code_(code) {
    err_str(documentPath);
}

int Pallasiteerror::get_error_str(int16_t code, char *dest, std::size_t maximum) {
    std::string text;
    int found = 1;
    // The catalogue range is tested first; its text is the catalogue's current message, fetched
    // without passing the code, wrapped as "DB_ERROR: <text>.". -1170 lies outside this range, so
    // it reads from the converter's table instead.
    if (code >= -1020 && code <= -1000) {
        const char *db = dbGetErrorMessage();
        text = std::string("DB_ERROR: ") + (db ? db : "") + ".";
    } else if (code >= -499 && code <= -1) {
        char buffer[Pallasiteerror::kMessageLength + 1];
        err_msg(code, buffer, sizeof buffer);
        text = buffer;
    } else if (code >= -618 && code <= -500) {
        char buffer[Pallasiteerror::kMessageLength + 1];
        pidf_err_str(code, buffer, sizeof buffer);
        text = buffer;
    } else {
        // The miss text still reaches dest, so a caller that ignores the result has something to
        // show; err_str discards it and uses the table or its own text.
        text = "A MATCH FOR ERROR CODE " + std::to_string(code) + " WAS NOT FOUND.";
        found = 0;
    }
    // snprintf cuts to maximum - 1 characters and terminates; maximum 0 skips the write entirely.
    if (dest != nullptr && maximum > 0)
        std::snprintf(dest, maximum, "%s", text.c_str());
    return found;
}

const char *Pallasiteerror::err_str(const char *documentPath) {
    // Every code starts fatal; only the table's non-fatal code clears the flag, and a library code
    // never does.
    fatal_ = 1;
    const char *base = BaseName(documentPath);
    std::string body = std::string(base) + "  ";
    char library[kMessageLength];
    if (get_error_str(code_, library, sizeof library)) {
        body += library;
    } else if (const char *text = ConverterErrorText(code_)) {
        body += text;
        if (code_ == kNonFatalCode)
            fatal_ = 0;
    } else {
        // Formatted in one pass: the base name is data, never part of a format.
        body += "Error code " + std::to_string(code_) + " not found.";
    }
    // The two line ends always close the message; a longer text is cut before them.
    constexpr std::size_t kEnd = 2;
    // Example: "run.PLX", two blanks and a 320-character text make 329 characters; cut to 298, the
    // two line ends bring it to 300, which with the terminator exactly fills message_.
    if (body.size() > kMessageLength - kEnd)
        body.resize(kMessageLength - kEnd);
    body += "\n\n";
    std::memcpy(message_, body.c_str(), body.size() + 1);
    return message_;
}

// "OUT.CSV" gives "OUT.LBL", "OUT" gives "OUT.LBL", "A.CSV.CSV" is cut at the first match to
// "A.LBL", and a null name gives ".LBL".
std::string ProductLabelName(const char *dataFileName) {
    std::string name = dataFileName ? dataFileName : "";
    std::size_t csv = name.find(".CSV");
    if (csv != std::string::npos)
        name.resize(csv);
    return name + ".LBL";
}

// The streams are closed before any removal so no file is still open for writing when it is
// unlinked; buffers and the run are released last, each hook only when present.
void ReleaseFailedRun(const PallasiteErrorSite &site, bool freeBuffers) {
    if (site.closeProducts)
        site.closeProducts();
    // Before the first chunk the name is empty or the bare product name: a product of an earlier
    // run under that name is not this run's and stays. From the first chunk on both files of the
    // name are this run's.
    const char *name = site.dataFileName ? site.dataFileName : "";
    // The ".CSV" in the name is the sign that the first chunk was written; without this test a
    // same-named product from an earlier run would be deleted.
    if (std::strstr(name, ".CSV") != nullptr) {
        RemoveIfPresent(name);
        RemoveIfPresent(ProductLabelName(name));
    }
    // Both the caller's flag and the hook are needed; with the flag clear the buffers stay for the
    // caller.
    if (freeBuffers && site.freeBuffers)
        site.freeBuffers();
    if (site.releaseRun)
        site.releaseRun();
}

// Built on the heap because window mode throws the pointer itself and the catcher deletes it.
int HandlePallasiteError(const PallasiteErrorSite &site, int16_t code, uint8_t freeBuffers) {
    auto *error = new Pallasiteerror(code, site.documentPath);
    // A non-fatal code releases nothing and returns 0 so the caller goes on.
    if (!error->isFatal()) {
        delete error;
        return 0;
    }
    // Release comes before the throw or the exit, so neither the catcher nor the ended process
    // leaves a half-written product behind.
    ReleaseFailedRun(site, freeBuffers != 0);
    if (site.interactive)
        throw error;
    // In batch mode the message goes to standard output and is flushed before the process ends
    // with status -1.
    std::fputs(error->message(), stdout);
    std::fflush(stdout);
    delete error;
    std::exit(-1);
}
