// The converter's own status codes raised by the conversion run (texts: pallasite_error), and
// the two statuses that pass only between the playback steps.
#pragma once

#include <cstdint>

namespace plx_code {
inline constexpr int16_t kNoDataItems = -2001;
inline constexpr int16_t kPromoteList = -2003;
inline constexpr int16_t kPromoteData = -2004;
inline constexpr int16_t kSourceFlag = -2006;
inline constexpr int16_t kNoItemMemory = -2007;
inline constexpr int16_t kNoItemGrowth = -2008;
inline constexpr int16_t kNotPositioned = -2009;
inline constexpr int16_t kNoUnitMemory = -2010;
inline constexpr int16_t kNoModeTwin = -2011;
inline constexpr int16_t kNoValueMemory = -2012;
inline constexpr int16_t kRealTime = -2013;
inline constexpr int16_t kOpenCsv = -2014;
inline constexpr int16_t kOpenLabel = -2016;
inline constexpr int16_t kMixedSources = -2019;
inline constexpr int16_t kPromoteScf = -2020;
inline constexpr int16_t kPromotePitch = -2021;
inline constexpr int16_t kNoChainMemory = -2026;
inline constexpr int16_t kNoScanMemory = -2027;
// The data set's VIDF gives it no sensors (n_sensors 0).
inline constexpr int16_t kNoVidfSensors = -2034;
inline constexpr int16_t kAnswerFile = -2028;
// A DATA_FORMAT that is not a letter, an optional width and an optional "." with optional
// digits, or whose width or precision passes the limits.
inline constexpr int16_t kBadDataFormat = -2030;
// A write to (or the close of) the product's data file failed.
inline constexpr int16_t kWriteCsv = -2031;
// A write to (or the close of) the product's label failed.
inline constexpr int16_t kWriteLabel = -2032;
// A data or scan unit position outside the sensor's unit list.
inline constexpr int16_t kBadUnitPosition = -2033;

// Playback-internal statuses, never reported: the run is over; the next data file begins after
// the stop time.
inline constexpr int16_t kRunOver = 999;
inline constexpr int16_t kPastStop = -2029;
}  // namespace plx_code
