// Internals of veqbamp2 shared by its modules: the DIB record and the image
// readers, the file reader they share, the image pool, name resolution, the
// loader, and the library's per-process state. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "veq/bam.h"
#include "veq/osd.h"

// Little-endian fields of the file and record layouts.
inline uint16_t bam_le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t bam_le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline void bam_put16(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void bam_put32(uint8_t *p, uint32_t v) {
  bam_put16(p, v);
  bam_put16(p + 2, v >> 16);
}

// ---- DIB record (bam_dib.cpp) ----------------------------------------------
//
// A device-independent image: one block holding an information header and
// its colour table, and one block of pixel rows, bottom row first, each
// padded to 4 bytes. The header is either the 12-byte one (u32 length 12,
// u16 width, u16 height, u16 planes 1, u16 bits per pixel) with 3-byte
// colour entries (blue, green, red), or the 64-byte one (u32 length 64, s32
// width, s32 height, u16 planes 1, u16 bits per pixel, u32 compression 0,
// u32 image size, ..., u32 colours used at offset 32, the rest 0) with
// 4-byte entries (blue, green, red, 0). The colour table always has 2, 16 or
// 256 entries for 1, 4 or 8 bits per pixel, and the pixel block holds at
// least height rows of the width's row length. The window manager decodes
// the pixels (osd_bitmap_create); the readers only lay out these bytes.

struct bam_wfree {
  void operator()(uint8_t *p) const;
};
using bam_block = std::unique_ptr<uint8_t, bam_wfree>;
// A block of the general heap (com_walloc); empty when there is no memory.
bam_block bam_alloc(size_t size);

struct DIB {
  bam_block info;
  size_t infoLen = 0;
  bam_block bits;
  size_t bitsLen = 0;
  uint32_t palette = 0;  // always 0
};
struct bam_dibDelete {
  void operator()(DIB *d) const;
};
using bam_dibPtr = std::unique_ptr<DIB, bam_dibDelete>;

// Takes both blocks; null without memory (the blocks are then freed).
DIB *dib_create(bam_block info, size_t infoLen, bam_block bits, size_t bitsLen, uint32_t palette);
void dib_destroy(DIB *dib);
// A bitmap of the image on the window's presentation space (0: the
// screen's); 0 on failure.
PM_HBM dib_createBitmap(const DIB *dib, PM_HWND hwnd);
const uint8_t *dib_lpBitmapInfo(const DIB *dib);
const uint8_t *dib_lpImage(const DIB *dib);
uint32_t dib_hPalette(const DIB *dib);

// ---- Image file readers (bam_bmp.cpp, bam_pcx.cpp, bam_tif.cpp) -------------
//
// Each returns a new record, or null for a missing file, an unknown or
// unsupported layout, a short file or no memory. They never read past the
// file and never allocate more than the file's bytes can fill.
DIB *bmp_createDIB(const char *file);
DIB *pcx_createDIB(const char *file);
// No TIFF decoder stands behind the TIFF library: always null.
DIB *tif_createDIB(const char *file, OSD_HMODULE tiffLibrary);

// The common reader of image files (bam_file.cpp): reads of exact lengths
// and the number of bytes left, so that sizes in headers can be checked
// against what the file holds.
class bam_file {
 public:
  explicit bam_file(const char *path);
  ~bam_file();
  bam_file(const bam_file &) = delete;
  bam_file &operator=(const bam_file &) = delete;
  bool ok() const { return fd_ >= 0; }
  uint64_t left() const { return size_ - pos_; }
  // Exactly n bytes, else false.
  bool read(void *buf, size_t n);
  // Up to n bytes; the number read, 0 at the end or on an error.
  size_t readSome(void *buf, size_t n);
  bool seek(uint64_t pos);

 private:
  int fd_ = -1;
  uint64_t size_ = 0, pos_ = 0;
};

// ---- Names (bam_name.cpp) ----------------------------------------------------

// The text after the last '.', upper-cased; empty without a '.'.
std::string bam_suffix(std::string_view name);
// A name upper-cased byte by byte (pool keys).
std::string bam_upper(std::string_view name);
// The full file name of an image file (see veq/bam.h); empty when none.
std::string bam_resolveFile(const char *name, COM_DLL *ctx);
// A resource bitmap name split at its last '.': the library and the bitmap.
struct bam_resName {
  std::string library, bitmap;
};
std::optional<bam_resName> bam_splitResource(std::string_view name);

// ---- Image pool (bam_pool.cpp) ----------------------------------------------

struct bam_poolEntry {
  std::string key;  // full file name, upper case
  bam_dibPtr image;
  int16_t users = 0;
  time_t lastUse = 0;  // 0 while nobody uses it
};

class bam_pool {
 public:
  static constexpr int kUnit = 32;    // what one entry counts
  static constexpr int kLimit = 640;  // so at most 20 entries

  // The entry of a key, null when absent.
  bam_poolEntry *find(const std::string &key);
  // Adds an image under a key with one user. False when the pool is full of
  // images in use (or without memory): the image then stays with the caller.
  bool add(const std::string &key, bam_dibPtr &image);
  void countUp(bam_poolEntry &e);
  void countDown(const std::string &key);
  // Destroys the entry of a key; false when there is none.
  bool remove(const std::string &key);
  void clear();
  size_t size() const { return entries_.size(); }
  const std::vector<bam_poolEntry> &entries() const { return entries_; }

 private:
  bool evict();
  void sortByKey();

  std::vector<bam_poolEntry> entries_;
  bool made_ = false;
  int limit_ = kLimit;
};

// ---- Loader (bam_load.cpp) ----------------------------------------------------

// A new bitmap for an image name on the window's presentation space. The
// code is 0 with a bitmap, else the animation code of the failure (1, 5 to
// 10) and no bitmap. `resolved` gets the full file name, or the resource
// file's path and '.' and the bitmap name.
struct bam_loaded {
  int16_t code = 0;
  PM_HBM bitmap = 0;
  std::string resolved;
};
bam_loaded bam_load(const char *name, PM_HWND hwnd, COM_DLL *ctx);
// Gives a handle made by bam_load back: counts the pool entry down and
// deletes the bitmap; nothing when the name does not resolve.
void bam_unload(const char *name, PM_HBM bitmap, COM_DLL *ctx);

// ---- Per-process state (bam_exp.cpp) -------------------------------------------

// ---- Animations (bam_bmi.cpp, bam_seq.cpp) --------------------------------------
//
// Each parent window has one sequence of bitmaps, each shown in a child
// window of its own ("BamBitmapWindowClass") over the parent. The list of a
// sequence is in z-order (first the bottom-most window); the display order
// is the sequence number, 1 to n. A bitmap moves and resizes from each of
// its positions to the next under timer 1 of its window.
//
// Internal error numbers (the exports map them, see bam_mapError): 1 name
// or file not found, 2 no sequence for the window, 5 to 9 loader failures,
// 10 description malformed, 11 bad placement, 12 bitmap to replace
// missing, 13 no memory or no window class, 14 no positions, 19 window not
// made, 20 no bitmaps, 21 no sequences, 50 display stopped.

// A position and size: x from the parent's left edge, y from its top edge
// to the bitmap's top-left corner.
struct bam_psi {
  int16_t sx = 0, sy = 0, sCx = 0, sCy = 0;
  bool operator==(const bam_psi &) const = default;
};

// One leg of a movement, from one position to the next, in n ticks.
struct bam_leg {
  int32_t x0 = 0, y0 = 0, w0 = 0, h0 = 0, x1 = 0, y1 = 0, w1 = 0, h1 = 0;
  double ix = 0, iy = 0, iw = 0, ih = 0;  // increments per tick
  int32_t n = 0, ticks = 0;
  bool resizeOnly = false;
  double x = 0, y = 0, w = 0, h = 0;  // the current values
  // The leg with step length `step` pels per tick (below 1: 1).
  static bam_leg make(const bam_psi &from, const bam_psi &to, int32_t step);
  // One tick: the new position in `out`; false when the n ticks are made.
  bool tick(bam_psi &out);
};

struct bam_seq;
struct bam_bmi {
  std::string bitmapName, bitmapFileName;
  PM_HBM hBitmap = 0;
  PM_HWND hwndBitmap = 0;
  PM_HRGN hRgn = 0, displayRgn = 0;
  int hidden = 1;
  int16_t steps = 0;
  uint16_t timeBetweenSteps = 0;
  std::vector<bam_psi> positions;
  size_t posSizeInfo = 0;  // the current position
  bam_psi displayPsi;
  std::unique_ptr<bam_leg> move;
  int resize = 0;
  int16_t sequenceNumber = 0;
  int imDisp = 0, displaying = 0;
  int16_t errno_ = 0;
  bam_seq *seq = nullptr;
  bool fileImage = false;  // the bitmap counts a user of a pool entry
  ~bam_bmi();
};
using bam_bmiPtr = std::unique_ptr<bam_bmi>;

struct bam_seq {
  std::string name;
  PM_HWND parent = 0;
  PM_WNDPROC oldProc = nullptr;
  int32_t stopValue = 0;
  std::list<bam_bmiPtr> bitmaps;  // z-order, bottom first
  bam_bmi *current = nullptr;
  int16_t error = 0;
};

// The animation root: made by the first bam_loadAnimation or bam_addBitmap.
struct bam_animRoot {
  std::list<std::unique_ptr<bam_seq>> seqs;
  bam_seq *current = nullptr;
  int16_t error = 0;
};

// A parent window that holds bitmap windows: its procedure before the
// library's and its height, kept on every WM_SIZE.
struct bam_parent {
  PM_HWND hwnd = 0;
  PM_WNDPROC oldProc = nullptr;
  int32_t height = 0;
};

// Bitmap infos (bam_bmi.cpp).
// A new bitmap: its window made over the parent, its image loaded, the
// sizes its positions lack completed; null with the error in `error`.
bam_bmiPtr bmi_new(bam_seq *seq, const char *name, const char *file, std::vector<bam_psi> positions, int16_t steps,
                   uint16_t time, int imDisp, COM_DLL *ctx, int16_t &error);
// Displays the bitmap and, chained, every one with a higher sequence
// number; returns when they have ended or were stopped.
int16_t bmi_display(bam_bmi *bmi);
void bmi_visibleRegion(bam_bmi *bmi);
// Places the window to the display position (y counted from the top).
void bmi_place(bam_bmi *bmi, bool redraw);
bam_bmi *bmi_ofWindow(PM_HWND hwnd);
int32_t bmi_parentHeight(PM_HWND parent);
// Forgets a parent window: its record and the library's procedure on it.
void bmi_forgetParent(PM_HWND parent);
PM_MR bmi_parentProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2);

// Sequences (bam_seq.cpp).
int16_t anm_parse(const char *text, PM_HWND parent, COM_DLL *ctx);
int16_t anm_addBitmap(const char *name, const char *file, PM_HWND parent, bam_psi psi, const char *placement,
                      const char *reference, int16_t displayNow, COM_DLL *ctx);
int16_t anm_replaceBitmap(const char *name, const char *file, PM_HWND parent, bam_psi psi, int16_t displayNow,
                          COM_DLL *ctx);
int16_t anm_displayBitmap(const char *name, PM_HWND parent);
int16_t anm_displayAll(PM_HWND parent, int32_t *stopValue);
void anm_paint(PM_HWND parent);
int16_t anm_removeBitmap(const char *name, PM_HWND parent);
int16_t anm_removeAll(PM_HWND parent);
int16_t anm_info(const char *name, PM_HWND parent, BAM_INFO *info);
int16_t anm_stopAnimation(PM_HWND parent, int32_t stopValue);
int16_t anm_deleteAll();
bam_seq *anm_sequenceOf(PM_HWND parent);
// Deletes a bitmap of its sequence: the numbers above it go down by one;
// the following bitmap (the one before, for the last) becomes current.
void seq_delete(bam_seq *seq, bam_bmi *bmi);
// The code an export answers for an internal error number.
int16_t bam_mapError(int16_t error);

struct bam_state {
  bam_pool pool;
  // The resource file of the library whose bitmaps were loaded last.
  OSD_RESFILE *resFile = nullptr;
  std::string resPath;
  std::unique_ptr<bam_animRoot> root;
  std::vector<bam_parent> parents;
  bool classes = false;  // the window classes are registered
  // Calendar seconds; replaced by tests to drive the pool's clock.
  time_t (*clock)() = nullptr;
  ~bam_state();
  void freeResource();
};
bam_state &bam_global();
time_t bam_now();
