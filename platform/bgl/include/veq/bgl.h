// The charting kit veqbgl: pie, bar and line charts drawn into a veqpm
// presentation space.
//
// Every chart is laid out in the chart frame it is given (x, y, width,
// height in the PS's coordinates: origin bottom-left, y upwards) and draws
// what belongs around it just outside: a bar or line chart's title above
// the frame and its category labels below it, a line chart's legend on its
// right, a pie's labels around the pie. The chart server gives frames that
// leave that room.
//
// Shapes are drawn with cairo straight onto the PS's surface (a window's,
// on either back end, or an image or PDF surface the PS was made on), texts
// through the PS with the font BglSelectFont chose. Colours are colour
// indexes of the PS (CLR_* of veq/pm_gpi.h); series, bars and segments take
// the colour table's entries in turn (10 of them).
//
// Results: 1 for a chart drawn; 0 for a PS without a surface, a frame
// without area, no points or series, or (pies) nothing above 0 to share.
// Values are 32-bit numbers; the server keeps them within +/-32767, the kit
// draws any.
#pragma once

#include <cstdint>

#include "veq/pm_types.h"

extern "C" {

// Entries of a colour table.
inline constexpr int BGL_COLOURS = 10;

// Makes and selects the font for the chart's texts: the face at the height
// (maximum baseline extent) and average width in pixels. 1, or 0 when the
// font cannot be made.
int BglSelectFont(PM_HPS ps, const char *face, int32_t height, int32_t width, int32_t, int32_t);

// A pie of `points` segments, one per value (values below 0 count as 0),
// each labelled with its label. depth: the height of a raised pie's rim in
// pixels (0: flat); flags 16: segments moved out from the centre.
int BglPieChart(PM_HPS ps, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t points, const char *const *labels,
                const int32_t *values, const int32_t *colours, int32_t depth, int32_t flags);

// A bar per value with a value axis, the labels under the bars and the
// header as title; style 1 flat bars, 3 raised bars.
int BglBarChart(PM_HPS ps, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t points, int32_t, int32_t,
                const char *header, const char *const *labels, const int32_t *values, const int32_t *colours,
                int32_t style);

// `series` lines of `points` values each (values[s * points + p]) with a
// value axis, the labels under the points, the header as title and a
// legend of the series' names.
int BglLineGraph(PM_HPS ps, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t series, int32_t points, int32_t,
                 int32_t, const char *header, const char *const *labels, int32_t, const int32_t *values,
                 const int32_t *colours, const char *const *legends, int32_t, int32_t, int32_t, int32_t, int32_t);

}  // extern "C"
