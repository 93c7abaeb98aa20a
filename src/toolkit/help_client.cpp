/*
 * Starts an external help viewer as a child process and hands later requests to it by writing a
 * control file and sending SIGUSR1. hlp_request chooses between starting a new viewer and sending
 * to the running one, depending on whether the child still exists. Help files are found along a
 * search path built once: the prefix directory first, then any QUARN_HOME directories, the
 * LIBHELPPATH entries and the default list. All of this state lives in one ClientState, made at
 * first use; the testing hooks read it or put it back to its initial values.
 */
#include "toolkit/help_client.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Colon-separated entries searched after any LIBHELPPATH entries; each gets a trailing '/' when
// split.
const char kDefaultPath[] = "/usr/local/help:../help:help:../images:images:.";

// Rows end with an id of -1; reset copies them into the state, so hlp_set_option never changes
// this table.
HlpOption initialOptions[] = {
    {0, 1, reinterpret_cast<intptr_t>("Libhelp")},
    {1, 2, 0},
    {2, 1, 0},
    {3, 1, 0},
    {4, 0, 1},  // viewer mode: 1 "glossa", 2 "netscape"
    {-1, 0, 0},
};

// The process's single client state, reached only through state().
struct ClientState {
    std::vector<HlpOption> options;
    pid_t viewer = 0;
    std::string controlFile;  // empty: none (no "HOME" at the viewer's start)
    bool homeCopied = false;
    std::optional<std::string> home;
    bool pathBuilt = false;
    std::vector<std::string> helpPath;  // slot 0 the prefix directory ("" when not set)
    HlpBuffer prefix;                   // the prefix directory set by hlp_set_prefix

    ClientState() { reset(); }
    void reset() {
        options.assign(std::begin(initialOptions), std::end(initialOptions));
        viewer = 0;
        controlFile.clear();
        homeCopied = false;
        home.reset();
        pathBuilt = false;
        helpPath.clear();
        prefix = HlpBuffer();
    }
};

// Built on first use and kept for the whole process.
ClientState &state() {
    static ClientState s;
    return s;
}

int viewerMode() {
    for (const HlpOption &row : state().options)
        if (row.id == 4) return static_cast<int>(row.value);
    // 1 is the fallback when no row has id 4.
    return 1;
}

bool readable(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

// The control-file name of the viewer just started; "HOME" is copied at the first start.
void buildControlFile(pid_t pid) {
    ClientState &s = state();
    if (viewerMode() == 2) {
        s.controlFile = "/tmp/Mosaic." + std::to_string(pid);
        return;
    }
    if (!s.homeCopied) {
        // HOME is read only at the first start: a HOME missing then stays missing for every later
        // viewer, and a later change is not seen.
        s.homeCopied = true;
        if (const char *home = std::getenv("HOME"))
            s.home = home;
        else
            std::fprintf(stderr, "%s\twarning: called with null arg %s [file %s line %d]\n",
                         "strdup", "getenv (\"HOME\")", __FILE__, __LINE__);
    }
    if (!s.home) {
        // The viewer runs; requests to it cannot be passed on and are dropped.
        std::fputs("libhlpclient: can't get HOME environment, but need it\n", stderr);
        s.controlFile.clear();
        return;
    }
    // The home directory, a fixed dot-name and the viewer's pid, so each viewer has its own file.
    s.controlFile = *s.home + "/.glossa." + std::to_string(pid);
}

// A file URL on the local host for a path, made absolute against the working directory.
std::string fileUrl(const std::string &path) {
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        std::string cwd;
        if (char *dir = getcwd(nullptr, 0)) {
            cwd = dir;
            std::free(dir);
        }
        absolute = cwd + "/" + absolute;
    }
    return "file://localhost" + absolute;
}

}  // namespace

// Every row with a matching id is changed; an unknown id adds no row and changes nothing.
void hlp_set_option(int id, intptr_t value) {
    for (HlpOption &row : state().options)
        if (row.id == id) row.value = value;
}

void hlp_show_document(Widget, const char *document) {
    if (!document) return;
    std::string text = document;
    if (viewerMode() == 2) {
        // Only in mode 2 is the name looked up along the path; a name not found is sent as given.
        if (std::optional<std::string> found = hlp_find_file(document)) text = *found;
    }
    hlp_request(text.c_str());
}

void hlp_request(const char *text) {
    ClientState &s = state();
    // waitpid with WNOHANG returns 0 only while the child exists and has not changed state; an
    // exit, a stop (WUNTRACED), an error or no viewer yet all start a new viewer.
    if (s.viewer > 0 && waitpid(s.viewer, nullptr, WNOHANG | WUNTRACED) == 0)
        hlp_send_request(text);
    else
        hlp_start_viewer(text);
}

int hlp_start_viewer(const char *text) {
    // An empty or null request starts nothing and returns 0; a fork failure returns -1.
    if (!text || !*text) return 0;
    std::string argument = text;
    const char *program = "glossa";
    if (viewerMode() == 2) {
        program = "netscape";
        if (std::optional<std::string> found = hlp_find_file(text)) argument = *found;
    }
    pid_t pid = fork();
    if (pid < 0) {
        std::fputs("fork failed, cannot start server\n", stderr);
        return -1;
    }
    if (pid == 0) {
        // execlp searches PATH for the viewer program.
        execlp(program, program, argument.c_str(), static_cast<char *>(nullptr));
        // Leave without flushing the window's buffers or running its exit handlers.
        dprintf(STDERR_FILENO, "exec %s failed\n", program);
        _exit(1);
    }
    // The parent keeps the child's pid and names its control file at once, before any request is
    // sent.
    state().viewer = pid;
    buildControlFile(pid);
    return 0;
}

void hlp_send_request(const char *text) {
    ClientState &s = state();
    if (s.controlFile.empty()) {
        std::fputs("name is not valid\n", stderr);
        return;
    }
    // Never through a link planted at the name.
    int fd = open(s.controlFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                  0600);
    if (fd < 0) return;
    std::string content = text ? text : "";
    // Mode 2 expects a command line followed by a file URL, so the text is wrapped.
    if (viewerMode() == 2) content = "goto\n" + fileUrl(content) + "\n";
    const char *p = content.data();
    size_t left = content.size();
    // Loops over short writes; a failed write stops the loop, and the viewer is still signalled.
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
    }
    close(fd);
    // The signal tells the viewer to read the control file; when the file could not be opened, no
    // signal is sent.
    kill(s.viewer, SIGUSR1);
}

std::string hlp_strip_file_url(const char *name) {
    std::string stripped = name ? name : "";
    // A leading "file:" is removed; for example "file:guide.html#intro" becomes "guide.html".
    if (stripped.rfind("file:", 0) == 0) stripped.erase(0, 5);
    // The anchor test looks at the name as given, not the stripped one: "./a.html#x" keeps "#x",
    // while "file:/x.html#a" loses it because the name starts with 'f'.
    if (name && name[0] != '.' && name[0] != '/') {
        const size_t anchor = stripped.find('#');
        if (anchor != std::string::npos) stripped.erase(anchor);
    }
    return stripped;
}

void hlp_init_path() {
    ClientState &s = state();
    if (s.pathBuilt) return;
    s.pathBuilt = true;
    // Slot 0 is always present, so hlp_set_prefix can replace it after the path is built.
    s.helpPath.assign(1, s.prefix.text());  // slot 0: the prefix directory, if one was set
    std::string search = kDefaultPath;
    if (const char *extra = std::getenv("LIBHELPPATH")) search = std::string(extra) + ":" + search;
    if (const char *home = std::getenv("QUARN_HOME")) {
        const std::string html = std::string(home) + "/html/";
        s.helpPath.push_back(html);
        // For QUARN_HOME "/q" this adds "/q/html/" and "/q/html//pics/".
        s.helpPath.push_back(html + "/pics/");
    }
    size_t from = 0;
    // Using <= lets the last entry, which has no ':' after it, be taken; empty entries, as in
    // "a::b", are skipped.
    while (from <= search.size()) {
        size_t to = search.find(':', from);
        if (to == std::string::npos) to = search.size();
        std::string entry = search.substr(from, to - from);
        if (!entry.empty()) {
            if (entry.back() != '/') entry += '/';
            s.helpPath.push_back(entry);
        }
        from = to + 1;
    }
}

const std::vector<std::string> &hlp_help_path() {
    hlp_init_path();
    return state().helpPath;
}

std::optional<std::string> hlp_find_file(const char *name) {
    hlp_init_path();
    const std::string stripped = hlp_strip_file_url(name);
    std::vector<std::string> candidates;
    if (!stripped.empty() && (stripped[0] == '/' || stripped[0] == '.')) {
        candidates = {stripped, stripped + ".gz"};
    } else {
        const std::vector<std::string> &path = state().helpPath;
        // An empty slot 0 means no prefix was set and is skipped, so the bare name is not tried
        // relative to the working directory.
        for (size_t slot = path[0].empty() ? 1 : 0; slot < path.size(); ++slot) {
            candidates.push_back(path[slot] + stripped);
            candidates.push_back(path[slot] + stripped + ".gz");
        }
    }
    // The first readable candidate wins, the plain name before its ".gz" form in each directory.
    for (const std::string &candidate : candidates)
        if (readable(candidate)) return candidate;
    return std::nullopt;
}

void hlp_set_prefix(const char *dir) {
    ClientState &s = state();
    // A new buffer: whoever holds the old one keeps its text.
    s.prefix = HlpBuffer(dir ? dir : "");
    // A trailing '/' is added so that the prefix joins a file name directly.
    if (!s.prefix.text().empty() && s.prefix.text().back() != '/') s.prefix.append("/");
    hlp_init_path();
    // Building the path first lets the prefix be set before or after the first lookup.
    s.helpPath[0] = s.prefix.text();
}

// A copy, so the caller's buffer is unaffected by later hlp_set_prefix calls.
HlpBuffer hlp_prefix() { return HlpBuffer(state().prefix.text()); }

std::optional<std::string> hlp_get_anchor(const char *name) {
    if (!name || name[0] == '.' || name[0] == '/') return std::nullopt;
    const char *anchor = std::strchr(name, '#');
    if (!anchor) return std::nullopt;
    // The text after the first '#'; "a.html#" gives an empty string, not nullopt.
    return std::string(anchor + 1);
}

namespace {
bool endsWith(const char *name, const char *tail) {
    if (!name) return false;
    const size_t n = std::strlen(name), t = std::strlen(tail);
    // A null name gives false; the comparison is case-sensitive.
    return n >= t && std::strcmp(name + n - t, tail) == 0;
}
}  // namespace

bool hlp_is_html(const char *name) { return endsWith(name, ".html"); }
// "x.html.gz" matches here but not hlp_is_html.
bool hlp_is_html_gz(const char *name) { return endsWith(name, ".html.gz"); }
bool hlp_is_gif(const char *name) { return endsWith(name, ".gif"); }

int hlp_viewer_pid_for_testing() { return static_cast<int>(state().viewer); }

std::string hlp_control_file_for_testing() { return state().controlFile; }

// Puts back the initial options and drops the viewer pid, the control file, HOME, the path and the
// prefix; no running viewer is stopped.
void hlp_reset_for_testing() { state().reset(); }
