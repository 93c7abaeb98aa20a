/*
 * Streams a mission's records through the data library: it opens and positions over the whole
 * period, builds the PIDF table chain for `unit`, then reads both anodes of each record, converts
 * them and passes them to the visitor. A next-file or loss-of-signal status repositions at the
 * next file's start; any other status ends reading.
 */
#include "sample_reader.h"

#include <vector>

#include "describe/pidf.h"

namespace pallasite::sample {

int64_t ReadSampleMission(const SampleMission &mission, int32_t unit,
                          const SampleRecordVisitor &visit) {
    init_orve();
    const uint32_t key = mission.key;
    const int16_t year = static_cast<int16_t>(mission.begin.year);
    const int16_t day = static_cast<int16_t>(mission.begin.day);
    const int32_t begin = mission.begin.msec / 1000;
    // Start rounds down and end rounds up to whole seconds, so msec 1500 to 2500 gives 1 to 3.
    const int32_t end = (mission.end.msec + 999) / 1000;
    uint16_t version = 0;
    get_vnum(&version);
    IDF_DATA *d = nullptr;
    int64_t status = file_open(key, "", version, year, day, begin, 0, year, day, end, 0, 0);
    if (status == 1)
        status = create_data_structure(&d);
    if (status == 1)
        status = file_pos(key, "", version, d, year, day, begin, 0, year, day, end, 0);
    std::vector<uint8_t> tables;
    std::vector<uint32_t> ops;
    if (status == 1)
        status = PidfTableChain(key, 1, 0, unit, &tables, &ops);
    if (status != 1) {
        free_ex();
        // Positive non-success statuses become -1, so callers can tell errors from counts.
        return status < 0 ? status : -1;
    }
    // The conversion call takes signed 8-bit tables and 32-bit ops, so the chain's vectors are
    // copied into those types.
    const std::vector<int8_t> t(tables.begin(), tables.end());
    const std::vector<int32_t> o(ops.begin(), ops.end());
    std::vector<float> out;
    int64_t values = 0;
    for (;;) {
        ORVE_STATUS read = 1;
        for (int16_t s = 0; s < 2 && read == 1; ++s) {
            read = read_drec(key, "", version, d, s, s == 1, 0);
            if (read != 1 && read != ORVE_NEXT_FILE && read != ORVE_LOS)
                break;
            // With `read` still 1, the outer loop moves on to the next record.
            if (!d->filled_data)
                break;
            out.assign(d->num_sample, 0.0f);
            convert_to_units(key, "", version, d, s, 1, 0, static_cast<int8_t>(t.size()), t.data(),
                             o.data(), out.data(), 0, 0);
            visit(*d, s, out.data(), d->num_sample);
            values += d->num_sample;
        }
        if (read == ORVE_NEXT_FILE || read == ORVE_LOS) {
            uint16_t y = 0, dd = 0;
            uint32_t sec = 0, nsec = 0;
            // Reading resumes from the next file's start, still bounded by the original end.
            if (next_file_start_time(key, "", version, 0, &y, &dd, &sec, &nsec) != 1 ||
                reset_experiment_info(key, "", version, y, dd, sec, nsec, year, day, end, 0) != 1 ||
                file_pos(key, "", version, d, y, dd, static_cast<int32_t>(sec), nsec, year, day,
                         end, 0) != 1)
                break;
        } else if (read != 1) {
            break;
        }
    }
    free_ex();
    return values;
}

}  // namespace pallasite::sample
