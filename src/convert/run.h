// One conversion: `create_PDS_data` turns a document's data items over its period into one PDS
// product, a CSV data file and its detached label, in the current directory.
//
// The run checks the items (at least one, all of ORVE data), resolves their units, brings the
// data on line, opens and positions the data set, names the product, runs the playback loop that
// writes the CSV rows chunk by chunk and the label at the end, reports the product, schedules its
// removal in guest mode and releases everything. Every failure goes through the document's error
// routine (Pallasitedata::handleError), which removes a partial product and ends the run.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class Pallasitedata;

void create_PDS_data(Pallasitedata *doc);

// The steps of a run (in the order the run calls them).
void set_val2(Pallasitedata *doc);
void PLX_acquire_orve_data(Pallasitedata *doc);
void PLX_check_orve_file_status(Pallasitedata *doc);
// Promotion of one source for the document's period; mode 0 primary data, 1 pitch-angle source,
// 2 SCF source. Returns 1 (failures are raised).
int PLX_check_orve_data_online(Pallasitedata *doc, uint32_t data_key, int mode);
void all_sensors(Pallasitedata *doc);
void cnt_src(Pallasitedata *doc, uint8_t *mode_flag);
void chk_mem(Pallasitedata *doc);
// Product notices and guest-mode removal; final 0 before the playback, 1 at the end.
int remove_file(Pallasitedata *doc, uint8_t final_flag);
// Releases the run entries and every record of the ORVE library.
void free_exp();
// The run's period; both ends normalised unless the begin second is negative (real time).
void get_time(Pallasitedata *doc, int16_t *byear, int16_t *bday, int32_t *bsec, int32_t *bnsec,
              int16_t *eyear, int16_t *eday, int32_t *esec, int32_t *ensec);
// The same for a time record.
struct OrveTime;
void TimeRecordPeriod(const OrveTime *t, int16_t *byear, int16_t *bday, int32_t *bsec,
                      int32_t *bnsec, int16_t *eyear, int16_t *eday, int32_t *esec,
                      int32_t *ensec);
// Source kind of a PIDF sensor: *flag 1 for SCF data ("S" or "s"), else 0. 1 or the PIDF code.
int scf_flag(uint32_t data_key, uint8_t *flag, int16_t sensor);
// *flag := 1 when the source has a data-quality value. 1 or the PIDF code.
int dqual_status(uint32_t data_key, uint8_t *flag);

// Raises a code through the document's error routine (which does not come back for the run's
// codes). Should it come back, the run is abandoned quietly.
void RaiseRunError(Pallasitedata *doc, int16_t code, uint8_t free_buffers);

// How a run in window mode talks to its user. Batch mode writes on standard output and never
// asks. Until the window installs its dialogs, window mode writes on standard output too and
// answers every question with Yes.
struct RunDialogs {
    // A message dialog of kind 1 error, 2 information, 3 message, with its title.
    std::function<void(int kind, const std::string &title, const std::string &text)> post;
    // A Yes/No question: true for Yes.
    std::function<bool(const std::string &question)> ask;
};
void SetRunDialogs(RunDialogs dialogs);
const RunDialogs &CurrentRunDialogs();
// A notice of the run: a dialog in window mode, a line on standard output in batch mode.
void RunNotice(Pallasitedata *doc, const std::string &title, const std::string &text);

// The program run for guest mode's removal jobs ("at"; tests point it elsewhere).
void SetAtProgramForTesting(const std::string &program);
