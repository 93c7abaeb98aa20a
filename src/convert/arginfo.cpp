#include "convert/arginfo.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "config/config.h"

namespace {

// A decimal integer read as atoi reads it: leading white space, an optional sign, digits; 0 when
// there are none. Digits beyond what fits saturate (past 2^40) instead of overflowing.
int64_t ReadWideInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (value < (int64_t{1} << 40))
            value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// ReadWideInteger taken modulo 2^32 like any other 32-bit conversion.
int32_t ReadInteger(std::string_view text) {
    return static_cast<int32_t>(ReadWideInteger(text));
}

// The largest year or day of year a time may give.
constexpr int64_t kMaxYearOrDay = 32767;

bool FitsInt32(int64_t value) {
    return value >= INT32_MIN && value <= INT32_MAX;
}

// Splits a text the way successive strtok calls do: leading delimiters are passed over, a token
// runs up to the next delimiter, which is consumed; nothing is left once a token has run to the
// end of the text.
class Splitter {
  public:
    explicit Splitter(std::string_view text) : rest_(text) {}

    std::optional<std::string_view> Next(std::string_view delimiters) {
        if (done_)
            return std::nullopt;
        size_t start = rest_.find_first_not_of(delimiters);
        if (start == std::string_view::npos) {
            done_ = true;
            return std::nullopt;
        }
        rest_.remove_prefix(start);
        size_t end = rest_.find_first_of(delimiters);
        std::string_view token = rest_.substr(0, end);
        if (end == std::string_view::npos)
            done_ = true;
        else
            rest_.remove_prefix(end + 1);
        return token;
    }

    // What is left of the text, when anything is.
    std::optional<std::string_view> Rest() {
        if (done_ || rest_.empty())
            return std::nullopt;
        done_ = true;
        return rest_;
    }

  private:
    std::string_view rest_;
    bool done_ = false;
};

// Milliseconds of a fraction: its first three digits, padded with zeros ("7" is 700, "05" 50);
// the fraction ends at the first character that is not a digit.
uint32_t FractionMilliseconds(std::string_view fraction) {
    uint32_t ms = 0;
    size_t digits = 0;
    for (; digits < 3 && digits < fraction.size() &&
           std::isdigit(static_cast<unsigned char>(fraction[digits]));
         ++digits)
        ms = ms * 10 + static_cast<uint32_t>(fraction[digits] - '0');
    for (; digits < 3; ++digits)
        ms *= 10;
    return ms;
}

enum class Option { FName, G, OName, CTbl, W, H, BTime, ETime };

std::optional<Option> FindOption(std::string_view word) {
    static constexpr std::pair<std::string_view, Option> kOptions[] = {
        {"-FName", Option::FName}, {"-G", Option::G},         {"-OName", Option::OName},
        {"-CTbl", Option::CTbl},   {"-W", Option::W},         {"-H", Option::H},
        {"-BTime", Option::BTime}, {"-ETime", Option::ETime},
    };
    for (const auto &[name, option] : kOptions)
        if (word == name)
            return option;
    return std::nullopt;
}

}  // namespace

bool ArgTimeFromText(const char *text, ArgTime *time) {
    if (!text || !time)
        return false;
    Splitter split(text);
    auto year = split.Next("/");
    auto day = split.Next(":");
    auto hour = split.Next(":");
    auto minute = split.Next(":");
    auto seconds = split.Next(".");
    if (!year || !day || !hour || !minute || !seconds)
        return false;
    auto fraction = split.Rest();

    // The hour, minute and second may pass their usual ranges (an hour of 34 is a time of the
    // next day), but each of them and the second of day they give must be a signed 32-bit
    // number: a larger one would turn into another time, or a negative (real-time) start.
    const int64_t h = ReadWideInteger(*hour), m = ReadWideInteger(*minute),
                  sec = ReadWideInteger(*seconds);
    if (!FitsInt32(h) || !FitsInt32(m) || !FitsInt32(sec))
        return false;
    const int64_t secondOfDay = h * 3600 + m * 60 + sec;
    if (!FitsInt32(secondOfDay))
        return false;
    // The year and the day go to the data library as signed 16-bit numbers: one outside 0 to
    // 32767 would turn into another year or day. A day above 366 is kept as given.
    const int64_t y = ReadWideInteger(*year), d = ReadWideInteger(*day);
    if (y < 0 || y > kMaxYearOrDay || d < 0 || d > kMaxYearOrDay)
        return false;
    time->year = static_cast<uint16_t>(y);
    time->day = static_cast<uint16_t>(d);
    time->second = static_cast<uint32_t>(secondOfDay);
    time->nanoseconds = fraction ? FractionMilliseconds(*fraction) * 1000000u : 0;
    return true;
}

void ArgInfoParseTime(const char *text, ArgTime *time) {
    if (ArgTimeFromText(text, time))
        return;
    std::printf("\n Invalid time: %s   Aborting...\n", text ? text : "");
    std::fflush(stdout);
    std::exit(1);
}

void ArgInfoShift(int *argc, char **argv, int index) {
    if (!argc || !argv || index < 0 || index + 1 >= *argc)
        return;
    for (int i = index; i + 2 < *argc; ++i)
        argv[i] = argv[i + 2];
    *argc -= 2;
    argv[*argc] = nullptr;
    argv[*argc + 1] = nullptr;
}

ArgInfo *ArgInfoParse(int *argc, char **argv) {
    auto info = std::make_unique<ArgInfo>();
    std::optional<std::string> colourWord;
    int index = 0;
    while (argc && argv && index < *argc) {
        const char *word = argv[index];
        const std::optional<Option> option = word ? FindOption(word) : std::nullopt;
        if (!option) {
            if (index != 0) {
                std::printf("\n The following command is invalid and is ignored:");
                std::printf("  %s\n", word ? word : "");
            }
            ++index;
            continue;
        }
        if (index + 1 >= *argc || !argv[index + 1]) {
            std::printf("\n No value for %s.  Argument ignored.\n", word);
            ++index;
            continue;
        }
        const char *value = argv[index + 1];
        switch (*option) {
        case Option::FName:
            info->fileName = value;
            break;
        case Option::G:
            info->group = ReadInteger(value);
            break;
        case Option::OName:
            info->outputName = value;
            break;
        case Option::CTbl:
            colourWord = value;
            break;
        case Option::W:
            if (const int32_t width = ReadInteger(value); width < 1)
                std::printf("\n Width of %d is invalid.  Width argument ignored.\n", width);
            else
                info->width = width;
            break;
        case Option::H:
            if (const int32_t height = ReadInteger(value); height < 1)
                std::printf("\n Height of %d is invalid.  Height argument ignored.\n", height);
            else
                info->height = height;
            break;
        case Option::BTime:
            info->beginText = value;
            ArgInfoParseTime(value, &info->begin);
            break;
        case Option::ETime:
            info->endText = value;
            ArgInfoParseTime(value, &info->end);
            break;
        }
        // The same index now holds the word after the value.
        ArgInfoShift(argc, argv, index);
    }
    if (colourWord)
        info->colourTable = EnvPrefixPath("Nalo_GHOME", ("ctable/" + *colourWord).c_str());
    return info.release();
}

void ArgInfoFree(ArgInfo *info) {
    delete info;
}
