// The promotion servers of one data source (its "NetID" items, in order), tried in turn, with
// failure counts so that a server that keeps failing is dropped.
#pragma once

#include <string>
#include <vector>

class ServerList {
  public:
    ServerList() = default;
    explicit ServerList(const char *first);

    void Add(const char *name);
    int Count() const { return _count; }
    // Index of the server to try first, -1 when the list is empty.
    int Current() const;
    const char *Name(int i) const;
    int Flag(int i) const;
    void SetFlag(int i, int value);
    int Failures(int i) const;
    // i + 1 (made current) while it names a server; otherwise the first server becomes current
    // and the result is -1.
    int Next(int i);
    // Counts a failure of server i; the current server is removed at its fourth failure (the last
    // server is never removed).
    void Failure(int i);
    // 1 when server i was removed, 0 when it is the only server.
    int Remove(int i);

  private:
    bool Valid(int i) const { return i >= 0 && i < _count; }

    int _count = 0;
    int _current = 0;
    std::vector<int> _flags;
    std::vector<int> _failures;
    std::vector<std::string> _names;
    std::vector<int> _positions;
};
