/*
 * Holds the document's records and item list and moves them to and from the ".PLX" file. The
 * constructor makes the time, PDS and source records once; read replaces their contents by copy
 * assignment so the objects keep their addresses, while the item list is rebuilt node by node.
 * save writes through a temporary file in the target's directory and renames it over the target,
 * and the destructor and clearSources delete every item the list owns.
 */
#include "convert/pallasitedata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "convert/plx_file.h"
#include "promote/promote.h"

namespace {

constexpr const char *kUntitled = "Untitled.PLX";

// Paths longer than kPallasitePathLength (4095) are cut, not rejected; null becomes "".
std::string Bounded(const char *text) {
    std::string s = text ? text : "";
    if (s.size() > kPallasitePathLength)
        s.resize(kPallasitePathLength);
    return s;
}

// Permission bits for the saved file: the old file's, or those a new file gets.
mode_t SaveMode(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return st.st_mode & 07777;
    // The mask can only be read by setting it, so it is set to 0 and restored at once; with mask
    // 022 a new file gets 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The directory part of a path ("." for a bare name).
std::string DirectoryOf(const std::string &path) {
    // "/x.PLX" gives "/", "dir/x.PLX" gives "dir", "x.PLX" gives ".", so the temporary file lands
    // beside the target and the rename stays on one file system.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// createTime sets the range to now and two days later; a create that gets no memory leaves that
// record null.
Pallasitedata::Pallasitedata() : _path(kUntitled) {
    createTime();
    createPdsData();
    createSource();
}

Pallasitedata::~Pallasitedata() {
    _time.reset();
    _pds.reset();
    _source.reset();
    clearSources();
    deletePromote();
}

void Pallasitedata::setPath(const char *path) {
    _path = Bounded(path);
}

void Pallasitedata::setDataFileName(const char *name) {
    _dataFileName = Bounded(name);
}

// ---- items and owned objects ----

void Pallasitedata::resetSources() {
    _sources = nullptr;
    _allSensors = 0;
    _returnDataQuality = -1;
}

// Each node's Dsrc_Data is deleted before the nodes themselves are released.
void Pallasitedata::clearSources() {
    for (LinkList *node = _sources; node; node = node->next)
        delete static_cast<Dsrc_Data *>(node->data);
    LinkFree(_sources);
    resetSources();
}

// Acts only with allSensors set and a list present; the rest is detached first so the head becomes
// a one-item list.
void Pallasitedata::freeExtraSources() {
    if (!_allSensors || !_sources)
        return;
    LinkList *rest = _sources->next;
    _sources->next = nullptr;
    for (LinkList *node = rest; node; node = node->next)
        delete static_cast<Dsrc_Data *>(node->data);
    LinkFree(rest);
}

void Pallasitedata::createTime() {
    _time.reset(OrveTimeCreate());
    if (_time)
        OrveTimeSetNow(_time.get());
}

void Pallasitedata::createPdsData() {
    _pds = std::make_unique<PDS_Data>();
}

void Pallasitedata::createSource() {
    _source.reset(OrveSourceCreate());
}

// Any earlier promotion object is cleaned up and deleted first, so the document holds at most one.
void Pallasitedata::createPromote() {
    deletePromote();
    _promote = new Promote("Pallasite", true);
}

void Pallasitedata::deletePromote() {
    if (!_promote)
        return;
    _promote->CleanUp(0);
    delete _promote;
    _promote = nullptr;
}

// ---- New, Open, Save ----

int Pallasitedata::newDocument() {
    clearSources();
    resetSources();
    _sourceSelected = 0;
    _dataKey = 0;
    _versionNumber = 0;
    _path = kUntitled;
    _dataFileName.clear();
    Document::newDocument();
    return 1;
}

int Pallasitedata::open(const char *path) {
    FILE *stream = path ? std::fopen(path, "r") : nullptr;
    if (!stream) {
        _readError = std::string(path ? path : "(null)") + ": " + std::strerror(errno);
        return -1;
    }
    const int status = read(stream, path);
    std::fclose(stream);
    // A failed read keeps the path and data-file name; readError holds "name:line: what".
    if (status != 1)
        return -1;
    setPath(path);
    // A freshly opened document has no started product, so no ".CSV" name remains that would make
    // the error routine remove files.
    _dataFileName.clear();
    Document::open(path);
    return 1;
}

int Pallasitedata::save(const char *path) {
    Document::save(path);
    if (_dataKey == 0 || !_sources || !path || !*path)
        return -1;
    const std::string target = path;
    const mode_t mode = SaveMode(target);
    // mkstemp needs a writable, terminated buffer ending in six X's, hence the vector copy.
    std::string temp = DirectoryOf(target) + "/.plx.XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return -1;
    temp = name.data();
    FILE *stream = ::fdopen(fd, "w");
    if (!stream) {
        ::close(fd);
        ::unlink(temp.c_str());
        return -1;
    }
    write(stream);
    // fchmod gives the temporary file the old file's or the umask-derived mode; fsync puts the
    // data on disk before the rename replaces the target.
    bool ok = std::ferror(stream) == 0 && std::fflush(stream) == 0 && ::fchmod(fd, mode) == 0 &&
              ::fsync(fd) == 0;
    // fclose is evaluated first so the stream is closed even when an earlier step failed.
    ok = (std::fclose(stream) == 0) && ok;
    // On any failure the temporary file is removed and the target is left as it was.
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return -1;
    }
    setPath(path);
    _dataFileName.clear();
    return 1;
}

// ---- the file ----

void Pallasitedata::write(FILE *stream) {
    std::vector<const Dsrc_Data *> items;
    for (LinkList *node = _sources; node; node = node->next)
        items.push_back(static_cast<const Dsrc_Data *>(node->data));
    PlxWrite(stream, _time.get(), *_pds, _source.get(), items, _allSensors, _scfInputVar,
             _returnDataQuality);
}

int Pallasitedata::read(FILE *stream, const char *name) {
    _readError.clear();
    // Read into copies: what the file does not mention keeps the document's value, and a file
    // that fails part-way changes nothing.
    auto content = std::make_unique<PlxContent>();
    content->time = *_time;
    content->pds = *_pds;
    content->source = *_source;
    PlxReader in(stream, name ? name : "document");
    if (!PlxRead(in, content.get())) {
        _readError = in.error();
        return -1;
    }
    // The dialogs hold pointers to the records: copy into the same objects.
    *_time = content->time;
    *_pds = content->pds;
    *_source = content->source;
    clearSources();
    // tail points at the last next field, so items keep the file's order; each item's ownership
    // moves from its unique_ptr to the list.
    LinkList **tail = &_sources;
    for (std::unique_ptr<Dsrc_Data> &item : content->items) {
        *tail = LinkNew(item.release());
        tail = &(*tail)->next;
    }
    _dataKey = _source->dataKey;
    // A successfully read file counts as a chosen source, whatever its key.
    _sourceSelected = 1;
    _allSensors = content->allSensors;
    _scfInputVar = content->scfInputVar;
    _returnDataQuality = content->returnDataQuality;
    return 1;
}
