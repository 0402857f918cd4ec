// Graph fields: the text, tagged attributes, look, hit test and packing of
// one field of one step.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ged_mark.h"
#include "ged_user.h"
#include "veq/ged.h"

namespace {

char *copyField(const char *s, size_t n) {
  auto *p = static_cast<char *>(bclObject::operator new[](n + 1));
  if (!p) return nullptr;
  std::memcpy(p, s, n);
  p[n] = 0;
  return p;
}

char *copyField(const char *s) { return s ? copyField(s, std::strlen(s)) : nullptr; }

void freeText(char *&p) {
  bclObject::operator delete[](p);
  p = nullptr;
}

// A decimal number as atoi reads it, without its undefined behaviour on
// overflow: the value wraps in 64 bits and is cut by the caller.
long readNumber(const char *s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  uint64_t v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10 + static_cast<uint64_t>(*s++ - '0');
  return neg ? -static_cast<long>(v & 0x7FFFFFFF) : static_cast<long>(v & 0x7FFFFFFF);
}

bool sameFieldWord(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

std::string rgbText(long colour) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "RGB(%u,%u,%u)", static_cast<unsigned>((colour >> 16) & 0xFF),
                static_cast<unsigned>((colour >> 8) & 0xFF), static_cast<unsigned>(colour & 0xFF));
  return buf;
}

const char *styleWord(uint32_t bold, uint32_t italic) {
  if (bold && italic) return "Bold Italic";
  if (bold) return "Bold";
  if (italic) return "Italic";
  return "Regular";
}

}  // namespace

int ColorRefFromString(char *text, long *colour) {
  *colour = 0;
  if (!text) return 0;
  char *at = nullptr;
  for (char *p = text; *p; ++p)
    if (std::tolower(static_cast<unsigned char>(p[0])) == 'r' && p[1] &&
        std::tolower(static_cast<unsigned char>(p[1])) == 'g' && p[2] &&
        std::tolower(static_cast<unsigned char>(p[2])) == 'b' && p[3] == '(') {
      at = p;
      break;
    }
  if (!at) return 0;
  char *open = std::strchr(at, '(');
  if (!open) return 0;
  char *c1 = std::strchr(open + 1, ',');
  if (!c1) return 0;
  char *c2 = std::strchr(c1 + 1, ',');
  if (!c2) return 0;
  char *close = std::strchr(c2 + 1, ')');
  if (!close) return 0;
  *open = *c1 = *c2 = *close = 0;
  const long r = readNumber(open + 1) & 0xFF, g = readNumber(c1 + 1) & 0xFF, b = readNumber(c2 + 1) & 0xFF;
  *colour = r * 65536 + g * 256 + b;
  return 1;
}

gedGraphField::gedGraphField(oscWindow *window, oscFont *font, gedStepTypeField *link, gedBMList *bitmaps,
                             const oscDll *module, const int32_t *windowCell)
    : window(window), link(link), windowFont(font), bitmaps(bitmaps), module(module) {
  if (gedStepField *d = def()) {
    if (d->FontObject())
      ownFont(d->FontFace(), d->FontWidth(), d->FontSize(), d->FontBold(), d->FontItalic());
    text_ = copyField(d->DefaultText());
    number = static_cast<int16_t>(d->nid);
    layout = d->layout;
    alignment = d->alignment;
    placement = d->placement;
    backSet = d->backSet;
    backColor = d->backColor;
    textSet = d->textSet;
    textColor = d->textColor;
  }
  offerCell(windowCell);
}

bool gedFontCell(oscWindow *window, const oscFont *font, int32_t *width, int32_t *height) {
  if (!window || !font || !window->Client()) return false;
  oscStandardPS ps(window->Client());
  if (!ps.Handle()) return false;
  oscFont made(*font);
  if (!made.Select(ps)) return false;
  const int32_t w = made.Metrics().avgCharWidth, h = made.Metrics().maxBaselineExt;
  made.Unselect(ps);
  if (w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  return true;
}

void gedGraphField::offerCell(const int32_t *windowCell) {
  gedStepField *d = def();
  if (!d || !d->fullWidth) return;
  int32_t w = 0, h = 0;
  oscFont *font = Font();
  if (windowCell && font == windowFont) {
    w = windowCell[0];
    h = windowCell[1];
  } else if (!gedFontCell(window, font, &w, &h)) {
    return;
  }
  {
    d->unitX = w;
    d->unitY = h;
  }
}

gedGraphField::~gedGraphField() {
  freeText(text_);
  freeText(sgml_);
  freeText(face_);
  delete font_;
  bclObject::operator delete[](userData);
}

const char *gedGraphField::ShownText() const {
  if (text_) return text_;
  return def() ? def()->DefaultText() : nullptr;
}

int gedGraphField::Text(const char *text) {
  // Tagged text inside tagged text is parsed again once; deeper it is
  // kept as it stands (each level would walk the rest of the text again).
  if (text && text[0] == '<' && text[1] != '<' && parseDepth_ < 2) return ParseString(text);
  gedStepField *d = def();
  if (d && d->fullWidth)
    frameArea.Rect(x + xShift - 1, y - 1, x + xShift + Width() + 3, y + (d ? d->Height() : 0) + 2);
  freeText(text_);
  if (!text) return 1;
  size_t n = std::strlen(text);
  if (n > 0 && text[0] == '"') {
    // The first and the last character go, whatever the last one is.
    text_ = copyField(n >= 2 ? text + 1 : "", n >= 2 ? n - 2 : 0);
  } else {
    text_ = copyField(text, n);
  }
  return 1;
}

long gedGraphField::Text(char *buffer, long length) const {
  if (!text_ || length <= 0) return 0;
  const long n = static_cast<long>(std::strlen(text_));
  const long k = n < length ? n : length;
  std::memcpy(buffer, text_, static_cast<size_t>(k));
  if (k < length) buffer[k] = 0;
  return k;
}

void gedGraphField::SetBitmap(const char *name) {
  if (!name || !*name || *name == ' ') {
    bitmap = nullptr;
    return;
  }
  gedBitmap *b = bitmaps ? bitmaps->Bitmap(name) : nullptr;
  if (!b) {
    b = new gedBitmap(module, name, name);
    if (b && bitmaps && bitmaps->Insert(b) != 0) {
      delete b;
      b = nullptr;
    }
    // Without a list to own it the picture cannot be kept.
    if (b && !bitmaps) {
      delete b;
      b = nullptr;
    }
  }
  bitmap = b;
}

int gedGraphField::ParseString(const char *tagged) {
  if (!tagged) return 1;
  struct Depth {
    int &d;
    explicit Depth(int &d) : d(d) { ++d; }
    ~Depth() { --d; }
  } depth(parseDepth_);
  std::string work(tagged);
  size_t scan = 0;
  for (;;) {
    const size_t lt = work.find('<', scan);
    if (lt == std::string::npos) return 1;
    const size_t gt = work.find('>', lt + 1);
    if (gt == std::string::npos) return 0;
    const long item = readNumber(work.c_str() + lt + 1);
    const size_t start = gt + 1;
    size_t next = work.find('<', start);
    size_t end = work.size();
    if (next != std::string::npos && next + 1 < work.size() && std::isdigit(static_cast<unsigned char>(work[next + 1])))
      end = next;
    const bool known = item == 1 || item == 2 || (item >= 4 && item <= 8);
    std::string value = known ? work.substr(start, end - start) : std::string();
    switch (item) {
      case 1:
        Text(value.c_str());
        break;
      case 2:
        SetBitmap(value.c_str());
        break;
      case 4:
      case 5: {
        long c = 0;
        if (ColorRefFromString(value.data(), &c)) {
          if (item == 4) {
            textColor = c;
            textSet = 1;
          } else {
            backColor = c;
            backSet = 1;
          }
        }
        break;
      }
      case 6:
        ownFont(value.c_str(), width_, size_ ? size_ : (def() ? def()->FontSize() : 0), bold_, italic_);
        break;
      case 7:
        ownFont(face_ ? face_ : (def() && def()->FontFace() ? def()->FontFace() : "System"), 0,
                static_cast<short>(readNumber(value.c_str())), bold_, italic_);
        break;
      case 8: {
        const uint32_t b = sameFieldWord(value.c_str(), "Bold") || sameFieldWord(value.c_str(), "Bold Italic");
        const uint32_t i = sameFieldWord(value.c_str(), "Italic") || sameFieldWord(value.c_str(), "Bold Italic");
        ownFont(face_ ? face_ : (def() && def()->FontFace() ? def()->FontFace() : "System"), width_, size_, b, i);
        break;
      }
      default:
        break;
    }
    if (next == std::string::npos) return 1;
    scan = start;
  }
}

void gedGraphField::ownFont(const char *face, short width, short size, uint32_t bold, uint32_t italic) {
  char *f = copyField(face ? face : "");
  if (!f) return;
  auto *font = new oscFont(f, width, size, bold, italic);
  if (!font) {
    freeText(f);
    return;
  }
  freeText(face_);
  delete font_;
  face_ = f;
  font_ = font;
  width_ = width;
  size_ = size;
  bold_ = bold;
  italic_ = italic;
}

oscFont *gedGraphField::Font() const {
  if (font_) return font_;
  if (def() && def()->FontObject()) return const_cast<oscFont *>(def()->FontObject());
  return windowFont;
}

void gedGraphField::Font(const char *face, short width, short size) {
  ownFont(face, width, size, bold_, italic_);
  offerCell();
}

void gedGraphField::FontStyle(uint32_t italic, uint32_t bold) {
  if (!face_ && !(def() && def()->FontFace())) return;
  ownFont(face_ ? face_ : def()->FontFace(), width_, size_, bold, italic);
  offerCell();
}

long gedGraphField::Width() const {
  if (drawnWidth) return drawnWidth;
  return def() ? def()->Width() : 0;
}

long gedGraphField::Height() const { return def() ? def()->Height() : 0; }

BCLBOOL gedGraphField::Within(long px, long pictureRight) const {
  const long left = (def() && def()->condition) ? pictureRight + xShift : x + xShift;
  return left <= px && px <= left + Width();
}

void gedGraphField::Invalidate(PM_HWND hwnd, long px, long py) const {
  if (!hwnd) return;
  gedRect(px - 1, py - 1, px + Width() + 3, py + Height() + 2).Invalidate(hwnd, 0);
}

void gedGraphField::InFocus(oscWindow *w) { gedMark(*this, focus, true, w); }

void gedGraphField::NotInFocus(oscWindow *w) { gedMark(*this, focus, false, w); }

void gedGraphField::Select(oscWindow *w) {
  if (Selectable()) gedMark(*this, selected, true, w);
}

void gedGraphField::Deselect(oscWindow *w) { gedMark(*this, selected, false, w); }

void gedGraphField::UserProperty(const void *data) { gedUserCopy(userData, userLength, data); }

// ---- Drawing ---------------------------------------------------------------------

void gedGraphField::DrawFrame(PM_HWND hwnd, oscPS &ps, gedRect &frame, long &background, gedRect &inner) {
  gedStepField *d = def();
  const int pen = d ? d->penSize : 1;
  const bool white = background == CLR_WHITE || background == CLR_BACKGROUND ||
                     (pm_gpiQueryRGBColor(ps.Handle(), 0, static_cast<int32_t>(background)) & 0xFFFFFF) == 0xFFFFFF;
  const bool black = background == CLR_BLACK ||
                     (pm_gpiQueryRGBColor(ps.Handle(), 0, static_cast<int32_t>(background)) & 0xFFFFFF) == 0;
  const long penColour = selected ? CLR_PALEGRAY : (black ? CLR_WHITE : CLR_BLACK);
  long l = frame.Left(), t = frame.Top(), r = frame.Right(), b = frame.Bottom();
  auto shrink = [&] {
    l += pen;
    t += pen;
    r -= pen;
    b -= pen;
  };
  auto lineFrame = [&](PenStyle style) {
    shrink();
    gedRect(l, t, r, b, pen, style, penColour).Draw(hwnd, ps, FM_OVERPAINT);
  };
  auto paintedFill = [&] {
    PM_RECT rc{static_cast<int32_t>(l), static_cast<int32_t>(ps.Height() - b), static_cast<int32_t>(r),
               static_cast<int32_t>(ps.Height() - t)};
    pm_gpiFillRect(ps.Handle(), &rc, static_cast<int32_t>(background));
    gedLine(r - 2, t, r - 2, b, 2, LINETYPE_SOLID, background).Draw(hwnd, ps, FM_OVERPAINT);
  };
  switch (layout) {
    case 0:
      if (d && d->frame) {
        if (white) {
          paintedFill();
          background = CLR_PALEGRAY;
        } else {
          shrink();
          gedRect box(l, t, r, b, pen, LINETYPE_SOLID, penColour);
          if (selected)
            box.DrawOutset(hwnd, ps, FM_OVERPAINT);
          else
            box.DrawInset(hwnd, ps, FM_OVERPAINT);
        }
      }
      break;
    case 1: lineFrame(LINETYPE_SOLID); break;
    case 2: lineFrame(2); break;
    case 3: lineFrame(LINETYPE_DOT); break;
    case 4: lineFrame(3); break;
    case 5: lineFrame(6); break;
    case 6:
    case 7: {
      shrink();
      gedRect box(l, t, r, b, pen, LINETYPE_SOLID, penColour);
      const bool raised = (layout == 6) != (selected != 0);
      if (raised)
        box.DrawOutset(hwnd, ps, FM_OVERPAINT);
      else
        box.DrawInset(hwnd, ps, FM_OVERPAINT);
      break;
    }
    case 8:
      paintedFill();
      background = (!white && !selected) ? CLR_WHITE : CLR_PALEGRAY;
      break;
    default:
      break;
  }
  inner = gedRect(l, t, r, b);
  if (backSet) {
    long fl = l, ft = t, fr = r, fb = b;
    if ((layout == 0 || layout == 1 || layout == 6 || layout == 7) && pen > 2) {
      fl -= pen / 2;
      fr -= pen / 2;
      ft += pen / 2;
      fb += pen / 2;
    }
    int32_t entry = static_cast<int32_t>(backColor & 0xFFFFFF);
    pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_CONSECRGB, 0, 1, &entry);
    PM_RECT rc{static_cast<int32_t>(fl), static_cast<int32_t>(ps.Height() - fb), static_cast<int32_t>(fr),
               static_cast<int32_t>(ps.Height() - ft)};
    pm_gpiFillRect(ps.Handle(), &rc, 0);
    pm_gpiCreateLogColorTable(ps.Handle(), LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
  }
}

void gedGraphField::DrawFocus(PM_HWND hwnd, oscPS &ps, const gedRect &frame) {
  const int pen = def() ? def()->penSize : 1;
  gedRect(frame.Left() + 2, frame.Top() + 2, frame.Right() - 2, frame.Bottom() - 2, pen, LINETYPE_DOT, CLR_BLACK)
      .Draw(hwnd, ps, FM_OVERPAINT);
}

int gedGraphField::Draw(PM_HWND hwnd, oscPS &ps, long px, long py, long shift) {
  gedStepField *d = def();
  if (d && !d->visible) return 0;
  long background = pm_gpiQueryBackColor(ps.Handle());
  oscFont *font = Font();
  if (font) font->Select(ps);
  const char *shown = ShownText();
  oscString text(shown ? shown : "");
  const long textW = shown && *shown ? text.TextWidth(ps) : 0;
  const long textH = shown && *shown ? text.TextHeight(ps) : 0;
  long left;
  if ((d && d->condition) || placement == 1) {
    left = px;
    x = px;
    xShift = 0;
  } else {
    left = x + shift;
    xShift = shift;
  }
  y = py;
  const long top = py;
  long indent = 1;
  const long defW = d ? d->Width() : 0, defH = d ? d->Height() : 0;
  long right;
  if (d && d->fullWidth) {
    long used;
    if (textW < defW) {
      if (alignment == 1) indent = defW - textW - 2;
      if (alignment == 2) indent = ((defW - textW) >> 1) - 1;
      used = defW;
      drawnWidth = 0;
    } else {
      drawnWidth = textW + 1;
      used = textW;
    }
    right = left + used + 2;
  } else {
    if (textW < defW) {
      if (alignment == 1) indent = defW - textW - 1;
      if (alignment == 2) indent = ((defW - textW) >> 1) - 1;
    }
    right = left + defW;
  }
  const long bottom = top + defH;
  const int pen = d ? d->penSize : 1;
  gedRect frame(left, top, right, bottom, pen, LINETYPE_SOLID, CLR_BLACK);
  gedRect inner(left, top, right, bottom);
  // A full-width field that shrank: clear the strip its old frame covered.
  if (!(frameArea.x1() == frameArea.x2() && frameArea.y1() == frameArea.y2())) {
    if (frameArea.x2() > left) {
      gedRect strip(left, top, frameArea.x2(), bottom);
      strip.Invalidate(hwnd, 0);
      PM_RECT rc{static_cast<int32_t>(left), static_cast<int32_t>(ps.Height() - bottom),
                 static_cast<int32_t>(frameArea.x2()), static_cast<int32_t>(ps.Height() - top)};
      pm_gpiFillRect(ps.Handle(), &rc, CLR_BACKGROUND);
    }
    frameArea.Rect(0, 0, 0, 0);
  }
  DrawFrame(hwnd, ps, frame, background, inner);
  long offX = 1, offY = 2;
  if (layout == 6 || layout == 7) {
    offX += pen;
    offY += pen;
    if (alignment == 1) indent -= 2 * pen + 2;
  } else if (layout == 8 || layout == 9) {
    offX = offY = 0;
  } else if (alignment == 1) {
    indent -= pen + 1;
  }
  long il = inner.Left(), it = inner.Top(), ir = inner.Right(), ib = inner.Bottom();
  if (focus) {
    ++offX;
    ++offY;
    il += 2;
    it += 2;
    ir -= 2;
    ib -= 2;
    if (alignment == 1) indent -= 2;
  }
  gedRect clip(il, it, ir, ib);
  clip.Clip(hwnd, ps);
  const long innerW = (right - left) - ((d && d->fullWidth) ? 2 : 0);
  const long p = (layout == 8 || layout == 9) ? 0 : pen;
  for (const gedBitmap *b : {d ? static_cast<const gedBitmap *>(d->bitmap) : nullptr,
                              static_cast<const gedBitmap *>(bitmap)}) {
    if (!b || !b->Handle()) continue;
    long off = 0;
    if (b->Width() < innerW) {
      if (alignment == 1) off = innerW - b->Width() - 1;
      if (alignment == 2) off = ((innerW - b->Width()) >> 1) - 1;
    }
    b->Draw(hwnd, ps, left + off + p, top + p, ROP_SRCCOPY);
  }
  if (shown && *shown) {
    // Entries 16 (background) and 17 (text) hold RGB values.
    int32_t entries[2];
    entries[0] = static_cast<int32_t>(backSet ? (backColor & 0xFFFFFF)
                                              : (pm_gpiQueryRGBColor(ps.Handle(), 0, static_cast<int32_t>(background)) &
                                                 0xFFFFFF));
    entries[1] = static_cast<int32_t>(textSet ? (textColor & 0xFFFFFF)
                                              : (pm_gpiQueryRGBColor(ps.Handle(), 0, CLR_BLACK) & 0xFFFFFF));
    pm_gpiCreateLogColorTable(ps.Handle(), 0, LCOLF_CONSECRGB, 16, 2, entries);
    text.Draw(hwnd, ps, left + offX + indent, top + defH - offY - textH + 2, 16, 17);
    pm_gpiCreateLogColorTable(ps.Handle(), LCOL_RESET, LCOLF_DEFAULT, 0, 0, nullptr);
  }
  clip.RestoreClip(ps);
  if (focus) DrawFocus(hwnd, ps, frame);
  if (font) font->Unselect(ps);
  return 0;
}

// ---- Packing and the tagged text form --------------------------------------------

int gedGraphField::Pack(SDP_ADM *packet) const {
  if (!sdp_naplev(packet, 0, 2, 4, static_cast<uint16_t>(number))) return 0;
  auto text = [&](int nid, const std::string &v) {
    sdp_append(packet, 1, 0, 2, 7, nid, static_cast<uint32_t>(v.size() + 1), v.c_str());
  };
  if (const char *t = ShownText()) text(1, t);
  if (const char *b = BitmapName()) text(2, b);
  if (userLength > 0 && userData)
    sdp_append(packet, 1, 0, 2, userType & 0x0F, 3, static_cast<uint32_t>(userLength), userData);
  if (textSet) text(4, rgbText(textColor));
  if (backSet) text(5, rgbText(backColor));
  if (font_) {
    text(6, face_ ? face_ : "");
    text(7, std::to_string(size_));
    text(8, styleWord(bold_, italic_));
  }
  return sdp_eaplev(packet) ? 1 : 0;
}

int gedGraphField::Unpack(SDP_ADM *packet) {
  bclObject::operator delete[](userData);
  userData = nullptr;
  userType = 0;
  userLength = 0;
  if (!sdp_nrdlev(packet)) return 0;
  // A text item must end in its zero byte; anything else is taken up to
  // its length and no further.
  auto value = [](SDP_ITEM *it) {
    const char *p = reinterpret_cast<const char *>(sdp_data(it));
    const uint32_t n = sdp_dlength(it);
    size_t k = 0;
    while (k < n && p[k]) ++k;
    return std::string(p, k);
  };
  std::string face;
  bool haveFace = false;
  for (int nid = 1; nid <= 8; ++nid) {
    SDP_ITEM *it = sdp_search(packet, SDP_ANY, nid);
    if (!it || sdp_constr(it) || sdp_dlength(it) == 0) continue;
    switch (nid) {
      case 1: Text(value(it).c_str()); break;
      case 2: SetBitmap(value(it).c_str()); break;
      case 3:
        userType = sdp_type(it);
        userLength = static_cast<int32_t>(sdp_dlength(it));
        UserProperty(sdp_data(it));
        break;
      case 4:
      case 5: {
        std::string v = value(it);
        long c = 0;
        if (ColorRefFromString(v.data(), &c)) {
          (nid == 4 ? textColor : backColor) = c;
          (nid == 4 ? textSet : backSet) = 1;
        }
        break;
      }
      case 6:
        face = value(it);
        haveFace = true;
        break;
      case 7:
        if (haveFace) Font(face.c_str(), static_cast<short>(readNumber(value(it).c_str())));
        break;
      case 8:
        if (font_) {
          std::string v = value(it);
          const uint32_t b = sameFieldWord(v.c_str(), "Bold") || sameFieldWord(v.c_str(), "Bold Italic");
          const uint32_t i = sameFieldWord(v.c_str(), "Italic") || sameFieldWord(v.c_str(), "Bold Italic");
          ownFont(face_, width_, size_, b, i);
        }
        break;
    }
  }
  sdp_erdlev(packet);
  return 1;
}

std::string gedGraphField::sgmlBuild() const {
  // Built in a growing string: long texts and names are kept whole.
  std::string s;
  if (const char *t = ShownText()) s += std::string("<1>") + t;
  if (const char *b = BitmapName()) s += std::string("<2>") + b;
  if (textSet) s += "<4>" + rgbText(textColor);
  if (backSet) s += "<5>" + rgbText(backColor);
  if (font_) {
    s += std::string("<6>") + (face_ ? face_ : "");
    s += "<7>" + std::to_string(size_);
    s += std::string("<8>") + styleWord(bold_, italic_);
  }
  return s;
}

const char *gedGraphField::SgmlContents() {
  std::string s = sgmlBuild();
  freeText(sgml_);
  sgml_ = copyField(s.c_str(), s.size());
  return sgml_ ? sgml_ : "";
}

long gedGraphField::SgmlContentsLength() const { return static_cast<long>(sgmlBuild().size()); }

void gedGraphField::UserSize(int32_t size) { gedUserResize(userData, userLength, size); }
