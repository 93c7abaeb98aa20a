// The local forms of a promotion server's "SHOW CREATE TABLE" text (MirrorDatabase::LocalAddTable).
//
// MySQL's text, e.g.
//   CREATE TABLE `hd_entries` (
//     `b_day` smallint(5) unsigned NOT NULL,
//     `archive_date` timestamp NULL DEFAULT NULL,
//     PRIMARY KEY (`data_key`,`b_yr`,`b_day`,`b_msec`),
//     KEY `by_end` (`e_yr`,`e_day`)
//   ) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4
// runs as it stands on a MySQL catalogue, with the local name in place of the remote one. SQLite
// reads neither the attributes after a type's length (unsigned), nor the MySQL-only ones
// (AUTO_INCREMENT, CHARACTER SET, COLLATE, COMMENT, ON UPDATE), nor KEY clauses inside CREATE
// TABLE, nor index options (USING BTREE, KEY_BLOCK_SIZE, ...), nor the table options, nor
// MySQL's string literals (backslash escapes): the text is taken apart into its clauses and
// written again, each string literal in SQLite's form (escapes resolved, the quote doubled). A
// text that could not be written as statements of its own (a ';' outside a string, a NUL
// character) is refused.
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/mysql_backend.h"
#include "promote/mirror_database.h"

namespace {

struct Token {
    enum Kind { kIdent, kWord, kString, kGroup, kOther } kind;
    std::string text;  // kIdent: the name; kGroup: the text inside the parentheses
};

std::string Upper(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool WordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.';
}

// The character that MySQL reads for a backslash and c in a string literal: \0 NUL, \b, \n, \r, \t,
// \Z (Control-Z) their control characters; any other character stands for itself. (\% and \_
// keep their backslash: MySQL reads them so, for LIKE patterns.)
std::string MySQLEscape(char c) {
    switch (c) {
        case '0':
            return std::string(1, '\0');
        case 'b':
            return "\b";
        case 'n':
            return "\n";
        case 'r':
            return "\r";
        case 't':
            return "\t";
        case 'Z':
            return "\x1a";
        case '%':
        case '_':
            return std::string("\\") + c;
        default:
            return std::string(1, c);
    }
}

// Reads a quoted run that starts at text[at] (its quote character) up to its closing quote; a
// doubled quote, and for strings a backslash, escape the next character. Returns the position
// after the closing quote; `inner` gets the text between the quotes with the escapes resolved:
// the value that MySQL reads.
size_t Quoted(const std::string &text, size_t at, bool isString, std::string *inner) {
    const char quote = text[at];
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (isString && text[i] == '\\' && i + 1 < text.size()) {
            *inner += MySQLEscape(text[i + 1]);
            ++i;
        } else if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                *inner += quote;
                ++i;
            } else {
                return i + 1;
            }
        } else {
            *inner += text[i];
        }
    }
    throw std::invalid_argument("unterminated " + std::string(isString ? "string" : "name"));
}

// The end of the group whose '(' is at text[at]: the position after its ')'.
size_t GroupEnd(const std::string &text, size_t at) {
    int depth = 0;
    for (size_t i = at; i < text.size();) {
        const char c = text[i];
        if (c == '\'' || c == '`' || c == '"') {
            std::string ignored;
            i = Quoted(text, i, c == '\'', &ignored);
            continue;
        }
        if (c == '(')
            ++depth;
        if (c == ')' && --depth == 0)
            return i + 1;
        ++i;
    }
    throw std::invalid_argument("unbalanced parentheses");
}

// The operators of two or three characters, kept whole; MySQL's null-safe equality <=> is
// SQLite's IS. (|| and && are left apart: MySQL's logical OR and AND, SQLite's || joins texts,
// so SQLite refuses them rather than read another meaning.)
struct Operator {
    const char *mysql;
    const char *sqlite;
};
constexpr Operator kOperators[] = {{"<=>", "IS"}, {"<=", "<="}, {">=", ">="}, {"<>", "<>"},
                                   {"!=", "!="},  {"<<", "<<"}, {">>", ">>"}};

std::vector<Token> Tokens(const std::string &text) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\0')
            throw std::invalid_argument("a NUL character in the table text");
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '`' || c == '"') {
            Token t{Token::kIdent, ""};
            i = Quoted(text, i, false, &t.text);
            if (t.text.find('\0') != std::string::npos)
                throw std::invalid_argument("a NUL character in a name");
            tokens.push_back(std::move(t));
        } else if (c == '\'') {
            Token t{Token::kString, ""};
            i = Quoted(text, i, true, &t.text);
            // SQLite's statement text ends at a NUL: a string holding one cannot be written.
            if (t.text.find('\0') != std::string::npos)
                throw std::invalid_argument("a NUL character in a string");
            tokens.push_back(std::move(t));
        } else if (c == '(') {
            const size_t end = GroupEnd(text, i);
            tokens.push_back({Token::kGroup, text.substr(i + 1, end - i - 2)});
            i = end;
        } else if (WordChar(c)) {
            size_t end = i;
            while (end < text.size() && WordChar(text[end]))
                ++end;
            tokens.push_back({Token::kWord, text.substr(i, end - i)});
            i = end;
        } else {
            // One statement for each clause: a ';' would end it and start another, and SQLite
            // reads a '[' as the start of a name, which MySQL's text never holds.
            if (c == ';' || c == '[')
                throw std::invalid_argument(std::string("a '") + c +
                                            "' outside a string in the table text");
            const Operator *op = nullptr;
            for (const Operator &o : kOperators) {
                if (text.compare(i, std::char_traits<char>::length(o.mysql), o.mysql) == 0) {
                    op = &o;
                    break;
                }
            }
            if (op) {
                tokens.push_back({Token::kOther, op->sqlite});
                i += std::char_traits<char>::length(op->mysql);
            } else {
                tokens.push_back({Token::kOther, std::string(1, c)});
                ++i;
            }
        }
    }
    return tokens;
}

// The parts of a text separated by commas outside parentheses and quotes.
std::vector<std::vector<Token>> Items(const std::string &text) {
    std::vector<std::vector<Token>> items(1);
    for (Token &t : Tokens(text)) {
        if (t.kind == Token::kOther && t.text == ",")
            items.emplace_back();
        else
            items.back().push_back(std::move(t));
    }
    return items;
}

bool IsWord(const std::vector<Token> &tokens, size_t i, const char *word) {
    return i < tokens.size() && tokens[i].kind == Token::kWord && Upper(tokens[i].text) == word;
}

// A text in quotes as SQLite reads it: the quote doubled, nothing else escaped.
std::string SQLiteQuoted(const std::string &text, char quote) {
    std::string out(1, quote);
    for (char c : text) {
        if (c == quote)
            out += quote;
        out += c;
    }
    return out + quote;
}

std::string SQLiteName(const std::string &name) {
    return SQLiteQuoted(name, '"');
}

// Tokens written back for SQLite; names quoted as SQLite reads them. `dropGroups` leaves out the
// groups (the prefix lengths of a key's columns).
std::string Write(const std::vector<Token> &tokens, bool dropGroups = false) {
    std::string out;
    for (const Token &t : tokens) {
        std::string piece;
        switch (t.kind) {
            case Token::kIdent:
                piece = SQLiteName(t.text);
                break;
            case Token::kGroup:
                if (dropGroups)
                    continue;
                piece = "(" + Write(Tokens(t.text)) + ")";
                break;
            case Token::kString:
                piece = SQLiteQuoted(t.text, '\'');
                break;
            default:
                piece = t.text;
        }
        const bool tight =
            piece == "," || piece == ")" || (t.kind == Token::kGroup && !out.empty());
        if (!out.empty() && !tight)
            out += ' ';
        out += piece;
    }
    return out;
}

// A PRIMARY KEY or UNIQUE clause of the table, also when named (CONSTRAINT name ...).
bool IsKeyConstraint(const std::vector<Token> &tokens) {
    const size_t i = IsWord(tokens, 0, "CONSTRAINT") ? 2 : 0;
    return IsWord(tokens, i, "PRIMARY") || IsWord(tokens, i, "UNIQUE");
}

// A PRIMARY KEY or UNIQUE clause as SQLite reads it: [CONSTRAINT name] PRIMARY KEY or UNIQUE and
// its columns (without prefix lengths). The index's own name and type (UNIQUE KEY name, USING
// BTREE or HASH) and the index options after the columns (KEY_BLOCK_SIZE, COMMENT, WITH PARSER,
// VISIBLE, ...) are MySQL's alone and left out.
std::string SQLiteKeyConstraint(const std::vector<Token> &tokens) {
    std::string out;
    size_t i = 0;
    if (IsWord(tokens, 0, "CONSTRAINT")) {
        out = "CONSTRAINT " + Write({tokens[1]}) + " ";
        i = 2;
    }
    if (IsWord(tokens, i, "PRIMARY")) {
        if (!IsWord(tokens, i + 1, "KEY"))
            throw std::invalid_argument("PRIMARY without KEY");
        out += "PRIMARY KEY";
        i += 2;
    } else {
        out += "UNIQUE";
        ++i;
        if (IsWord(tokens, i, "KEY") || IsWord(tokens, i, "INDEX"))
            ++i;
    }
    while (i < tokens.size() && tokens[i].kind != Token::kGroup)
        ++i;  // the index's name, USING and its type
    if (i >= tokens.size())
        throw std::invalid_argument("a key without its columns");
    return out + " (" + Write(Tokens(tokens[i].text), true) + ")";
}

// A column definition without what SQLite does not read.
std::string SQLiteColumn(const std::vector<Token> &tokens) {
    std::vector<Token> kept;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string word = tokens[i].kind == Token::kWord ? Upper(tokens[i].text) : "";
        if (i == 1 && (word == "ENUM" || word == "SET")) {
            kept.push_back({Token::kWord, "TEXT"});
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::kGroup)
                ++i;
        } else if (word == "UNSIGNED" || word == "SIGNED" || word == "ZEROFILL" ||
                   word == "AUTO_INCREMENT") {
            // MySQL's alone.
        } else if (word == "CHARACTER" && IsWord(tokens, i + 1, "SET")) {
            i += 2;  // CHARACTER SET name
        } else if (word == "CHARSET" || word == "COLLATE" || word == "COMMENT") {
            i += 1;  // and its name or text
        } else if (word == "ON" && IsWord(tokens, i + 1, "UPDATE")) {
            i += 2;  // ON UPDATE and its value, with the value's parentheses
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::kGroup)
                ++i;
        } else if (word == "CURRENT_TIMESTAMP") {
            kept.push_back({Token::kWord, "CURRENT_TIMESTAMP"});
            if (i + 1 < tokens.size() && tokens[i + 1].kind == Token::kGroup)
                ++i;
        } else {
            kept.push_back(tokens[i]);
        }
    }
    return Write(kept);
}

// The CREATE TABLE text taken apart: the remote name, the clauses inside the parentheses and
// the position after them.
struct TableText {
    std::string body;
    size_t bodyBegin = 0;  // position of the '('
    size_t bodyEnd = 0;    // position after the ')'
};

TableText Parse(const std::string &text) {
    // CREATE TABLE, the name (quoted or a word), then the clauses in parentheses.
    size_t at = 0;
    auto skipSpace = [&] {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
    };
    for (const char *word : {"CREATE", "TABLE"}) {
        skipSpace();
        const size_t begin = at;
        while (at < text.size() && WordChar(text[at]))
            ++at;
        if (Upper(text.substr(begin, at - begin)) != word)
            throw std::invalid_argument("not a CREATE TABLE text");
    }
    skipSpace();
    if (at < text.size() && (text[at] == '`' || text[at] == '"')) {
        std::string name;
        at = Quoted(text, at, false, &name);
    } else {
        while (at < text.size() && WordChar(text[at]))
            ++at;
    }
    skipSpace();
    if (at >= text.size() || text[at] != '(')
        throw std::invalid_argument("a CREATE TABLE text without columns");
    TableText t;
    t.bodyBegin = at;
    t.bodyEnd = GroupEnd(text, t.bodyBegin);
    t.body = text.substr(t.bodyBegin + 1, t.bodyEnd - t.bodyBegin - 2);
    return t;
}

}  // namespace

std::vector<std::string> MySQLCreateStatements(const std::string &text, const std::string &local) {
    const TableText t = Parse(text);
    return {"CREATE TABLE " + MySQL_dbQuoteIdentifier(local.c_str()) + " " +
            text.substr(t.bodyBegin)};
}

std::vector<std::string> SQLiteCreateStatements(const std::string &text, const std::string &local) {
    const TableText t = Parse(text);
    std::vector<std::string> columns, indexes;
    for (const std::vector<Token> &item : Items(t.body)) {
        if (item.empty())
            continue;
        size_t i = 0;
        bool unique = false;
        if (IsWord(item, i, "UNIQUE")) {
            unique = true;
            ++i;
        } else if (IsWord(item, i, "FULLTEXT") || IsWord(item, i, "SPATIAL")) {
            ++i;
        }
        const bool key = IsWord(item, i, "KEY") || IsWord(item, i, "INDEX");
        if (!key) {
            // A column, the primary key, a table constraint.
            if (IsKeyConstraint(item))
                columns.push_back(SQLiteKeyConstraint(item));
            else if (IsWord(item, 0, "CONSTRAINT") || IsWord(item, 0, "FOREIGN") ||
                     IsWord(item, 0, "CHECK"))
                columns.push_back(Write(item));
            else
                columns.push_back(SQLiteColumn(item));
            continue;
        }
        // KEY name [USING type] (columns) [options]: an index of its own, named after the local
        // table (SQLite's index names are the database's, not the table's), without the index
        // options, which SQLite has no words for.
        ++i;
        std::string name = "key";
        if (i < item.size() && (item[i].kind == Token::kIdent || item[i].kind == Token::kWord) &&
            !IsWord(item, i, "USING"))
            name = item[i++].text;
        if (IsWord(item, i, "USING"))
            i += 2;
        if (i >= item.size() || item[i].kind != Token::kGroup)
            throw std::invalid_argument("a KEY without its columns");
        indexes.push_back(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
                          SQLiteName(local + "_" + name) + " ON " + SQLiteName(local) + " (" +
                          Write(Tokens(item[i].text), true) + ");");
    }
    std::string create = "CREATE TABLE " + SQLiteName(local) + " (";
    for (size_t c = 0; c < columns.size(); ++c)
        create += (c ? ", " : "") + columns[c];
    std::vector<std::string> statements{create + ");"};
    statements.insert(statements.end(), indexes.begin(), indexes.end());
    return statements;
}
