/*
 * Builds the file entries of a promotion and checks them. Each entry gets a path from the
 * catalogue's configured directories, from the environment or as a bare name, and a state from
 * whether the process can read that path. DataPath caches the "PostTimePath" directory of the last
 * data key in one process-wide slot, and FileName writes into one shared buffer, so a returned
 * name must be used or copied before the next call. A VIDF file may exist in a binary form ending
 * "I" or a text form ending "V.v3", and DataPath, Exists and SwitchVidfForm move a path between
 * the two. MakeTwin turns a header entry into its data entry and back.
 */
#include "promote/entry.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "catalogue/catalogue.h"
#include "config/config.h"
#include "promote/promote_testing.h"
#include "util/result_text.h"

namespace {

// Result of Entry::FileName: the next call overwrites it, a text handed out earlier stays
// readable.
pallasite::ResultText &FileNameBuffer() {
    static pallasite::ResultText buffer;
    return buffer;
}

// The "PostTimePath" directory of the last data key looked up, so that the entries of one
// source share one look-up.
struct PostTimeSlot {
    // The key counts only once valid is set, so a first look-up for key 0 is not taken as a cache
    // hit.
    QUARN_ULONG key = 0;
    bool valid = false;
    std::string directory;
};

PostTimeSlot &LastPostTime() {
    static PostTimeSlot slot;
    return slot;
}

bool Readable(const std::string &path) {
    // An empty path is refused without calling access.
    return !path.empty() && access(path.c_str(), R_OK) == 0;
}

const char *TypeEnding(int type) {
    // The header-data list request shares "H" with plain headers; an unknown type adds nothing, so
    // the name ends with the begin time.
    switch (type) {
        case kEntryVidf:
            return "I";
        case kEntryHeader:
        case kEntryHeaderData:
            return "H";
        case kEntryData:
            return "D";
        case kEntryVidfText:
            return "V.v3";
        default:
            return "";
    }
}

constexpr const char *kTextEnding = "V.v3";
constexpr size_t kTextEndingLength = 4;

bool EndsWith(const std::string &text, const char *ending, size_t length) {
    return text.size() >= length && text.compare(text.size() - length, length, ending) == 0;
}

// "...I" to "...V.v3".
std::string ToTextForm(const std::string &path) {
    // Drops exactly one trailing character, whatever it is, so callers pass a path ending in "I":
    // "abcI" becomes "abcV.v3".
    return path.substr(0, path.size() - 1) + kTextEnding;
}

// "...V.v3" to "...I".
std::string ToBinaryForm(const std::string &path) {
    // Drops exactly four trailing characters, so callers pass a path ending in "V.v3": "abcV.v3"
    // becomes "abcI".
    return path.substr(0, path.size() - kTextEndingLength) + "I";
}

}  // namespace

const char *Entry::FileName(int type) const {
    return FileNameBuffer().Set(_name + _begin.Format(1) + TypeEnding(type));
}

const char *Entry::ConfigPath(const char *item) {
    // On null the message is printed and the state becomes not configured; the caller still has to
    // stop on the null itself.
    const char *path = dbCfgGetPath(_dataKey, item);
    if (!path) {
        std::fprintf(stderr, "ERROR: Database not configured for %s and %s\n", item,
                     dbHierarchyPath(_dataKey));
        _state = kEntryNotConfigured;
    }
    return path;
}

void Entry::DataPath(int type) {
    PostTimeSlot &slot = LastPostTime();
    // A different key replaces the slot; when the look-up fails, the slot keeps the previous key's
    // directory.
    if (!slot.valid || slot.key != _dataKey) {
        const char *directory = ConfigPath("PostTimePath");
        if (!directory) {
            std::fprintf(stderr, "ERROR: PostTimePath for this project is not in the DB.cfg!\n");
            _state = kEntryNotConfigured;
            return;
        }
        slot.directory = directory;
        slot.key = _dataKey;
        slot.valid = true;
    }
    std::string path = slot.directory + "/" + FileName(type);
    _state = Readable(path) ? kEntryOnLine : kEntryOffLine;
    // Only a missing binary VIDF tries its text form; when that is unreadable too, the binary path
    // stays with state off-line.
    if (type == kEntryVidf && _state == kEntryOffLine) {
        const std::string text = ToTextForm(path);
        if (Readable(text)) {
            path = text;
            _state = kEntryOnLine;
        }
    }
    // SetPathAndType also copies the state just found into the listed state.
    SetPathAndType(type, path.c_str());
}

void Entry::DataPathBareName(int type) {
    SetPathAndType(type, FileName(type));
}

void Entry::SetPathAndType(int type, const char *path) {
    _path = path ? path : "";
    _listedState = _state;
    // A header-data request is stored as a header entry.
    _type = type == kEntryHeaderData ? kEntryHeader : type;
    _secondFlag = type == kEntryVidf ? '4' : '2';
}

int Entry::MakeSourcePIDFEntry(QUARN_ULONG key, int location) {
    _dataKey = key;
    SetName(dbVirtualName(key));
    std::string path;
    if (location == kLocationQuarnHome || location == kLocationHome) {
        // With no base directory the call returns -1, with the key and name already set but the
        // path untouched.
        const char *base = location == kLocationQuarnHome ? GetEnv("QUARN_HOME") : GetHomeDir();
        if (!base)
            return -1;
        path = std::string(base) + "/SCF/" + _name + ".pidf.v2";
    } else {
        const char *directory = ConfigPath("PidfPath");
        if (!directory)
            return -1;
        path = std::string(directory) + "/" + _name + ".pidf.v2";
    }
    return MakePIDFEntry(key, location, path.c_str());
}

int Entry::MakeSourcePIDFEntryBareName(QUARN_ULONG key) {
    _dataKey = key;
    SetName(dbVirtualName(key));
    const std::string path = _name + ".pidf.v2";
    return MakePIDFEntry(key, kLocationConfigured, path.c_str());
}

int Entry::MakePIDFEntry(QUARN_ULONG key, int location, const char *path) {
    _dataKey = key;
    // The state follows readability, and the call returns 1 whether or not the file exists.
    _path = path ? path : "";
    _state = Readable(_path) ? kEntryOnLine : kEntryOffLine;
    _listedState = _state;
    _type = kEntryPidf;
    _location = location;
    return 1;
}

int Entry::MakeSCFEntry(const char *file, int location) {
    // Only the two home locations are allowed here; the entry is marked on-line without checking
    // the file.
    if (location != kLocationQuarnHome && location != kLocationHome) {
        std::fprintf(stderr, "Illegal call to MakeSCFEntry!\n");
        return -1;
    }
    const char *base = location == kLocationQuarnHome ? GetEnv("QUARN_HOME") : GetHomeDir();
    if (!base)
        return -1;
    _path = std::string(base) + "/SCF/" + (file ? file : "");
    _state = kEntryOnLine;
    _listedState = kEntryOnLine;
    _type = kEntryScf;
    _location = location;
    return 1;
}

std::unique_ptr<Entry> Entry::MakeTwin() const {
    auto twin = std::make_unique<Entry>(*this);
    // With no path the twin becomes not configured, while its listed state stays the one copied
    // from this entry.
    if (twin->_path.empty()) {
        twin->_state = kEntryNotConfigured;
    } else {
        char &last = twin->_path.back();
        // Only a final "D" or "H" is swapped; any other ending is kept and rechecked as it is.
        if (last == 'D')
            last = 'H';
        else if (last == 'H')
            last = 'D';
        twin->_state = Readable(twin->_path) ? kEntryOnLine : kEntryOffLine;
        twin->_listedState = twin->_state;
    }
    if (twin->_type == kEntryData)
        twin->_type = kEntryHeader;
    else if (twin->_type == kEntryHeader)
        twin->_type = kEntryData;
    return twin;
}

bool Entry::Exists() {
    // Only the path changes here: the state stays off-line even when the text form is readable.
    // When the text form cannot be read, the path is turned back into the binary form before the
    // final check.
    if (_state == kEntryOffLine && _type == kEntryVidf && !_path.empty()) {
        if (!EndsWith(_path, kTextEnding, kTextEndingLength))
            _path = ToTextForm(_path);
        if (Readable(_path))
            return true;
        _path = ToBinaryForm(_path);
    }
    return Readable(_path);
}

bool Entry::SwitchVidfForm() {
    if (_type != kEntryVidf || _path.empty())
        return false;
    const std::string other =
        EndsWith(_path, kTextEnding, kTextEndingLength) ? ToBinaryForm(_path) : ToTextForm(_path);
    if (!Readable(other))
        return false;
    _path = other;
    _state = kEntryOnLine;
    return true;
}

void EntryResetForTesting() {
    // Clears both process-wide caches, so no test sees a name or directory left behind by an
    // earlier one.
    FileNameBuffer().Clear();
    LastPostTime() = PostTimeSlot{};
}
