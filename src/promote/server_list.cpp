/*
 * Keeps four parallel vectors (names, flags, failure counts and positions), one entry per server,
 * which Add and Remove grow and shrink together with _count so that index i names the same server
 * in each. Next moves a caller's index forward and sets _current. Failure counts failures and
 * drops the current server, keeping _current in range.
 */
#include "promote/server_list.h"

#include <cstdio>

ServerList::ServerList(const char *first) {
    Add(first);
}

void ServerList::Add(const char *name) {
    // A null name is stored as an empty string.
    _names.emplace_back(name ? name : "");
    _flags.push_back(0);
    _failures.push_back(0);
    // Records the server's index at the time it is added; Remove does not renumber the remaining
    // entries.
    _positions.push_back(_count);
    ++_count;
}

int ServerList::Current() const {
    return _count < 1 ? -1 : _current;
}

const char *ServerList::Name(int i) const {
    return Valid(i) ? _names[i].c_str() : nullptr;
}

int ServerList::Flag(int i) const {
    return Valid(i) ? _flags[i] : 0;
}

void ServerList::SetFlag(int i, int value) {
    if (Valid(i))
        _flags[i] = value;
}

int ServerList::Failures(int i) const {
    return Valid(i) ? _failures[i] : 0;
}

// With 3 servers, Next(1) returns 2, while Next(2) returns -1 and makes server 0 current.
int ServerList::Next(int i) {
    if (i + 1 < static_cast<int>(_positions.size())) {
        _current = i + 1;
        return i + 1;
    }
    _current = 0;
    return -1;
}

void ServerList::Failure(int i) {
    if (!Valid(i))
        return;
    ++_failures[i];
    if (i != _current || _failures[i] <= 3)
        return;
    const std::string name = _names[i];
    if (Remove(i)) {
        std::fprintf(stderr, "%s is no longer a good server.... We will remove it from the list!\n",
                     name.c_str());
        // The current index keeps naming position i, now the next server; when the removed
        // server was the last one, start again at the first so that the index stays valid.
        if (_current >= _count)
            _current = 0;
    }
}

int ServerList::Remove(int i) {
    // The only remaining server is never removed, however many failures it collects.
    if (_count <= 1 || !Valid(i))
        return 0;
    _names.erase(_names.begin() + i);
    _failures.erase(_failures.begin() + i);
    _positions.erase(_positions.begin() + i);
    _flags.erase(_flags.begin() + i);
    --_count;
    return 1;
}
