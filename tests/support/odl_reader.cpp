/*
 * A strict reader of ODL labels. Parser first checks the whole text for bytes and line endings,
 * then reads statements one at a time (a keyword, "=", a value and a line end) and appends each
 * one to the label. A stack of open OBJECT names gives each statement its object path and checks
 * END_OBJECT pairing; END stops the loop. Faults go through Fail, which reports the current line
 * counter, so every step that may cross a newline moves through Advance. OdlLabel's Value and Find
 * search the collected statements in order.
 */
#include "odl_reader.h"

#include <cctype>

namespace pallasite::testing {

namespace {

class Parser {
  public:
    Parser(const std::string &text, OdlLabel *out, std::string *error)
        : text_(text), out_(out), error_(error) {}

    bool Run() {
        if (!CheckCharacters())
            return false;
        std::vector<std::string> objects;
        for (;;) {
            SkipSpaceAndComments();
            if (at_ >= text_.size())
                return Fail("the label ends without END");
            // The line is taken before the value, because a quoted value may span lines.
            const int line = line_;
            std::string keyword;
            if (!Keyword(&keyword))
                return false;
            if (keyword == "END") {
                if (!LineEnd())
                    return false;
                SkipSpaceAndComments();
                if (at_ < text_.size())
                    return Fail("text after END");
                if (!objects.empty())
                    return Fail("END inside the object " + objects.back());
                return true;
            }
            SkipBlanks();
            if (at_ >= text_.size() || text_[at_] != '=')
                return Fail("\"=\" expected after " + keyword);
            ++at_;
            SkipBlanks();
            OdlStatement s;
            s.keyword = keyword;
            s.line = line;
            if (!Value(&s.value, &s.quoted) || !LineEnd())
                return false;
            // The path is taken before an OBJECT is pushed, and again after an END_OBJECT is
            // popped, so both sit at the parent's path. Inside SPREADSHEET, "OBJECT = FIELD" gets
            // "SPREADSHEET", its NAME gets "SPREADSHEET/FIELD", and "END_OBJECT = FIELD" gets
            // "SPREADSHEET".
            s.object_path = Join(objects);
            if (keyword == "OBJECT") {
                objects.push_back(s.value);
            } else if (keyword == "END_OBJECT") {
                if (objects.empty() || objects.back() != s.value)
                    return Fail("END_OBJECT = " + s.value + " closes no such object");
                objects.pop_back();
                s.object_path = Join(objects);
            }
            out_->statements.push_back(std::move(s));
        }
    }

  private:
    // {"A", "B"} gives "A/B"; no names give "", the top level.
    static std::string Join(const std::vector<std::string> &names) {
        std::string path;
        for (const std::string &n : names)
            path += (path.empty() ? "" : "/") + n;
        return path;
    }

    bool Fail(const std::string &what) {
        *error_ = "line " + std::to_string(line_) + ": " + what;
        return false;
    }

    bool CheckCharacters() {
        for (size_t i = 0; i < text_.size(); ++i) {
            const auto c = static_cast<unsigned char>(text_[i]);
            if (c == '\n') {
                if (i == 0 || text_[i - 1] != '\r')
                    return Fail("a line end without CR");
                ++line_;
            } else if (c == '\r') {
                if (i + 1 >= text_.size() || text_[i + 1] != '\n')
                    return Fail("a CR without LF");
            } else if (c < 0x20 || c >= 0x7F) {
                return Fail("the byte " + std::to_string(c) + " is not printable ASCII");
            }
        }
        line_ = 1;
        return true;
    }

    // Advance is the one step that counts lines after the check. SkipBlanks, Keyword and the
    // unquoted value step with ++at_ because they stop before any CR.
    void Advance() {
        if (text_[at_] == '\n')
            ++line_;
        ++at_;
    }

    void SkipBlanks() {
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
    }

    // Blanks and comments up to the end of the line, then the line end itself.
    bool LineEnd() {
        for (;;) {
            SkipBlanks();
            if (text_.compare(at_, 2, "/*") == 0) {
                const size_t end = text_.find("*/", at_ + 2);
                const size_t eol = text_.find("\r\n", at_);
                // Here a comment must close before the next CR LF.
                if (end == std::string::npos || (eol != std::string::npos && end > eol))
                    return Fail("a comment not closed on its line");
                at_ = end + 2;
                continue;
            }
            break;
        }
        // At the end of the text the comparison fails, so the last line needs its CR LF too.
        if (text_.compare(at_, 2, "\r\n") != 0)
            return Fail("text after the value: \"" +
                        text_.substr(at_, text_.find('\r', at_) - at_) + "\"");
        Advance();
        Advance();
        return true;
    }

    // Unlike LineEnd, comments here may span lines, and an unclosed one runs to the end of the
    // text.
    void SkipSpaceAndComments() {
        while (at_ < text_.size()) {
            if (text_[at_] == ' ' || text_[at_] == '\r' || text_[at_] == '\n') {
                Advance();
            } else if (text_.compare(at_, 2, "/*") == 0) {
                const size_t end = text_.find("*/", at_ + 2);
                const size_t stop = end == std::string::npos ? text_.size() : end + 2;
                while (at_ < stop)
                    Advance();
            } else {
                break;
            }
        }
    }

    // An optional '^', then a letter, then letters, digits or underscores: "^TABLE" passes and
    // "1X" fails, showing up to 20 characters of what was found.
    bool Keyword(std::string *keyword) {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '^')
            ++at_;
        if (at_ >= text_.size() || !std::isalpha(static_cast<unsigned char>(text_[at_])))
            return Fail("a keyword expected, found \"" + text_.substr(start, 20) + "\"");
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_'))
            ++at_;
        *keyword = text_.substr(start, at_ - start);
        return true;
    }

    bool Value(std::string *value, bool *quoted) {
        if (at_ >= text_.size())
            return Fail("a value expected");
        if (text_[at_] == '"') {
            *quoted = true;
            const size_t end = text_.find('"', at_ + 1);
            if (end == std::string::npos)
                return Fail("a quoted value without its closing quote");
            *value = text_.substr(at_ + 1, end - at_ - 1);
            // Advance counts any line ends inside the quotes.
            while (at_ <= end)
                Advance();
            return true;
        }
        *quoted = false;
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\r' && text_[at_] != '"' &&
               text_.compare(at_, 2, "/*") != 0)
            ++at_;
        if (at_ == start)
            return Fail("a value expected");
        *value = text_.substr(start, at_ - start);
        return true;
    }

    // text_ is a reference, so the text must outlive the Parser; the temporary Parser made in
    // ParseOdl meets this.
    const std::string &text_;
    OdlLabel *out_;
    std::string *error_;
    size_t at_ = 0;
    int line_ = 1;
};

}  // namespace

std::string OdlLabel::Value(const std::string &keyword) const {
    for (const OdlStatement &s : statements)
        if (s.object_path.empty() && s.keyword == keyword)
            return s.value;
    // "" stands both for no such statement and for an empty value.
    return "";
}

std::vector<std::string> OdlLabel::Find(const std::string &object_path,
                                        const std::string &keyword) const {
    std::vector<std::string> values;
    for (const OdlStatement &s : statements)
        if (s.object_path == object_path && s.keyword == keyword)
            values.push_back(s.value);
    return values;
}

// The label and the error are cleared first; after a fault the label keeps the statements read
// before it.
bool ParseOdl(const std::string &text, OdlLabel *out, std::string *error) {
    *out = OdlLabel{};
    error->clear();
    return Parser(text, out, error).Run();
}

}  // namespace pallasite::testing
