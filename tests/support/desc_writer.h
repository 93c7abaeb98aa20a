// Test support: text description files (the VIDF and PIDF text formats) made from members named
// by dotted paths.
//
// DescMembers keeps the members in the order they are added and lays them out as nested
// "STRUCT name { ... };" blocks, each structure at the place of its first mention:
//   DescMembers m;
//   m.Add("Sensor0.name", "STRING", {DescMembers::StringLiteral("A")}, false);
//   m.Text("VIDF test");  // "VIDF test {\n  STRUCT Sensor0 {\n    STRING name = \"A\";\n ..."
//
// DescWriter<W> gives a writer W the typed member functions (Int, Ints, Float, ...) that return
// W for chaining; W supplies Text() with its own keyword block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pallasite::testing {

class DescMembers {
  public:
    // A member "<type> <leaf>[ = literal | [n] = {l0, l1}]"; `path` is relative to the root:
    // "n_sensors", "Sensor0.d_type", "Table1.CriticalAction.table".
    void Add(const std::string &path, const std::string &type,
             const std::vector<std::string> &literals, bool array);
    // A member written as given: "INT a[3] = {1, 2}" (without the ";").
    void Raw(const std::string &path, const std::string &declaration);
    // Adds the members of `other` after these.
    void Append(const DescMembers &other);

    // The file: "<header> {\n", the members two spaces deeper per level, "}\n".
    std::string Text(const std::string &header) const;

    // Literals of the language. It has no escapes: a text quotes with '"' unless it holds one,
    // then with '\''; a text with both kinds of quote or a line feed cannot be written and is
    // refused (std::invalid_argument) rather than turned into a broken file.
    static std::string StringLiteral(const std::string &text);
    // A real always reads as one: "2" is written "2.0".
    static std::string RealLiteral(float value);

  private:
    struct Member {
        std::string path;
        std::string declaration;  // "INT name = 5" with the leaf name
    };
    std::vector<Member> members_;
};

template <class W>
class DescWriter {
  public:
    W &Int(const std::string &path, int32_t value) {
        return Add(path, "INT", {std::to_string(value)}, false);
    }
    W &Ints(const std::string &path, const std::vector<int32_t> &values) {
        return Add(path, "INT", Literals(values, [](int32_t v) { return std::to_string(v); }),
                   true);
    }
    W &Float(const std::string &path, float value) {
        return Add(path, "FLOAT", {DescMembers::RealLiteral(value)}, false);
    }
    W &Floats(const std::string &path, const std::vector<float> &values) {
        return Add(path, "FLOAT", Literals(values, DescMembers::RealLiteral), true);
    }
    W &String(const std::string &path, const std::string &value) {
        return Add(path, "STRING", {DescMembers::StringLiteral(value)}, false);
    }
    W &Strings(const std::string &path, const std::vector<std::string> &values) {
        return Add(path, "STRING", Literals(values, DescMembers::StringLiteral), true);
    }
    W &Char(const std::string &path, char value) {
        return Add(path, "CHAR", {DescMembers::StringLiteral(std::string(1, value))}, false);
    }
    // A member written as given: "INT a[3] = {1, 2}" (without the ";").
    W &Raw(const std::string &path, const std::string &declaration) {
        members_.Raw(path, declaration);
        return static_cast<W &>(*this);
    }

  protected:
    DescMembers members_;

  private:
    template <class T, class F>
    static std::vector<std::string> Literals(const std::vector<T> &values, F literal) {
        std::vector<std::string> out;
        for (const T &v : values)
            out.push_back(literal(v));
        return out;
    }
    W &Add(const std::string &path, const std::string &type,
           const std::vector<std::string> &literals, bool array) {
        members_.Add(path, type, literals, array);
        return static_cast<W &>(*this);
    }
};

}  // namespace pallasite::testing
