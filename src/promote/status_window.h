// Connection to the family's status window ("Tallyboard"), which shows the progress of a
// promotion from text lines sent over a loopback TCP connection. The window's port is kept in a
// port file per user, "$TEMP/<user>.NamedPipe"; the first process of a user asks the port service
// (127.0.0.1:11012) for the port, writes the file and starts the window.
#pragma once

#include <string>

// A connected socket (always above descriptor 2), or 0 (or below) when no connection was made.
// A process that finds no port file ignores SIGPIPE from then on.
int ConnectStatusWindow();

// "<temporary directory>/<user name>.NamedPipe".
std::string StatusPortFilePath();

// The progress line of one attempt: "List + %8ld %3d P - %s from %s\n" before the attempt, and
// after it the same line with '-' for the '+' and 'C' (promoted) or 'E' (failed) for the 'P'.
std::string StatusListLine(long pid, unsigned entry, const char *path, const char *server,
                           char sign, char mark);

// Writes the text to the socket (nothing for a socket of 0 or below). Errors, a closed window
// included, are ignored and never raise SIGPIPE.
void StatusSendLine(int socket, const std::string &line);
