/*
 * Turns a flat list of members named by dotted paths into nested description text. Add and Raw
 * record path and declaration pairs in the order given. Text splits each path, builds a tree of
 * Node structures whose order lists keep declarations and substructures where they first appear,
 * and Print writes the tree two spaces deeper per level.
 */
#include "desc_writer.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

namespace pallasite::testing {

namespace {

// Splits at every dot: "a.b" gives {"a","b"}, "a" gives {"a"}, "a." gives {"a",""}; on the last
// part dot is npos, so substr takes the rest.
std::vector<std::string> Split(const std::string &path) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        parts.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// A structure of the file with its members and substructures in first-mention order.
struct Node {
    std::string name;
    std::vector<std::unique_ptr<Node>> structs;
    std::vector<std::string> declarations;
    // Each entry indexes structs when the flag is true, otherwise declarations.
    std::vector<std::pair<bool, size_t>> order;  // (is a structure, position)

    // Only the first mention of a name creates the substructure and records its place in order;
    // later mentions reuse it.
    Node *Child(const std::string &n) {
        for (auto &c : structs)
            if (c->name == n)
                return c.get();
        structs.push_back(std::make_unique<Node>());
        structs.back()->name = n;
        order.emplace_back(true, structs.size() - 1);
        return structs.back().get();
    }
    void Print(std::string *out, int depth) const {
        std::string pad(static_cast<size_t>(depth) * 2, ' ');
        for (auto [is_struct, i] : order) {
            if (is_struct) {
                *out += pad + "STRUCT " + structs[i]->name + " {\n";
                structs[i]->Print(out, depth + 1);
                *out += pad + "};\n";
            } else {
                *out += pad + declarations[i] + ";\n";
            }
        }
    }
};

}  // namespace

std::string DescMembers::StringLiteral(const std::string &text) {
    // A text holding '"' is quoted with '\'': a"b becomes 'a"b'; it is refused if it also holds
    // '\''.
    char q = text.find('"') == std::string::npos ? '"' : '\'';
    if (text.find(q) != std::string::npos || text.find('\n') != std::string::npos)
        throw std::invalid_argument("text cannot be written as a literal: " + text);
    return q + text + q;
}

std::string DescMembers::RealLiteral(float value) {
    char buf[64];
    // Nine significant digits are enough for a float to read back as the same value.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    std::string s = buf;
    // "inf" and "nan" are left as they are rather than made into "inf.0".
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

void DescMembers::Add(const std::string &path, const std::string &type,
                      const std::vector<std::string> &literals, bool array) {
    // Only the leaf name goes into the declaration; Text places it inside its parent structures.
    std::string decl = type + " " + Split(path).back();
    if (array) {
        // The array size is the number of literals: {1, 2} gives "[2] = {1, 2}".
        decl += "[" + std::to_string(literals.size()) + "] = {";
        for (size_t i = 0; i < literals.size(); ++i)
            decl += (i ? ", " : "") + literals[i];
        decl += "}";
    } else {
        // at(0) throws std::out_of_range when a scalar is given no literal.
        decl += " = " + literals.at(0);
    }
    members_.push_back({path, decl});
}

void DescMembers::Raw(const std::string &path, const std::string &declaration) {
    members_.push_back({path, declaration});
}

void DescMembers::Append(const DescMembers &other) {
    members_.insert(members_.end(), other.members_.begin(), other.members_.end());
}

std::string DescMembers::Text(const std::string &header) const {
    Node root;
    for (const Member &m : members_) {
        std::vector<std::string> parts = Split(m.path);
        Node *n = &root;
        // Every part except the last names a structure, which is created on its first mention.
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            n = n->Child(parts[i]);
        n->declarations.push_back(m.declaration);
        n->order.emplace_back(false, n->declarations.size() - 1);
    }
    std::string out = header + " {\n";
    // Starting at depth 1 indents top-level members two spaces below the header line.
    root.Print(&out, 1);
    out += "}\n";
    return out;
}

}  // namespace pallasite::testing
