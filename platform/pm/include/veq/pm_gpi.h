// Drawing of the window manager veqpm: presentation spaces on cairo, colours,
// lines, boxes, arcs, paths, regions, text with logical fonts, bitmaps with
// raster operations, icons and pointers.
//
// Coordinates. A presentation space (PS) covers one rectangular area of a
// cairo surface (a window, or a bitmap selected into a memory PS). Inside it,
// coordinates are the area's own: origin at the bottom-left pixel, x to the
// right, y upwards; pixel (x, y) is the unit square [x, x+1] x [y, y+1]. A
// PM_RECT is inclusive at left/bottom and exclusive at right/top. Lines and
// box outlines run through pixel centres and include both end points, so a
// line from (0, 0) to (3, 0) sets the pixels 0 to 3 of row 0. Drawing is
// never antialiased except glyphs (see fonts below), so pixels are exact.
//
// Colours. A colour is a colour index of the PS's logical colour table
// (CLR_* below, default table) or, after pm_gpiCreateLogColorTable with
// LCOLF_RGB, an RGB value 0x00RRGGBB. pm_gpiQueryRGBColor answers the RGB of
// an index. Foreground mixes (FM_*) and raster operations (ROP_*) combine the
// RGB bits of source, pattern (the PS's current colour) and destination.
//
// Fonts. Faces map to DejaVu fonts through fontconfig: "System",
// "System Monospaced", "Courier" and unknown faces to DejaVu Sans Mono;
// "Helv", "Helvetica", "Tms Rmn", "Times New Roman" and "Arial" to DejaVu
// Sans. A logical font is made for a maximum baseline extent (ascent +
// descent) in pixels and optionally an average character width; the
// metrics are computed from the font file's design units with integer
// rounding (never from hinted outlines), so they are the same on every
// machine. Glyphs are drawn with grey antialiasing and slight hinting, fixed
// in the font options. Text is 8-bit in the PS's code page (850 by default).
//
// Handles are 32-bit numbers of this process; 0 is none. All functions are
// safe to call from any thread, but one PS should be used by one thread at a
// time. Results: 1 (or a handle) for success, 0 for failure unless stated.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "veq/api.h"
#include "veq/pm_types.h"

typedef struct _cairo_surface cairo_surface_t;

extern "C" {

// ---------------------------------------------------------------------------
// Presentation spaces

// A PS drawing into `surface` (kept referenced while the PS lives) over the
// area whose top-left surface pixel is (x, yTop) and whose size is width x
// height. Drawing is clipped to that area. The PS starts with: colour
// CLR_NEUTRAL, background colour CLR_BACKGROUND, mix FM_OVERPAINT, background
// mix BM_LEAVEALONE, line type LINETYPE_SOLID, current position (0, 0), the
// default colour table, code page 850 and the default font ("System", 8 x 16).
VEQ_API PM_HPS pm_gpiCreatePS(cairo_surface_t *surface, int32_t x, int32_t yTop,
                              int32_t width, int32_t height);
// A memory PS: it draws into the bitmap selected with pm_gpiSetBitmap (and
// into nothing until then).
VEQ_API PM_HPS pm_gpiCreateMemoryPS(void);
// Further clip in PS coordinates (null = the whole area). Combined with the
// clip region of pm_gpiSetClipRegion by intersection.
VEQ_API void pm_gpiSetClipRect(PM_HPS ps, const PM_RECT *rect);
// Destroys the PS; logical fonts and a selected bitmap are released (the
// bitmap itself stays). 1, or 0 for an unknown handle.
VEQ_API int pm_gpiDestroyPS(PM_HPS ps);
// Size of the PS's area (for a memory PS: of its bitmap, 0 x 0 without).
VEQ_API int pm_gpiQueryPSSize(PM_HPS ps, PM_SIZE *size);
// The surface of a PS, for back ends (borrowed reference), and its area in
// surface pixels (y downwards): xLeft/xRight the columns, yTop the first row,
// yBottom the row after the last.
VEQ_API cairo_surface_t *pm_gpiQuerySurface(PM_HPS ps, PM_RECT *areaOnSurface);
// Writes the surface as PNG. 1 or 0.
VEQ_API int pm_gpiWritePng(cairo_surface_t *surface, const char *path);
// Resets colours, mixes, line attributes, position, clip region and font to
// the start values above. 1 or 0.
VEQ_API int pm_gpiResetPS(PM_HPS ps);

// Observer of what is drawn on a PS (the headless back end keeps a text copy
// of character-grid windows with it). `op` PM_GPIOBS_TEXT: text drawn, `rect`
// its character box, `text`/`len` the 8-bit text, fore/back the colours;
// PM_GPIOBS_FILL: rectangle filled with `fore` (text null); PM_GPIOBS_LINE:
// a straight line drawn outside a path (pm_gpiLine, one call per segment of
// pm_gpiPolyLine) from (rect->xLeft, rect->yBottom) to (rect->xRight,
// rect->yTop) as given, not ordered, in colour `fore` (text null).
enum { PM_GPIOBS_TEXT = 1, PM_GPIOBS_FILL = 2, PM_GPIOBS_LINE = 3 };
typedef void (*PM_GPIOBSERVER)(void *user, PM_HPS ps, int32_t op, const PM_RECT *rect,
                               const char *text, int32_t len, int32_t fore, int32_t back);
VEQ_API void pm_gpiSetObserver(PM_HPS ps, PM_GPIOBSERVER fn, void *user);

// ---------------------------------------------------------------------------
// Colours

enum {
  CLR_FALSE = -5,  // all bits 0 (black)
  CLR_TRUE = -4,   // all bits 1 (white)
  CLR_DEFAULT = -3,  // CLR_NEUTRAL as colour, CLR_BACKGROUND as background
  CLR_WHITE = -2,
  CLR_BLACK = -1,
  CLR_BACKGROUND = 0,  // white
  CLR_BLUE = 1,
  CLR_RED = 2,
  CLR_PINK = 3,
  CLR_GREEN = 4,
  CLR_CYAN = 5,
  CLR_YELLOW = 6,
  CLR_NEUTRAL = 7,  // black
  CLR_DARKGRAY = 8,
  CLR_DARKBLUE = 9,
  CLR_DARKRED = 10,
  CLR_DARKPINK = 11,
  CLR_DARKGREEN = 12,
  CLR_DARKCYAN = 13,
  CLR_BROWN = 14,
  CLR_PALEGRAY = 15,
};
// Colour answered for an invalid index or handle.
enum { PM_CLR_ERROR = -255 };

// System colours: the colours the window manager draws windows and
// controls with, by their numbers.
enum {
  SYSCLR_BUTTONLIGHT = -41,      // lit edge of 3-D shapes
  SYSCLR_BUTTONMIDDLE = -40,     // face of buttons and frames
  SYSCLR_BUTTONDARK = -39,       // shaded edge of 3-D shapes
  SYSCLR_DIALOGBACKGROUND = -34,
  SYSCLR_HILITEFOREGROUND = -33,  // selected text and items
  SYSCLR_HILITEBACKGROUND = -32,
  SYSCLR_ACTIVETITLE = -23,
  SYSCLR_WINDOW = -20,           // background of windows
  SYSCLR_WINDOWTEXT = -17,
};
// RGB value (0x00RRGGBB) of a system colour (as last set by
// pm_setSysColors); PM_CLR_ERROR for another number. The window is the desktop (any value is accepted); no options.
VEQ_API int32_t pm_querySysColor(PM_HWND desktop, int32_t sysColour, uint32_t options);
// Changes system colours of the process: LCOL_RESET first puts every
// system colour back to its default (an empty table with it only resets);
// LCOLF_INDRGB takes count / 2 pairs (system colour number, RGB), and
// LCOLF_CONSECRGB count RGB values for the numbers start, start + 1, ...
// Each top-level window of the process then gets WM_SYSCOLORCHANGE
// (posted) and is repainted. 1, or 0 (nothing changed) for another format,
// a number that is no system colour or an RGB outside 0..0xFFFFFF.
// LCOL_PURECOLOR is accepted and has no effect (every colour is pure).
VEQ_API int pm_setSysColors(PM_HWND desktop, uint32_t options, int32_t format, int32_t start,
                            int32_t count, const int32_t *table);

// pm_gpiCreateLogColorTable options and formats.
enum { LCOL_RESET = 0x0001, LCOL_PURECOLOR = 0x0004 };
enum {
  LCOLF_DEFAULT = 0,    // back to the default table (count 0)
  LCOLF_INDRGB = 1,     // table holds pairs (index, RGB)
  LCOLF_CONSECRGB = 2,  // table holds RGB values for indexes start, start+1, ...
  LCOLF_RGB = 3,        // RGB mode: colours are RGB values themselves
};
enum { LCOLOPT_REALIZED = 0x0002 };

// Changes the logical colour table. LCOL_RESET first restores the default
// table. Indexes 0..255 can be set. 1 or 0.
VEQ_API int pm_gpiCreateLogColorTable(PM_HPS ps, uint32_t options, int32_t format,
                                      int32_t start, int32_t count, const int32_t *table);
// 1 while the PS is in RGB mode.
VEQ_API int pm_gpiQueryRGBMode(PM_HPS ps);
// RGB value of a colour (index, or RGB in RGB mode); PM_CLR_ERROR if invalid.
VEQ_API int32_t pm_gpiQueryRGBColor(PM_HPS ps, uint32_t options, int32_t colour);
// Index of the table entry whose RGB is nearest to rgb (exact when present;
// in RGB mode the RGB value itself); PM_CLR_ERROR if the PS is unknown.
VEQ_API int32_t pm_gpiQueryColorIndex(PM_HPS ps, uint32_t options, int32_t rgb);
// The RGB value of that nearest entry.
VEQ_API int32_t pm_gpiQueryNearestColor(PM_HPS ps, uint32_t options, int32_t rgb);

// Current colour (lines, areas, text, pattern of raster operations) and
// background colour (text background with BM_OVERPAINT, 0 bits of 1-bit
// bitmaps drawn by pm_gpiBitBlt). 1 or 0 (unknown colour index).
VEQ_API int pm_gpiSetColor(PM_HPS ps, int32_t colour);
VEQ_API int32_t pm_gpiQueryColor(PM_HPS ps);
VEQ_API int pm_gpiSetBackColor(PM_HPS ps, int32_t colour);
VEQ_API int32_t pm_gpiQueryBackColor(PM_HPS ps);

// Foreground mixes: how the colour (S) combines with the destination (D).
enum {
  FM_DEFAULT = 0,  // FM_OVERPAINT
  FM_OR = 1,
  FM_OVERPAINT = 2,
  FM_XOR = 4,
  FM_LEAVEALONE = 5,
  FM_AND = 6,
  FM_SUBTRACT = 7,     // D and not S
  FM_MASKSRCNOT = 8,   // S and not D
  FM_ZERO = 9,
  FM_NOTMERGESRC = 10, // not (S or D)
  FM_NOTXORSRC = 11,
  FM_INVERT = 12,      // not D
  FM_MERGESRCNOT = 13, // S or not D
  FM_NOTCOPYSRC = 14,
  FM_MERGENOTSRC = 15, // D or not S
  FM_NOTMASKSRC = 16,  // not (S and D)
  FM_ONE = 17,
};
// Background mixes (text background only).
enum { BM_DEFAULT = 0, BM_OVERPAINT = 2, BM_LEAVEALONE = 5 };
VEQ_API int pm_gpiSetMix(PM_HPS ps, int32_t mix);
VEQ_API int32_t pm_gpiQueryMix(PM_HPS ps);
VEQ_API int pm_gpiSetBackMix(PM_HPS ps, int32_t mix);
VEQ_API int32_t pm_gpiQueryBackMix(PM_HPS ps);

// ---------------------------------------------------------------------------
// Lines, boxes, arcs, pixels

enum {
  LINETYPE_DEFAULT = 0,  // solid
  LINETYPE_DOT = 1,
  LINETYPE_SHORTDASH = 2,
  LINETYPE_DASHDOT = 3,
  LINETYPE_DOUBLEDOT = 4,
  LINETYPE_LONGDASH = 5,
  LINETYPE_DASHDOUBLEDOT = 6,
  LINETYPE_SOLID = 7,
  LINETYPE_INVISIBLE = 8,
  LINETYPE_ALTERNATE = 9,  // every other pixel
};
VEQ_API int pm_gpiSetLineType(PM_HPS ps, int32_t type);
VEQ_API int32_t pm_gpiQueryLineType(PM_HPS ps);
// Cosmetic width of lines (pixels, at least 1) and the geometric width used
// by pm_gpiStrokePath.
VEQ_API int pm_gpiSetLineWidth(PM_HPS ps, int32_t width);
VEQ_API int32_t pm_gpiQueryLineWidth(PM_HPS ps);
VEQ_API int pm_gpiSetLineWidthGeom(PM_HPS ps, int32_t width);
VEQ_API int32_t pm_gpiQueryLineWidthGeom(PM_HPS ps);

// Current position.
VEQ_API int pm_gpiMove(PM_HPS ps, const PM_POINT *pt);
VEQ_API int pm_gpiQueryCurrentPosition(PM_HPS ps, PM_POINT *pt);
// A line from the current position to pt, which becomes the current position.
VEQ_API int pm_gpiLine(PM_HPS ps, const PM_POINT *pt);
// Lines through count points starting at the current position; the last
// point becomes the current position.
VEQ_API int pm_gpiPolyLine(PM_HPS ps, int32_t count, const PM_POINT *pts);

// Box between the current position and `corner` (both corners are pixels of
// the box); the current position does not move. hround/vround: full width
// and height of the corner ellipses (0 = square corners).
enum { DRO_FILL = 1, DRO_OUTLINE = 2, DRO_OUTLINEFILL = 3 };
VEQ_API int pm_gpiBox(PM_HPS ps, int32_t control, const PM_POINT *corner, int32_t hround,
                      int32_t vround);
// Fills a rectangle with a colour (mix FM_OVERPAINT, the PS's colour and mix
// untouched).
VEQ_API int pm_gpiFillRect(PM_HPS ps, const PM_RECT *rect, int32_t colour);
// Inverts every pixel of a rectangle.
VEQ_API int pm_gpiInvertRect(PM_HPS ps, const PM_RECT *rect);

// Full ellipse centred on the current position with radii rx, ry (pixels),
// control DRO_*; the position does not move.
VEQ_API int pm_gpiFullArc(PM_HPS ps, int32_t control, int32_t rx, int32_t ry);
// A line from the current position to the start of an elliptic arc around
// `centre` (start angle and sweep in degrees, counter-clockwise, 0 = to the
// right), then the arc; its end becomes the current position.
VEQ_API int pm_gpiPartialArc(PM_HPS ps, const PM_POINT *centre, int32_t rx, int32_t ry,
                             double startDeg, double sweepDeg);

// Sets / reads one pixel. pm_gpiQueryPel answers the RGB (0x00RRGGBB) of
// the pixel, or PM_CLR_ERROR outside the area.
VEQ_API int pm_gpiSetPel(PM_HPS ps, const PM_POINT *pt);
VEQ_API int32_t pm_gpiQueryPel(PM_HPS ps, const PM_POINT *pt);

// ---------------------------------------------------------------------------
// Paths: between pm_gpiBeginPath and pm_gpiEndPath, lines, boxes and arcs
// are collected instead of drawn; the path is then filled or stroked once.
// Path id must be 1.
enum { FPATH_ALTERNATE = 0, FPATH_WINDING = 2 };
VEQ_API int pm_gpiBeginPath(PM_HPS ps, int32_t id);
VEQ_API int pm_gpiEndPath(PM_HPS ps);
VEQ_API int pm_gpiCloseFigure(PM_HPS ps);
// Fills the path with the colour and mix; the path is then gone.
VEQ_API int pm_gpiFillPath(PM_HPS ps, int32_t id, int32_t options);
// Strokes the path with the geometric line width; the path is then gone.
VEQ_API int pm_gpiStrokePath(PM_HPS ps, int32_t id, int32_t options);

// ---------------------------------------------------------------------------
// Regions: sets of pixels made of rectangles, in the coordinates of the PS
// they are used with. The PS argument may be 0.

enum { RGN_ERROR = 0, RGN_NULL = 1, RGN_RECT = 2, RGN_COMPLEX = 3 };
enum { CRGN_OR = 1, CRGN_COPY = 2, CRGN_XOR = 4, CRGN_AND = 6, CRGN_DIFF = 7 };
enum { PRGN_ERROR = 0, PRGN_OUTSIDE = 1, PRGN_INSIDE = 2 };

// A region that is the union of count rectangles (count 0: empty).
VEQ_API PM_HRGN pm_gpiCreateRegion(PM_HPS ps, int32_t count, const PM_RECT *rects);
// Replaces the region by the union of count rectangles. 1 or 0.
VEQ_API int pm_gpiSetRegion(PM_HPS ps, PM_HRGN rgn, int32_t count, const PM_RECT *rects);
// dest = src1 op src2 (CRGN_COPY: src1; src2 may be 0). dest may be one of
// the sources. The complexity of the result (RGN_*).
VEQ_API int32_t pm_gpiCombineRegion(PM_HPS ps, PM_HRGN dest, PM_HRGN src1, PM_HRGN src2,
                                    int32_t mode);
// The bounding box; the complexity.
VEQ_API int32_t pm_gpiQueryRegionBox(PM_HPS ps, PM_HRGN rgn, PM_RECT *box);
// Writes up to max of the region's rectangles (ordered bottom to top, then
// left to right, non-overlapping) and answers how many the region has; -1
// for an unknown region.
VEQ_API int32_t pm_gpiQueryRegionRects(PM_HPS ps, PM_HRGN rgn, PM_RECT *rects, int32_t max);
VEQ_API int32_t pm_gpiPtInRegion(PM_HPS ps, PM_HRGN rgn, const PM_POINT *pt);
VEQ_API int pm_gpiOffsetRegion(PM_HPS ps, PM_HRGN rgn, const PM_POINT *offset);
// Fills the region with the current colour and mix.
VEQ_API int pm_gpiPaintRegion(PM_HPS ps, PM_HRGN rgn);
// Makes rgn the PS's clip region (0: none). The PS owns it until it is
// replaced; the region that was set before is handed back in *previous
// (when previous is not null; otherwise it is destroyed). The complexity of
// the new clip region (RGN_NULL for none), RGN_ERROR on failure (a region
// already in use by another PS, unknown handles).
VEQ_API int32_t pm_gpiSetClipRegion(PM_HPS ps, PM_HRGN rgn, PM_HRGN *previous);
// Destroys a region. 0 for an unknown region or one that is a clip region.
VEQ_API int pm_gpiDestroyRegion(PM_HPS ps, PM_HRGN rgn);

// ---------------------------------------------------------------------------
// Text

// Selection flags of logical fonts.
enum {
  FATTR_SEL_ITALIC = 0x0001,
  FATTR_SEL_UNDERSCORE = 0x0002,
  FATTR_SEL_STRIKEOUT = 0x0010,
  FATTR_SEL_BOLD = 0x0020,
};
// Results of pm_gpiCreateLogFont.
enum { FONT_ERROR = 0, FONT_DEFAULT = 1, FONT_MATCH = 2 };
// Local identifier of the default font.
enum { LCID_DEFAULT = 0 };

// Makes logical font `id` (1..254) of the PS: face, maximum baseline extent
// `height` in pixels (0: 16), flags FATTR_SEL_*. FONT_MATCH for a face of
// the table above, FONT_DEFAULT when an unknown face was substituted by
// DejaVu Sans Mono, FONT_ERROR for a bad id or height. An id in use is
// replaced. The font is not selected.
VEQ_API int pm_gpiCreateLogFont(PM_HPS ps, int32_t id, const char *face, int32_t height,
                                uint32_t flags);
// The same with an average character width in pixels (0: the face's own
// proportion); the glyphs are stretched horizontally to that width.
VEQ_API int pm_gpiCreateLogFontSized(PM_HPS ps, int32_t id, const char *face, int32_t height,
                                     int32_t avgWidth, uint32_t flags);
// Selects font id (LCID_DEFAULT: the default font) for text. 1 or 0.
VEQ_API int pm_gpiSetCharSet(PM_HPS ps, int32_t id);
VEQ_API int32_t pm_gpiQueryCharSet(PM_HPS ps);
// Character box of logical fonts: an em square of cx by cy pixels. Every
// logical font is scaled to it when it is selected, and the selected one at
// once; the default font keeps its size. 0, 0 ends the box (fonts keep the
// size they have). 1, or 0 for a box out of range.
VEQ_API int pm_gpiSetCharBox(PM_HPS ps, int32_t cx, int32_t cy);
VEQ_API void pm_gpiQueryCharBox(PM_HPS ps, int32_t *cx, int32_t *cy);
// What pm_gpiQueryFaceString asks for: weight class 1..9 (5 normal, 7
// bold), width class 1..9 (5 normal), FTYPE_ITALIC in options.
enum { FTYPE_ITALIC = 0x0001 };
struct PM_FACENAMEDESC {
  uint16_t size;  // 12
  uint16_t weightClass;
  uint16_t widthClass;
  uint16_t reserved;
  uint32_t options;
};
// The compound face name of a face of the table above in the weight, width
// and slant asked for, as fontconfig finds the face: the name and the style
// words of the face found ("Courier Bold Italic"); pm_gpiCreateLogFont
// accepts it. Writes at most len - 1 characters and a NUL; answers their
// number, 0 when the face is not known or fontconfig has no such family.
VEQ_API int32_t pm_gpiQueryFaceString(PM_HPS ps, const char *face, const PM_FACENAMEDESC *desc, int32_t len,
                                      char *buf);
// Deletes logical font id; when selected, the default font comes back.
VEQ_API int pm_gpiDeleteSetId(PM_HPS ps, int32_t id);

struct PM_FONTMETRICS {
  char face[32];            // face name as given (NUL-terminated)
  int32_t maxBaselineExt;   // ascender + descender, the line height
  int32_t maxAscender;      // pixels above the baseline
  int32_t maxDescender;     // pixels below the baseline
  int32_t internalLeading;  // part of the ascender above the em square
  int32_t avgCharWidth;     // advance of the average character
  int32_t maxCharInc;       // largest advance
  int32_t emHeight;         // em square height in pixels
  int32_t underscorePosition;  // pixels below the baseline
  int32_t underscoreSize;      // thickness in pixels
  uint32_t type;            // PM_FONT_* flags
};
enum { PM_FONT_FIXED = 0x0001 };  // all characters have the same advance
VEQ_API int pm_gpiQueryFontMetrics(PM_HPS ps, PM_FONTMETRICS *metrics);

// Fonts that applications can list and choose by size (face name, height,
// width); every face also scales to any other size. Writes up to max entries
// (face null: all faces) and answers the number available.
struct PM_FONTINFO {
  char face[32];
  int32_t maxBaselineExt;
  int32_t avgCharWidth;
  uint32_t type;  // PM_FONT_*
};
VEQ_API int32_t pm_gpiQueryFonts(const char *face, PM_FONTINFO *fonts, int32_t max);

// Code page of the PS's 8-bit text: 850 (default), 437, or 1004 / 819 /
// 1252 (ISO 8859-1). 1 or 0.
VEQ_API int pm_gpiSetCodePage(PM_HPS ps, int32_t codePage);
VEQ_API int32_t pm_gpiQueryCodePage(PM_HPS ps);

// Draws len characters (-1: up to the NUL) with the baseline starting at pt
// (null: the current position); the current position moves to the end of
// the text. With BM_OVERPAINT the character box is first filled with the
// background colour. 1 or 0.
VEQ_API int pm_gpiCharStringAt(PM_HPS ps, const PM_POINT *pt, const char *text, int32_t len);
// The text box of len characters drawn at (0, 0): points TXTBOX_* (the
// concatenation point is where the next character would start). 1 or 0.
enum {
  TXTBOX_TOPLEFT = 0,
  TXTBOX_BOTTOMLEFT = 1,
  TXTBOX_TOPRIGHT = 2,
  TXTBOX_BOTTOMRIGHT = 3,
  TXTBOX_CONCAT = 4,
  TXTBOX_COUNT = 5,
};
VEQ_API int pm_gpiQueryTextBox(PM_HPS ps, const char *text, int32_t len, PM_POINT box[5]);
// Width of the text box and the line height of the current font.
VEQ_API int pm_gpiQueryTextExtent(PM_HPS ps, const char *text, int32_t len, PM_SIZE *size);

// pm_gpiDrawText flags.
enum {
  DT_LEFT = 0x0000,
  DT_QUERYEXTENT = 0x0002,  // nothing drawn; rect becomes the text's box
  DT_UNDERSCORE = 0x0010,
  DT_STRIKEOUT = 0x0020,
  DT_TEXTATTRS = 0x0040,  // use the PS's colours, ignore fore/back
  DT_CENTER = 0x0100,
  DT_RIGHT = 0x0200,
  DT_TOP = 0x0000,
  DT_VCENTER = 0x0400,
  DT_BOTTOM = 0x0800,
  DT_HALFTONE = 0x1000,   // text in dark grey
  DT_MNEMONIC = 0x2000,   // '~' underscores the next character
  DT_WORDBREAK = 0x4000,  // only the words that fit the width are drawn
  DT_ERASERECT = 0x8000,  // fill rect with the background colour first
};
// Draws one line of text aligned in rect (PS coordinates), clipped to it.
// fore/back are colours (with DT_TEXTATTRS the PS's own). The number of
// characters drawn (with DT_WORDBREAK those of the words that fit; all
// otherwise), or -1 on failure.
VEQ_API int32_t pm_gpiDrawText(PM_HPS ps, const char *text, int32_t len, PM_RECT *rect,
                               int32_t fore, int32_t back, uint32_t flags);

// ---------------------------------------------------------------------------
// Bitmaps. A bitmap is an RGB image in memory.

// From an information block and the bits that follow it in memory, the
// layout of the bitmap file formats:
//   information block = header + colour table;
//   header 12 bytes (OS/2 1.x): u32 length 12, u16 cx, u16 cy, u16 planes,
//     u16 bit count; colour table of 3-byte entries (blue, green, red);
//   header 16..64 bytes (OS/2 2.x) or 40/108/124 bytes (Windows): u32
//     length, s32 cx, s32 cy (negative: rows top-down, Windows only), u16
//     planes, u16 bit count, u32 compression (must be 0), u32 image size,
//     u32 x res, u32 y res, u32 colours used (0: all), ...; missing fields
//     of a short OS/2 2.x header are 0; colour table of 4-byte entries
//     (blue, green, red, 0);
//   bits: rows from the bottom up, each padded to 4 bytes; 1, 4 and 8 bits
//     are colour-table indexes (high bits first), 24 bits blue, green, red,
//     32 bits blue, green, red, unused.
// All lengths are checked; a malformed block gives 0.
VEQ_API PM_HBM pm_gpiCreateBitmap(const void *info, size_t infoLen, const void *bits,
                                  size_t bitsLen);
// An empty (black) bitmap of cx x cy.
VEQ_API PM_HBM pm_gpiCreateBitmapSized(int32_t cx, int32_t cy);
// System bitmaps: the system-menu glyph of frames (SBMP_SYSMENU; the older
// SBMP_OLDSYSMENU draws the same). A menu item of style MIS_BITMAP with such
// a handle shows the glyph. 0 for other ids; they are never deleted.
enum : int32_t { SBMP_OLDSYSMENU = 12, SBMP_SYSMENU = 29 };
VEQ_API PM_HBM pm_querySysBitmap(int32_t id);
// From the bytes of a bitmap file: "BM" file header (14 bytes: "BM", u32
// size, u16, u16, u32 offset of the bits) then an information block as
// above and the bits (at the offset when it is valid, else right after the
// colour table); or a bitmap array ("BA", u32 header size, u32 next, u16,
// u16 = 14 bytes) whose first bitmap is taken. 0 for anything malformed.
VEQ_API PM_HBM pm_gpiLoadBitmapBmp(const void *data, size_t len);
VEQ_API PM_HBM pm_gpiLoadBitmapFile(const char *path);
// Size of the bitmap and the bit count it was made from (24 for sized ones).
VEQ_API int pm_gpiQueryBitmapSize(PM_HBM bmp, PM_SIZE *size, int32_t *bitCount);
// The bitmap's cairo image surface (borrowed; RGB24).
VEQ_API cairo_surface_t *pm_gpiQueryBitmapSurface(PM_HBM bmp);
// Deletes a bitmap; 0 when unknown or selected into a memory PS.
VEQ_API int pm_gpiDeleteBitmap(PM_HBM bmp);
// Selects a bitmap into a memory PS (0: none) and answers the one selected
// before (0: none); PM_HBM_ERROR when the PS is not a memory PS or the
// bitmap is unknown or selected elsewhere. The PS's area becomes the bitmap.
enum : PM_HBM { PM_HBM_ERROR = 0xFFFFFFFFu };
VEQ_API PM_HBM pm_gpiSetBitmap(PM_HPS memoryPs, PM_HBM bmp);

// Raster operations: bit i of the code is the result for pattern P, source
// S, destination D with i = P*4 + S*2 + D. The pattern is the PS's colour.
// A code above 0xFF is a 24-bit ternary code (e.g. 0x8B0666, 0xB906E6,
// 0xF90845): its bits 16 to 23 are the operation in the same order (0x8B,
// 0xB9, 0xF9) and its low 16 bits are ignored. Codes above 0xFFFFFF are
// refused (the call answers 0).
enum {
  ROP_ZERO = 0x00,
  ROP_NOTSRCERASE = 0x11,  // not (S or D)
  ROP_NOTSRCCOPY = 0x33,
  ROP_SRCERASE = 0x44,     // S and not D
  ROP_DSTINVERT = 0x55,
  ROP_PATINVERT = 0x5A,
  ROP_SRCINVERT = 0x66,    // S xor D
  ROP_SRCAND = 0x88,
  ROP_MERGEPAINT = 0xBB,   // not S or D
  ROP_MERGECOPY = 0xC0,    // P and S
  ROP_SRCCOPY = 0xCC,
  ROP_SRCPAINT = 0xEE,     // S or D
  ROP_PATCOPY = 0xF0,
  ROP_PATPAINT = 0xFB,
  ROP_ONE = 0xFF,
};
// Copies `source` (PS coordinates of src; null: target's size at (0, 0))
// of src onto `target` of dst, stretched (nearest pixel) when the sizes
// differ, combined with rop. src may be 0 for operations without a source;
// src and dst may be the same PS. 1 or 0.
VEQ_API int pm_gpiBitBlt(PM_HPS dst, PM_HPS src, const PM_RECT *target, const PM_RECT *source,
                         uint32_t rop);
// Draws a bitmap into `target` of the PS (null: its own size at (0, 0)),
// stretched when the sizes differ, with rop. 1 or 0.
VEQ_API int pm_gpiDrawBitmap(PM_HPS ps, PM_HBM bmp, const PM_RECT *target, uint32_t rop);

// ---------------------------------------------------------------------------
// Icons and pointers: an image with an AND mask (1 = transparent) and a
// hot spot, drawn as destination = (destination AND mask) XOR image.

struct PM_POINTERINFO {
  int32_t cx, cy;
  int32_t xHotspot, yHotspot;  // from the bottom-left corner
  PM_HBM hbmColor;             // the image (owned by the pointer)
  PM_HBM hbmMask;              // the AND mask as a black/white bitmap (owned)
};
// From the bytes of an icon/cursor file (u16 0, u16 type 1 icon / 2 cursor,
// u16 count, 16-byte entries: u8 cx, u8 cy, u8 colours, u8 0, u16 planes or
// hot x, u16 bit count or hot y, u32 size, u32 offset; each image a 40-byte
// header with doubled height, colour table, XOR bits, AND bits, or a PNG
// file). The entry nearest 32 x 32 with the most colours is taken; a 32-bit
// image with alpha takes its mask from the alpha. 0 for anything malformed.
VEQ_API PM_HPTR pm_gpiLoadIcon(const void *data, size_t len);
VEQ_API PM_HPTR pm_gpiLoadIconFile(const char *path);
VEQ_API int pm_gpiQueryPointerInfo(PM_HPTR ptr, PM_POINTERINFO *info);
// Draws the icon with its bottom-left corner at (x, y). The system icons of
// pm_querySysPointer (information, question, error, warning) draw as
// 32 x 32 images of their own.
VEQ_API int pm_gpiDrawPointer(PM_HPS ps, int32_t x, int32_t y, PM_HPTR ptr);
VEQ_API int pm_gpiDestroyPointer(PM_HPTR ptr);

}  // extern "C"
