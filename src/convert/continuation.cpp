#include "convert/continuation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "convert/orve_source.h"
#include "convert/pallasitedata.h"
#include "convert/product_names.h"
#include "convert/run.h"
#include "convert/run_codes.h"
#include "convert/startup.h"
#include "convert/tab_data.h"

extern char **environ;

namespace {

std::string &ProgramOverride() {
    static std::string program;
    return program;
}

bool &Failed() {
    static bool failed = false;
    return failed;
}

// Writes the document with the new start into a fresh answer file; its path, or "" (the file
// removed) when it could not be written.
std::string WriteAnswerFile(Pallasitedata *doc, const ContinuationStart &start) {
    std::string path = std::string(TempDir()) + "/PLX_" + std::to_string(::getpid()) + "_XXXXXX.ans";
    const int fd = ::mkstemps(path.data(), 4);
    if (fd < 0)
        return "";
    FILE *stream = ::fdopen(fd, "w");
    if (!stream) {
        ::close(fd);
        ::unlink(path.c_str());
        return "";
    }
    OrveTime *t = doc->timeRecord();
    const int32_t year = t->startYear, day = t->startDay, seconds = t->slots[kTimeStart].value;
    const int32_t residual = static_cast<int32_t>(OrveTimeStartResidual(t));
    const int32_t stop_year = t->stopYear, stop_day = t->stopDay;
    const SdvData stop_slot = t->slots[kTimeStop];
    const auto all = doc->allSensors();
    // The stop as the run takes it (get_time): a second of day past the day (an "-ETime" hour of
    // 24 or more) is a time of a following day, as a document's reader requires; the residual
    // stays.
    int16_t by, bd, sy, sd;
    int32_t bs, bns, ss, sns;
    get_time(doc, &by, &bd, &bs, &bns, &sy, &sd, &ss, &sns);

    OrveTimeSetStart(t, start.year, start.day, start.seconds);
    t->startYear = start.year;
    t->startDay = start.day;
    OrveTimeSetStartResidual(t, kResidualNanoseconds, static_cast<int32_t>(start.nanoseconds));
    OrveTimeSetStop(t, sy, sd, ss);
    doc->setAllSensors(0);
    doc->write(stream);
    const bool ok = std::ferror(stream) == 0;
    const bool closed = std::fclose(stream) == 0;
    doc->setAllSensors(all);
    OrveTimeSetStart(t, year, day, seconds);
    t->startYear = year;
    t->startDay = day;
    OrveTimeSetStartResidual(t, kResidualNanoseconds, residual);
    t->stopYear = stop_year;
    t->stopDay = stop_day;
    t->slots[kTimeStop] = stop_slot;
    if (!ok || !closed) {
        ::unlink(path.c_str());
        return "";
    }
    return path;
}

// The beginning of the minute after t, normalised into the next day and year.
ContinuationStart NextWholeMinute(const ContinuationStart &t) {
    ContinuationStart s = t;
    s.seconds = (s.seconds / 60 + 1) * 60;
    s.nanoseconds = 0;
    adjust_time(&s.year, &s.day, &s.seconds, 1);
    return s;
}

RunTime ToRunTime(const ContinuationStart &t) {
    return RunTime{t.year, t.day, t.seconds, t.nanoseconds};
}

ContinuationStart ToContinuationStart(const RunTime &t) {
    ContinuationStart s;
    s.year = static_cast<uint16_t>(t.year);
    s.day = static_cast<uint16_t>(t.day);
    s.seconds = static_cast<int32_t>(t.sec);
    s.nanoseconds = static_cast<uint32_t>(t.nsec);
    return s;
}

// A time as the products write it: "%04d-%03dT%02d:%02d:%02d.%03ld".
std::string TimeText(const RunTime &t) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%03dT%02d:%02d:%02d.%03ld", static_cast<int>(t.year),
                  static_cast<int>(t.day), static_cast<int>(t.sec / 3600),
                  static_cast<int>(t.sec % 3600 / 60), static_cast<int>(t.sec % 60),
                  static_cast<long>(t.nsec / 1000000));
    return text;
}

}  // namespace

void SetContinuationProgramForTesting(const std::string &program) { ProgramOverride() = program; }
bool ContinuationFailed() { return Failed(); }
void ClearContinuationFailed() { Failed() = false; }

int SpawnAndWait(const std::vector<std::string> &argv, const std::string &input) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    int pipe_fd[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!input.empty()) {
        if (::pipe2(pipe_fd, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return -1;
        }
        posix_spawn_file_actions_adddup2(&actions, pipe_fd[0], STDIN_FILENO);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (!input.empty()) {
        ::close(pipe_fd[0]);
        if (spawned == 0) {
            // A reader that goes away must not end this process with SIGPIPE.
            struct sigaction ignore {}, old {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(SIGPIPE, &ignore, &old);
            size_t done = 0;
            while (done < input.size()) {
                const ssize_t n = ::write(pipe_fd[1], input.data() + done, input.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            ::sigaction(SIGPIPE, &old, nullptr);
        }
        ::close(pipe_fd[1]);
    }
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ContinuationStart ContinuationStartTime(int start_year, int start_day, int32_t start_seconds,
                                        const ContinuationStart &record_begin) {
    const int32_t h0 = start_seconds / 3600, m0 = (start_seconds % 3600) / 60;
    const int32_t h = record_begin.seconds / 3600, m = (record_begin.seconds % 3600) / 60;
    if (record_begin.year == start_year && record_begin.day == start_day && h == h0 && m == m0)
        return NextWholeMinute(record_begin);
    return record_begin;
}

int16_t StartContinuation(Pallasitedata *doc, const IDF_DATA *latest) {
    if (latest == nullptr)
        return plx_code::kRunOver;
    EX_INFO *ex = ex_info_table.current;
    const tab_data &first = ex->tab_data_array[0];
    ContinuationStart begin;
    begin.year = latest->byear;
    begin.day = latest->bday;
    begin.seconds = static_cast<int32_t>(latest->bsec);
    begin.nanoseconds = latest->bnsec;
    // The start the open product is named from: the document's, normalised (an hour of 24 or
    // more is a time of a later day).
    int16_t by, bd, ey, ed;
    int32_t bs, bns, es, ens;
    get_time(doc, &by, &bd, &bs, &bns, &ey, &ed, &es, &ens);
    ContinuationStart start = ContinuationStartTime(by, bd, bs, begin);

    // The continuation goes on after what this run has converted, and a record's time moves it
    // only inside the record's own catalogue row: a record's time is data, damaged forward as
    // easily as back. A changed record dated after its row's end (RecordAfterRowEnd: in the
    // row's whole milliseconds; a row whose end lies before its begin holds every record of its
    // file) starts it at the row's end and 1 ms; a start not later than the latest sample end
    // converted (or this run's own start) moves past it, as a change of file steps past the last
    // sample's end. So every chained run starts later than its parent and never writes a record
    // twice.
    RunTime from = ToRunTime(start);
    if (RecordAfterRowEnd(*latest, *ex))
        from = RunTimePlusMs(RowEndTime(*ex), 1);
    RunTime converted = NormalisedRunTime(by, bd, bs, bns);
    if (first.converted_to.known() && CompareRunTime(first.converted_to, converted) > 0)
        converted = first.converted_to;
    bool stepped_past = false;
    if (CompareRunTime(from, converted) <= 0) {
        from = RunTimePlusMs(converted, 1);
        stepped_past = true;
    }
    start = ToContinuationStart(from);
    // The continuation's product must never be the open one, which this run writes after the
    // continuation has ended: a start that would give the same name goes on to the next minute.
    std::string open = doc->dataFileName();
    open = open.substr(0, open.find(".CSV"));
    while (ContinuationProductName(doc, start) == open)
        start = NextWholeMinute(start);
    const bool past_stop =
        PastStop(first, start.year, start.day, start.seconds, start.nanoseconds);
    // The chained run's start was moved past what was converted and lies after the changed
    // record's sample: positioning by time cannot reach that record, nor any record after it
    // dated before the start. The message names that span, and says that the record is not
    // later than the latest time converted only when that holds (a record dated after its row's
    // end, whose start moved to the row's end, may well be later).
    if (stepped_past && CompareRunTime(SampleEndTime(*latest), ToRunTime(start)) < 0) {
        const RunTime record_begin =
            NormalisedRunTime(latest->byear, latest->bday, latest->bsec, latest->bnsec);
        const std::string from_text = TimeText(ToRunTime(start));
        std::string text = "The record of " + TimeText(record_begin) +
                           ", whose number of data samples changed, ";
        if (CompareRunTime(record_begin, converted) <= 0)
            text += "is not later than " + TimeText(converted) +
                    ", the latest time already converted; it ";
        text += "and the records after it dated before " + from_text + " are left out";
        text +=
            past_stop ? ".\n" : "; the rest of the period is converted from " + from_text + ".\n";
        std::fflush(stdout);
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
    if (past_stop)
        return plx_code::kRunOver;

    const std::string path = WriteAnswerFile(doc, start);
    // The run ends here: its entries and the data library's records are released with it, as
    // after any other failure of the playback.
    if (path.empty())
        RaiseRunError(doc, plx_code::kAnswerFile, 1);
    const std::string program = ProgramOverride().empty() ? programPath : ProgramOverride();
    const int status = SpawnAndWait({program, "-FName", path});
    // The child removes the answer file once it has read it whole; one that never started, or
    // failed before or while reading it, leaves it behind.
    ::unlink(path.c_str());
    if (status != 0)
        Failed() = true;
    return plx_code::kRunOver;
}
