// Data keys: the 32-bit number that names one virtual instrument, packed from the 1-based
// positions of its five names in the project tree (own store, and the fallback of the SQL
// catalogues), and the walks from names or numbers to keys and back.
//
//   bits 23-31 project (1-511), 19-22 mission (1-15), 13-18 experiment (1-63),
//   7-12 instrument (1-63), 0-6 virtual instrument (1-127); 0 is no source.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Name buffers of the look-ups: project, mission, experiment and instrument names hold up to 24
// characters, virtual instrument names up to 33. The configuration tree and the catalogue may
// hold longer names: a look-up into these buffers refuses a name that does not fit (a cut name
// would name another source or no source), and the whole-name forms (DbSourceNames) carry them.
constexpr size_t kDbNameSize = 25;
constexpr size_t kDbVirtualNameSize = 34;

// The five names of a source, top first, whole.
using DbSourceNames = std::array<std::string, 5>;

// Codes of the name walks: the first level that is missing (or does not fit its field).
constexpr int SERVER_BAD_PROJECT = -145;
constexpr int SERVER_BAD_MISSION = -146;
constexpr int SERVER_BAD_EXPERIMENT = -147;
constexpr int SERVER_BAD_INSTRUMENT = -148;
constexpr int SERVER_BAD_VIRTUAL = -149;

// Packs the five positions: 1 with *key set, or the code of the first level that is 0 or too
// large for its field (*key is then 0).
int DataKeyEncode(uint16_t project, uint16_t mission, uint16_t experiment, uint16_t instrument,
                  uint16_t virt, uint32_t *key);
void DataKeyDecode(uint32_t key, uint16_t *project, uint16_t *mission, uint16_t *experiment,
                   uint16_t *instrument, uint16_t *virt);

// Copies the text of a code -145..-149 into buffer (at least 40 bytes) and returns it.
char *server_err_str(int code, char *buffer);

// ---- walks of the configuration tree (need CfgInit) ----
// 1 with the packed key of the five names, or the code of the first missing level.
int nalo_get_data_key(const char *project, const char *mission, const char *experiment,
                      const char *instrument, const char *virt, uint32_t *key);
// Names of the five positions into buffers of kDbNameSize / kDbVirtualNameSize bytes: 1, or the
// code of the first level that is missing or whose name does not fit its buffer (earlier
// buffers are then filled); the own store's error text says which.
int DataKeyNames(uint16_t project, uint16_t mission, uint16_t experiment, uint16_t instrument,
                 uint16_t virt, char *projectName, char *missionName, char *experimentName,
                 char *instrumentName, char *virtName);
// Positions of the five names: 0, or the code of the first missing level.
int DataKeyNumbers(const char *project, const char *mission, const char *experiment,
                   const char *instrument, const char *virt, uint16_t *projectNum,
                   uint16_t *missionNum, uint16_t *experimentNum, uint16_t *instrumentNum,
                   uint16_t *virtNum);

// ---- the own store's name look-ups ----
uint32_t Nalo_dbKeyFromNames(const char *project, const char *mission, const char *experiment,
                             const char *instrument, const char *virt);
int Nalo_dbGetHierarchyNames(uint32_t key, char *project, char *mission, char *experiment,
                             char *instrument, char *virt);
// Process-wide text of the whole name; keeps its previous value when the key does not decode.
const char *Nalo_dbVirtualName(uint32_t key);
// Virtual name into buffer of `size` bytes: 1, or 0 when the key does not decode or the name
// does not fit (nothing is written then).
int Nalo_dbGetVirtualName(uint32_t key, char *buffer, size_t size = kDbVirtualNameSize);
// The five names whole: 1, or 0 when the key does not decode.
int Nalo_dbSourceNames(uint32_t key, DbSourceNames &names);
// Process-wide "%s/%s/%s/%s/%s" of the five names ("" for a key that does not decode).
const char *Nalo_dbHierarchyPath(uint32_t key);
const char *Nalo_dbCfgGetItem(uint32_t key, const char *item, int index);
const char *Nalo_dbCfgGetPath(uint32_t key, const char *item);
// Newly allocated, null-terminated copies of the names one level below the path named by
// `names` (up to five, ended by a null; the projects for an empty array); null when a name is
// not found or the level is empty. Release with Nalo_dbFreeList.
char **Nalo_dbListChildren(const char *const *names);
void Nalo_dbFreeList(char **list);

// The own store's error text (at most 124 characters).
const char *Nalo_dbErrorText();
