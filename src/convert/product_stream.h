// The streams of a product's two files. They are written row by row (the CSV) or in one piece
// (the label); a stream buffer of kProductStreamBuffer bytes keeps the number of write() calls
// small (the C library's default is the file system's block, 4 KiB). The bytes written are the
// same either way.
//
//   FILE *stream = OpenProductStream("X.CSV");   // null when the file cannot be opened
//   ... fwrite, each checked ...
//   if (CloseProductStream(stream) != 0) ...      // flushes, closes, releases the buffer
#pragma once

#include <cstddef>
#include <cstdio>

inline constexpr size_t kProductStreamBuffer = size_t{1} << 16;

// Opens (creates or truncates) a file for writing with a buffer of kProductStreamBuffer bytes;
// null when it cannot be opened.
FILE *OpenProductStream(const char *path);

// Closes a stream of OpenProductStream (fclose's result) and releases its buffer; a stream that
// did not come from it is closed all the same.
int CloseProductStream(FILE *stream);
