// The data file of a run: its rows chunk by chunk from the run entries, the MODE DATA rows, the
// row count and the close.
#include "convert/csv_writer.h"

#include <cstring>
#include <memory>
#include <optional>

#include "convert/dsrc_data.h"
#include "convert/label_writer.h"
#include "convert/pallasitedata.h"
#include "convert/pds_data.h"
#include "convert/product_names.h"
#include "convert/product_stream.h"
#include "convert/run.h"
#include "convert/run_codes.h"
#include "convert/tab_data.h"
#include "describe/pidf.h"
#include "describe/vidf.h"

namespace {

// The writer of the run's data file, made when the file is opened (chunk 0) and forgotten when
// it is closed; the run is synchronous, so one suffices for the process.
std::optional<CsvWriter> &Output() {
    // Built on first use; the emplace at chunk 0 replaces any writer still left from an earlier
    // product.
    static std::optional<CsvWriter> output;
    return output;
}

EX_INFO *Select(Pallasitedata *doc, uint16_t version) {
    // Makes `version` current through ir_locate_ex and returns ex_info_table.current, raising a
    // run error on any status other than 1. Each call changes which set is current, so callers
    // select the run's own version again after visiting the mode version.
    const ORVE_STATUS r = ir_locate_ex(doc->source()->dataKey, doc->source()->extension, version, 0);
    if (r != 1)
        RaiseRunError(doc, r, 1);
    return ex_info_table.current;
}

const char *TypeWord(int type) {
    // These are the stems of fallback names, not the DATA TYPE NAME column; unlike DataTypeName,
    // type 5 has one here.
    switch (type) {
    case 1: return "SENSOR";
    case 2: return "SCAN";
    case 3: return "CAL_DATA";
    case 4: return "MODE";
    case 5: return "DQUAL";
    case 6: return "PITCH_ANGLE";
    case 7: return "START_AZIMUTHAL";
    case 8: return "STOP_AZIMUTHAL";
    default: return "";
    }
}

// A VIDF name as the label and rows show it: trailing blanks removed (blanks only give an empty
// text), an empty text a single blank. A binary description's record holds at most 80
// characters, unterminated.
std::string VidfName(const char *text) {
    // strnlen stops at 80, so an unterminated record is never read past its end. For an all-blank
    // text, find_last_not_of returns npos, npos + 1 wraps to 0, and the whole text is erased.
    std::string s(text, strnlen(text, 80));
    if (s.empty())
        return " ";
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

bool LoadedVidfName(uint32_t key, unsigned code, int index, std::string *out) {
    std::vector<const char *> names;
    // Only the first value is used; a read error, an empty result or a null pointer returns false
    // so the caller falls back to a built name.
    if (ReadLoadedVIDFValues<const char *>(key, code, index, 0, 1, &names) < 0 || names.empty() ||
        names[0] == nullptr)
        return false;
    *out = VidfName(names[0]);
    return true;
}

void SetName(tab_data *e, const std::string &name) { e->name = QuotedFieldText(name, 49); }

void WriteModeRows(Pallasitedata *doc, const EX_INFO *data_set) {
    // Selects the mode version and writes one row per mode entry, adding one to each entry's
    // num_rows, which ORVE_count_drows multiplies by the entry count. An entry without values
    // writes the fill value, which becomes an empty field. The mode set is left current, so
    // callers must select the data version again.
    CsvWriter &csv = *Output();
    EX_INFO *twin = Select(doc, data_set->mode_version);
    for (int32_t i = 0; i < twin->tab_data_count; ++i) {
        tab_data &e = twin->tab_data_array[i];
        ++e.num_rows;
        csv.ModeRow(e.name, e.unit, e.values ? e.values[0] : ORVE_FILL_VALUE);
    }
}

void SetSpan(CsvWriter &csv, const Time_Block &t, bool mode) {
    // The member pointer lets both spans read the same eight Time_Block fields.
    const auto set = mode ? &CsvWriter::SetModeSpan : &CsvWriter::SetSampleSpan;
    (csv.*set)(t.beginYear(), t.beginDay(), t.beginSec(), t.beginNsec(), t.endYear(), t.endDay(),
        t.endSec(), t.endNsec());
}

void CheckOutput(Pallasitedata *doc) {
    // Checked once per chunk rather than per row, so a full disk or failed stream is reported at
    // the end of the chunk that hit it.
    if (!Output() || !Output()->ok())
        RaiseRunError(doc, plx_code::kWriteCsv, 1);
}

}  // namespace

void ResetCsvOutput() { Output().reset(); }

const CsvWriter *CsvOutput() { return Output() ? &*Output() : nullptr; }

void ORVE_params(Pallasitedata *doc) {
    // The first loop names each entry of the run's version. When a separate mode version exists,
    // the second loop names its entries, and then the run's version is selected again.
    const uint32_t key = doc->source()->dataKey;
    EX_INFO *ex = Select(doc, doc->versionNumber());
    for (int32_t i = 0; i < ex->tab_data_count; ++i) {
        tab_data &e = ex->tab_data_array[i];
        const Att_Data *att = e.src->attData();
        const long number = e.src->number();
        uint32_t unit = 0;
        PLX_get_data_type_unit(doc, &unit, e.type, static_cast<int16_t>(e.index), e.src);
        // Calibration entries look up their texts by their own index; every other type uses the
        // sensor number from its attribute data.
        const int32_t sensor = e.type == kTypeCalibration ? e.index : att->sensorNumber();
        std::string text;
        if (PidfReadText(key, static_cast<uint32_t>(e.type), sensor, static_cast<int32_t>(unit),
                         PIDF_UNIT_LABEL, &text) == 1)
            e.unit = QuotedFieldText(text, 49);
        if (PidfReadText(key, static_cast<uint32_t>(e.type), sensor, static_cast<int32_t>(unit),
                         PIDF_UNIT_SHORT_DESC, &text) == 1)
            e.short_name = text.substr(0, 5);
        // Only the first entry's short name goes through CleanShortName.
        if (i == 0)
            CleanShortName(&e.short_name);
        // Example: a sensor entry numbered 3 with no PIDF name is named SENSOR3.
        const std::string fallback = TypeWord(e.type) + std::to_string(number);
        switch (e.type) {
        case kTypeCalibration:
            if (!LoadedVidfName(key, 33, e.vidf_num, &text))
                text = "CAL_DATA" + std::to_string(number) + "_SET_" + std::to_string(e.vidf_num);
            SetName(&e, text);
            break;
        case kTypeSensor:
        case kTypePitch:
        case kTypeStartAz:
        case kTypeStopAz:
            if (PidfReadText(key, static_cast<uint32_t>(e.type), att->sensorNumber(), -1,
                             PIDF_NAME, &text) != 1)
                text = fallback;
            SetName(&e, text);
            break;
        case kTypeScan:
            if (PidfReadText(key, PIDF_SCAN, sensor, static_cast<int32_t>(unit),
                             PIDF_UNIT_LONG_DESC, &text) != 1)
                text = fallback;
            SetName(&e, text);
            break;
        default:
            SetName(&e, TypeWord(e.type));
        }
        // ex is taken again from ex_info_table.current after each entry, so the loop goes on with
        // whichever set the lookups left current.
        ex = ex_info_table.current;
    }
    ex = Select(doc, doc->versionNumber());
    if (ex->version != ex->mode_version) {
        EX_INFO *twin = Select(doc, ex->mode_version);
        const uint32_t twin_key = twin->data_key;
        for (int32_t i = 0; i < twin->tab_data_count; ++i) {
            tab_data &e = twin->tab_data_array[i];
            uint32_t unit = 0;
            PLX_get_data_type_unit(doc, &unit, e.type, static_cast<int16_t>(e.index), e.src);
            std::string text;
            if (PidfReadText(twin_key, static_cast<uint32_t>(e.type), e.index,
                             static_cast<int32_t>(unit), PIDF_UNIT_LABEL, &text) == 1)
                e.unit = QuotedFieldText(text, 49);
            if (PidfReadText(twin_key, static_cast<uint32_t>(e.type), e.index,
                             static_cast<int32_t>(unit), PIDF_UNIT_SHORT_DESC, &text) == 1)
                e.short_name = text.substr(0, 5);
            // Mode names come from VIDF code 30, falling back to MODE plus the source number, or
            // MODE0 without a source.
            if (!LoadedVidfName(twin_key, 30, e.vidf_num, &text))
                text = "MODE" + std::to_string(e.src ? e.src->number() : 0);
            SetName(&e, text);
            twin = Select(doc, ex->mode_version);
        }
        // Leaves the run's own version current for the callers.
        Select(doc, doc->versionNumber());
    }
}

void PLX_create_PDS_format_ORVE_data_file(Pallasitedata *doc, Time_Block *sample_span,
                                          Time_Block *set_span, int32_t chunk) {
    EX_INFO *ex = Select(doc, doc->versionNumber());
    PDS_Data *pds = doc->pdsData();
    // Only chunk 0 opens the file and makes the writer; a first call with any other chunk finds no
    // writer, and ORVE_data_dfile raises the write error.
    if (chunk == 0) {
        const std::string name = std::string(doc->dataFileName()) + ".CSV";
        doc->setDataFileName(name.c_str());
        FILE *stream = OpenProductStream(name.c_str());
        if (!stream)
            RaiseRunError(doc, plx_code::kOpenCsv, 1);
        pds->setDataFile(stream);
        // The product's start time is the begin of the first chunk.
        pds->setStartYear(sample_span->beginYear());
        pds->setStartDay(sample_span->beginDay());
        pds->setStartSeconds(sample_span->beginSec());
        pds->setStartNanoseconds(sample_span->beginNsec());
        DataFormat format;
        if (!ParseDataFormat(pds->dataFormat(), &format))
            RaiseRunError(doc, plx_code::kBadDataFormat, 1);
        // The row width comes from the first entry's start_samples. Records with more samples are
        // cut to it, and records with fewer get empty fields.
        Output().emplace(stream, format, doc->dataQualityOn(),
                         ex->tab_data_array[0].start_samples);
    }
    ORVE_data_dfile(doc, sample_span, set_span);
}

void ORVE_data_dfile(Pallasitedata *doc, Time_Block *sample_span, Time_Block *set_span) {
    if (!Output())
        RaiseRunError(doc, plx_code::kWriteCsv, 1);
    CsvWriter &csv = *Output();
    EX_INFO *ex = Select(doc, doc->versionNumber());
    SetSpan(csv, *sample_span, false);
    for (int32_t i = 0; i < ex->tab_data_count; ++i) {
        const tab_data &e = ex->tab_data_array[i];
        csv.DataRow(e.type, e.name, e.unit, e.values, e.values ? e.num_samples : 0, e.quality);
    }
    // Mode rows follow a chunk's data rows only when a separate mode set exists and the first
    // entry begins a new record; they carry the sensor set's span rather than the chunk's.
    if (ex->version != ex->mode_version && ex->tab_data_array[0].new_record) {
        SetSpan(csv, *set_span, true);
        WriteModeRows(doc, ex);
        Select(doc, doc->versionNumber());
    }
    CheckOutput(doc);
}

int32_t ORVE_mode_dfile(Pallasitedata *doc, Time_Block *set_span) {
    if (!Output())
        return 1;
    EX_INFO *ex = Select(doc, doc->versionNumber());
    if (ex->version != ex->mode_version) {
        SetSpan(*Output(), *set_span, true);
        WriteModeRows(doc, ex);
    }
    // The returned status is that of selecting the run's version again, not of the writes; write
    // failures are raised by CheckOutput.
    const int32_t r = ir_locate_ex(doc->source()->dataKey, doc->source()->extension,
                                   doc->versionNumber(), 0);
    CheckOutput(doc);
    return r;
}

int32_t ORVE_count_drows(Pallasitedata *doc, int32_t chunks) {
    EX_INFO *ex = Select(doc, doc->versionNumber());
    // Example: 5 entries over 10 chunks give 50 rows, and a mode set of 2 entries whose first has
    // num_rows 3 adds 6, for 56 in all.
    int32_t rows = ex->tab_data_count * chunks;
    if (ex->version != ex->mode_version) {
        const EX_INFO *twin = Select(doc, ex->mode_version);
        if (twin->tab_data_count > 0)
            rows += static_cast<int32_t>(twin->tab_data_array[0].num_rows) * twin->tab_data_count;
        Select(doc, doc->versionNumber());
    }
    return rows;
}

void close_PDS_data(Pallasitedata *doc, Time_Block *sample_span, int32_t chunks,
                    uint8_t count_flag, uint8_t kinds) {
    PDS_Data *pds = doc->pdsData();
    FILE *stream = pds->dataFile();
    if (stream) {
        // Rows still buffered are flushed and checked before the label is made. The writer is
        // forgotten and the stream detached from the PDS data before the stream is closed.
        if (std::fflush(stream) != 0 || std::ferror(stream))
            RaiseRunError(doc, plx_code::kWriteCsv, 1);
        PLX_create_PDS_label_file(doc, sample_span, chunks, count_flag, kinds);
        Output().reset();
        pds->setDataFile(nullptr);
        if (CloseProductStream(stream) != 0)
            RaiseRunError(doc, plx_code::kWriteCsv, 1);
        return;
    }
    // Without a stream no product exists: the writer is still forgotten, a notice is issued and
    // the file-created flag is cleared.
    Output().reset();
    RunNotice(doc, "User Beware",
              "No data was processed for the time period selected; therefore, no file was "
              "generated.");
    doc->setFileCreated(0);
}
