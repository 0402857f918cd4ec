// gedpics: draws the graph editor's 33 pictures and packs them into the
// library's resource file.
//
//   gedpics RESFILE [--bmp DIR] [--sheet PNG]
//
// Each picture is drawn at its size with cairo, without antialiasing, in
// the window manager's 16 default colours on white, and written as a
// 4-bit BMP file ("move" as an 8-bit one). RESFILE receives bitmaps 1 to 33
// and, as raw data 999, the name table: per picture a little-endian u16
// number and the zero-terminated name, in number order, with no closing
// record (resource file layout in osdep/osd_res.cpp). --bmp also writes
// each BMP as DIR/NAME.bmp; --sheet draws a contact sheet, every picture
// enlarged four times under its name.
#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "veq/usage.h"

namespace {

// The window manager's default colour table, index 0 to 15.
constexpr std::array<uint32_t, 16> kPalette = {
    0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
    0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC,
};
enum Colour {
  WHITE = 0, BLUE, RED, PINK, GREEN, CYAN, YELLOW, BLACK,
  DARKGRAY, DARKBLUE, DARKRED, DARKPINK, DARKGREEN, DARKCYAN, BROWN, PALEGRAY
};

struct Pen {
  cairo_t *cr;
  void colour(int c) const {
    const uint32_t v = kPalette[static_cast<size_t>(c)];
    cairo_set_source_rgb(cr, (v >> 16 & 0xFF) / 255.0, (v >> 8 & 0xFF) / 255.0, (v & 0xFF) / 255.0);
  }
  // A filled rectangle of pixels [x, x + w) x [y, y + h).
  void fill(int c, int x, int y, int w, int h) const {
    colour(c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
  }
  // A one-pixel frame around [x, x + w) x [y, y + h).
  void frame(int c, int x, int y, int w, int h) const {
    fill(c, x, y, w, 1);
    fill(c, x, y + h - 1, w, 1);
    fill(c, x, y, 1, h);
    fill(c, x + w - 1, y, 1, h);
  }
  // A one-pixel line between pixel centres.
  void line(int c, double x0, double y0, double x1, double y1) const {
    colour(c);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_stroke(cr);
  }
  void polygon(int c, std::initializer_list<std::pair<double, double>> pts) const {
    colour(c);
    bool first = true;
    for (auto [x, y] : pts) {
      if (first) cairo_move_to(cr, x, y);
      else cairo_line_to(cr, x, y);
      first = false;
    }
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  void disc(int c, double cx, double cy, double r) const {
    colour(c);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  void ring(int c, double cx, double cy, double r) const {
    colour(c);
    cairo_set_line_width(cr, 1);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
};

// ---- The step symbols: a frame in the kind's colour and a glyph ------------

void glyph(const Pen &p, const std::string &kind, int c, int ox) {
  if (kind == "main") {
    p.fill(c, ox + 3, 3, 10, 10);
    p.fill(WHITE, ox + 6, 6, 4, 4);
  } else if (kind == "iter") {
    p.ring(c, ox + 8, 8, 4.5);
    p.polygon(c, {{ox + 10.0, 2.0}, {ox + 14.0, 4.0}, {ox + 10.0, 6.0}});
  } else if (kind == "cond") {
    p.polygon(c, {{ox + 8.0, 2.0}, {ox + 14.0, 8.0}, {ox + 8.0, 14.0}, {ox + 2.0, 8.0}});
    p.fill(WHITE, ox + 7, 7, 2, 2);
  } else if (kind == "select") {
    p.line(c, ox + 3, 8, ox + 7, 8);
    p.line(c, ox + 7, 3, ox + 7, 12);
    for (int y : {3, 8, 12}) p.line(c, ox + 7, y, ox + 12, y);
  } else if (kind == "proc") {
    p.fill(c, ox + 3, 5, 10, 6);
  } else if (kind == "subr") {
    p.frame(c, ox + 2, 4, 12, 8);
    p.line(c, ox + 4, 4, ox + 4, 11);
    p.line(c, ox + 11, 4, ox + 11, 11);
  } else if (kind == "break") {
    p.line(c, ox + 4, 4, ox + 11, 11);
    p.line(c, ox + 11, 4, ox + 4, 11);
    p.line(c, ox + 5, 4, ox + 12, 11);
    p.line(c, ox + 12, 4, ox + 5, 11);
  } else if (kind == "func") {
    p.line(c, ox + 6, 4, ox + 6, 12);
    p.line(c, ox + 6, 4, ox + 10, 4);
    p.line(c, ox + 4, 8, ox + 9, 8);
  } else if (kind == "struct") {
    for (int y : {4, 7, 10}) p.fill(c, ox + 4, y, 8, 2);
  } else if (kind == "except") {
    p.fill(c, ox + 7, 3, 2, 7);
    p.fill(c, ox + 7, 11, 2, 2);
  } else if (kind == "head") {
    p.fill(c, ox + 2, 2, 12, 4);
    p.line(c, ox + 8, 6, ox + 8, 13);
  } else if (kind == "node") {
    p.frame(c, ox + 4, 4, 8, 8);
    p.fill(c, ox + 7, 7, 2, 2);
  } else if (kind == "leaf") {
    p.disc(c, ox + 8, 8, 3.5);
  }
}

// A 16-pixel symbol (or one of 32 with a head bar) of the kind.
void symbol(const Pen &p, int w, const std::string &kind, int c) {
  p.frame(c, 0, 0, w, 16);
  glyph(p, kind, c, w - 16);
  if (w > 16) {  // a head: the bar that leads to its branch
    p.fill(c, 2, 7, w - 18, 2);
  }
}

// ---- Bins ---------------------------------------------------------------

// The store bin: a chest, its lid down or raised.
void storeBin(const Pen &p, bool open) {
  const int w = 52, h = 39;
  p.fill(BROWN, 6, 16, w - 12, h - 18);
  p.frame(BLACK, 6, 16, w - 12, h - 18);
  p.fill(YELLOW, w / 2 - 3, 22, 6, 5);
  p.frame(BLACK, w / 2 - 3, 22, 6, 5);
  if (open) {
    p.polygon(BROWN, {{6.0, 15.0}, {12.0, 1.0}, {w - 6.0, 1.0}, {w - 6.0, 15.0}});
    p.line(BLACK, 6, 15, 12, 1);
    p.line(BLACK, 12, 1, w - 7, 1);
    p.line(BLACK, w - 7, 1, w - 7, 15);
    p.fill(DARKGRAY, 8, 15, w - 16, 2);
  } else {
    p.fill(BROWN, 4, 9, w - 8, 7);
    p.frame(BLACK, 4, 9, w - 8, 7);
  }
}

// The drop bin: a waste bin, its lid on or lifted aside.
void dropBin(const Pen &p, bool open) {
  const int w = 52, h = 37;
  p.polygon(DARKGRAY, {{12.0, 12.0}, {w - 12.0, 12.0}, {w - 15.0, h - 1.0}, {15.0, h - 1.0}});
  for (int x = 18; x <= w - 18; x += 5) p.line(BLACK, x, 15, x, h - 4);
  if (open) {
    p.fill(BLACK, 12, 10, w - 24, 2);
    p.polygon(PALEGRAY, {{w - 20.0, 2.0}, {w - 2.0, 8.0}, {w - 4.0, 11.0}, {w - 22.0, 5.0}});
    p.line(BLACK, w - 21, 3, w - 3, 9);
  } else {
    p.fill(PALEGRAY, 9, 6, w - 18, 5);
    p.frame(BLACK, 9, 6, w - 18, 5);
    p.fill(BLACK, w / 2 - 4, 3, 8, 3);
  }
}

// ---- The table of pictures -----------------------------------------------

struct Picture {
  int number;
  const char *name;
  int width, height, bits;
  std::function<void(const Pen &)> draw;
};

std::vector<Picture> pictures() {
  auto sym = [](int w, const char *kind, int c) {
    return [=](const Pen &p) { symbol(p, w, kind, c); };
  };
  return {
      {1, "comhead", 32, 16, 4, sym(32, "head", DARKGRAY)},
      {2, "comnode", 16, 16, 4, sym(16, "node", DARKGRAY)},
      {3, "comleaf", 16, 16, 4, sym(16, "leaf", DARKGRAY)},
      {4, "commain", 32, 16, 4, sym(32, "main", DARKGRAY)},
      {5, "comiter", 16, 16, 4, sym(16, "iter", DARKGRAY)},
      {6, "comcond", 16, 16, 4, sym(16, "cond", DARKGRAY)},
      {7, "comsel", 16, 16, 4, sym(16, "select", DARKGRAY)},
      {8, "comproc", 16, 16, 4, sym(16, "proc", DARKGRAY)},
      {9, "comsubr", 16, 16, 4, sym(16, "subr", DARKGRAY)},
      {10, "combreak", 16, 16, 4, sym(16, "break", DARKGRAY)},
      {11, "clossave", 52, 39, 4, [](const Pen &p) { storeBin(p, false); }},
      {12, "opensave", 52, 39, 4, [](const Pen &p) { storeBin(p, true); }},
      {13, "closdrop", 52, 37, 4, [](const Pen &p) { dropBin(p, false); }},
      {14, "opendrop", 52, 37, 4, [](const Pen &p) { dropBin(p, true); }},
      {15, "deffunc", 16, 16, 4, sym(16, "func", BLACK)},
      {16, "defstruc", 16, 16, 4, sym(16, "struct", BLACK)},
      {17, "breakpoint", 10, 10, 4, [](const Pen &p) { p.disc(RED, 5, 5, 4.5); }},
      {18, "cursor", 11, 11, 4,
       [](const Pen &p) {
         p.fill(BLACK, 0, 4, 5, 3);
         p.polygon(BLACK, {{5.0, 0.0}, {11.0, 5.5}, {5.0, 11.0}});
       }},
      {19, "except", 16, 16, 4, sym(16, "except", RED)},
      {20, "blnknode", 16, 16, 4, [](const Pen &p) { p.frame(PALEGRAY, 0, 0, 16, 16); }},
      {21, "main", 16, 16, 4, sym(16, "main", BLUE)},
      {22, "iter", 16, 16, 4, sym(16, "iter", DARKGREEN)},
      {23, "cond", 16, 16, 4, sym(16, "cond", DARKCYAN)},
      {24, "select", 16, 16, 4, sym(16, "select", DARKPINK)},
      {25, "proc", 16, 16, 4, sym(16, "proc", DARKBLUE)},
      {26, "subr", 16, 16, 4, sym(16, "subr", BROWN)},
      {27, "break", 16, 16, 4, sym(16, "break", DARKRED)},
      {28, "func", 16, 16, 4, sym(16, "func", PINK)},
      {29, "struct", 16, 16, 4, sym(16, "struct", GREEN)},
      {30, "plus", 7, 7, 4,
       [](const Pen &p) {
         p.frame(DARKGRAY, 0, 0, 7, 7);
         p.fill(BLACK, 2, 3, 3, 1);
         p.fill(BLACK, 3, 2, 1, 3);
       }},
      {31, "minus", 7, 7, 4,
       [](const Pen &p) {
         p.frame(DARKGRAY, 0, 0, 7, 7);
         p.fill(BLACK, 2, 3, 3, 1);
       }},
      {32, "compress", 11, 9, 4,
       [](const Pen &p) {
         p.polygon(BLUE, {{0.0, 0.0}, {11.0, 0.0}, {5.5, 4.0}});
         p.polygon(BLUE, {{0.0, 9.0}, {11.0, 9.0}, {5.5, 5.0}});
       }},
      {33, "move", 16, 32, 8,
       [](const Pen &p) {
         // Three stacked steps and a four-way arrow: steps being dragged.
         for (int i = 0; i < 3; ++i) {
           p.fill(PALEGRAY, 2 + 2 * i, 1 + 4 * i, 10, 8);
           p.frame(DARKBLUE, 2 + 2 * i, 1 + 4 * i, 10, 8);
         }
         p.fill(BLACK, 7, 18, 2, 13);
         p.fill(BLACK, 2, 23, 12, 2);
         p.polygon(BLACK, {{8.0, 15.0}, {11.0, 19.0}, {5.0, 19.0}});
         p.polygon(BLACK, {{8.0, 32.0}, {11.0, 28.0}, {5.0, 28.0}});
         p.polygon(BLACK, {{0.0, 24.0}, {3.0, 21.0}, {3.0, 27.0}});
         p.polygon(BLACK, {{16.0, 24.0}, {13.0, 21.0}, {13.0, 27.0}});
       }},
  };
}

// ---- Output ---------------------------------------------------------------

void put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// The palette index of a drawn pixel: the nearest default colour.
uint8_t indexOf(uint32_t rgb) {
  int best = 0;
  long bestDist = -1;
  for (size_t i = 0; i < kPalette.size(); ++i) {
    long d = 0;
    for (int s = 0; s < 24; s += 8) {
      const long a = long(rgb >> s & 0xFF), b = long(kPalette[i] >> s & 0xFF);
      d += (a - b) * (a - b);
    }
    if (bestDist < 0 || d < bestDist) {
      bestDist = d;
      best = int(i);
    }
  }
  return uint8_t(best);
}

// The picture as a BMP file (Windows information header of 40 bytes, rows
// bottom-up, 4 or 8 bits per pixel).
std::vector<uint8_t> bmpFile(const Picture &pic, cairo_surface_t *s) {
  const int w = pic.width, h = pic.height, bits = pic.bits;
  const uint32_t colours = 1u << bits;
  const uint32_t row = uint32_t((w * bits + 31) / 32 * 4);
  const uint32_t offset = 14 + 40 + 4 * colours;
  const uint32_t size = offset + row * uint32_t(h);
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put32(b, size);
  put32(b, 0);
  put32(b, offset);
  put32(b, 40);
  put32(b, uint32_t(w));
  put32(b, uint32_t(h));
  put16(b, 1);
  put16(b, uint32_t(bits));
  put32(b, 0);  // no compression
  put32(b, row * uint32_t(h));
  put32(b, 2835);
  put32(b, 2835);
  put32(b, colours);
  put32(b, 16);  // the colours in use come first
  for (uint32_t i = 0; i < colours; ++i) {
    const uint32_t v = i < kPalette.size() ? kPalette[i] : 0;
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v >> 16));
    b.push_back(0);
  }
  cairo_surface_flush(s);
  const uint8_t *data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> line(row, 0);
    for (int x = 0; x < w; ++x) {
      uint32_t px;
      std::memcpy(&px, data + y * stride + 4 * x, 4);
      const uint8_t ix = indexOf(px & 0xFFFFFF);
      if (bits == 8) {
        line[size_t(x)] = ix;
      } else {
        line[size_t(x / 2)] |= uint8_t(x % 2 ? ix : ix << 4);
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

cairo_surface_t *render(const Picture &pic) {
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pic.width, pic.height);
  cairo_t *cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  Pen p{cr};
  p.fill(WHITE, 0, 0, pic.width, pic.height);
  pic.draw(p);
  cairo_destroy(cr);
  return s;
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// The contact sheet: each picture enlarged four times in a cell with its
// number and name below.
bool sheet(const std::string &path, const std::vector<Picture> &pics, std::vector<cairo_surface_t *> &surfaces) {
  const int cols = 6, cellW = 240, cellH = 190, scale = 4;
  const int rows = int(pics.size() + cols - 1) / cols;
  cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, cols * cellW, rows * cellH);
  cairo_t *cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 14);
  for (size_t i = 0; i < pics.size(); ++i) {
    const Picture &pic = pics[i];
    const int cx = int(i % cols) * cellW, cy = int(i / cols) * cellH;
    const int pw = pic.width * scale, ph = pic.height * scale;
    const int px = cx + (cellW - pw) / 2, py = cy + 10 + (140 - ph) / 2;
    cairo_save(cr);
    cairo_translate(cr, px, py);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, surfaces[i], 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    const std::string label = std::to_string(pic.number) + " " + pic.name + " " + std::to_string(pic.width) +
                              "x" + std::to_string(pic.height);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, label.c_str(), &ext);
    cairo_move_to(cr, cx + (cellW - ext.x_advance) / 2, cy + cellH - 18);
    cairo_show_text(cr, label.c_str());
  }
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

const char *const kUsage[] = {
    "usage: gedpics RESFILE [--bmp DIR] [--sheet PNG]",
    "    draws the graph editor's 33 pictures and packs them with their name table into",
    "    the resource file RESFILE; --bmp also writes each as DIR/NAME.bmp, --sheet a",
    "    contact sheet of them enlarged four times with their names.",
    nullptr,
};

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "gedpics")) return 0;
  std::string res, bmpDir, sheetPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bmp" && i + 1 < argc) bmpDir = argv[++i];
    else if (a == "--sheet" && i + 1 < argc) sheetPath = argv[++i];
    else if (res.empty() && a[0] != '-') res = a;
    else
      return veq_usageFail(kUsage, 2);
  }
  if (res.empty()) return veq_usageFail(kUsage, 2);
  const std::vector<Picture> pics = pictures();
  std::vector<cairo_surface_t *> surfaces;
  std::vector<uint8_t> file = {'V', 'R', 'E', 'S'};
  put16(file, 1);
  put16(file, uint32_t(pics.size() + 1));
  std::vector<uint8_t> names;
  bool ok = true;
  for (const Picture &pic : pics) {
    surfaces.push_back(render(pic));
    const std::vector<uint8_t> bmp = bmpFile(pic, surfaces.back());
    put16(file, 2);  // bitmap
    put16(file, uint32_t(pic.number));
    put32(file, uint32_t(bmp.size()));
    file.insert(file.end(), bmp.begin(), bmp.end());
    if (!bmpDir.empty()) ok = writeFile(bmpDir + "/" + pic.name + ".bmp", bmp) && ok;
    put16(names, uint32_t(pic.number));
    names.insert(names.end(), pic.name, pic.name + std::strlen(pic.name) + 1);
  }
  put16(file, 9);  // raw data
  put16(file, 999);
  put32(file, uint32_t(names.size()));
  file.insert(file.end(), names.begin(), names.end());
  ok = writeFile(res, file) && ok;
  if (!sheetPath.empty()) ok = sheet(sheetPath, pics, surfaces) && ok;
  for (cairo_surface_t *s : surfaces) cairo_surface_destroy(s);
  if (!ok) {
    std::fprintf(stderr, "gedpics: cannot write the output\n");
    return 1;
  }
  return 0;
}
