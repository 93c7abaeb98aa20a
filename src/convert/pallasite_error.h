// Error reporting of a conversion run. Every step that fails calls the document's error routine
// with a code; the code becomes a `Pallasiteerror` whose message is the document's base name, two
// blanks, the code's text and two line ends. A fatal error removes the partial product, releases
// the run and either reaches the window as a thrown pointer or, in batch mode, is printed on
// standard output and ends the process with status -1.
//
// Texts come from the libraries for their own ranges (catalogue -1020 to -1000, ORVE -499 to -1,
// PIDF -618 to -500) and from the converter's table for its codes (-2001 to -2033, 1200 and the
// catalogue's -1170); any other code reads "Error code <n> not found.".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The converter's codes: -2001 to -2028 (all fatal except -2018), the run's own -2030 (bad
// DATA_FORMAT), -2031 (writing the CSV file failed), -2032 (writing the label failed), -2033 (a
// data or scan unit position outside the sensor's unit list), and 1200 (no data for the period).
// -2029 passes between the playback steps only and has no text.

// The converter's own text of a code (without base name and line ends), or null when the code
// has none. Covers the converter's codes, 1200 and -1170.
const char *ConverterErrorText(int16_t code);

class Pallasiteerror {
  public:
    // Room of the message, without its terminator.
    static constexpr std::size_t kMessageLength = 300;

    // Sets the code and builds the message for the document at documentPath (null reads as "").
    Pallasiteerror(int16_t code, const char *documentPath);

    int16_t code() const { return code_; }
    void setCode(int16_t code) { code_ = code; }
    uint8_t isFatal() const { return fatal_; }
    const char *message() const { return message_; }

    // Builds the message of the current code for the document path and sets the fatal flag;
    // returns the message. A message longer than kMessageLength keeps its two line ends and cuts
    // the text before them.
    const char *err_str(const char *documentPath);

    // The text of a code of a library range into dest (cut to maximum - 1 characters; nothing is
    // written when maximum is 0): 1 when the code belongs to a library, otherwise the text
    // "A MATCH FOR ERROR CODE <n> WAS NOT FOUND." and 0.
    static int get_error_str(int16_t code, char *dest, std::size_t maximum);

  private:
    int16_t code_ = 0;
    uint8_t fatal_ = 1;
    char message_[kMessageLength + 1] = {};
};

// What the error routine needs of the document and its run. Every hook may be empty.
struct PallasiteErrorSite {
    const char *documentPath = nullptr;  // the document's path (its base name heads the message)
    // The document's data-file name: empty or the bare product name before the first chunk is
    // written, the product name with ".CSV" from then on.
    const char *dataFileName = nullptr;
    bool interactive = false;             // window mode: throw; batch mode: print and exit
    std::function<void()> closeProducts;  // close both product streams and set them to null
    std::function<void()> freeBuffers;    // free_exp: the run's buffers and the ORVE records
    std::function<void()> releaseRun;     // the promotion object; extra ALL_SENSOR items
};

// The body of Pallasitedata::handleError. Returns 0 for a code that is not fatal (nothing else
// happens). A fatal code: closes the product streams; once the product's data file was started
// (the name holds ".CSV") removes it and the label of the same product name, otherwise touches no
// file; frees the run's buffers when freeBuffers is set; releases the run; then throws the
// Pallasiteerror pointer (window mode; the catcher deletes it) or writes the message to standard
// output and ends the process with status -1 (batch mode).
int HandlePallasiteError(const PallasiteErrorSite &site, int16_t code, uint8_t freeBuffers);

// The release steps of a fatal error, also taken for a run that ended by another exception:
// closes the product streams, removes the started product (as above), frees the run's buffers
// when freeBuffers is set, releases the run.
void ReleaseFailedRun(const PallasiteErrorSite &site, bool freeBuffers);

// The label file name of a product from its data-file name: the name cut at its first ".CSV"
// (when it holds one) with ".LBL" appended.
std::string ProductLabelName(const char *dataFileName);
