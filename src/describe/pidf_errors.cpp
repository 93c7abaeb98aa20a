// Texts of the PIDF result codes (and of the catalogue's data-key codes -149 to -145), for
// message boxes and the terminal.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "describe/pidf.h"

namespace {

// One result code paired with its message text; the two tables below are arrays of these, and a
// text may hold one "%s" that is filled in when the message is built.
struct PidfResult {
    int32_t code;
    const char *text;
};

// Sorted by code. Texts with "%s" take the system's description of the current error number.
const PidfResult kTexts[] = {
    {-618, "PIDF: Can't find values you need for the Tensor!"},
    {-617, "PIDF: Can't find dimension size you need for the Tensor!"},
    {-616, "PIDF: Can't find dimension id you need for the Tensor!"},
    {-615, "PIDF: Can't find dimension name you need for the Tensor!"},
    {-614, "PIDF: format error: Tensor Rank"},
    {-613, "PIDF: format error: Tensor Defined"},
    {-612, "PIDF: format error: Invalid Unit Number for Units that Use Spacecraft Potential"},
    {-611, "PIDF: format error: Number Units That Use Spacecraft Potential"},
    {-610, "PIDF: format error: variable scan upper band scf number (v_scan_ub_scf_sensor)"},
    {-609, "PIDF: Can't find variable unit numbers for Upper Band Values!"},
    {-608, "PIDF: error: can't find calibration source flag"},
    {-607, "PIDF: format error: Flow Into Indicator"},
    {-606, "PIDF: format error: Moments Charge"},
    {-605, "PIDF: format error: Moments Sensor Unit"},
    {-604, "PIDF: format error: Moments Scan Unit"},
    {-603, "PIDF: format error: Moments Mass"},
    {-602, "PIDF: format error: Moments Defined"},
    {-601, "PIDF: error: can't find sensor source flag"},
    {-600, "PIDF: format error: variable scan scf number (v_scan_scf_sensor)"},
    {-599, "PIDF: format error: scan scf sensor (scan_scf_sensor)"},
    {-598, "PIDF: Can't find units format!"},
    {-597, "PIDF: Can't find modify flag!"},
    {-596, "PIDF: Can't find names you need!"},
    {-595, "PIDF: Can't find name you need!"},
    {-594, "PIDF: Can't find number of sets!"},
    {-593, "PIDF: Can't find number you need!"},
    {-592, "PIDF: Can't find variable unit formats!"},
    {-591, "PIDF: Can't find variable unit numbers!"},
    {-590, "PIDF: Can't find VIDF number!"},
    {-589, "PIDF: Can't find PIDF sensor number!"},
    {-588, "PIDF: Can't find PIDF file!"},
    {-584, "PIDF: error: invalid bin number"},
    {-583, "PIDF: invalid unit id"},
    {-582, "PIDF: invalid sweep number"},
    {-581, "PIDF: format error: num sweep"},
    {-580, "PIDF: sweep index error"},
    {-579, "PIDF: format error: unit id"},
    {-578, "PIDF: format error: img num swps"},
    {-577, "PIDF: format error: img long mmd"},
    {-576, "PIDF: format error: img lat mmd"},
    {-575, "PIDF: format error: img long num"},
    {-574, "PIDF: format error: img long loc"},
    {-573, "PIDF: format error: img lat num"},
    {-572, "PIDF: format error: img lat loc"},
    {-571, "PIDF: format error: image type"},
    {-570, "PIDF: format error: image fmt"},
    {-569, "PIDF: format error: tbl opers"},
    {-568, "PIDF: format error: num tbl apps"},
    {-567, "PIDF: format error: phi depen"},
    {-566, "PIDF: not current version pidf (please update)"},
    {-565, "PIDF: format error: Pitch Angle Data Type"},
    {-564, "PIDF: format error: Alt Unit Numbers"},
    {-563, "PIDF: format error: Sensor Bin Index"},
    {-562, "PIDF: format error: Source Type"},
    {-561, "PIDF: format error: SCF Path Name"},
    {-560, "PIDF: format error: Unit Scaling"},
    {-559, "PIDF: Null Data Type Selection"},
    {-558, "PIDF: Invalid Unit Number"},
    {-557, "PIDF: Invalid Sensor Number"},
    {-556, "PIDF: format error: Cal Numbers"},
    {-555, "PIDF: format error: Mode Number"},
    {-554, "PIDF: format error: Number of Modes"},
    {-553, "PIDF: format error: Component Name"},
    {-552, "PIDF: format error: Long Description Label"},
    {-551, "PIDF: format error: Unit Numbers"},
    {-550, "PIDF: format error: Version"},
    {-549, "PIDF: Unknown What Field Specified"},
    {-548, "PIDF: Unknown Data Type in ReadPidf"},
    {-547, "PIDF: SourceByNum VInstrument Error"},
    {-546, "PIDF: SourceByNum Instrument Error"},
    {-545, "PIDF: SourceByNum Experiment Error"},
    {-544, "PIDF: SourceByNum Mission Error"},
    {-543, "PIDF: SourceByNum Projects Error"},
    {-542, "PIDF: DB PidfPath Not Initialized"},
    {-541, "PIDF: Unknown Instrument"},
    {-540, "PIDF: Hash Table Full"},
    {-539, "PIDF: Hash Table malloc %s."},
    {-538, "PIDF: format error: Number of Units"},
    {-537, "PIDF: format error: Table Application Flags"},
    {-536, "PIDF: format error: Short Description Label"},
    {-535, "PIDF: format error: Unit Label"},
    {-534, "PIDF: format error: Unit Min Max"},
    {-533, "PIDF: format error: Data Quality Name"},
    {-532, "PIDF: format error: Mode Name"},
    {-531, "PIDF: format error: Cal Number"},
    {-530, "PIDF: format error: Cal Name"},
    {-529, "PIDF: format error: Number of Cal Sets"},
    {-528, "PIDF: format error: Sweep Name"},
    {-527, "PIDF: format error: Display Bit"},
    {-526, "PIDF: format error: Group Number"},
    {-525, "PIDF: format error: Sensor Number"},
    {-524, "PIDF: format error: Sensor Name"},
    {-523, "PIDF: format error: Number of Sensors"},
    {-522, "PIDF: format error: Bin Method Fixed or Variable"},
    {-521, "PIDF: format error: Number of Bins"},
    {-520, "PIDF: format error: Bin Spacing"},
    {-519, "PIDF: format error: Bin Min Max"},
    {-518, "PIDF: format error: Plot Availability"},
    {-517, "PIDF: format error: Charge Min Max"},
    {-516, "PIDF: format error: Scan Min Max"},
    {-515, "PIDF: format error: Theta Min Max"},
    {-514, "PIDF: format error: Phi Min Max"},
    {-513, "PIDF: format error: Avg Min Max"},
    {-512, "PIDF: format error: Dimension"},
    {-511, "PIDF: format error: Data Type Mask"},
    {-510, "PIDF: format error: Group Names"},
    {-509, "PIDF: format error: Number of Groups"},
    {-508, "PIDF: format error: VInstrument"},
    {-507, "PIDF: format error: Instrument"},
    {-506, "PIDF: format error: Experiment"},
    {-505, "PIDF: format error: Mission"},
    {-504, "PIDF: format error: Project"},
    {-503, "PIDF: format error: Institute"},
    {-502, "PIDF: calloc %s."},
    {-501, "PIDF: open %s."},
    {-149, "server: Invalid virtual instrument!"},
    {-148, "server: Invalid instrument!"},
    {-147, "server: Invalid experiment!"},
    {-146, "server: Invalid mission!"},
    {-145, "server: Invalid project!"},
};

// Codes that the query produces without a text of their own in the table above.
const PidfResult kExtraTexts[] = {
    {-587, "PIDF: Can't find image storage!"},
    {-586, "PIDF: invalid image lat/long index"},
    {-585, "PIDF: Can't find image bin type!"},
};

// Walks [begin, end) in order and returns the text of the first entry whose code matches, or null
// when none does. The sorted order of kTexts is not used for the search, so a duplicated code
// would always resolve to its earlier entry.
const char *Find(const PidfResult *begin, const PidfResult *end, int32_t code) {
    for (const PidfResult *r = begin; r != end; ++r)
        if (r->code == code)
            return r->text;
    return nullptr;
}

}  // namespace

// Builds the message for a result code. It looks in kTexts first, then kExtraTexts, and falls back
// to a generic text that carries the number. Any "%s" in the found text is replaced by the
// system's description of the errno value seen on entry.
std::string PidfResultText(int32_t code) {
    // errno is captured before any other call, because the string building and library calls that
    // follow may change it. The "%s" texts must describe the failure that set errno before this
    // function ran, not one caused here.
    const int error = errno;
    const char *text = Find(std::begin(kTexts), std::end(kTexts), code);
    // A code absent from the sorted table is tried in the extra table. For example, -600 is found
    // on the first scan, while -586 is found only by this second scan.
    if (!text)
        text = Find(std::begin(kExtraTexts), std::end(kExtraTexts), code);
    // A code in neither table still yields a message rather than null. For example, -700 gives
    // "PIDF: unknown error -700", and a code of 0 is handled the same way.
    if (!text)
        return "PIDF: unknown error " + std::to_string(code);
    std::string result = text;
    // Only the first "%s" is replaced, and the two characters are swapped for the full strerror
    // text. For example, -501 with errno set by a failed open becomes "PIDF: open " followed by
    // that error's description and ".".
    size_t at = result.find("%s");
    if (at != std::string::npos)
        result.replace(at, 2, std::strerror(error));
    return result;
}

// Adds " --> " and whatever CurrentPidfPath returns to the result text, so the message also shows
// the current PIDF path. The path is read at call time, so the same code can give different
// messages.
std::string PidfErrorText(int32_t code) {
    return PidfResultText(code) + " --> " + CurrentPidfPath();
}

// Copies the error text with its path into a caller-owned buffer of `size` bytes and returns that
// same buffer. Long texts are cut rather than overflowing the buffer.
char *pidf_err_str(int32_t code, char *buffer, size_t size) {
    // A null buffer or a zero size leaves nothing written. Zero must be caught here, because size
    // - 1 below would wrap around to the largest size_t.
    if (!buffer || size == 0)
        return buffer;
    std::string text = PidfErrorText(code);
    // At most size - 1 characters are copied, leaving room for the terminator. For example, size
    // 10 with a 40-character text copies 9 characters and writes the terminator at buffer[9].
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    // The terminator is written whether or not the text was cut, so the result is always a
    // terminated string.
    buffer[n] = '\0';
    return buffer;
}
