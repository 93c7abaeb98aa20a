// The label of a run's product, gathered from the document and the run entries, and the default
// DESCRIPTION and NOTE texts of a source.
#include "convert/label_writer.h"

#include <cstdio>
#include <cstring>

#include "catalogue/catalogue.h"
#include "convert/csv_writer.h"
#include "convert/orve_source.h"
#include "convert/pallasitedata.h"
#include "convert/pds_data.h"
#include "convert/product_names.h"
#include "convert/product_stream.h"
#include "convert/run.h"
#include "convert/run_codes.h"
#include "convert/tab_data.h"
#include "describe/vidf.h"

namespace {

// The clock lives in a function-local static that starts as std::time, and SetLabelClockForTesting
// replaces it through the returned reference. The capture-free lambda converts to the pointer
// type.
std::time_t (*&LabelClock())() {
    static std::time_t (*clock)() = [] { return std::time(nullptr); };
    return clock;
}

// The four parts are packed as given, with no normalising.
LabelTime FromSeconds(int year, int day, uint32_t seconds, uint32_t nanoseconds) {
    LabelTime t;
    t.year = year;
    t.day = day;
    t.seconds = seconds;
    t.nanoseconds = nanoseconds;
    return t;
}

}  // namespace

void SetLabelClockForTesting(std::time_t (*clock)()) {
    // A null clock restores the std::time default, so gen_time never calls a null pointer.
    LabelClock() = clock ? clock : [] { return std::time(nullptr); };
}

void gen_time(std::tm *out) {
    const std::time_t now = LabelClock()();
    // gmtime_r breaks the time down as UTC into the caller's struct.
    gmtime_r(&now, out);
}

std::vector<std::string> QualityNames(uint32_t data_key, int16_t byear, int16_t bday,
                                      int32_t bsec, int32_t bnsec, int16_t eyear, int16_t eday,
                                      int32_t esec, int32_t ensec, int *status) {
    std::vector<std::string> names;
    std::vector<int8_t> count;
    *status = ReadVIDFValues<int8_t>(data_key, byear, bday, bsec, bnsec, eyear, eday, esec, ensec,
                                     17, 0, 0, 1, &count);
    if (*status < 0)
        return names;
    // The first value read is the number of names; an empty result or a count of 0 or less gives
    // no names.
    const int n = count.empty() ? 0 : count[0];
    if (n <= 0)
        return names;
    std::vector<const char *> texts;
    *status = ReadVIDFValues<const char *>(data_key, byear, bday, bsec, bnsec, eyear, eday, esec,
                                           ensec, 34, 0, 0, -1, &texts);
    // A negative status from either read returns with no names. Otherwise *status keeps the last
    // read's result.
    if (*status < 0)
        return names;
    // Exactly n names are produced, and indices past the texts read get an empty name, so each
    // name's position stays its quality value.
    for (int i = 0; i < n; ++i) {
        const char *text = static_cast<size_t>(i) < texts.size() ? texts[static_cast<size_t>(i)]
                                                                 : nullptr;
        // A binary description's names are unterminated 80-character records.
        names.push_back(QuotedFieldText(text ? std::string(text, strnlen(text, 80)) : "", 80));
    }
    return names;
}

void PLX_create_PDS_label_file(Pallasitedata *doc, Time_Block *sample_span, int32_t chunks,
                               uint8_t count_flag, uint8_t kinds) {
    (void)count_flag;
    const uint32_t key = doc->source()->dataKey;
    if (ir_locate_ex(key, doc->source()->extension, doc->versionNumber(), 0) != 1)
        RaiseRunError(doc, plx_code::kOpenLabel, 1);
    const tab_data &first = ex_info_table.current->tab_data_array[0];
    const PDS_Data *pds = doc->pdsData();

    LabelContent c;
    c.rows = ORVE_count_drows(doc, chunks);
    c.quality = doc->dataQualityOn();
    c.data_set_id = pds->dataSetId();
    c.file_name_prefix = pds->fileNamePrefix();
    c.short_name = first.short_name;
    c.data_file = doc->dataFileName();
    // The name is cut at the first ".CSV"; without one, find gives npos and the whole name is
    // kept. For example, "ABC.CSV" gives "ABC".
    c.product_name = c.data_file.substr(0, c.data_file.find(".CSV"));
    gen_time(&c.creation);
    c.release_id = pds->releaseId();
    c.revision_id = pds->revisionId();
    c.start = FromSeconds(pds->startYear(), pds->startDay(), pds->startSeconds(),
                          pds->startNanoseconds());
    c.stop = FromSeconds(sample_span->endYear(), sample_span->endDay(), sample_span->endSec(),
                         sample_span->endNsec());
    c.instrument_host_name = pds->instrumentHostName();
    c.instrument_host_id = pds->instrumentHostId();
    c.mission_name = pds->missionName();
    c.target_name = pds->targetName();
    const int32_t target = pds->targetType();
    // targetType is 1-based and the name table 0-based, and codes outside 1..kPdsTargetTypeCount
    // give "N/A".
    c.target_type_name = target >= 1 && target <= kPdsTargetTypeCount
                             ? pds->targetTypeName(target - 1)
                             : "N/A";
    c.instrument_name = pds->instrumentName();
    c.instrument_id = pds->instrumentId();
    c.producer_id = pds->producerId();
    c.producer_full_name = pds->producerFullName();
    c.note = pds->note();
    c.description = pds->description();
    if (!ParseDataFormat(pds->dataFormat(), &c.format))
        RaiseRunError(doc, plx_code::kBadDataFormat, 1);
    c.samples = first.start_samples;
    // Without a CSV writer the measured sizes stay 0, and the label uses the format's rule alone.
    if (const CsvWriter *csv = CsvOutput()) {
        c.widest_value = csv->widest_value();
        c.longest_row = csv->longest_row();
    }
    c.kinds = kinds;
    // Quality names are read over the period from get_time, and only when the quality column is
    // on.
    if (c.quality) {
        int16_t by, bd, ey, ed;
        int32_t bs, bns, es, ens;
        get_time(doc, &by, &bd, &bs, &bns, &ey, &ed, &es, &ens);
        int status = 1;
        c.quality_names = QualityNames(key, by, bd, bs, bns, ey, ed, es, ens, &status);
        if (status < 0)
            RaiseRunError(doc, static_cast<int16_t>(status), 1);
    }
    // The whole text is built before the label file is opened.
    const std::string text = BuildLabel(c);

    const std::string path = LabelFileName(doc->dataFileName());
    FILE *stream = OpenProductStream(path.c_str());
    if (!stream)
        RaiseRunError(doc, plx_code::kOpenLabel, 1);
    // The stream is registered with the document only while it is written, and cleared before
    // closing, so the document never holds a closed stream.
    doc->pdsData()->setLabelFile(stream);
    // Success needs every byte written and a flush without error. The stream is closed in either
    // case before any error is raised.
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                         std::fflush(stream) == 0;
    doc->pdsData()->setLabelFile(nullptr);
    const bool closed = CloseProductStream(stream) == 0;
    if (!written || !closed)
        RaiseRunError(doc, plx_code::kWriteLabel, 1);
}

namespace {

std::string SourceText(uint32_t data_key, bool full_stop) {
    char project[kDbNameSize], mission[kDbNameSize], experiment[kDbNameSize],
        instrument[kDbNameSize], vinst[kDbVirtualNameSize];
    std::string text;
    // When the hierarchy is found, the virtual instrument is named; otherwise the numeric key is
    // used, for example "for the ORVE data_key = 42".
    if (dbHierarchyNames(data_key, project, mission, experiment, instrument, vinst) == 1) {
        text = "for the virtual instrument ";
        text += vinst;
    } else {
        text = "for the ORVE data_key = " + std::to_string(data_key);
    }
    if (full_stop)
        text += '.';
    // The trailing newline makes the next sentence start a new line of the text block.
    return text + "\n";
}

}  // namespace

void update_desc(Pallasitedata *doc, uint32_t data_key) {
    // AppendTextBlock replaces $START_TIME and $STOP_TIME when it writes the DESCRIPTION.
    const std::string text = "This file contains data acquired " + SourceText(data_key, false) +
                             "between $START_TIME and $STOP_TIME.\n";
    doc->pdsData()->setDescription(text.c_str());
}

void update_note(Pallasitedata *doc, uint32_t data_key) {
    // AppendTextBlock replaces $FILE_NAME, $START_TIME and $STOP_TIME. $ORB_NO is not among its
    // placeholders and stays in the label text.
    const std::string text = "$FILE_NAME contains data acquired " + SourceText(data_key, true) +
                             "The file covers the time period $START_TIME to\n"
                             "$STOP_TIME (orbit(s) $ORB_NO).\n";
    doc->pdsData()->setNote(text.c_str());
}
