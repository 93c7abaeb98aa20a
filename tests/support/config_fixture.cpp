#include "config_fixture.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "config/config.h"
#include "config/config_testing.h"

namespace pallasite::testing {

namespace {

// A list value of double-quoted strings.
std::string QuotedList(const std::vector<std::string> &values) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += " ";
        text += "\"" + values[i] + "\"";
    }
    return text;
}

// A name as the entry names of its children spell it: white space, ',' and '>' become '_'.
// Written out here rather than taken from the configuration code, so that the files the fixture
// writes do not follow a fault of the reader they are meant to test.
std::string PrefixPart(const std::string &name) {
    std::string part = name;
    for (char &c : part) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == '>')
            c = '_';
    }
    return part;
}

std::string JoinLevel(const std::vector<std::string> &level) {
    std::string path;
    for (size_t i = 0; i < level.size(); ++i) {
        if (i)
            path += ":";
        path += level[i];
    }
    return path;
}

}  // namespace

ConfigFixture::ConfigFixture() = default;

ConfigFixture::~ConfigFixture() {
    CfgResetForTesting();
    // Put the environment back in the reverse order of the changes.
    while (!env_.empty())
        env_.pop_back();
}

ConfigFixture &ConfigFixture::AddSource(const std::vector<std::string> &names) {
    std::vector<std::unique_ptr<Node>> *level = &roots_;
    for (const std::string &name : names) {
        auto it = std::find_if(level->begin(), level->end(),
                               [&](const std::unique_ptr<Node> &n) { return n->name == name; });
        if (it == level->end()) {
            level->push_back(std::make_unique<Node>());
            level->back()->name = name;
            it = level->end() - 1;
        }
        level = &(*it)->children;
    }
    return *this;
}

ConfigFixture &ConfigFixture::AddItem(const std::string &item,
                                      const std::vector<std::string> &defaults) {
    items_.emplace_back(item, defaults);
    return *this;
}

ConfigFixture &ConfigFixture::SetItem(const std::vector<std::string> &level,
                                      const std::string &item,
                                      const std::vector<std::string> &values) {
    auto it = std::find_if(levels_.begin(), levels_.end(),
                           [&](const auto &entry) { return entry.first == level; });
    if (it == levels_.end()) {
        levels_.emplace_back(level, std::map<std::string, std::vector<std::string>>{});
        it = levels_.end() - 1;
    }
    it->second[item] = values;
    return *this;
}

ConfigFixture &ConfigFixture::SetQuarnCfg(const std::string &key, const std::string &value) {
    quarn_.emplace_back(key, value);
    return *this;
}

std::string ConfigFixture::configDir() const {
    return dir_.file("config");
}

std::string ConfigFixture::projectsText() const {
    std::ostringstream out;
    // Each level's list under the prefix of its parent; fifth-level nodes have no list.
    struct Walk {
        std::ostringstream &out;
        void Level(const std::vector<std::unique_ptr<Node>> &nodes, const std::string &prefix,
                   int depth) {
            std::vector<std::string> names;
            for (const auto &n : nodes)
                names.push_back(n->name);
            out << prefix << "Strings " << QuotedList(names) << "\n";
            if (depth == 4)
                return;
            for (const auto &n : nodes) {
                if (!n->children.empty())
                    Level(n->children, prefix + PrefixPart(n->name) + ".", depth + 1);
            }
        }
    } walk{out};
    if (!roots_.empty())
        walk.Level(roots_, "", 0);
    return out.str();
}

std::string ConfigFixture::dbText() const {
    std::ostringstream out;
    if (!items_.empty()) {
        std::vector<std::string> names;
        for (const auto &[item, defaults] : items_)
            names.push_back(item);
        out << "ITEMS " << QuotedList(names) << "\n";
        for (const auto &[item, defaults] : items_) {
            if (!defaults.empty())
                out << item << ".VALUE " << QuotedList(defaults) << "\n";
        }
    }
    if (!levels_.empty()) {
        std::vector<std::string> paths;
        for (const auto &[level, values] : levels_)
            paths.push_back(JoinLevel(level));
        out << "LEVELS " << QuotedList(paths) << "\n";
        for (const auto &[level, values] : levels_) {
            for (const auto &[item, list] : values)
                out << JoinLevel(level) << "." << item << ".VALUE " << QuotedList(list) << "\n";
        }
    }
    return out.str();
}

std::string ConfigFixture::quarnText() const {
    std::string text;
    for (const auto &[key, value] : quarn_)
        text += key + "=\"" + value + "\"\n";
    return text;
}

void ConfigFixture::Write() const {
    WriteFile(configDir() + "/PROJECTS.cfg", projectsText());
    WriteFile(configDir() + "/DB.cfg", dbText());
    if (!quarn_.empty())
        WriteFile(configDir() + "/quarn.cfg", quarnText());
}

void ConfigFixture::Load() {
    Write();
    env_.push_back(std::make_unique<ScopedEnv>("QUARN_HOME", home()));
    env_.push_back(std::make_unique<ScopedEnv>("QUARN_CONFIG", configDir()));
    CfgResetForTesting();
    CfgInit();
}

}  // namespace pallasite::testing
