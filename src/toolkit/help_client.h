// The help-viewer client: shows a help page by starting the help viewer "glossa" (viewer mode 1)
// or the browser "netscape" (mode 2) as a child process at the first request, and by passing
// later requests to the running viewer through a control file and SIGUSR1.
//
// Process-wide state (GUI thread only, not locked): the option table, the viewer's process id,
// the control-file name of that viewer, the copy of "HOME" taken at the first start and the help
// path built at the first look-up.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The widget type of the toolkit, declared as X declares it: this header needs no X headers.
typedef struct _WidgetRec *Widget;

// A row of the option table; the table ends with id -1. Only row 4, the viewer mode, is read.
struct HlpOption {
    int id;
    int kind;
    intptr_t value;
};

// Sets the value of every row whose id matches; other ids are ignored.
void hlp_set_option(int id, intptr_t value);
// Shows document (null: nothing); the widget is not used. Mode 2 resolves it on the help path.
void hlp_show_document(Widget w, const char *document);
// Passes text to the running viewer, or starts one when none runs.
void hlp_request(const char *text);
// Starts the viewer with text as its one argument (null or empty: nothing); 0, or -1 when fork
// failed.
int hlp_start_viewer(const char *text);
// Writes text into the running viewer's control file and signals it. Without a control file
// (no "HOME" when the viewer started) the request is reported and dropped.
void hlp_send_request(const char *text);
// The path of a readable file for name (as it is when it starts with '/' or '.', else in each
// help-path directory), also with ".gz" appended; nothing when none is readable.
std::optional<std::string> hlp_find_file(const char *name);
// name without a leading "file:"; unless name starts with '.' or '/', also without its anchor.
std::string hlp_strip_file_url(const char *name);
// Builds the help path once: slot 0 the prefix directory (empty unless set), the "QUARN_HOME"
// slots, then "LIBHELPPATH" and the default list, every directory ending in '/'.
void hlp_init_path();
const std::vector<std::string> &hlp_help_path();

// A growable text shared by reference count: copies share one buffer, which lives as long as its
// last holder; what one holder appends, every holder sees.
class HlpBuffer {
  public:
    explicit HlpBuffer(const std::string &text = "") : text_(std::make_shared<std::string>(text)) {}
    void append(const std::string &more) { *text_ += more; }
    const std::string &text() const { return *text_; }
    // How many holders share the buffer.
    long holders() const { return text_.use_count(); }

  private:
    std::shared_ptr<std::string> text_;
};

// Sets slot 0 of the help path, the prefix directory searched first, to dir with a '/' appended
// when it has none; null or empty clears it. The prefix is kept in a buffer of its own: one
// taken with hlp_prefix before keeps its text.
void hlp_set_prefix(const char *dir);
// A copy of the prefix directory (empty when none is set) in a buffer of the caller's own: what
// the caller appends to it changes neither the prefix nor what this reports later.
HlpBuffer hlp_prefix();
// The anchor of a page name: what follows its first '#', for the names whose anchor
// hlp_strip_file_url drops (not those starting with '.' or '/'); nothing without one.
std::optional<std::string> hlp_get_anchor(const char *name);
// Whether a name (null: no) ends in ".html", ".html.gz" or ".gif", letter case as given.
bool hlp_is_html(const char *name);
bool hlp_is_html_gz(const char *name);
bool hlp_is_gif(const char *name);

// Tests only: the viewer's process id (0 when none was started), the current control-file name,
// and a reset of all state to the start of a process.
int hlp_viewer_pid_for_testing();
std::string hlp_control_file_for_testing();
void hlp_reset_for_testing();
