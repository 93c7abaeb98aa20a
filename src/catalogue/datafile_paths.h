// The data-file names, paths and failure texts that every back end's file look-ups share.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/catalogue.h"

namespace dbfiles {

// 'H' for kinds 0 and 1, 'D' for 2, 'I' for 3.
char KindLetter(unsigned kind);
// Leaves the text where dbGetErrorMessage finds it (the database error text, and with the own
// store active the own store's text too) and returns the code.
int Fail(int code, const char *text);
// The source's five names for a message, or its key.
std::string SourceText(uint32_t key);
// "%s%04d%03d%02hd%02hd" of the whole virtual name and the begin time, without the kind letter.
std::string FileStem(const std::string &virt, long year, long day, long msec);
// "ERROR - <operation> - No <item> configured for <source>!" and the code.
int NoDirectory(int code, const char *operation, const char *item, uint32_t key);
// Writes "<stem><kind letter><tail>" into path and, for kind 0, "<stem>D<tail>" into dataPath;
// false (nothing written) when a path does not fit a kDbPathSize buffer.
bool PutPaths(const std::string &stem, unsigned kind, const std::string &tail, char *path,
              char *dataPath);

// "ERROR - <operation> - Query failed! " followed by the failed query's own text, and -1010.
int QueryFailed(const char *operation);
// The virtual name of a data-file look-up: 0 with virt set; else -1010 (the catalogue could not
// be asked) or -1002 ("Bad virtual instrument...": it names no source) with the text.
int LookUpVirtualName(uint32_t key, std::string &virt, const char *operation);

// The failure of a data-file request with an unknown kind or without its path buffers (-1010
// and the text naming the operation), or 0 when the request can be answered.
int RefusedRequest(unsigned kind, const char *path, const char *dataPath, const char *operation);

// What a file look-up asks for: the kind of file, the suffix (may be null), the caller's path
// buffers and where the found row goes (may be null).
struct FileRequest {
    unsigned kind;
    const char *suffix;
    char *path;
    char *dataPath;
    DbFileRow *row;
};

// A catalogue row of a begin and an end (year, day, millisecond each).
DbFileRow FileRowOf(const long begin[3], const long end[3]);

// Where the files of a found row may lie: the source's "PostTimePath" directory and the user
// data directory (each null when there is none).
struct RowDirectories {
    const char *postTimePath;
    const char *userData;
};
// Answers a file look-up with the row it found: the paths of the files that the row's begin
// names (in the user data directory for a suffixed name, else in "PostTimePath"; -1170 when that
// one is missing; -1010 when a path does not fit) and, when the request wants it, the row's
// begin and end: 1, or the failure's code with a text naming `operation`.
int AnswerFromRow(uint32_t key, const std::string &virt, const long begin[3], const long end[3],
                  const FileRequest &request, const RowDirectories &directories,
                  const char *operation);

}  // namespace dbfiles
