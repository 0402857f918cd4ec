// The drawing half of the window and graphics class library (osc):
// presentation spaces, colours, brushes, pens, drawable rectangles and
// lines, text, fonts, bitmaps, dragging a captured picture, and the
// resources of modules.
//
// Coordinates. The classes take library coordinates: x to the right, y
// downward from the top edge of the window. They turn them into the window
// manager's (y upward from the bottom) as y(PM) = H - y, H being the height
// the operation names (of the window, or of the presentation space). So a
// pixel row k counted from 1 at the top is PM row H - k; a rectangle from
// y1 to y2 covers the rows y1 + 1 to y2, and x1 to x2 the columns x1 to
// x2 - 1.
//
// Colours are colour indexes of the presentation space's colour table. The
// components a colour's tests read are named by the order of the bytes of
// the RGB value the window manager reports: "red" is the low byte, "green"
// the middle one and "blue" the high byte; oscColor(ps, a, b, c) is the
// colour a + 256 b + 65536 c.
#pragma once

#include <cstdint>

#include "veq/bcl.h"
#include "veq/osd.h"
#include "veq/pm.h"
#include "veq/pm_gpi.h"

typedef int8_t SystemColor;  // a system colour number (SYSCLR_*)
typedef uint8_t BrushStyle;  // stored, never read
typedef uint8_t PenStyle;    // a line type (LINETYPE_*)
typedef uint8_t DrawMode;    // a foreground mix (FM_*)
enum BMPTYPE : int { BMPTYPE_NONE = 0 };

// ---- Presentation spaces ---------------------------------------------------

class oscPS : public bclObject {
 public:
  oscPS() = default;
  oscPS(const oscPS &) = delete;
  oscPS &operator=(const oscPS &) = delete;
  virtual PM_HPS Handle() const { return hps_; }
  virtual BCLBOOL IsMemory() const { return 0; }
  virtual ~oscPS() = default;
  // The height that turns library y into PM y.
  long Height() const { return height_; }

 protected:
  int32_t height_ = 0;
  PM_HPS hps_ = 0;
};

// A presentation space in memory; it draws into the bitmap selected into it.
class oscMemoryPS : public oscPS {
 public:
  explicit oscMemoryPS(long height);
  ~oscMemoryPS() override;
  BCLBOOL IsMemory() const override { return 1; }
};

// The presentation space of one paint cycle: the update rectangle is filled
// with CLR_BACKGROUND and given back in library coordinates.
class oscPaintPS : public oscPS {
 public:
  oscPaintPS(PM_HWND window, bclRect &update);
  ~oscPaintPS() override;

 private:
  PM_HWND window_;
};

// A window's presentation space outside painting, its background colour the
// one nearest to SYSCLR_WINDOW.
class oscStandardPS : public oscPS {
 public:
  explicit oscStandardPS(PM_HWND window);
  ~oscStandardPS() override;

 private:
  PM_HWND window_;
};

// A presentation space lent by the window manager; nothing is released.
class oscHandlePS : public oscPS {
 public:
  oscHandlePS(PM_HPS hps, long height) {
    hps_ = hps;
    height_ = static_cast<int32_t>(height);
  }
};

// ---- Colours, brushes, pens --------------------------------------------------

class oscColor : public bclObject {
 public:
  oscColor(long index = 0) : index_(static_cast<int32_t>(index)) {}
  explicit oscColor(oscPS &ps);                  // the PS's background colour
  oscColor(oscPS &ps, SystemColor colour);       // nearest to a system colour
  oscColor(oscPS &ps, uint8_t a, uint8_t b, uint8_t c);
  oscColor &operator=(long index) {
    index_ = static_cast<int32_t>(index);
    return *this;
  }
  void Color(long index) { index_ = static_cast<int32_t>(index); }
  long Index() const { return index_; }
  bool operator==(const oscColor &o) const { return index_ == o.index_; }
  bool operator==(long index) const { return index_ == index; }

  void CurrentBackground(oscPS &ps);
  void CurrentText(oscPS &) {}
  // Sets the PS's background (foreground) colour to this one and answers the
  // colour it had before.
  oscColor Background(oscPS &ps) const;
  oscColor Text(oscPS &ps) const;
  uint8_t Red(oscPS &ps) const;
  uint8_t Green(oscPS &ps) const;
  uint8_t Blue(oscPS &ps) const;
  // Replace one component; the colour becomes the PS colour nearest to it.
  void Red(oscPS &ps, uint8_t v);
  void Green(oscPS &ps, uint8_t v);
  void Blue(oscPS &ps, uint8_t v);
  oscColor Nearest(oscPS &ps) const;

  BCLBOOL GrayTone(oscPS &ps) const;
  BCLBOOL White(oscPS &ps) const;
  BCLBOOL Black(oscPS &ps) const;
  BCLBOOL PaleGray(oscPS &ps) const;
  BCLBOOL Gray(oscPS &ps) const;
  BCLBOOL DarkGray(oscPS &ps) const;
  BCLBOOL DarkColor(oscPS &ps) const;
  BCLBOOL LightColor(oscPS &ps) const;

 private:
  int32_t rgb(oscPS &ps) const;
  void setByte(oscPS &ps, int shift, uint8_t v);
  int32_t index_;
};

class oscBrush : public bclObject {
 public:
  oscBrush(oscPS &ps, SystemColor colour) : colour_(ps, colour) {}
  explicit oscBrush(oscPS &ps) : colour_(ps, SystemColor(SYSCLR_WINDOW)) {}
  explicit oscBrush(const oscColor &colour) : colour_(colour) {}
  explicit oscBrush(BrushStyle style) : style_(style), colour_(CLR_BACKGROUND) {}
  void Init(const oscColor &colour) { colour_ = colour; }
  int Use(oscPS &ps) const { return pm_gpiSetColor(ps.Handle(), static_cast<int32_t>(colour_.Index())); }
  void Unuse(oscPS &) const {}
  int Fill(oscPS &ps, const PM_RECT *rect) const;
  BrushStyle Style() const { return style_; }

 private:
  BrushStyle style_ = 0;
  oscColor colour_;
};

class oscPen : public bclObject {
 public:
  oscPen(int width = 1, PenStyle type = LINETYPE_SOLID, long colour = CLR_NEUTRAL,
         DrawMode mix = FM_OVERPAINT)
      : width_(width), type_(type), colour_(colour), mix_(mix) {}
  void Color(long colour) { colour_ = colour; }
  void Width(int width) { width_ = width; }
  void Mix(DrawMode mix) { mix_ = mix; }
  long Colour() const { return colour_; }
  int Width() const { return width_; }
  // Draws a line through the points with this pen; the PS's line type,
  // width, mix and colour are restored afterwards.
  void Draw(oscPS &ps, int count, const PM_POINT *points) const;

 private:
  int width_;
  PenStyle type_;
  long colour_;
  DrawMode mix_;
};

// ---- Rectangles and lines ------------------------------------------------

// A drawable rectangle in library coordinates. An empty one (equal corners)
// draws, fills, inverts, scrolls and invalidates nothing.
class oscRect : public bclObject {
 public:
  oscRect(long x1, long y1, long x2, long y2, int width = 1, PenStyle type = LINETYPE_SOLID,
          long colour = CLR_NEUTRAL);
  virtual ~oscRect() = default;

  virtual void Draw(PM_HWND window, oscPS &ps, DrawMode mode);
  // Filled with the window colour, then pressed in (raised) with a darkened
  // background colour and white; on a white background a plain frame.
  virtual void DrawInset(PM_HWND window, oscPS &ps, DrawMode mode);
  virtual void DrawOutset(PM_HWND window, oscPS &ps, DrawMode mode);
  virtual int Fill(PM_HWND window, oscPS &ps, BrushStyle style);  // CLR_BACKGROUND
  virtual int Fill(PM_HWND window, oscPS &ps, oscPS &ps2);        // SYSCLR_WINDOW of ps2
  virtual int Erase(PM_HWND window);
  virtual int Erase(PM_HWND window, oscPS &ps);
  virtual int Invalidate(PM_HWND window, int unused);
  virtual int Scroll(PM_HWND window, long dx, long dy);
  virtual int Clip(PM_HWND window, oscPS &ps);
  virtual int ClipIntersect(PM_HWND window, oscPS &ps);
  virtual int RestoreClip(oscPS &ps);
  virtual int Invert(PM_HWND window, oscPS &ps);

  void InitBox(PM_HWND window, oscPS &ps);
  void InitRect(PM_HWND window, oscPS *ps);
  void MakeRegion(PM_HWND window, oscPS &ps);
  void MakeRegionIntersect(PM_HWND window, oscPS &ps) { MakeRegion(window, ps); }
  void FreeRegion(oscPS *ps);

  BCLBOOL Empty() const { return rect_.x1() == rect_.x2() && rect_.y1() == rect_.y2(); }
  const bclRect &Rect() const { return rect_; }
  oscPen &Pen() { return pen_; }
  PM_HRGN Region() const { return rgn_; }

 private:
  void Edges(PM_HWND window, oscPS &ps, DrawMode mode, bool inset);
  bclRect rect_;
  oscPen pen_;
  PM_RECT rectl_{};
  PM_POINT box_[5]{};
  PM_HRGN rgn_ = 0;
  PM_HRGN saved_ = 0;
};

// A drawable line between two points, kept as given.
class oscLine : public bclObject {
 public:
  oscLine(long x1, long y1, long x2, long y2, int width = 1, PenStyle type = LINETYPE_SOLID,
          long colour = CLR_NEUTRAL);
  virtual ~oscLine() = default;
  virtual void Draw(PM_HWND window, oscPS &ps, bclRect &unused, DrawMode mode);
  virtual void Draw(PM_HWND window, bclRect &unused, DrawMode mode);
  virtual void Draw(PM_HWND window, oscPS &ps, DrawMode mode);
  virtual void Draw(PM_HWND window, DrawMode mode);
  virtual void Erase(PM_HWND window);
  // Invalidates the strip the line covers: a vertical line the pen's width
  // to its right, any other line the pen's width above its second point.
  virtual int Invalidate(PM_HWND window, int unused);

 private:
  int32_t x1_, y1_, x2_, y2_;
  oscPen pen_;
};

// ---- Text and fonts -----------------------------------------------------------

class oscString : public bclstr {
 public:
  oscString() = default;
  oscString(const char *s) : bclstr(s) {}
  oscString(const oscString &o) = default;
  // Draws the text with (x, y) the top-left corner of its character cell,
  // on the background colour; the PS's colours and background mix are
  // restored. The result of restoring the colour.
  int Draw(PM_HWND window, oscPS &ps, long x, long y, long background, long foreground) const;
  long TextWidth(oscPS &ps) const;
  long TextHeight(oscPS &ps) const;  // the font's line height, 0 when unknown
};

// What a font is asked for (the window manager's logical font attributes).
struct OSC_FATTRS {
  uint16_t recordLength = 56;
  uint16_t selection = 0;  // FATTR_SEL_*
  int32_t match = 0;
  char face[32] = {};
  uint16_t registry = 0;
  uint16_t codePage = 850;
  int32_t maxBaselineExt = 0;
  int32_t avgCharWidth = 0;
  uint16_t type = 0;
  uint16_t fontUse = 2;  // no mixing
};

class oscFont : public bclObject {
 public:
  oscFont(const char *face, short width, short height, uint32_t bold, uint32_t italic);
  oscFont(const char *face, short height, uint32_t bold, uint32_t italic)
      : oscFont(face, 6, height, bold, italic) {}
  // Makes the font local font 1 of the PS and selects it; 0 when the window
  // manager has no match and no substitute.
  int Select(oscPS &ps);
  int Unselect(oscPS &ps);
  void CurSize(oscPS &ps, long *width, long *height) const;
  static void DefSize(long *width, long *height) {
    *width = 6;
    *height = 16;
  }
  int Create() {
    created_ = 1;
    return 1;
  }
  int DeleteFontObject() { return 1; }
  const PM_FONTMETRICS &Metrics() const { return metrics_; }

 private:
  PM_FONTMETRICS metrics_{};
  OSC_FATTRS attrs_;
  uint8_t created_ = 0;
};

// ---- Modules, bitmaps, dragging ---------------------------------------------------

// The resources of a module: its resource file, read as data (the module is
// never loaded). A module that cannot be opened has no resources.
class oscDll : public bclObject {
 public:
  explicit oscDll(const char *name);
  explicit oscDll(const unsigned char *name) : oscDll(reinterpret_cast<const char *>(name)) {}
  // A module given by its handle: no resource file can be named for it here,
  // so it has no resources.
  explicit oscDll(uint32_t module);
  ~oscDll();
  oscDll(const oscDll &) = delete;
  oscDll &operator=(const oscDll &) = delete;
  // The bitmap number of a name in the module's name table (raw data 999);
  // 0 when none.
  uint16_t GetBinData(const char *name) const;
  PM_HBM GetBitmap(const char *name) const { return GetBitmap(GetBinData(name)); }
  PM_HBM GetBitmap(uint16_t number) const;
  // Module names: equal up to a '.' or the end (letter case counts).
  BCLBOOL StringCompare(const char *a, const char *b) const;
  BCLBOOL Equal(const char *name) const;
  const char *Name() const { return name_; }

 private:
  [[maybe_unused]] uint32_t given_ = 0;  // the handle it was made from
  OSD_RESFILE *loaded_ = nullptr;
  OSD_RESFILE *used_ = nullptr;
  char *name_ = nullptr;
};

class oscBitmap : public bclObject {
 public:
  oscBitmap(BMPTYPE type, const char *unused);
  oscBitmap(const oscDll *module, const char *name);
  oscBitmap(const char *module, const char *name);
  // A pooled picture of the bitmap library (key: the caller's context).
  oscBitmap(const char *name, void *key);
  ~oscBitmap();
  oscBitmap(const oscBitmap &) = delete;
  oscBitmap &operator=(const oscBitmap &) = delete;
  void FetchSize();
  // Draws the whole bitmap with its top-left corner at (x, y): 0, or 1 when
  // there is no bitmap or the PS has no handle.
  int Draw(PM_HWND window, oscPS &ps, long x, long y, long rop) const;
  PM_HBM Handle() const { return hbm_; }
  long Width() const { return cx_; }
  long Height() const { return cy_; }
  BCLBOOL Error() const { return error_; }

 private:
  void fromModule(const oscDll &module, const char *name);
  PM_HBM hbm_ = 0;
  PM_HBM pooled_ = 0;
  int32_t cx_ = 0, cy_ = 0;
  uint8_t error_ = 0;
  void *key_ = nullptr;
  char *name_ = nullptr;
};

// A picture captured from a window and dragged over it: each Move puts the
// saved background back and draws the picture at the new place.
class oscBitmapMove : public bclObject {
 public:
  oscBitmapMove(PM_HWND window, long x, long y, long cx, long cy, long dx, long dy);
  ~oscBitmapMove();
  oscBitmapMove(const oscBitmapMove &) = delete;
  oscBitmapMove &operator=(const oscBitmapMove &) = delete;
  void Move(PM_HWND window, long x, long y);
  void Restore(PM_HWND window);
  void ConvertPos(long *x, long *y) const {
    *x -= dx_;
    *y -= dy_;
  }
  void ConvertPos(BclCoordX *x, BclCoordY *y) const {
    *x = *x - dx_;
    *y = *y - dy_;
  }
  BCLBOOL Shown() const { return shown_; }

 private:
  // Copies between the window at the current position and a memory PS.
  void save(PM_HWND window, oscPS &win, oscMemoryPS &into) const;
  void put(oscPS &win, oscMemoryPS &from, uint32_t rop) const;
  uint32_t rop_ = ROP_SRCAND;
  oscMemoryPS *picture_ = nullptr;
  oscMemoryPS *background_ = nullptr;
  PM_HBM pictureBmp_ = 0, backgroundBmp_ = 0;
  int32_t cx_, cy_;
  int32_t x_, y_;
  int32_t dx_, dy_;
  uint8_t shown_ = 0;
};

// Called once by the graph control's start; 1.
int LibHook();
