// The text of a promotion server's "SHOW CREATE TABLE", which MirrorDatabase::LocalAddTable
// takes apart and writes again as the local statements: the input is the text. Every SQLite
// statement made is one statement: SQLite either refuses it or prepares it whole (nothing but
// blanks and ';' after it), run in turn on a database in memory so that the indexes find their
// table.
#include <sqlite3.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "promote/mirror_database.h"

namespace {

const char kLocal[] = "local \"`name";

// Prepares and runs each statement alone until SQLite refuses one.
void RunAlone(const std::vector<std::string> &statements) {
    sqlite3 *raw = nullptr;
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        return;
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> db(raw, sqlite3_close);
    for (const std::string &text : statements) {
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db.get(), text.c_str(), -1, &statement, &tail) != SQLITE_OK)
            return;  // refused by SQLite
        if (!statement)
            __builtin_trap();  // a statement without any
        for (const char *p = tail; *p; ++p)
            if (*p != ';' && !std::isspace(static_cast<unsigned char>(*p)))
                __builtin_trap();  // text after the statement: a second one
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_finalize(statement);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(pallasite::fuzz::InputText(data, size));
    try {
        for (const std::string &statement : MySQLCreateStatements(text, kLocal))
            if (statement.empty())
                __builtin_trap();  // every statement has its text
    } catch (const std::invalid_argument &) {
        // A text that is no CREATE TABLE is refused.
    }
    std::vector<std::string> statements;
    try {
        statements = SQLiteCreateStatements(text, kLocal);
    } catch (const std::invalid_argument &) {
        return 0;  // refused by the rewrite
    }
    RunAlone(statements);
    return 0;
}
