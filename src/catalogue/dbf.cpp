// dBase III file access and the family's own index files; see dbf.h.
#include "catalogue/dbf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "util/utilities.h"

namespace {

constexpr size_t kHeaderReadSize = 4129;  // 32 + 128 descriptors of 32 bytes + the byte 13
constexpr size_t kDescriptorSize = 32;
constexpr size_t kNdxHeaderSize = 96;
constexpr uint32_t kMaxKeyFields = 5;
constexpr size_t kDetailSize = 128;

struct Index {
    int number = 0;
    std::string path;
    uint32_t entryCount = 0;   // bound for moving in index order
    uint32_t storedCount = 0;  // entries held
    std::vector<DbfField> keyFields;
    size_t keyLength = 0;
    size_t entrySize = 0;
    std::vector<unsigned char> entries;
    long position = 0;  // 1-based, 0 before the first step
    int state = 1;      // 1 loaded, 2 changed (written back at CloseNdx)

    const unsigned char *Key(long n) const { return entries.data() + (n - 1) * entrySize; }
    long Record(long n) const {
        const unsigned char *p = Key(n) + entrySize - 4;
        return static_cast<long>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 |
                                 static_cast<uint32_t>(p[3]) << 24);
    }
};

struct File {
    int number = 0;
    std::string path;
    int fd = -1;
    bool writable = false;  // opened for writing (the write side refuses a read-only handle)
    unsigned char header[32] = {};
    std::string date;
    long recordCount = 0;
    size_t headerLength = 0;
    size_t recordLength = 0;
    std::vector<DbfField> fields;
    long current = 0;
    int headerState = 1;  // 1 unchanged, 2 a record was appended (count rewritten at CloseDbf)
    int recordState = 1;  // 1 unchanged, 2 the record buffer was changed and is not yet written
    std::vector<char> record;
    std::vector<std::unique_ptr<Index>> indexes;

    ~File() {
        if (fd >= 0)
            ::close(fd);
    }
};

std::vector<std::unique_ptr<File>> g_files;
int g_code = 0;
char g_detail[kDetailSize] = "";
std::string g_errorText;

// ---- error state ----

int SetCode(int code) {
    g_code = code;
    g_detail[0] = '\0';
    return 0;
}

int SetPathError(int code, const std::string &path) {
    g_code = code;
    std::snprintf(g_detail, sizeof g_detail, "'%s'", path.c_str());
    return 0;
}

int SetFieldError(int code, const char *field, const std::string &path) {
    g_code = code;
    std::snprintf(g_detail, sizeof g_detail, "'%s' in '%s'", field ? field : "", path.c_str());
    return 0;
}

void ClearError() {
    g_code = 0;
    g_detail[0] = '\0';
}

uint32_t Le32(const unsigned char *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads up to size bytes at offset; the count read, or -1.
ssize_t ReadAt(int fd, void *buffer, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, static_cast<char *>(buffer) + done, size - done,
                                  offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// ---- handle look-ups ----

File *GetFile(int handle) {
    for (auto &file : g_files) {
        if (file->number == handle) {
            if (file->fd < 0) {
                SetCode(DBF_EMPTY_HANDLE);
                return nullptr;
            }
            return file.get();
        }
    }
    SetCode(DBF_UNKNOWN_HANDLE);
    return nullptr;
}

Index *GetIndex(File *file, int index) {
    if (!file)
        return nullptr;
    for (auto &ndx : file->indexes) {
        if (ndx->number == index) {
            if (ndx->entries.empty() && ndx->storedCount != 0) {
                SetCode(DBF_EMPTY_HANDLE);
                return nullptr;
            }
            return ndx.get();
        }
    }
    SetCode(DBF_UNKNOWN_HANDLE);
    return nullptr;
}

const DbfField *FindField(const File &file, const char *name) {
    if (!name)
        return nullptr;
    for (const DbfField &field : file.fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

int FlushRecord(File &file);

// Reads record n into the buffer (a changed record buffer is written first); the current record
// moves only on success.
int ReadRecord(File &file, long n) {
    if (!FlushRecord(file))
        return 0;
    if (n < 1)
        return SetPathError(DBF_RECORD_LOW, file.path);
    if (n > file.recordCount)
        return SetPathError(DBF_RECORD_HIGH, file.path);
    const off_t offset = static_cast<off_t>(file.headerLength) +
                         static_cast<off_t>(file.recordLength) * static_cast<off_t>(n - 1);
    const ssize_t got = ReadAt(file.fd, file.record.data(), file.recordLength, offset);
    if (got < 0)
        return SetPathError(errno ? errno : DBF_READ, file.path);
    if (static_cast<size_t>(got) != file.recordLength)
        return SetPathError(DBF_READ, file.path);
    file.record[file.recordLength] = '\0';
    file.current = n;
    ClearError();
    return 1;
}

// Checks the header bytes read; fills the layout. 1 or 0 with the code.
int ReadHeader(File &file, const unsigned char *bytes, size_t got, off_t fileSize) {
    if (got < 32)
        return SetPathError(got == 0 ? DBF_READ : DBF_NOT_DBASE, file.path);
    const signed char version = static_cast<signed char>(bytes[0]);
    if (version != 3) {
        if (version == 2)
            std::fputs("File Type: Dbase II\n", stderr);
        else if (version == 4)
            std::fputs("File Type: Dbase III w/memo\n", stderr);
        else
            std::fputs("File Type: UNKNOWN\n", stderr);
        return SetPathError(DBF_NOT_DBASE, file.path);
    }
    std::memcpy(file.header, bytes, sizeof file.header);
    char date[16];
    std::snprintf(date, sizeof date, "%2d/%02d/%02d", bytes[2], bytes[3], bytes[1] % 100);
    file.date = date;
    const uint32_t count = Le32(bytes + 4);
    file.headerLength = Le16(bytes + 8);
    file.recordLength = Le16(bytes + 10);
    if (file.headerLength > got) {
        std::fputs("Not A Dbase File\n", stderr);
        return SetPathError(DBF_NOT_DBASE, file.path);
    }
    // The descriptors end with a byte 13 inside the header.
    size_t at = kDescriptorSize;
    size_t recordUsed = 1;
    for (;; at += kDescriptorSize) {
        if (at >= file.headerLength)
            return SetPathError(DBF_NOT_DBASE, file.path);
        if (bytes[at] == 13)
            break;
        if (at + kDescriptorSize > file.headerLength)
            return SetPathError(DBF_NOT_DBASE, file.path);
        const unsigned char *d = bytes + at;
        DbfField field;
        field.name.assign(reinterpret_cast<const char *>(d),
                          strnlen(reinterpret_cast<const char *>(d), 11));
        field.type = static_cast<char>(d[11]);
        field.length = d[16];
        field.decimals = d[17];
        field.offset = recordUsed;
        if (std::strchr("CDLMN", field.type) == nullptr || field.type == '\0')
            return SetFieldError(DBF_FIELD_TYPE, field.name.c_str(), file.path);
        recordUsed += field.length;
        file.fields.push_back(std::move(field));
    }
    // Every field lies inside the record, and the records inside the file.
    if (file.recordLength == 0 || recordUsed > file.recordLength)
        return SetPathError(DBF_NOT_DBASE, file.path);
    const off_t room = fileSize - static_cast<off_t>(file.headerLength);
    if (room < 0 || static_cast<uint64_t>(count) * file.recordLength > static_cast<uint64_t>(room))
        return SetPathError(DBF_NOT_DBASE, file.path);
    file.recordCount = static_cast<long>(count);
    file.record.assign(file.recordLength + 1, '\0');
    return 1;
}

bool ParseNumber(const std::string &text, bool real, double &d, long &l) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    const size_t last = text.find_last_not_of(' ');
    const std::string number = text.substr(first, last - first + 1);
    char *end = nullptr;
    errno = 0;
    if (real) {
        d = std::strtod(number.c_str(), &end);
        if (!std::isfinite(d))
            return false;
    } else {
        l = std::strtol(number.c_str(), &end, 10);
    }
    return errno == 0 && end && *end == '\0' && end != number.c_str();
}

std::string FieldText(const File &file, const DbfField &field) {
    return std::string(file.record.data() + field.offset, field.length);
}

// ---- the write side ----

void Put32(unsigned char *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
}

// Writes size bytes at offset: true, or false with errno set.
bool WriteAt(int fd, const void *buffer, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, static_cast<const char *>(buffer) + done, size - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The local date of a file's last modification: year - 1900, month 0-11, day of month.
bool ModificationDate(int fd, struct tm &date) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && ::localtime_r(&st.st_mtime, &date) != nullptr;
}

// The key of the record buffer for an index: the key fields' texts as stored, one after another.
std::string RecordKey(const File &file, const Index &index) {
    std::string key;
    key.reserve(index.keyLength);
    for (const DbfField &field : index.keyFields)
        key.append(file.record.data() + field.offset, field.length);
    return key;
}

// The order of the index: the first key-length bytes, compared as unsigned bytes (memcmp).
int CompareKeys(const void *a, const void *b, size_t length) {
    return std::memcmp(a, b, length);
}

// Puts record n under its key from the record buffer into every loaded index of the file: the
// record's old entries are taken out, the new one goes after the entries of equal keys.
void IndexRecord(File &file, long n) {
    for (auto &ndx : file.indexes) {
        Index &index = *ndx;
        const std::string key = RecordKey(file, index);
        // An entry naming record n goes; the counts follow.
        for (long e = static_cast<long>(index.storedCount); e >= 1; --e) {
            if (index.Record(e) != n)
                continue;
            const auto at = index.entries.begin() + (e - 1) * static_cast<long>(index.entrySize);
            index.entries.erase(at, at + static_cast<long>(index.entrySize));
            --index.storedCount;
            if (index.entryCount > index.storedCount)
                index.entryCount = index.storedCount;
        }
        long position = static_cast<long>(index.storedCount) + 1;
        for (long e = 1; e <= static_cast<long>(index.storedCount); ++e) {
            if (CompareKeys(key.data(), index.Key(e), index.keyLength) < 0) {
                position = e;
                break;
            }
        }
        std::vector<unsigned char> entry(index.entrySize, 0);
        std::memcpy(entry.data(), key.data(), key.size());
        Put32(entry.data() + index.entrySize - 4, static_cast<uint32_t>(n));
        index.entries.insert(
            index.entries.begin() + (position - 1) * static_cast<long>(index.entrySize),
            entry.begin(), entry.end());
        ++index.storedCount;
        ++index.entryCount;
        index.position = position;
        index.state = 2;
    }
}

// Whether a record may be appended: an index of the file must be loaded to take it, else the
// index file would lack its entry (and the store's look-ups would not see the record). 0 with
// 526 naming the file when none is.
int CanAppend(File &file) {
    if (!file.indexes.empty())
        return 1;
    g_code = DBF_INDEX_COUNT;
    std::snprintf(g_detail, sizeof g_detail, "'%s' (no index loaded)", file.path.c_str());
    return 0;
}

// Whether the handle may change its record buffer: 0 with 507 for a file opened read-only.
int CanWrite(const File &file) {
    return file.writable ? 1 : SetPathError(DBF_WRITE, file.path);
}

// Writes the record buffer as record n: in place for a record of the file, appended as record
// count + 1 (blank deletion flag, the end-of-file mark after it) for any n above the count.
int WriteRecord(File &file, long n) {
    if (n < 1)
        return SetPathError(DBF_RECORD_LOW, file.path);
    const bool append = n > file.recordCount;
    if (append && !CanAppend(file))
        return 0;
    if (append) {
        n = file.recordCount + 1;
        file.record[0] = ' ';
    }
    const off_t offset = static_cast<off_t>(file.headerLength) +
                         static_cast<off_t>(file.recordLength) * static_cast<off_t>(n - 1);
    std::vector<char> bytes(file.record.begin(), file.record.begin() + file.recordLength);
    if (append)
        bytes.push_back('\x1a');
    if (!WriteAt(file.fd, bytes.data(), bytes.size(), offset))
        return SetPathError(DBF_WRITE, file.path);
    if (append) {
        file.recordCount = n;
        file.headerState = 2;
    }
    IndexRecord(file, n);
    file.current = n;
    file.recordState = 1;
    return 1;
}

// Writes a changed record buffer: the current record, or a new record appended.
int FlushRecord(File &file) {
    if (file.recordState != 2)
        return 1;
    return WriteRecord(file, file.current >= 1 ? file.current : file.recordCount + 1);
}

// Writes an index back whole: the 96-byte header (the date of the index file's last
// modification, the counts, the key fields) and its entries; the file is made when missing.
int WriteIndex(const Index &index) {
    const int fd = ::open(index.path.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0)
        return SetPathError(errno, index.path);
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    std::vector<unsigned char> header(kNdxHeaderSize, 0);
    struct tm date = {};
    if (!ModificationDate(fd, date))
        return SetPathError(errno ? errno : DBF_WRITE, index.path);
    header[1] = static_cast<unsigned char>(date.tm_year);
    header[2] = static_cast<unsigned char>(date.tm_mon);
    header[3] = static_cast<unsigned char>(date.tm_mday);
    Put32(header.data() + 4, index.entryCount);
    Put32(header.data() + 8, index.storedCount);
    Put32(header.data() + 12, static_cast<uint32_t>(index.keyFields.size()));
    for (size_t i = 0; i < index.keyFields.size(); ++i) {
        const DbfField &key = index.keyFields[i];
        unsigned char *d = header.data() + 16 + 16 * i;
        std::memcpy(d, key.name.data(), std::min<size_t>(key.name.size(), 10));
        d[10] = static_cast<unsigned char>(key.type);
        d[11] = static_cast<unsigned char>(key.length);
        d[12] = static_cast<unsigned char>(key.decimals);
    }
    if (!WriteAt(fd, header.data(), header.size(), 0) ||
        !WriteAt(fd, index.entries.data(), index.entries.size(), kNdxHeaderSize) ||
        ::ftruncate(fd, static_cast<off_t>(kNdxHeaderSize + index.entries.size())) != 0)
        return SetPathError(errno, index.path);
    return 1;
}

// Writes what a file has changed: the record buffer, the indexes still loaded and, when records
// were appended, the header's version, date (of the file's last modification before this write)
// and record count. 1, or 0 with the code of the first failure.
int WriteChanges(File &file) {
    int ok = FlushRecord(file);
    for (auto &index : file.indexes) {
        if (index->state == 2) {
            if (WriteIndex(*index))
                index->state = 1;
            else
                ok = 0;
        }
    }
    if (file.headerState == 2) {
        unsigned char header[8] = {3};
        struct tm date = {};
        if (!ModificationDate(file.fd, date))
            return SetPathError(DBF_SEEK, file.path);
        header[1] = static_cast<unsigned char>(date.tm_year);
        header[2] = static_cast<unsigned char>(date.tm_mon + 1);
        header[3] = static_cast<unsigned char>(date.tm_mday);
        Put32(header + 4, static_cast<uint32_t>(file.recordCount));
        if (!WriteAt(file.fd, header, sizeof header, 0))
            return SetPathError(DBF_WRITE, file.path);
        file.headerState = 1;
    }
    return ok;
}

}  // namespace

// ---- files ----

int OpenDbf(int *handle, const char *path, int flags) {
    auto file = std::make_unique<File>();
    file->number = g_files.empty() ? 1 : g_files.back()->number + 1;
    file->path = path ? path : "";
    file->fd = ::open(file->path.c_str(), flags);
    if (file->fd < 0)
        return SetPathError(DBF_OPEN, file->path);
    file->writable = (flags & O_ACCMODE) != O_RDONLY;
    struct stat st;
    if (::fstat(file->fd, &st) != 0)
        return SetPathError(DBF_READ, file->path);
    if (!S_ISREG(st.st_mode))
        return SetPathError(DBF_OPEN, file->path);
    std::vector<unsigned char> bytes(kHeaderReadSize);
    const ssize_t got = ReadAt(file->fd, bytes.data(), bytes.size(), 0);
    if (got < 0)
        return SetPathError(DBF_READ, file->path);
    if (!ReadHeader(*file, bytes.data(), static_cast<size_t>(got), st.st_size))
        return 0;
    if (file->recordCount > 0 && !ReadRecord(*file, 1))
        return 0;
    if (handle)
        *handle = file->number;
    g_files.push_back(std::move(file));
    ClearError();
    return 1;
}

int CloseDbf(int handle) {
    for (auto it = g_files.begin(); it != g_files.end(); ++it) {
        if ((*it)->number == handle) {
            // The handle goes whatever the writes gave; their failure is the result.
            const int written = (*it)->fd < 0 || WriteChanges(**it);
            g_files.erase(it);
            if (!written)
                return 0;
            ClearError();
            return 1;
        }
    }
    return SetCode(DBF_UNKNOWN_HANDLE);
}

long DbfRecordCount(int handle) {
    File *file = GetFile(handle);
    return file ? file->recordCount : -1;
}

long DbfRecordNumber(int handle) {
    File *file = GetFile(handle);
    return file ? file->current : -1;
}

// ---- records and fields ----

int GetDbfRecord(int handle, long n) {
    File *file = GetFile(handle);
    return file ? ReadRecord(*file, n) : 0;
}

int GoTo(int handle, long n) {
    return GetDbfRecord(handle, n);
}

int FieldNo(int handle, const char *name) {
    File *file = GetFile(handle);
    if (!file)
        return -1;
    std::string upper = name ? name : "";
    DbfUpper(upper.data());
    for (size_t i = 0; i < file->fields.size(); ++i)
        if (file->fields[i].name == upper)
            return static_cast<int>(i);
    SetFieldError(DBF_FIELD, upper.c_str(), file->path);
    return -1;
}

const DbfField *dbField(int handle, const char *name) {
    File *file = GetFile(handle);
    if (!file)
        return nullptr;
    const DbfField *field = FindField(*file, name);
    if (!field)
        SetFieldError(DBF_UNKNOWN_FIELD, name, file->path);
    return field;
}

namespace {

// The file of the handle and its field of the name (FieldNo's rule), or null with the code.
const DbfField *NamedField(int handle, const char *name, File *&file) {
    file = GetFile(handle);
    if (!file)
        return nullptr;
    const int number = FieldNo(handle, name);
    return number < 0 ? nullptr : &file->fields[static_cast<size_t>(number)];
}

}  // namespace

int FieldGet(int handle, const char *name, void *destination, size_t size) {
    File *file = nullptr;
    const DbfField *named = NamedField(handle, name, file);
    if (!named)
        return 0;
    const DbfField &field = *named;
    const std::string text = FieldText(*file, field);
    switch (field.type) {
        case 'C':
            if (!destination || size < text.size() + 1)
                return SetFieldError(DBF_FIELD_VALUE, field.name.c_str(), file->path);
            std::memcpy(destination, text.c_str(), text.size() + 1);
            break;
        case 'D':
            if (!destination || size < 8 || text.size() < 8)
                return SetFieldError(DBF_FIELD_VALUE, field.name.c_str(), file->path);
            std::memcpy(destination, text.data(), 8);
            break;
        case 'N': {
            const bool real = field.decimals > 0;
            double d = 0;
            long l = 0;
            if (!destination || size < (real ? sizeof d : sizeof l) ||
                !ParseNumber(text, real, d, l))
                return SetFieldError(DBF_FIELD_VALUE, field.name.c_str(), file->path);
            if (real)
                std::memcpy(destination, &d, sizeof d);
            else
                std::memcpy(destination, &l, sizeof l);
            break;
        }
        default:
            break;
    }
    ClearError();
    return 1;
}

int FieldGetText(int handle, const char *name, std::string &text) {
    File *file = GetFile(handle);
    if (!file)
        return 0;
    std::vector<char> buffer(file->recordLength + 1, '\0');
    if (!FieldGet(handle, name, buffer.data(), buffer.size()))
        return 0;
    text = DbfTrimRight(buffer.data());
    return 1;
}

int FieldGetLong(int handle, const char *name, long &value) {
    File *file = nullptr;
    const DbfField *named = NamedField(handle, name, file);
    if (!named)
        return 0;
    const DbfField &field = *named;
    if (field.type != 'N')
        return SetFieldError(DBF_FIELD_VALUE, field.name.c_str(), file->path);
    if (field.decimals > 0) {
        double d = 0;
        if (!FieldGet(handle, name, &d, sizeof d))
            return 0;
        if (!(std::fabs(d) < 9.2e18))
            return SetFieldError(DBF_FIELD_VALUE, field.name.c_str(), file->path);
        value = static_cast<long>(d);
        return 1;
    }
    return FieldGet(handle, name, &value, sizeof value);
}

int DbfNewRecord(int handle) {
    File *file = GetFile(handle);
    if (!file || !CanWrite(*file) || !CanAppend(*file) || !FlushRecord(*file))
        return 0;
    std::fill(file->record.begin(), file->record.begin() + file->recordLength, ' ');
    file->current = 0;
    file->recordState = 2;
    ClearError();
    return 1;
}

int FieldPut(int handle, const char *name, const char *value) {
    File *file = nullptr;
    const DbfField *named = NamedField(handle, name, file);
    if (!named)
        return 0;
    const DbfField &field = *named;
    if (!CanWrite(*file))
        return 0;
    std::string text = value ? value : "";
    if (field.type == 'N') {
        // A number is stored without its blanks, right-justified: "12 " in N 3 is " 12", the
        // form that the index keys and the store's search keys have.
        const size_t first = text.find_first_not_of(' ');
        text = first == std::string::npos
                   ? std::string()
                   : text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
    if (text.size() > field.length || text.find('\0') != std::string::npos)
        return SetFieldError(DBF_FIELD_VALUE, field.name.c_str(), file->path);
    std::string stored(field.length, ' ');
    switch (field.type) {
        case 'N': {
            // Right-justified; blank, or a number of the field's kind.
            double d = 0;
            long l = 0;
            if (!text.empty() && !ParseNumber(text, field.decimals > 0, d, l))
                return SetFieldError(DBF_FIELD_VALUE, field.name.c_str(), file->path);
            stored.replace(field.length - text.size(), text.size(), text);
            break;
        }
        case 'D':
            if (!text.empty() &&
                (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos))
                return SetFieldError(DBF_FIELD_VALUE, field.name.c_str(), file->path);
            stored.replace(0, text.size(), text);
            break;
        default:  // 'C', 'L', 'M': left-justified, blank-padded
            stored.replace(0, text.size(), text);
            break;
    }
    std::memcpy(file->record.data() + field.offset, stored.data(), stored.size());
    file->recordState = 2;
    ClearError();
    return 1;
}

int FieldPutLong(int handle, const char *name, long value) {
    return FieldPut(handle, name, std::to_string(value).c_str());
}

int PutDbfRecord(int handle, long n) {
    File *file = GetFile(handle);
    if (!file || !CanWrite(*file) || !WriteRecord(*file, n))
        return 0;
    ClearError();
    return 1;
}

// ---- indexes ----

int OpenNdx(int handle, const char *path, int *indexNumber) {
    File *file = GetFile(handle);
    if (!file)
        return 0;
    auto index = std::make_unique<Index>();
    index->number = file->indexes.empty() ? 1 : file->indexes.back()->number + 1;
    index->path = path ? path : "";
    const int fd = ::open(index->path.c_str(), O_RDONLY);
    if (fd < 0)
        return SetPathError(errno, index->path);
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return SetPathError(DBF_READ, index->path);
    unsigned char header[kNdxHeaderSize];
    if (ReadAt(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return SetPathError(DBF_READ, index->path);
    index->entryCount = Le32(header + 4);
    index->storedCount = Le32(header + 8);
    const uint32_t keyFields = Le32(header + 12);
    if (keyFields == 0 || keyFields > kMaxKeyFields || index->entryCount > index->storedCount)
        return SetPathError(DBF_NOT_DBASE, index->path);
    for (uint32_t i = 0; i < keyFields; ++i) {
        const unsigned char *d = header + 16 + 16 * i;
        DbfField key;
        key.name.assign(reinterpret_cast<const char *>(d),
                        strnlen(reinterpret_cast<const char *>(d), 10));
        key.type = static_cast<char>(d[10]);
        key.length = d[11];
        key.decimals = d[12];
        const DbfField *field = FindField(*file, key.name.c_str());
        // The key is the field's text as stored: the same field, whole.
        if (!field || field->length != key.length)
            return SetFieldError(DBF_UNKNOWN_FIELD, key.name.c_str(), index->path);
        key.offset = field->offset;
        index->keyLength += key.length;
        index->keyFields.push_back(std::move(key));
    }
    index->entrySize = (index->keyLength + 3) / 4 * 4 + 4;
    const uint64_t bytes = static_cast<uint64_t>(index->storedCount) * index->entrySize;
    if (static_cast<uint64_t>(st.st_size) < kNdxHeaderSize + bytes)
        return SetPathError(DBF_READ, index->path);
    index->entries.resize(static_cast<size_t>(bytes));
    if (ReadAt(fd, index->entries.data(), index->entries.size(), kNdxHeaderSize) !=
        static_cast<ssize_t>(index->entries.size()))
        return SetPathError(DBF_READ, index->path);
    // Every entry names a record of the file, and the entries are in the order that the search
    // assumes (equal keys side by side).
    for (long n = 1; n <= static_cast<long>(index->storedCount); ++n) {
        const long record = index->Record(n);
        if (record < 1)
            return SetPathError(DBF_RECORD_LOW, index->path);
        if (record > file->recordCount)
            return SetPathError(DBF_RECORD_HIGH, index->path);
        if (n > 1 && CompareKeys(index->Key(n - 1), index->Key(n), index->keyLength) > 0)
            return SetPathError(DBF_NOT_SORTED, index->path);
    }
    // One entry per record: as many entries as records, none named twice. A record without an
    // entry would be invisible to every search.
    if (static_cast<long>(index->storedCount) != file->recordCount)
        return SetPathError(DBF_INDEX_COUNT, index->path);
    // Moving in index order stops at the header's entry count while a search reads every stored
    // entry: with a count below the stored one the records past it would be found by a search
    // but passed over by every step.
    if (index->entryCount < index->storedCount)
        return SetPathError(DBF_INDEX_COUNT, index->path);
    std::vector<bool> named(static_cast<size_t>(file->recordCount) + 1, false);
    for (long n = 1; n <= static_cast<long>(index->storedCount); ++n) {
        const auto record = static_cast<size_t>(index->Record(n));
        if (named[record])
            return SetPathError(DBF_INDEX_COUNT, index->path);
        named[record] = true;
    }
    if (indexNumber)
        *indexNumber = index->number;
    file->indexes.push_back(std::move(index));
    ClearError();
    return 1;
}

int CloseNdx(int handle, int indexNumber) {
    File *file = GetFile(handle);
    if (!file)
        return 0;
    for (auto it = file->indexes.begin(); it != file->indexes.end(); ++it) {
        if ((*it)->number == indexNumber) {
            // The record buffer first, so that a changed record is in the index written.
            int written = FlushRecord(*file);
            if (written && (*it)->state == 2)
                written = WriteIndex(**it);
            file->indexes.erase(it);
            if (!written)
                return 0;
            ClearError();
            return 1;
        }
    }
    return SetCode(DBF_UNKNOWN_HANDLE);
}

int Skip(int handle, int indexNumber, long n) {
    File *file = GetFile(handle);
    if (!file)
        return 0;
    if (indexNumber == -1)
        return ReadRecord(*file, file->current + n);
    Index *index = GetIndex(file, indexNumber);
    if (!index)
        return 0;
    // Clamped at the first entry; an index without entries has none to move to.
    const long position = std::max(index->position + n, 1L);
    if (position > static_cast<long>(index->entryCount))
        return SetPathError(DBF_RECORD_HIGH, index->path);
    if (!ReadRecord(*file, index->Record(position)))
        return 0;
    index->position = position;
    return 1;
}

int dbFind(int handle, int indexNumber, const char *key, int nearFlag) {
    File *file = GetFile(handle);
    Index *index = GetIndex(file, indexNumber);
    if (!index || !key)
        return DBF_FIND_BAD;
    const size_t length = std::min(index->keyLength, std::strlen(key));
    const long n = static_cast<long>(index->storedCount);
    if (n == 0)
        return DBF_FIND_NONE;
    long low = 0, high = n, mid = 0;
    int cmp = 0;
    while (low < high) {
        mid = (low + high) / 2;
        cmp = CompareKeys(key, index->Key(mid + 1), length);
        if (cmp < 0) {
            high = mid;
        } else if (cmp > 0) {
            low = mid + 1;
        } else {
            if (!ReadRecord(*file, index->Record(mid + 1)))
                return DBF_FIND_UNREAD;
            index->position = mid + 1;
            return DBF_FIND_EXACT;
        }
    }
    if (!nearFlag)
        return DBF_FIND_NONE;
    if (!ReadRecord(*file, index->Record(mid + 1)))
        return DBF_FIND_UNREAD;
    index->position = mid + 1;
    return cmp < 0 ? DBF_FIND_AFTER : DBF_FIND_BEFORE;
}

long ItoR(int handle, int indexNumber, long n) {
    Index *index = GetIndex(GetFile(handle), indexNumber);
    if (!index || n < 1 || n > static_cast<long>(index->storedCount))
        return 0;
    return index->Record(n);
}

long NdxPosition(int handle, int indexNumber) {
    Index *index = GetIndex(GetFile(handle), indexNumber);
    return index ? index->position : -1;
}

int NdxGoTo(int handle, int indexNumber, long n) {
    File *file = GetFile(handle);
    Index *index = GetIndex(file, indexNumber);
    if (!index)
        return 0;
    if (n < 1)
        return SetPathError(DBF_RECORD_LOW, index->path);
    if (n > static_cast<long>(index->entryCount))
        return SetPathError(DBF_RECORD_HIGH, index->path);
    if (!ReadRecord(*file, index->Record(n)))
        return 0;
    index->position = n;
    return 1;
}

// ---- errors and texts ----

const char *dbf_msg() {
    switch (g_code) {
        case 1:
            return "dbf: No error or warnings";
        case DBF_FULL:
            return "dbf: allocated databases full";
        case DBF_NOT_DBASE:
            return "dbf: not a xbase type file";
        case DBF_RECORD_HIGH:
            return "dbf: record number too high (out of range)";
        case DBF_RECORD_LOW:
            return "dbf: record number too low (out of range)";
        case DBF_PARTIAL_READ:
            return "dbf: partial read error";
        case DBF_SEEK:
            return "dbf: lseek error";
        case DBF_READ:
            return "dbf: read error";
        case DBF_WRITE:
            return "dbf: write error";
        case DBF_OPEN:
            return "dbf: file open error";
        case DBF_FIELD_TYPE:
            return "dbf: unknown field type";
        case DBF_UNKNOWN_FIELD:
            return "dbf: unknown field";
        case DBF_FIELD_VALUE:
            return "dbf: field value error";
        case DBF_FIELD:
            return "dbf: field error";
        case DBF_NO_HANDLE:
            return "dbf: no such handle";
        case DBF_EMPTY_HANDLE:
            return "dbf: empty handle";
        case DBF_NO_HANDLES:
            return "dbf: no handles available";
        case DBF_UNKNOWN_HANDLE:
            return "dbf: unknown handle";
        case DBF_BAD_SET:
            return "dbf: invalid set command";
        case DBF_BAD_SET_VALUE:
            return "dbf: invalid set value";
        case DBF_NOT_SORTED:
            return "dbf: index entries out of order";
        case DBF_STORE_KEY:
            return "dbf: index key is not V_INST C8, B_YR N4, B_DAY N3, B_MSEC N8";
        case DBF_INDEX_COUNT:
            return "dbf: index does not hold one entry per record";
        default:
            return "dbf: unknown error or warning code";
    }
}

const char *DbfErrorText() {
    g_errorText = std::string(dbf_msg()) + ", " + g_detail;
    ClearError();
    return g_errorText.c_str();
}

int DbfErrorCode() {
    return g_code;
}

char *DbfTrimRight(char *text) {
    if (!text || !*text)
        return text;
    size_t n = std::strlen(text);
    while (n > 1 && text[n - 1] == ' ')
        --n;
    text[n] = '\0';
    return text;
}

char *DbfTrimLeft(char *text) {
    if (!text)
        return text;
    size_t skip = 0;
    while (text[skip] == ' ')
        ++skip;
    if (skip)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

void DbfUpper(char *text) {
    for (; text && *text; ++text)
        if (*text >= 'a' && *text <= 'z')
            *text = static_cast<char>(*text - 'a' + 'A');
}

// ---- store look-ups ----

bool DbfStoreNameFits(const std::string &virtualName) {
    return virtualName.size() <= kDbfStoreNameLength;
}

int DbfCheckStoreIndex(int handle, int indexNumber) {
    File *file = GetFile(handle);
    Index *index = GetIndex(file, indexNumber);
    if (!index)
        return 0;
    struct KeyField {
        const char *name;
        char type;
        unsigned length;
    };
    static constexpr KeyField kStoreKey[] = {
        {"V_INST", 'C', 8}, {"B_YR", 'N', 4}, {"B_DAY", 'N', 3}, {"B_MSEC", 'N', 8}};
    bool same = index->keyFields.size() == std::size(kStoreKey) && index->keyLength == 23;
    for (size_t i = 0; same && i < std::size(kStoreKey); ++i) {
        const DbfField &key = index->keyFields[i];
        const DbfField *field = FindField(*file, key.name.c_str());
        same = key.name == kStoreKey[i].name && key.type == kStoreKey[i].type &&
               key.length == kStoreKey[i].length && field && field->type == kStoreKey[i].type &&
               field->decimals == 0;
    }
    if (!same)
        return SetPathError(DBF_STORE_KEY, index->path);
    ClearError();
    return 1;
}

std::string DbfStoreName(const std::string &virtualName) {
    std::string name = virtualName.substr(0, 8);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

std::string DbfStoreKey(const std::string &storeName, long year, long day, long msec) {
    char key[64];
    std::snprintf(key, sizeof key, "%-8s%04ld%3ld%8ld", storeName.substr(0, 8).c_str(), year, day,
                  msec);
    return key;
}

namespace {

// Reads a time of the current store record (the year, day and millisecond fields named), each
// checked: year not negative, day 1-366, millisecond from 0 to `lastMsec` (a begin lies inside
// its day, 86,399,999 at the latest; an end may also be the day's end, 86,400,000 = 24:00, as a
// file that runs to midnight is catalogued, or lie in the day's leap second up to its end,
// 86,401,000: a data record may be stamped 86,400,000 to 86,400,999 ms of its day).
int StoreTime(int handle, const char *const names[3], long lastMsec, long time[3]) {
    const long low[3] = {0, 1, 0};
    const long high[3] = {LONG_MAX, 366, lastMsec};
    for (int i = 0; i < 3; ++i) {
        if (!FieldGetLong(handle, names[i], time[i]))
            return 0;
        if (time[i] < low[i] || time[i] > high[i]) {
            File *file = GetFile(handle);
            if (!file)
                return 0;
            g_code = DBF_FIELD_VALUE;
            std::snprintf(g_detail, sizeof g_detail, "'%s' %ld of record %ld in '%s'", names[i],
                          time[i], file->current, file->path.c_str());
            return 0;
        }
    }
    return 1;
}

int Compare(const long a[3], long year, long day, long msec) {
    return cmpTime(static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]),
                   static_cast<int>(year), static_cast<int>(day), static_cast<int>(msec));
}

}  // namespace

int DbfStoreBegin(int handle, long begin[3]) {
    static constexpr const char *kNames[3] = {"B_YR", "B_DAY", "B_MSEC"};
    return StoreTime(handle, kNames, 86399999, begin);
}

int DbfStoreTimes(int handle, long begin[3], long end[3]) {
    static constexpr const char *kNames[3] = {"E_YR", "E_DAY", "E_MSEC"};
    if (!DbfStoreBegin(handle, begin) || !StoreTime(handle, kNames, 86401000, end))
        return 0;
    if (Compare(end, begin[0], begin[1], begin[2]) >= 0)
        return 1;
    File *file = GetFile(handle);
    if (!file)
        return 0;
    g_code = DBF_FIELD_VALUE;
    std::snprintf(g_detail, sizeof g_detail, "end before begin of record %ld in '%s'",
                  file->current, file->path.c_str());
    return 0;
}

namespace {

// A record of the store: its name (trailing blanks removed) and its period.
struct StoreRecord {
    std::string name;
    long begin[3] = {};
    long end[3] = {};
};

// The record's name; its times are read (ReadStoreTimes) only once it is known to be the
// source's own.
bool ReadStoreName(int handle, StoreRecord &r) {
    if (!FieldGetText(handle, "V_INST", r.name))
        return false;
    if (r.name == " ")
        r.name.clear();
    return true;
}

bool ReadStoreTimes(int handle, StoreRecord &r) {
    return DbfStoreTimes(handle, r.begin, r.end) == 1;
}

// Whether a store search has records to look at: 1, 0 for an empty file, -1 for a bad handle.
int HasRecords(int handle) {
    const long count = DbfRecordCount(handle);
    return count < 0 ? -1 : (count > 0 ? 1 : 0);
}

// A step of a store search that failed: 0 when it ran off the index (the search ends there), -1
// for any other failure (a record that cannot be read).
int StepFailed() {
    return DbfErrorCode() == DBF_RECORD_HIGH ? 0 : -1;
}

}  // namespace

int DbfIndexKey(int handle, int index, const std::string &storeName, long beginYear, long beginDay,
                long beginMsec, long endYear, long endDay, long endMsec, int nearFlag) {
    if (const int has = HasRecords(handle); has != 1)
        return has;
    const std::string name = DbfStoreName(storeName);
    const int found =
        dbFind(handle, index, DbfStoreKey(name, beginYear, beginDay, beginMsec).c_str(), nearFlag);
    if (found == DBF_FIND_EXACT)
        return 1;
    if (found == DBF_FIND_UNREAD)
        return -1;
    if (found != DBF_FIND_AFTER && found != DBF_FIND_BEFORE)
        return 0;
    // On the first entry after the key the record of the name may be the one before; on the
    // last entry before the key, when that is another name's, the name's first is the next.
    StoreRecord r;
    if (found == DBF_FIND_AFTER && !Skip(handle, index, -1))
        return StepFailed();
    if (!ReadStoreName(handle, r))
        return -1;
    if (r.name != name) {
        if (!Skip(handle, index, 1) || !ReadStoreName(handle, r))
            return StepFailed();
        if (r.name != name)
            return 0;
    }
    if (!ReadStoreTimes(handle, r))
        return -1;
    auto overlaps = [&](const StoreRecord &rec) {
        return Compare(rec.end, beginYear, beginDay, beginMsec) >= 0 &&
               Compare(rec.begin, endYear, endDay, endMsec) <= 0;
    };
    if (overlaps(r)) {
        // The record before may hold the start of the period too: take it then. Its times are
        // read only when it is the name's own: another source's record is none of this search's.
        const long position = NdxPosition(handle, index);
        if (position > 1) {
            if (!Skip(handle, index, -1))
                return StepFailed();
            StoreRecord before;
            if (!ReadStoreName(handle, before))
                return -1;
            if (before.name == name) {
                if (!ReadStoreTimes(handle, before))
                    return -1;
                if (overlaps(before))
                    return 1;
            }
            if (!NdxGoTo(handle, index, position))
                return -1;
        }
        return 1;
    }
    // The start lies in a gap or before the first record: the next record must be the name's and
    // cover the period.
    if (!Skip(handle, index, 1))
        return StepFailed();
    if (!ReadStoreName(handle, r))
        return -1;
    if (r.name != name)
        return 0;
    if (!ReadStoreTimes(handle, r))
        return -1;
    return overlaps(r) ? 1 : 0;
}

int DbfNextStoreRecord(int handle, int index, const std::string &storeName, long year, long day,
                       long msec, long begin[3], long end[3]) {
    if (const int has = HasRecords(handle); has != 1)
        return has;
    const std::string name = DbfStoreName(storeName);
    // Exact: on an entry of the time itself (one of several, maybe). After: on the first entry
    // past the key. Before: on the last entry before it, whose successor is the first past it.
    const int found = dbFind(handle, index, DbfStoreKey(name, year, day, msec).c_str(), 1);
    if (found == DBF_FIND_NONE)
        return 0;
    if (found != DBF_FIND_EXACT && found != DBF_FIND_AFTER && found != DBF_FIND_BEFORE)
        return -1;
    if (found == DBF_FIND_BEFORE && !Skip(handle, index, 1))
        return StepFailed();
    // The name's entries stand together in the index, in the order of their begins: the walk
    // ends at the first entry of another name. Only the name's own records are read for times.
    for (StoreRecord r;;) {
        if (!ReadStoreName(handle, r))
            return -1;
        if (r.name != name)
            return 0;
        if (!DbfStoreBegin(handle, r.begin))
            return -1;
        if (Compare(r.begin, year, day, msec) > 0)
            break;
        if (!Skip(handle, index, 1))
            return StepFailed();
    }
    if (DbfStoreTimes(handle, begin, end) != 1)
        return -1;
    // A file may be catalogued more than once with one begin (the index orders by name and begin
    // only): of the entries of that begin the one that ends latest is answered, so that a walk
    // that passes over a row by its end, and asks again from its begin, never loses the longer
    // entry. A further entry that cannot be read as a row (an end before its begin, a field
    // that does not read) is left out of the choice, and the search stays as it was.
    long chosen = NdxPosition(handle, index);
    const int code = g_code;
    const std::string detail = g_detail;
    for (StoreRecord r; Skip(handle, index, 1) && ReadStoreName(handle, r) && r.name == name;) {
        if (!DbfStoreBegin(handle, r.begin) || Compare(r.begin, begin[0], begin[1], begin[2]) != 0)
            break;
        long rowBegin[3] = {}, rowEnd[3] = {};
        if (DbfStoreTimes(handle, rowBegin, rowEnd) != 1)
            continue;
        if (Compare(rowEnd, end[0], end[1], end[2]) > 0) {
            std::copy(rowEnd, rowEnd + 3, end);
            chosen = NdxPosition(handle, index);
        }
    }
    g_code = code;
    std::snprintf(g_detail, sizeof g_detail, "%s", detail.c_str());
    return NdxGoTo(handle, index, chosen) ? 1 : -1;
}

void DbfResetForTesting() {
    g_files.clear();
    ClearError();
}
