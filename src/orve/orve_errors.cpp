// Texts of the data-access statuses, kept as data: the operation at the head of each status, the
// texts that several statuses share after their heads, and the texts of single statuses. A text
// is put together piece by piece straight into the caller's buffer and cut at its size.
#include "orve/orve_errors.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace {

// A run of consecutive statuses, lowest first; a single status converts to a run of one.
struct StatusRun {
    // Converts implicitly from a single status, so a list such as {-492} or {-471, {-274, -272}}
    // in the tables mixes lone statuses and ranges; a lone status gives a run whose low and high
    // are equal.
    constexpr StatusRun(int status) : low(status), high(status) {}
    // A range written {low, high} with the lower (more negative) status first. TablesAgree refuses
    // a run whose low lies above its high, so a reversed pair such as {-485, -489} stops the build
    // instead of silently holding nothing.
    constexpr StatusRun(int low_status, int high_status) : low(low_status), high(high_status) {}
    // Both ends are inclusive: the run {-489, -485} holds -489, -487 and -485, five statuses in
    // all.
    constexpr bool Holds(int status) const { return low <= status && status <= high; }
    // Lowest status of the run, for example -489 in {-489, -485}.
    int low;
    // Highest status of the run, for example -485 in {-489, -485}; equal to low for a run built
    // from one status.
    int high;
};
using Statuses = std::initializer_list<StatusRun>;

// True when any run in the list holds the status, checked by a linear scan in list order; an empty
// list holds nothing and gives false.
constexpr bool AnyHolds(Statuses statuses, int status) {
    // The first run that holds the status ends the scan, so overlapping runs in one list cost
    // nothing extra, although TablesAgree counts each status once per run.
    for (const StatusRun &run : statuses)
        if (run.Holds(status))
            return true;
    // Reached when no run matched, including for a status outside the span from kLowest to
    // kHighest.
    return false;
}

// How the operation's name is joined to the rest of the text: "NAME: " or "NAME : ".
enum Colon { kColon, kSpacedColon };

// The operation named at the head of every status listed.
struct Operation {
    // Written first, unchanged, as the head of the text; orve_status_text puts it before any
    // shared or single text of the status.
    const char *name;
    // Picks the separator after the name: kColon gives "NAME: ", kSpacedColon gives "NAME : ".
    // Some names appear in two rows, one per form, because their statuses use different
    // separators.
    Colon colon;
    // Runs of statuses this row heads; TablesAgree allows a status in at most one operation row,
    // so FindOperation's first match is the only one.
    Statuses statuses;
};

// A text that follows the head of every status listed.
struct Family {
    // Text put after the head, shared by every listed status; it holds no "%s", so the file names
    // are never used for it.
    const char *text;
    // Statuses that share the text. TablesAgree requires each of them to have an operation row,
    // because the text alone does not say which operation failed.
    Statuses statuses;
};

// The text of one status after its head. A status without an operation row carries its whole
// text here, so a text for a new status is added with one line: {-450, "FILE_POS: ..."}.
struct Description {
    // The one status this text belongs to; the build fails if the same status also appears in a
    // family or in a second description.
    int status;
    // Text after the head. A "%s" in it is replaced by the data file name, or by the header file
    // name for the statuses in kHeaderFileStatuses; without an operation row this is the whole
    // text.
    const char *text;
};

// Every status with a text of its own has its operation here, except the three whose text names
// none (-362, -340, -18).
constexpr Operation kOperations[] = {
    {"IR_GET_EULER_INFO", kColon, {{-489, -485}, -482, -475}},
    {"IR_GET_EULER_INFO", kColon, {-492}},
    {"IR_PROCESS_EULER_DATA", kColon, {-484}},
    {"IR_ORVE_EULER_ANGLES", kColon, {-483}},
    {"IR_ALLOC_EULER_INFO", kColon, {-481, -476}},
    {"IR_GET_EULER_ANGLE_CONSTANTS", kColon, {{-480, -477}}},
    {"IR_EULER_ANGLE_TBL_INFO", kColon, {-474}},
    {"EULER_ANGLE_SOURCE_STATUS", kColon, {-473}},
    {"IR_ALLOC_EULER_INFO", kSpacedColon, {-472}},
    {"CREATE_DATA_STRUCTURE", kColon, {-471, {-274, -272}}},
    {"CREATE_MOMENTS_DATA_STRUCTURE", kColon, {{-469, -466}}},
    {"OVERRIDE_POTENTIAL_POLYNOMIAL", kColon, {{-465, -460}}},
    {"IR_CREATE_TBL", kColon, {-459, {-136, -131}}},
    {"IR_READ_IN_TBL", kColon, {-458, {-130, -125}}},
    {"IR_COMPUTE_SWEEP_TIMES", kColon, {-457}},
    {"IR_READ_IDF_UPDATE", kColon, {-456, -445, -424, {-367, -366}, {-77, -73}}},
    {"IR_CHECK_DEPENDENT_ON_HEADER", kColon, {-455, {-320, -318}, {-276, -275}, -53}},
    {"IR_ORVE_POTENTIAL_VALUES", kColon, {-454}},
    {"FILE_POS", kColon, {-453, -433, -285, -59, {-39, -34}}},
    {"POTENTIAL_SOURCE_STATUS", kColon, {-452}},
    {"IR_ALLOC_POTENTIAL_INFO", kColon, {-451}},
    {"IR_ALLOC_POTENTIAL_INFO", kSpacedColon, {-449}},
    {"IR_PROCESS_POTENTIAL_DATA", kColon, {-448}},
    {"IR_GET_POTENTIAL_INFO", kColon, {-447, -95, {-29, -25}}},
    {"IR_POTENTIAL_TBL_INFO", kColon, {-446}},
    {"CONVERT_TO_UNITS", kColon, {{-444, -442}, -291, {-229, -226}, -65}},
    {"IR_READ_IDF_ONCE",
     kColon,
     {-438, -393, {-381, -375}, {-353, -351}, -349, -240, {-94, -83}, -17}},
    {"READ_DREC_SPIN", kColon, {-437, {-401, -398}, 15, 18}},
    {"READ_DREC_SPIN_SRC", kColon, {{-436, -435}}},
    {"START_SPIN_SOURCE_STATUS", kColon, {-434}},
    {"IR_GET_SPIN_SRC_INFO", kColon, {{-432, -427}}},
    {"IR_ALLOC_SPIN_SWEEP_TIMES", kColon, {-426}},
    {"IR_ALLOC_SPIN_SRC_INFO", kColon, {-425}},
    {"IR_GET_NEW_TBL", kColon, {-423, {-117, -112}}},
    {"SWEEP_DISCONTINUOUS_DATA", kColon, {-422, {-316, -313}}},
    {"SWEEP_DATA", kColon, {-421, -301, {-294, -293}}},
    {"FILL_DISCONTINUOUS_DATA", kColon, {-420, -317, -270, {-220, -218}}},
    {"FILL_DATA_ENVELOPE", kColon, {-419, {-339, -335}}},
    {"FILL_DATA", kColon, {-418, -302, -269, -165, {-157, -156}}},
    {"SPIN_DATA", kColon, {{-417, -413}}},
    {"SPIN_DATA_PIXEL", kColon, {{-412, -408}}},
    {"IR_ALLOC_SPIN_DATA", kColon, {{-407, -403}}},
    {"IR_ALLOC_SPIN_INFO", kColon, {-402}},
    {"IR_START_ELEMENT_OF_SPIN", kColon, {{-397, -396}}},
    {"TURN_ON_EULER_ANGLE_COMPUTATIONS", kColon, {-395}},
    {"TURN_OFF_PITCH_ANGLE_COMPUTATIONS", kColon, {-394}},
    {"START_OF_SPIN", kColon, {{-392, -387}}},
    {"IR_ADD_PHI_MATRICES", kColon, {-385}},
    {"IR_CHECK_TENSOR_DATA_MEMORY", kColon, {-384}},
    {"IR_FILL_TENSOR_DATA_ARRAY", kColon, {-382}},
    {"IR_CHECK_DEPENDENT_ON_TENSOR_HEADER", kColon, {{-374, -371}}},
    {"IR_NEW_HEADER_RECORD", kColon, {{-370, -368}, {-52, -50}}},
    {"IR_NEW_DATA_RECORD", kColon, {-365, -49}},
    {"READ_TENSOR_DATA", kColon, {{-364, -363}}},
    {"CREATE_TENSOR_DATA_STRUCTURE", kColon, {{-361, -359}}},
    {"IR_READ_HEADER_FORMAT_TWO", kColon, {{-358, -355}}},
    {"IR_READ_HEADER_FORMAT_ONE", kColon, {-354}},
    {"SET_VWIDTH_INFO", kColon, {-350, {-143, -142}}},
    {"IR_MOMENTS_INTEGRATION", kColon, {{-348, -347}}},
    {"MOMENTS_COMPUTATION", kColon, {-346, -344}},
    {"MOMENTS_COMPUTATION", kSpacedColon, {-345}},
    {"COLLAPSE_DIMENSIONS", kColon, {-343, -182, -180}},
    {"SELECT_MOMENT", kColon, {{-342, -341}}},
    {"IR_VIDF_OPEN", kColon, {{-334, -332}}},
    {"NUMBER_OF_DATA_BINS", kColon, {{-331, -330}}},
    {"NUMBER_OF_PHI_BINS", kColon, {{-329, -328}}},
    {"IR_GET_PITCH_ANGLE_CONSTANTS", kColon, {-327}},
    {"RETURN_CENTER_AND_BAND_PTRS", kColon, {{-326, -324}}},
    {"GET_FILL_DATA_POINTER", kColon, {-323}},
    {"COLLAPSE_DIMENSIONS", kSpacedColon, {{-322, -321}, -181}},
    {"FILL_MODE_DATA", kColon, {-312, -271, {-264, -261}}},
    {"SWEEP_MODE_DATA", kColon, {{-311, -307}}},
    {"ALLOC_SWEEP_MODE_INFO", kColon, {-306}},
    {"ALLOC_SWEEP_MODE_DATA", kColon, {{-305, -303}}},
    {"ALLOC_SWEEP_INFO", kColon, {-300}},
    {"ALLOC_SWEEP_DATA", kColon, {{-299, -295}}},
    {"FILL_PITCH_ANGLES", kColon, {-292}},
    {"ALLOC_PITCH_INFO", kColon, {{-290, -289}}},
    {"GET_UNIT_NORMALS", kColon, {-288}},
    {"IR_PROCESS_PITCH_DATA", kColon, {-287}},
    {"IR_GET_PITCH_INFO", kColon, {-286, {-284, -280}, -96}},
    {"IR_ALLOC_EXP_ONCE", kColon, {-279, {-106, -102}, -20, {-16, -14}}},
    {"PITCH_ANGLE_TBL_INFO", kColon, {-278}},
    {"IR_ALLOC_PITCH_INFO", kSpacedColon, {-277}},
    {"IR_INIT_SENSOR_PTR", kColon, {-268}},
    {"FILL_MODE_INFO", kColon, {{-267, -266}, {-251, -245}}},
    {"ALLOC_MODE_INFO", kColon, {-265}},
    {"ALLOC_MODE_DATA", kColon, {{-260, -258}}},
    {"ALLOC_MODE_ARRAYS", kColon, {-257}},
    {"MODE_UNITS_INDEX", kColon, {{-256, -252}}},
    {"UNITS_INDEX", kColon, {-244, {-168, -166}}},
    {"FILL_SENSOR_INFO", kColon, {-243, {-155, -150}}},
    {"CONVERT_MODE_DATA", kColon, {{-242, -241}, -32}},
    {"IR_GET_MODE_TBL", kColon, {{-239, -231}}},
    {"GET_MODE_INFO", kColon, {-230}},
    {"IR_GET_TBL_INFO", kColon, {{-225, -224}, {-72, -66}}},
    {"TRANSFER_DISC_DATA", kColon, {-223}},
    {"ALLOC_DISCONTINUOUS_DATA", kColon, {-222}},
    {"ALLOC_FILL_DISCONTINUOUS", kColon, {-221}},
    {"BUFFER_BIN_FILL", kColon, {-217, -2}},
    {"SET_SCAN_INFO", kColon, {{-216, -208}}},
    {"PITCH_ANGLE_SOURCE_STATUS", kColon, {-207}},
    {"NEXT_FILE_START_TIME", kColon, {{-206, -204}}},
    {"START_IMAGE", kColon, {{-203, -200}}},
    {"FILL_THETA_MATRIX", kSpacedColon, {-199, -179}},
    {"FILL_THETA_MATRIX", kColon, {-198}},
    {"RETURN_PHI_PTRS", kSpacedColon, {{-197, -196}}},
    {"RETURN_PHI_PTRS", kColon, {-195}},
    {"CALC_CENTER_SWEEP", kColon, {-194}},
    {"CALC_TIME_RESOLUTION", kColon, {-193}},
    {"SET_BIN_INFO", kColon, {{-192, -189}}},
    {"CENTER_AND_BAND_VALUES", kColon, {{-188, -183}}},
    {"FILL_PHI_BINS", kColon, {{-178, -176}}},
    {"ORDER_THETA_BINS", kColon, {-175}},
    {"CALC_THETA_BINS", kColon, {{-174, -173}}},
    {"ALLOC_COLLAPSE_DATA", kColon, {-172}},
    {"SET_COLLAPSE_INFO", kColon, {{-171, -169}}},
    {"ALLOC_FILL_INFO", kColon, {-164}},
    {"ALLOC_FILL_DATA", kColon, {{-163, -159}}},
    {"ALLOC_FILL_ARRAYS", kColon, {-158}},
    {"GET_DATA_KEY", kColon, {{-149, -145}}},
    {"CALC_BAND_WIDTHS", kColon, {-144}},
    {"IR_GET_CONSTANTS", kColon, {{-141, -137}, {-64, -63}}},
    {"NUMBER_OF_CAL_ELEMENTS", kColon, {{-124, -123}}},
    {"CHECK_IDF_DATA_MEMORY", kColon, {-122}},
    {"IR_PLAYBACK_DATA_FILES", kColon, {{-121, -120}}},
    {"ALLOC_TIMING", kSpacedColon, {-119}},
    {"CONVERT_CAL_DATA", kColon, {-118, -47}},
    {"IR_GET_CRITICAL_INFO", kColon, {{-111, -107}, -33}},
    {"IR_MODE_TBL_SIZE", kColon, {{-101, -97}}},
    {"IR_GET_SENSOR_TABLES", kColon, {{-82, -78}}},
    {"IR_CHECK_CRITICAL_STATUS", kColon, {-62}},
    {"IR_ALLOC_SWP_DATA", kColon, {{-61, -60}}},
    {"IR_RESET_HEADER", kColon, {{-58, -56}, -54, -1}},
    {"RESET_EXPERIMENT_INFO", kColon, {-55}},
    {"READ_DREC", kColon, {-48, -46}},
    {"IR_READ_HEADER", kColon, {{-45, -42}}},
    {"FILE_POS", kSpacedColon, {{-41, -40}}},
    {"IR_COUNT_COMBO", kColon, {{-31, -30}}},
    {"IR_SENSOR_COMBO", kColon, {{-24, -21}}},
    {"SELECT_SENSOR", kColon, {-19}},
    {"IR_FILE_SETUP", kColon, {-13, {-9, -7}}},
    {"GET_CURRENT_TIME", kColon, {-12}},
    {"IR_REALTIME_DATA_FILES", kColon, {{-11, -10}}},
    {"IR_LOCATE_EX", kColon, {{-6, -3}}},
};

// Each text here is used by several statuses, usually one per operation, so the operation head is
// what tells them apart. For example -473 gives "EULER_ANGLE_SOURCE_STATUS: THE EX_INFO STRUCTURE
// BEING REQUESTED HAS NEVER BEEN ALLOCATED."
constexpr Family kFamilies[] = {
    // clang-format off
    {"THE EX_INFO STRUCTURE BEING REQUESTED HAS NEVER BEEN ALLOCATED.",
     {-473, -471, -460, -452, -434, -413, -408, -398, -387, -384, -363, -344, -335, -330, -328,
      -326, -323, -313, -307, -293, -261, -252, -245, {-218, -217}, {-208, -207}, -204, -200,
      -198, -195, -193, -189, -183, -180, -169, -166, -157, -150, -122, -65, -55, -46, -34, -19,
      -12, -3}},
    // clang-format on
    {"THE FIELD BEING REQUESTED IS NOT DEFINED.",
     {-489, -432, -284, -236, -216, -141, -136, -130, -116, -111, -106, -101, -87, -82, -77, -72,
      -29}},
    {"THE CONSTANT BEING REQUESTED EXCEEDS THE NUMBER OF DEFINED CONSTANTS.",
     {-488, -431, -283, -235, -215, -140, -135, -129, -115, -110, -105, -100, -86, -81, -76, -71,
      -28}},
    {"THE TABLE NUMBER BEING REQUESTED IS LARGER THAN THE NUMBER OF TABLES.",
     {-487, -430, -282, -234, -214, -139, -134, -128, -114, -109, -104, -99, -85, -80, -75, -70,
      -27}},
    {"NUMBER OF ELEMENTS BEING REQUESTED IS TOO LARGE FOR DATA FIELD.",
     {-486, -429, -281, -233, -213, -138, -133, -127, -113, -108, -103, -98, -84, -79, -74, -69,
      -26}},
    {"VALUE BEING REQUESTED WAS NOT FOUND IN THE VIDF FILE.",
     {-485, -428, -280, -232, -212, -137, -132, -126, -112, -107, -102, -97, -83, -78, -73, -68,
      -25}},
    {"NO MEMORY FOR DATA BUFFERS.", {-407, -305, -260, -222, -163}},
    {"NO MEMORY FOR DATA BUFFER INFORMATION.", {-402, -306, -300, -265, -164}},
    {"THE EX_INFO STRUCTURE FOR THE MODE DATA HAS NEVER BEEN ALLOCATED.",
     {-309, -267, -263, -254, -206}},
    {"THE USER DID NOT REQUEST MODE DATA PROCESSING WHEN FILE_OPEN WAS CALLED.",
     {-308, -266, -262, -253, -205}},
    {"NO MEMORY FOR EXPANSION OF HEADER INFORMATION.", {-203, -52, -44, -39, -16}},
    {"NO MEMORY FOR HEADER INFORMATION.", {-202, -51, -43, -38, -15}},
    {"READ ERROR ON HEADER FILE.", {-50, -42, -37, -14}},
    {"NEGATIVE FRACTION VALUE CALCULATED.", {-484, -448, -287}},
    {"THE END TIME OF THE SAMPLE IS LESS THAN THE START TIME.", {-483, -454, -292}},
    {"NO MEMORY FOR ARRAY OF POINTERS FOR IDF_DATA STRUCTURES.", {-481, -392, -273}},
    {"NO MEMORY FOR TABLE APPLICATION INFORMATION.", {-474, -446, -278}},
    {"INVALID TBL_OFF VALUE ENCOUNTERED.", {{-459, -458}, -423}},
    {"NO MEMORY FOR EXPANSION OF CONVERTED SWEEP VALUES.", {-406, -298, -162}},
    {"NO MEMORY FOR CONVERTED SWEEP VALUES.", {-405, -297, -161}},
    {"NO MEMORY FOR EX_INFO EXPANSION.", {-334, -9, -6}},
    {"NO MEMORY FOR PTR_REC INFO.", {-333, -8, -5}},
    {"NO MEMORY FOR EX_INFO.", {-332, -7, -4}},
    {"THE BIN_INFO STRUCTURE HAS NEVER BEEN ALLOCATED.", {-331, -324, -185}},
    {"NO MEMORY FOR EXPANSION OF CONVERTED UNITS PER BUFFER.", {-304, -259, -160}},
    {"NO MEMORY FOR CONVERTED UNITS PER BUFFER.", {-303, -258, -159}},
    {"NO MEMORY HAS BEEN ALLOCATED FOR COLLAPSING DATA.", {-199, -196, -181}},
    // Shared by statuses of the fill, sweep, spin, units and mode operations.
    {"INVALID BUFFER NUMBER.", {-336, -317, -315, -312, -310, -302, -294}},
    {"THE SENSOR HAS NOT BEEN SET UP BY FILL_SENSOR_INFO.", {-415, -410, -337, -244, -219, -165}},
    {"NO MEMORY FOR PIXEL TIMING INFORMATION.", {{-422, -418}}},
    {"NO DATA HAS BEEN FILLED INTO THE BUFFERS BEING SWEPT.", {-316, -311, -301}},
    {"THE TIME RESOLUTION MUST BE GREATER THAN ZERO.", {{-271, -269}}},
    {"THE SPIN DATA BUFFERS HAVE NEVER BEEN ALLOCATED.", {-416, -411}},
    {"THE SPIN PERIOD FROM THE DATA RECORD IS NOT POSITIVE.", {-414, -409}},
    {"INVALID MODE NUMBER.", {-255, -249}},
    {"NO MEMORY FOR UNITS INFORMATION.", {-248, -152}},
    {"INVALID NUMBER OF UNITS REQUESTED.", {-247, -151}},
    {"NO MEMORY FOR TABLE OPERATION INFORMATION.", {-246, -243}},
    {"THE DISCONTINUOUS DATA BUFFERS HAVE NEVER BEEN ALLOCATED.", {-223, -220}},
    {"INVALID SENSOR NUMBER.", {-167, -153}},
};

// The rows are not sorted, because FindText scans them all. The rows near the end that carry an
// operation name inside their text (-450, -441, -490, -496, -440, -439, -386, -383, -494, -495)
// have no operation row, so that name is their only head.
constexpr Description kDescriptions[] = {
    {-482, "THE EULER ANGLE DATA SOURCE IS NON-SCALAR."},
    {-480,
     "THE NUMBER OF EULER ROTATION AXIS CONSTANTS DEFINED IN THE VIDF FILE IS MORE THAN THE NUMBER "
     "SPECIFIED WITHIN THE PMI BLOCK."},
    {-479,
     "THE NUMBER OF EULER ANGLE CONSTANTS DEFINED IN THE VIDF FILE IS MORE THAN THE NUMBER "
     "SPECIFIED WITHIN THE PMI BLOCK."},
    {-478,
     "THE NUMBER OF EULER ROTATION AXIS CONSTANTS DEFINED IN THE VIDF FILE IS LESS THAN THE NUMBER "
     "SPECIFIED WITHIN THE PMI BLOCK."},
    {-477,
     "THE NUMBER OF EULER ANGLE CONSTANTS DEFINED IN THE VIDF FILE IS LESS THAN THE NUMBER "
     "SPECIFIED WITHIN THE PMI BLOCK."},
    {-476, "NO MEMORY FOR ROTATION AXES AND CONSTANT / SENSOR VALUES."},
    {-475, "THE FORMAT SPECIFICATION FOR THE EULER ANGLE DATA IS INVALID."},
    {-492, "THE PMI BLOCK DEFINES NO EULER ANGLES."},
    {-472, "NO MEMORY HAS BEEN ALLOCATED FOR EULER ANGLE STRUCTURE."},
    {-469, "NO MEMORY FOR ARRAY OF POINTERS FOR MOMENTS DATA STRUCTURES."},
    {-468, "NO MEMORY FOR EXPANSION OF ARRAY OF POINTERS FOR MOMENTS DATA STRUCTURES."},
    {-467, "NO MEMORY FOR MOMENTS DATA STRUCTURE."},
    {-466, "NO MEMORY FOR MOMENTS DATA ARRAYS."},
    {-465, "THE TBL_FMT VALUES DO NOT SPECIFY A FIRST ORDER POLYNOMIAL DEFINITION."},
    {-464, "NO MEMORY FOR THE TBL_FMT VALUES."},
    {-463,
     "THERE IS MORE THAN ONE TABLE DEFINED THAT IS A FUNCTION OF SPACECRAFT POTENTIAL DATA FOR THE "
     "SELECTED DATA SOURCE."},
    {-462,
     "THERE ARE NO TABLES DEFINED THAT ARE A FUNCTION OF SPACECRAFT POTENTIAL DATA FOR THE "
     "SELECTED DATA SOURCE."},
    {-461, "SPACECRAFT POTENTIAL DATA IS NOT DEFINED FOR THE SELECTED DATA SOURCE."},
    {-457, "NO MEMORY FOR SWEEP TIME VALUES."},
    {-456, "AN EULER ANGLE DATA SOURCE CANNOT BE DEFINED FOR TENSOR DATA."},
    {-455, "NO MEMORY FOR EXPANSION OF SPACECRAFT POTENTIAL ARRAY."},
    {-453, "ERROR PROCESSING SPACECRAFT POTENTIAL INFORMATION."},
    {-451, "NO MEMORY FOR DATA AND NORMALIZATION VALUES."},
    {-449, "NO MEMORY HAS BEEN ALLOCATED FOR SPACECRAFT POTENTIAL STRUCTURE."},
    {-447, "THE SPACECRAFT POTENTIAL DATA SOURCE IS NON-SCALAR."},
    {-445, "A SPACECRAFT POTENTIAL DATA SOURCE CANNOT BE DEFINED FOR TENSOR DATA."},
    {-444,
     "COMBINATION FUNCTION ON ADVANCED BUFFERS SPECIFIES THE SAME VALUE FOR THE FROM AND TO BUFFER "
     "VALUES."},
    {-443,
     "COMBINATION FUNCTION ON ADVANCED BUFFERS SPECIFIES A 2 FOR THE FROM OR TO BUFFER VALUE.  A "
     "VALUE OF 2 IS RESERVED AND CANNOT BE USED."},
    {-442,
     "NO DATA WILL BE PLACED IN ADVANCED BUFFERS TO PERFORM COMBINATION FUNCTION ON ADVANCED "
     "BUFFERS."},
    {-438, "NO MEMORY FOR CAL. SET D_TYPE FLAGS."},
    {-437,
     "THE EX_INFO STRUCTURE FOR ONE OF THE SENSORS BEING PROCESSED HAS NEVER BEEN ALLOCATED."},
    {-436, "THE EX_INFO STRUCTURE FOR THE START OF SPIN DATA SOURCE HAS NEVER BEEN ALLOCATED."},
    {-435, "ERROR READING DATA FROM THE START OF SPIN DATA SOURCE."},
    {-433, "ERROR PROCESSING START OF SPIN DATA SOURCE INFORMATION."},
    {-427, "THE START OF SPIN DATA SOURCE IS NON-SCALAR."},
    {-426, "NO MEMORY FOR START OF SPIN SWEEP TIME VALUES."},
    {-425, "NO MEMORY FOR STRUCTURE THAT HOLDS START OF SPIN DATA SOURCE INFO."},
    {-424, "A START OF SPIN DATA SOURCE CANNOT BE DEFINED FOR TENSOR DATA."},
    {-417, "%s DOES NOT SPIN BASED UPON DATA RECORD INFO."},
    {-412, "%s DOES NOT SPIN BASED UPON DATA RECORD INFO."},
    {-404, "NO MEMORY FOR SPIN ANGLE VALUES."},
    {-403, "NO MEMORY FOR EXPANSION OF SPIN ANGLE VALUES."},
    {-401, "A COMPLETE SPIN IS NOT POSSIBLE SINCE THE NEXT SET OF DATA FILES ARE NOT AVAILABLE ."},
    {-400, "NO MEMORY FOR REALLOCATION OF ARRAY OF POINTERS FOR IDF_DATA STRUCTURES."},
    {-399, "THE ROUTINE START_OF_SPIN HAS NOT BEEN CALLED."},
    {-397, "THE START OF SPIN TIME IS NOT WITHIN THE CURRENT DATA RECORD."},
    {-396, "NO MEMORY FOR START OF SPIN ELEMENT VALUES."},
    {-395, "EULER ANGLE DATA IS NOT DEFINED FOR THE SELECTED DATA SOURCE."},
    {-394, "PITCH ANGLE DATA IS NOT DEFINED FOR THE SELECTED DATA SOURCE."},
    {-393, "NO MEMORY FOR START OF SPIN TIME OFFSET FLAGS."},
    {-391, "NO MEMORY FOR EXPANSION OF ARRAY OF POINTERS FOR IDF_DATA STRUCTURES."},
    {-390, "NO MEMORY FOR IDF_DATA STRUCTURE."},
    {-389, "%s DOES NOT SPIN BASED UPON DATA RECORD INFO."},
    {-388, "START OF SPIN DATA IS NOT DEFINED FOR THE SELECTED DATA SOURCE."},
    {-385, "NO MEMORY FOR PHI MATRIX VALUES."},
    {-382, "THE NUMBER OF ELEMENTS IN THE DATA RECORD EXCEEDS THE SIZE OF THE TENSOR DATA ARRAY."},
    {-381, "SEN_MODE MUST BE SET TO EITHER 3 OR 7 FOR TENSOR DATA."},
    {-380, "SWP_LEN MUST BE SET TO 1 FOR TENSOR DATA."},
    {-379, "DA_METHOD MUST BE SET TO ZERO FOR TENSOR DATA."},
    {-378, "SMP_ID MUST BE SET TO 3 FOR TENSOR DATA."},
    {-377, "MAX_NSS CANNOT BE SET TO ANY VALUE OTHER THAN 1 FOR TENSOR DATA."},
    {-376, "CAL_SETS CANNOT BE SET TO ANY VALUE OTHER THAN ZERO FOR TENSOR DATA."},
    {-375, "NUM_TBLS CANNOT BE SET TO ANY VALUE OTHER THAN ZERO FOR TENSOR DATA."},
    {-374, "NO MEMORY FOR EXPANSION OF DATA ARRAY."},
    {-373, "NO MEMORY FOR DATA ARRAY."},
    {-372, "NO MEMORY FOR EXPANSION OF MODE INFORMATION."},
    {-371, "NO MEMORY FOR MODE INFORMATION."},
    {-370, "NO MEMORY FOR EXPANSION OF HEADER INFORMATION FOR TENSOR DATA."},
    {-369, "NO MEMORY FOR HEADER INFORMATION FOR TENSOR DATA."},
    {-368, "READ ERROR ON HEADER FILE FOR TENSOR DATA."},
    {-367, "A FILL VALUE MUST BE DEFINED FOR TENSOR DATA."},
    {-366, "A PITCH ANGLE DATA SOURCE CANNOT BE DEFINED FOR TENSOR DATA."},
    {-365, "READ ERROR ON DATA FILE FOR TENSOR DATA."},
    {-364, "ATTEMPTED READ ON UNOPENED FILES."},
    {-362, "THERE IS A MIX-UP BETWEEN ACCESSING TENSOR AND NON-TENSOR ORVE DATA."},
    {-361, "NO MEMORY FOR ARRAY OF POINTERS FOR TENSOR_DATA STRUCTURES."},
    {-360, "NO MEMORY FOR EXPANSION OF ARRAY OF POINTERS FOR TENSOR_DATA STRUCTURES."},
    {-359, "NO MEMORY FOR TENSOR_DATA STRUCTURE."},
    {-358, "INDEX VALUE EXCEEDS DIMENSION LENGTH FOR TENSOR DATA."},
    {-357,
     "THE RANK VALUE FROM THE HEADER RECORD DOES NOT MATCH THE RANK DEFINED FOR THIS ORVE DATA "
     "SOURCE."},
    {-356, "TOO MANY COORDINATE PAIRS DEFINED FOR TENSOR DATA."},
    {-355, "NO MEMORY FOR ELEMENTS PERTINENT TO TENSOR ORVE DEFINITION."},
    {-354, "NO MEMORY FOR ELEMENTS PERTINENT TO ORIGINAL ORVE DEFINITION."},
    {-353, "INVALID DIMENSION LENGTH FOR TENSOR DATA."},
    {-352, "INVALID RANK VALUE FOR TENSOR DATA."},
    {-351, "INVALID HEADER RECORD FORMAT VALUE."},
    {-350, "INVALID UNITS FOR VARIABLE WIDTH VALUES."},
    {-349, "NO MEMORY FOR CAL. SET SCOPE."},
    {-348, "NO MEMORY FOR INTEGRATION WORKING SPACE."},
    {-347, "AT LEAST TWO BINS ARE NEEDED FOR THE INTEGRATION."},
    {-346, "INVALID MOMENT REQUESTED."},
    {-345, "NO MEMORY HAS BEEN ALLOCATED FOR MOMENTS STRUCTURE."},
    {-343, "INVALID DIMENSION REQUESTED FOR COLLAPSING."},
    {-342, "INVALID MOMENT NUMBER."},
    {-341, "THE MOMENTS DATA STRUCTURE HAS NEVER BEEN ALLOCATED."},
    {-340, "THERE IS A MIX-UP BETWEEN ACCESSING TENSOR AND NON-TENSOR ORVE DATA STRUCTURES."},
    {-339, "NO MEMORY FOR DATA ENVELOPE VALUES."},
    {-338, "NO MEMORY FOR EXPANSION OF DATA ENVELOPE VALUES."},
    {-329, "THE PHI BINS HAVE NEVER BEEN COMPUTED."},
    {-327, "THE PITCH ANGLE CONSTANTS ARE NOT DEFINED IN THE VIDF FILE."},
    {-325, "THE CENTER AND BAND VALUES HAVE NEVER BEEN COMPUTED."},
    {-322, "NO MEMORY HAS BEEN ALLOCATED FOR THETA MATRIX."},
    {-321, "NO MEMORY HAS BEEN ALLOCATED FOR PHI MATRIX."},
    {-320, "NO MEMORY FOR EXPANSION OF DIRECTION COSINE VALUES."},
    {-319, "NO MEMORY FOR DIRECTION COSINE VALUES."},
    {-318, "NO MEMORY FOR DIRECTION COSINE STRUCTURE."},
    {-314, "NO MEMORY FOR TEMPORARY SWEEP VALUES."},
    {-299, "NO MEMORY FOR SWEEP DATA BUFFERS."},
    {-296, "NO MEMORY FOR SWEEP STEP VALUES."},
    {-295, "NO MEMORY FOR EXPANSION OF SWEEP STEP VALUES."},
    {-291, "THE DATA TYPE REQUESTED IS NOT SUPPORTED BY THIS ROUTINE."},
    {-290, "NO MEMORY FOR DATA AND NORMALIZATION VALUES."},
    {-289, "NO MEMORY FOR UNIT NORMAL VALUES."},
    {-288, "ALL THREE COMPONENTS OF THE APERTURE NORMAL VECTOR WERE NOT DEFINED."},
    {-286, "THE PITCH ANGLE DATA SOURCE IS NON-SCALAR."},
    {-285, "ERROR PROCESSING PITCH ANGLE INFORMATION."},
    {-279, "NO MEMORY FOR TIME OF SAMPLE VALUES."},
    {-277, "NO MEMORY HAS BEEN ALLOCATED FOR PITCH ANGLE STRUCTURE."},
    {-276, "NO MEMORY FOR EXPANSION OF PITCH ANGLE ARRAY."},
    {-275, "NO MEMORY FOR PITCH ANGLE ARRAY."},
    {-274, "NO MEMORY FOR EXPANSION OF ARRAY OF POINTERS FOR IDF_DATA STRUCTURES."},
    {-272, "NO MEMORY FOR IDF_DATA STRUCTURE."},
    {-268, "NO MEMORY FOR CRITICAL ACTION INFORMATION."},
    {-264, "THE MODE HAS NOT BEEN SET UP BY FILL_MODE_INFO."},
    {-257, "NO MEMORY FOR MODE DATA ARRAYS."},
    {-256, "THE UNITS BEING REQUESTED WERE NOT FOUND AMONGST THE UNITS DEFINED FOR THE MODE."},
    {-251, "NO MEMORY FOR MODE INFORMATION."},
    {-250, "NO MEMORY FOR EXPANSION OF MODE INFORMATION."},
    {-242, "TABLE NUMBER NOT FOUND AMONGST TABLES DEFINED FOR THE MODE IN QUESTION."},
    {-241, "INVALID MODE NUMBER."},
    {-240, "ALL ASCII AND/OR MODE-DEPENDENT TABLES MUST BE DEFINED AFTER ALL OTHER TABLES."},
    {-239, "NO MEMORY TO HOLD VALUES FOR ALL TELEMETRY TABLES."},
    {-238,
     "FOR TBL_TYPE 0, TBL_VAR CANNOT BE A FN. OF PROCESSED MODE DATA WHEN TBL_FMT EQUALS ZERO."},
    {-237, "FOR TBL_TYPE 2, TBL_VAR CAN ONLY BE A FN. OF CAL SETS WHEN TBL_FMT EQUALS ZERO."},
    {-231, "NO MEMORY TO HOLD INFORMATION FOR ALL INTEGER MODE TABLES."},
    {-230, "NO MEMORY FOR MODE TABLE STRUCTURES."},
    {-229, "INVALID TABLE NUMBER."},
    {-228, "NO MEMORY FOR THE INTERMEDIATE BUFFER SPACE."},
    {-227, "NO DATA WILL BE PLACED IN INTERMEDIATE BUFFERS TO ADD TO PERMANENT BUFFERS."},
    {-226,
     "THERE IS NO LOOK-UP OPERATION DEFINED (OPER = 2000 or FTXX0 FOR ADVANCED BUFFER "
     "MANIPULATIONS)."},
    {-225, "FOR TBL_TYPE 0, TBL_VAR CANNOT BE A FN. OF PROCESSED DATA WHEN TBL_FMT EQUALS ZERO."},
    {-224, "FOR TBL_TYPE 2, TBL_VAR CAN ONLY BE A FN. OF CAL SETS WHEN TBL_FMT EQUALS ZERO."},
    {-221, "NO MEMORY FOR DISCONTINUOUS DATA INFORMATION."},
    {-211, "NO MEMORY FOR SCAN INFORMATION."},
    {-210, "INVALID SCAN UNITS."},
    {-209, "THE SCAN MINIMUM IS NOT LESS THAN THE SCAN MAXIMUM."},
    {-201, "INVALID IMAGE NUMBER."},
    {-197, "NO MEMORY HAS BEEN ALLOCATED FOR PHI BINS."},
    {-194, "NO MEMORY FOR CENTER SWEEP VALUES."},
    {-192, "NO MEMORY FOR BIN_INFO STRUCTURE."},
    {-191, "INVALID NUMBER OF BINS."},
    {-190, "THE BIN MINIMUM IS NOT LESS THAN THE BIN MAXIMUM."},
    {-188, "NO MEMORY FOR CENTER VALUES."},
    {-187, "NO MEMORY FOR BAND VALUES."},
    {-186, "INVALID UNITS FOR CENTER AND BAND VALUES."},
    {-184, "THE SCAN INFORMATION HAS NEVER BEEN SET UP BY SET_SCAN_INFO."},
    {-182, "NO MEMORY FOR COLLAPSED DATA VALUES."},
    {-179, "NO MEMORY HAS BEEN ALLOCATED FOR THETA BINS."},
    {-178, "NO MEMORY FOR PHI BINS."},
    {-177, "NO MEMORY FOR EXPANSION OF PHI BINS."},
    {-176, "INVALID NUMBER OF PHI BINS."},
    {-175, "NO MEMORY FOR ORDERED THETA BINS."},
    {-174, "NO MEMORY FOR THETA BINS."},
    {-173, "INVALID NUMBER OF THETA BINS."},
    {-172, "NO MEMORY FOR COLLAPSING DATA."},
    {-171, "NO MEMORY FOR COLLAPSE INFORMATION."},
    {-170, "INVALID DIMENSION TO BE COLLAPSED."},
    {-168, "THE UNITS BEING REQUESTED WERE NOT FOUND AMONGST THE UNITS DEFINED FOR THE SENSOR."},
    {-158, "NO MEMORY FOR DATA ARRAYS."},
    {-156, "THE DATA BUFFERS HAVE NEVER BEEN ALLOCATED."},
    {-155, "NO MEMORY FOR SENSOR INFORMATION."},
    {-154, "NO MEMORY FOR EXPANSION OF SENSOR INFORMATION."},
    {-149, "INVALID VIRTUAL INSTRUMENT NAME PASSED AS ARGUMENT."},
    {-148, "INVALID INSTRUMENT NAME PASSED AS ARGUMENT."},
    {-147, "INVALID EXPERIMENT NAME PASSED AS ARGUMENT."},
    {-146, "INVALID MISSION NAME PASSED AS ARGUMENT."},
    {-145, "INVALID PROJECT NAME PASSED AS ARGUMENT."},
    {-144, "NO MEMORY FOR BAND WIDTH VALUES."},
    {-143, "NO MEMORY FOR VARIABLE WIDTH VALUES."},
    {-142, "NO MEMORY FOR EXPANSION OF VARIABLE WIDTH VALUES."},
    {-131, "NO MEMORY FOR TABLE BEING CONSTRUCTED."},
    {-125, "NO MEMORY FOR TABLE BEING READ IN FROM VIDF FILE."},
    {-124, "NO MEMORY FOR EXPANSION OF ARRAY THAT HOLDS RETURNED CAL. VALUES."},
    {-123, "NO MEMORY FOR ARRAY THAT HOLDS RETURNED CAL. VALUES."},
    {-121, "ERROR OPENING THE DATA FILE %s."},
    {-120, "ERROR OPENING THE HEADER FILE %s."},
    {-119, "NO MEMORY HAS BEEN ALLOCATED FOR PIXEL TIMING INFO."},
    {-118, "THE CALIBRATION DATA USES A TABLE THAT IS NOT DIMENSIONED THE SAME SIZE."},
    {-117, "NO MEMORY FOR TABLE SCALING VALUES."},
    {-96, "THE FORMAT SPECIFICATION FOR THE PITCH ANGLE DATA IS INVALID."},
    {-95, "THE FORMAT SPECIFICATION FOR THE SPACECRAFT POTENTIAL DATA IS INVALID."},
    {-94, "NO MEMORY FOR SENSOR STATUS FLAGS."},
    {-93, "NO MEMORY FOR TDW_LEN FOR EACH SENSOR."},
    {-92, "NO MEMORY FOR CAL. SET WORD LENGTHS."},
    {-91, "NO MEMORY FOR CAL. SET TARGET VALUES."},
    {-90, "NO MEMORY FOR INST_TBL_INFO STRUCTURES."},
    {-89, "NO MEMORY FOR D_TYPE FOR EACH SENSOR."},
    {-88, "NO MEMORY FOR DATA RECORD INFORMATION."},
    {-67, "NO MEMORY TO HOLD VALUES FOR ALL TELEMETRY TABLES."},
    {-66, "NO MEMORY TO HOLD TABLE INFORMATION FOR ALL TELEMETRY TABLES."},
    {-64, "NO MEMORY FOR TEMPORARY WORKING SPACE."},
    {-63, "NO MEMORY FOR ANGLE CONSTANT VALUES."},
    {-62, "THE TABLE REQUESTED WAS NOT FOUND AMONGST SENSOR TABLES."},
    {-61, "NO MEMORY FOR EXPANSION OF EV ARRAY."},
    {-60, "NO MEMORY FOR EV ARRAY."},
    {-59, "ERROR PROCESSING EULER ANGLE INFORMATION."},
    {-58, "NO MEMORY FOR EXPANSION OF AZIMUTHAL ANGLE ARRAY."},
    {-57, "NO MEMORY FOR EXPANSION OF DATA ARRAY."},
    {-56, "NO MEMORY FOR DATA ARRAY."},
    {-54, "NO MEMORY FOR EXPANSION OF MODE INFORMATION."},
    {-53, "NO MEMORY FOR EXPANSION OF EULER ANGLE ARRAY."},
    {-49, "READ ERROR ON DATA FILE."},
    {-48, "ATTEMPTED READ ON UNOPENED FILES."},
    {-47, "MALLOC ERROR FOR TEMPORARY DATA ARRAY."},
    {-45, "BAD HEADER RECORD READ FROM FILE - RE-RETRIEVE HEADER FILE FROM DATABASE."},
    {-41,
     "A NEXT_FILE indicator record was encountered while trying to find the start time record."},
    {-40, "An LOS indicator record was encountered while trying to find the start time record."},
    {-36, "READ ERROR ON DATA FILE."},
    {-35, "ERROR PROCESSING MODE DEPENDENT INFORMATION."},
    {-33, "NO MEMORY FOR CRITICAL STATUS ACTION ARRAY."},
    {-32, "ONLY TABLES THAT APPLY TO RAW OR PROCESSED MODE DATA IS VALID."},
    {-31, "NO MEMORY FOR THE TABLE OFFSET VALUES BEING COMPARED."},
    {-30, "NO MEMORY FOR THE NO_MATCH ARRAY."},
    {-24, "NO MEMORY FOR ARRAY OF POINTERS TO THE TABLE OFFSET VALUES."},
    {-23, "NO MEMORY FOR SENSOR COMBINATION STRUCTURES."},
    {-22, "NO MEMORY FOR COMBINATION INDEX VALUES FOR THE SENSORS."},
    {-21, "NO MEMORY FOR TABLE OFFSET VALUES."},
    {-20, "NO MEMORY FOR SENSOR TIME OFFSET VALUES."},
    {-18,
     "THE NO. OF BYTES READ DID NOT MATCH THE NUMBER OF BYTES REQUESTED FOR HEADER OR DATA FILE."},
    {-17, "NO MEMORY FOR CAL DATA INFORMATION."},
    {-13, "NO MEMORY FOR SENSOR FLAGS."},
    {-11, "ERROR OPENING THE DATA FILE %s."},
    {-10, "ERROR OPENING THE HEADER FILE %s."},
    {-2, "NO MEMORY FOR BIN_STAT TEMPORARY ARRAY."},
    {-1, "NO MEMORY FOR CAL. SET SIZE ARRAY."},
    {15,
     "PROCESSING MUST BE TERMINATED SINCE DATA FOR START OF SPIN DATA SOURCE IS NO LONGER "
     "AVAILABLE."},
    {18, "DATA GAP ENCOUNTERED WHEN ACQUIRING THE CURRENT SPIN; THEREFORE, PARTIAL SPIN."},
    // Records refused because their counts do not fit the data record.
    {-450,
     "IR_NEW_DATA_RECORD: BAD DATA RECORD READ FROM FILE - THE SENSOR SET COUNT EXCEEDS THE NUMBER "
     "OF SENSOR SETS."},
    {-441,
     "IR_READ_IDF_ONCE: THE DATA RECORD SIZE IS TOO SMALL FOR THE HEADER OFFSETS OF THE SENSOR "
     "SETS."},
    // A data record whose time lies outside the day it is dated in and its leap second (met by
    // positioning and by reading alike).
    {-491,
     "BAD DATA RECORD READ FROM FILE - THE RECORD TIME IS NOT A MILLISECOND OF THE DAY OR OF ITS "
     "LEAP SECOND."},
    // Data past the loaded VIDF's validity that no VIDF describes.
    {-490, "IR_READ_IDF_UPDATE: NO VIDF FILE IS DEFINED FOR THE TIME OF THE DATA BEING READ."},
    // A VIDF file that the system would not open (or read), with the file and the system's reason.
    {-496, "READVIDF: THE VIDF FILE CANNOT BE OPENED OR READ: %s."},
    // Descriptions refused because their values cannot size the records or tables.
    {-440, "IR_READ_IDF_ONCE: THE NUMBER OF SENSOR SETS PER DATA RECORD MUST BE AT LEAST ONE."},
    {-439, "IR_READ_IDF_ONCE: THE USE VALUE OF A CALIBRATION SET CANNOT BE NEGATIVE."},
    {-386, "IR_GET_TBL_INFO: THE TABLE IS A FUNCTION OF A CALIBRATION SET THAT IS NOT DEFINED."},
    // Conversions refused because their sensor has no tables to convert with.
    {-383, "CONVERT_TO_UNITS: THE SENSOR IS NOT DEFINED OR ITS TABLES WERE NOT REQUESTED."},
    // Conversions refused because the record's counts or the calibration set asked for do not fit
    // the data set.
    {-494,
     "CONVERT_TO_UNITS: MORE VALUES TO CONVERT THAN THE VALUE LIMIT OF THE DATA SET (ITS SWEEP "
     "LENGTH, OR ITS PACKING FOR SMP_ID 2) ALLOWS."},
    {-495, "CONVERT_TO_UNITS: THE CALIBRATION SET REQUESTED IS NOT DEFINED FOR THE DATA SET."},
};

// The texts with "%s" take the data file name, except these, which take the header file name.
constexpr int kHeaderFileStatuses[] = {-120, -10};

// Used for every status that has no text in the tables; its "%d" is replaced through PutFilled
// rather than passed to a printf format, so -500 gives "ERROR CODE -500 NOT RECOGNIZED BY ORVE
// READ ROUTINES."
constexpr std::string_view kUnknownText = "ERROR CODE %d NOT RECOGNIZED BY ORVE READ ROUTINES.";

// Every status in the tables lies in this span.
constexpr int kLowest = -499;
// The highest status in the tables is 18, one of the two positive statuses (15 and 18). A status
// outside the span is refused by TablesAgree at compile time.
constexpr int kHighest = 18;

// The tables must give each status at most one operation and exactly one text, every shared text
// an operation to follow, and keep to the span above.
constexpr bool TablesAgree() {
    // Counts by status over the span: kSpan is 18 - (-499) + 1 = 518, and status s is counted at
    // index s - kLowest, so -499 is index 0 and 18 is index 517.
    constexpr int kSpan = kHighest - kLowest + 1;
    // How many operation rows name each status.
    int operations[kSpan] = {};
    // How many texts, family or description, each status has.
    int texts[kSpan] = {};
    // Whether any of a status's texts is a shared family text.
    bool shared[kSpan] = {};
    // Counts every status of every run into counts. It gives false as soon as a run is reversed or
    // leaves the span, which also keeps each index inside the arrays during constant evaluation.
    auto mark = [&](Statuses statuses, int *counts, bool is_shared) {
        // Each run is checked before its statuses are counted, so an out-of-span run never indexes
        // the arrays.
        for (const StatusRun &run : statuses) {
            // For example a run {-489, -485} passes, while {-485, -489} (reversed) or {-500, -490}
            // (below -499) fails the whole check.
            if (run.low > run.high || run.low < kLowest || run.high > kHighest)
                return false;
            // A status named twice, even by two runs of the same row, is counted twice, and
            // TablesAgree then refuses it.
            for (int status = run.low; status <= run.high; ++status) {
                // The index is in range because the run was checked to lie between kLowest and
                // kHighest.
                ++counts[status - kLowest];
                // Once a status is marked shared it stays so, whatever texts are counted for it
                // later.
                shared[status - kLowest] = shared[status - kLowest] || is_shared;
            }
        }
        // Every run of this list was within the span and counted.
        return true;
    };
    // Operation rows fill only the operation counts and never mark a status as shared.
    for (const Operation &operation : kOperations)
        if (!mark(operation.statuses, operations, false))
            return false;
    // Family rows fill the text counts and mark their statuses shared, so those statuses must also
    // have an operation.
    for (const Family &family : kFamilies)
        if (!mark(family.statuses, texts, true))
            return false;
    // A description counts as one text for its single status; {description.status} becomes a
    // one-run list through StatusRun's implicit conversion.
    for (const Description &description : kDescriptions)
        if (!mark({description.status}, texts, false))
            return false;
    // The rules, status by status: at most one operation and at most one text; an operation needs
    // a text; a shared text needs an operation. A status with neither, such as 1, is allowed and
    // gets the unknown-status text.
    for (int i = 0; i < kSpan; ++i) {
        if (operations[i] > 1 || texts[i] > 1 || (operations[i] == 1 && texts[i] == 0) ||
            (shared[i] && operations[i] == 0))
            return false;
    }
    // Every status in the span keeps the rules, so FindOperation and FindText each find at most
    // one match.
    return true;
}
// Checked while compiling, so a table edit that breaks a rule fails the build instead of giving a
// wrong or doubled head at run time.
static_assert(TablesAgree(), "a status has two operations or texts, or an operation and no text");

// The operation row that lists the status, or null when none does, as for the descriptions that
// carry their own head. The pointer is into the static table, so it stays valid.
const Operation *FindOperation(int status) {
    // Linear scan in table order; because TablesAgree proves that at most one row holds a status,
    // the order does not change the answer.
    for (const Operation &operation : kOperations)
        if (AnyHolds(operation.statuses, status))
            return &operation;
    // No row holds the status: the text goes out without a head.
    return nullptr;
}

// The text after the head, or null when the status has none.
const char *FindText(int status) {
    // Single texts are searched first. Since no status may have both a description and a family,
    // this order only affects speed, not the result.
    for (const Description &description : kDescriptions)
        if (description.status == status)
            return description.text;
    // A shared text is found through the run lists, as in FindOperation.
    for (const Family &family : kFamilies)
        if (AnyHolds(family.statuses, status))
            return family.text;
    // No text for the status; orve_status_text then writes kUnknownText and orve_status_has_text
    // gives false.
    return nullptr;
}

// Appends pieces to a caller's buffer of size bytes, keeping room for the terminator, and counts
// the length of the whole text.
class BoundedText {
  public:
    // With size 0 the buffer is never touched, even if buf is non-null, so a call with (nullptr,
    // 0) only counts the length; this is how OrveStatusText sizes its string.
    BoundedText(char *buf, std::size_t size) : buf_(size > 0 ? buf : nullptr), size_(size) {}

    // Copies as much of the piece as fits and always counts its full length, so the final count is
    // the length of the whole text, as snprintf reports, whatever the buffer size.
    void Put(std::string_view piece) {
        // Copies only while at least one byte besides the terminator slot is free; once length_
        // reaches size_ - 1, later pieces are only counted.
        if (buf_ && length_ + 1 < size_) {
            // Example: size_ 8, length_ 5 and piece "ABCDE" give n = min(5, 8 - 1 - 5) = 2, so
            // "AB" is copied and length_ becomes 10; the next Put copies nothing because 10 + 1 is
            // not below 8.
            const std::size_t n = std::min(piece.size(), size_ - 1 - length_);
            // Writes no terminator, so the buffer is a valid string only after Finish.
            piece.copy(buf_ + length_, n);
        }
        // Counted even when nothing was copied; the count can therefore exceed size_, and Finish
        // clamps it when placing the terminator.
        length_ += piece.size();
    }

    // Puts text with the first placeholder replaced by value.
    void PutFilled(std::string_view text, std::string_view placeholder, std::string_view value) {
        // Only the first placeholder is replaced; any later one is put as written.
        const std::size_t at = text.find(placeholder);
        // A text without the placeholder, which is most texts, goes out whole and the value is
        // ignored.
        if (at == std::string_view::npos) {
            Put(text);
            return;
        }
        // The text before the placeholder, then the value in its place, then the rest after the
        // placeholder.
        Put(text.substr(0, at));
        Put(value);
        // With "ERROR OPENING THE DATA FILE %s." and value "d1", this puts "ERROR OPENING THE DATA
        // FILE ", "d1" and ".".
        Put(text.substr(at + placeholder.size()));
    }

    // Must end every text: it terminates the buffer and returns the full length without the
    // terminator. A result of size or more means the buffer cut the text.
    std::size_t Finish() {
        // Nothing is written for a size of 0; otherwise size_ - 1 cannot underflow.
        if (buf_)
            buf_[std::min(length_, size_ - 1)] = '\0';
        // Same value whether or not the text was cut, so a caller can allocate this plus one byte
        // and call again.
        return length_;
    }

  private:
    // Null when nothing may be written, as for a size of 0.
    char *buf_;
    // Capacity in bytes including the terminator.
    std::size_t size_;
    // Length of everything put so far, including what did not fit.
    std::size_t length_ = 0;
};

}  // namespace

// Writes the text of the status into buf (at most size - 1 characters plus a terminator) and
// returns the whole text's length. A null buf with size 0 only measures, and header_name or
// data_name may be null.
std::size_t orve_status_text(int status, const char *header_name, const char *data_name, char *buf,
                             std::size_t size) {
    // With size 0 nothing is written, so buf may then be null.
    BoundedText out(buf, size);
    // A text is looked up first, because a status without one gets the unknown-status text and
    // never a head.
    const char *text = FindText(status);
    // A status with no text, whatever operation it might have; TablesAgree allows no operation
    // without a text, so no head is lost here.
    if (!text) {
        // Sixteen bytes hold any int in decimal with its sign, "-2147483648" being eleven
        // characters.
        char number[16];
        // The number is formatted here and only spliced in as a plain string, so kUnknownText is
        // never used as a format.
        std::snprintf(number, sizeof number, "%d", status);
        // The names passed in are not used for an unknown status.
        out.PutFilled(kUnknownText, "%d", number);
        return out.Finish();
    }
    // Only statuses named by an operation row get a head; those with a whole text in their
    // description, and -362, -340 and -18, go out as written.
    if (const Operation *operation = FindOperation(status)) {
        // For example -472 gives "IR_ALLOC_EULER_INFO : NO MEMORY HAS BEEN ALLOCATED FOR EULER
        // ANGLE STRUCTURE." through the spaced colon of its row.
        out.Put(operation->name);
        out.Put(operation->colon == kSpacedColon ? " : " : ": ");
    }
    // Only -120 and -10 take the header file name; every other "%s" text, such as -121, -11, -417
    // or -496, takes the data file name.
    bool header_file = false;
    for (int header_status : kHeaderFileStatuses)
        header_file = header_file || header_status == status;
    // The name goes unused when the text has no "%s".
    const char *name = header_file ? header_name : data_name;
    // A null name becomes an empty string, so -121 with no data name ends "ERROR OPENING THE DATA
    // FILE ." instead of dereferencing null.
    out.PutFilled(text, "%s", name ? name : "");
    // The length of the whole text, whether or not it was cut.
    return out.Finish();
}

// The whole text as a string, never cut: the first call measures it and the second fills a string
// of exactly that length.
std::string OrveStatusText(int status, const char *header_name, const char *data_name) {
    // Measures only: with size 0 nothing is written. The string is created at the measured length,
    // filled with '\0'.
    std::string text(orve_status_text(status, header_name, data_name, nullptr, 0), '\0');
    // size + 1 lets Finish write its terminator into the string's own terminator slot, and the
    // text it writes there is '\0', so the string's length and ending stay as std::string
    // requires; the same arguments give the same length both times.
    orve_status_text(status, header_name, data_name, text.data(), text.size() + 1);
    // For a status without a text this holds the unknown-status text.
    return text;
}

// True only for statuses with a shared or single text in the tables; a status without one,
// including 1, gives false, even though orve_status_text still writes its unknown-status text.
bool orve_status_has_text(int status) {
    // Does not consult the operation rows, since TablesAgree allows no operation without a text.
    return FindText(status) != nullptr;
}
