// veqbamp2: bitmaps from image files (BMP, PCX) and from the resource
// files of libraries, shared through a per-process image pool, and the
// animation exports through which the runtime shows bitmaps in its
// dialogue windows.
//
// Image names. A name is classified by its suffix (the text after its last
// '.', in any case): "BMP", "PCX" and "TIF" are image files; any other
// suffix names a bitmap of a library's resource file, "library.bitmap"
// (the bitmap by its name in the library's name table, else by number).
// Image files are found as given when they begin with '\', '/' or a drive,
// else along VEQ_EXTPATH of the caller's context, then along PATH and
// DPATH with "$$" before the '.' replaced by the platform code "p2"; lists
// are split on ';' when they hold one, else on ':'. A library's resource
// file is read as data (veq/osd.h osd_res_open): the library itself is
// never loaded, and a library name with a path is refused.
//
// The pool keeps up to 20 decoded images, keyed by the full file name in
// upper case; every further handle of a pooled image is made from it
// without reading the file again.
//
// All state is per process and unguarded: call from one (the window)
// thread. Every export is also in the library's ordinal table.
#pragma once

#include <cstdint>

#include "veq/api.h"
#include "veq/com.h"
#include "veq/pm_types.h"

extern "C" {

// What bam_info fills in: the full file name (the library's copy, valid
// while the bitmap exists), the bitmap's display position (y from the
// top of the parent window) and its sequence number.
struct BAM_INFO {
  const char *fileName;
  int16_t x, y, cx, cy;
  int16_t sequenceNumber;
};

// Animation codes (16-bit): 0 success; 1 file name missing or unresolved;
// 2 the window has no sequence; 3 no animation yet; 4 bitmap name missing;
// 5 resource bitmap not loaded; 6 PCX, 7 BMP, 8 TIFF file unreadable; 9 no
// TIFF library; 10 description missing or malformed, or no suffix; 11 bad
// placement; 12 bitmap to replace not found; 13 no memory or info record
// missing; 14 invalid window; 15 a bitmap without positions; 40 stepping
// failed; 50 display stopped.
VEQ_API int16_t bam_loadAnimation(const char *description, PM_HWND parent, COM_DLL *ctx);
VEQ_API int16_t bam_displayBitmap(const char *name, PM_HWND parent);
VEQ_API int16_t bam_displayAll(PM_HWND parent, int32_t *stopValue);
VEQ_API void bam_paint(PM_HWND parent);
VEQ_API int16_t bam_addBitmap(const char *name, const char *fileName, PM_HWND parent, int16_t x,
                              int16_t y, int16_t cx, int16_t cy, const char *placement,
                              const char *reference, int16_t displayNow, COM_DLL *ctx);
VEQ_API int16_t bam_replaceBitmap(const char *name, const char *fileName, PM_HWND parent,
                                  int16_t x, int16_t y, int16_t cx, int16_t cy,
                                  int16_t displayNow, COM_DLL *ctx);
VEQ_API int16_t bam_removeBitmap(const char *name, PM_HWND parent);
VEQ_API int16_t bam_removeAll(PM_HWND parent);
VEQ_API int16_t bam_info(const char *name, PM_HWND parent, BAM_INFO *info);
// 1 when a running display was stopped, else 0.
VEQ_API int16_t bam_stopAnimation(PM_HWND parent, int32_t stopValue);
// Destroys the pool entry of an image file whatever its users: 0, or 1
// when the name does not resolve or has no entry. Bitmaps made from it
// stay valid.
VEQ_API int16_t bam_delFromPool(const char *name, COM_DLL *ctx);
// Frees the resource file, the pool and the animations: 0, 3 when no
// animation was ever made, 13 when freeing failed.
VEQ_API int16_t bam_cleanUp(void);

// A new bitmap of the image on the window's presentation space (0: the
// screen's); 0 for a missing name, an invalid window or an image that
// cannot be read. Give it back with bam_freeBitmapHandle and the same name,
// window and context.
VEQ_API PM_HBM bam_getBitmapHandle(const char *name, PM_HWND hwnd, COM_DLL *ctx);
VEQ_API void bam_freeBitmapHandle(const char *name, PM_HBM bitmap, PM_HWND hwnd, COM_DLL *ctx);

// Window procedures of the bitmap windows and of the parent windows of
// animations.
VEQ_API PM_MR bmi_ChildWndProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);
VEQ_API PM_MR seq_parentSubProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

}  // extern "C"
