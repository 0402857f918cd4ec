// Section images: a data section's screen image turned into printer text.
// Fixed characters are copied, blank runs expanded, decorations become
// attribute marks, line-drawing characters are encoded for the renderer, and
// every field is filled with its value from the document data, edited by the
// field's picture.
#include <algorithm>
#include <cstring>
#include <span>

#include "dpf.h"
#include "dpf_dima.h"
#include "tdp_int.h"
#include "veq/dscobj.h"
#include "veq/dse_pattr.h"

namespace veq::tdp {
namespace {

// Image codes.
constexpr uint8_t kRun = 129, kField = 156, kEol = 158, kDimaEnd = 159;
constexpr uint8_t kFill = 1;  // drawn as nothing by the renderer

// Line-drawing sets: single and double.
constexpr char dpf_sldraw[] = "@3ZCYDA?4BESTUFVG=P76RW>O85QX";
constexpr char dpf_dldraw[] = "H:IL<MJ;9KNSTUFVG=P76RW>O85QX";

// The output with its fixed room (four bytes per image position).
struct Out {
  std::string text;
  std::size_t room = 0;
  void put(char c) {
    if (text.size() < room) text += c;
  }
  void put(const std::string &s) {
    for (char c : s) put(c);
  }
};

}  // namespace

void dpf_datt(uint32_t newWord, uint32_t &word, std::string &out) {
  // The four marked bits, in this order.
  static constexpr std::pair<uint32_t, char> kMarked[] = {
      {1u << 31, '3'}, {1u << 30, '"'}, {1u << 29, '1'}, {1u << 26, ' '}};
  for (const auto &[bit, letter] : kMarked)
    if ((newWord ^ word) & bit) {
      char mark[2];
      dse_pattr_mark(newWord, bit, letter, mark);
      out.append(mark, 2);
    }
  word = newWord;
}

std::string dpf_dldc(uint8_t ch, bool &dbl) {
  if (ch == 0) {
    dbl = false;
    return {};
  }
  const char *cur = dbl ? dpf_dldraw : dpf_sldraw;
  const char *other = dbl ? dpf_sldraw : dpf_dldraw;
  if (const char *p = std::strchr(cur, ch))
    return std::string(1, static_cast<char>(128 + (p - cur)));
  if (const char *p = std::strchr(other, ch)) {
    dbl = !dbl;
    return std::string{static_cast<char>(dbl ? 30 : 29), '8', static_cast<char>(128 + (p - other))};
  }
  return " ";
}

std::string dpf_epct(const std::string &picture, int decimals, char point) {
  const int n = static_cast<int>(picture.size());
  if (n == 0 || decimals <= 0) return picture;
  auto isSign = [](char c) { return c == '+' || c == '-'; };
  std::string work(static_cast<std::size_t>(n), ' ');
  // The free area [lo, hi]: everything but a sign at either end.
  int lo = 0, hi = n - 1;
  if (isSign(picture.back())) {
    work.back() = picture.back();
    --hi;
  } else if (isSign(picture.front())) {
    work.front() = picture.front();
    lo = 1;
  }
  int dot = -1;
  for (int i = hi; i >= lo; --i)
    if (picture[static_cast<std::size_t>(i)] == point) {
      dot = i;
      break;
    }
  if (dot < 0 || lo > hi) return picture;
  // From the right: the decimal places, the point, then the picture's integer
  // part as far as it fits; free places left over become digit positions.
  int at = hi;
  for (int i = 0; i < decimals && at >= lo; ++i) work[static_cast<std::size_t>(at--)] = '9';
  if (at >= lo) work[static_cast<std::size_t>(at--)] = point;
  for (int i = dot - 1; i >= lo && at >= lo; --i) work[static_cast<std::size_t>(at--)] = picture[static_cast<std::size_t>(i)];
  for (int i = lo; i <= at; ++i) work[static_cast<std::size_t>(i)] = '9';
  char &first = work[static_cast<std::size_t>(lo)];
  if (first != '9' && first != 'Z') first = '9';
  return work;
}

DpfEdited dpf_efld(const DpfFieldDesc &f, const std::string &value, const std::string &givenPicture, char fill,
                   bool decimalPoint) {
  DpfEdited e;
  const int width = std::max(f.width, 0);
  std::string &o = e.text;
  if (!f.shown || f.blank || f.kind >= 2) {
    o.assign(static_cast<std::size_t>(width), ' ');
    e.significant = 0;
    return e;
  }
  if (f.kind == 1) {
    const char fc = f.masked ? fill : ' ';
    if (f.right && f.length > static_cast<int>(value.size()))
      o.append(static_cast<std::size_t>(f.length - static_cast<int>(value.size())), fc);
    for (char c : value) {
      if (static_cast<int>(o.size()) >= width) break;
      o += f.masked ? fc : c;
    }
    if (static_cast<int>(o.size()) > width) o.resize(static_cast<std::size_t>(width));
    e.significant = static_cast<int>(o.size());
    o.append(static_cast<std::size_t>(width - static_cast<int>(o.size())), ' ');
    return e;
  }
  // Numeric: the sign, then the digits with their own separator. The digit
  // cursor starts value length - 1 characters before the value's end;
  // positions before its first character are outside the value.
  char sign = '+';
  std::string digits = value;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) sign = digits[0], digits.erase(0, 1);
  const char point = decimalPoint ? '.' : ',', group = decimalPoint ? ',' : '.';
  std::string picture = givenPicture;
  if (f.pictureKind == 2) {
    // The value's decimals: its characters behind its first separator,
    // within the value length.
    const std::string within = value.substr(0, static_cast<std::size_t>(std::max(f.length, 0)));
    const std::size_t sep = within.find_first_of(".,");
    const int decimals = sep == std::string::npos ? 0 : static_cast<int>(within.size() - sep - 1);
    if (decimals > 0) picture = dpf_epct(picture, decimals, point);
  }
  const int n = static_cast<int>(picture.size());
  int cursor = static_cast<int>(digits.size()) - std::max(f.length - 1, 0);
  bool started = false, placed = false, pendingSign = false;
  int pad = 0;
  char lastFill = 0;
  std::string signText;
  for (int p = 0; p < n; ++p) {
    const char pc = picture[static_cast<std::size_t>(p)];
    const bool inside = cursor >= 0 && cursor < static_cast<int>(digits.size());
    const char d = inside ? digits[static_cast<std::size_t>(cursor)] : '0';
    auto suppressed = [&] {
      if (placed && lastFill) {
        if ((lastFill == '+' || lastFill == '-') && !o.empty() && o.back() == lastFill) {
          o.back() = ' ';
          o += lastFill;
        } else {
          o += lastFill;
        }
      } else if (f.right) {
        o += ' ';
      } else {
        ++pad;
      }
    };
    auto digit = [&] {
      if (pendingSign && !signText.empty()) {
        o += signText;
        pendingSign = false;
      }
      o += d;
    };
    switch (pc) {
      case '9':
      case '0':
        if (inside) started = true;
        if (started || pc == '9') digit();
        else suppressed();
        ++cursor;
        break;
      case 'Z':
        if (started || d != '0') started = true, digit();
        else suppressed();
        ++cursor;
        break;
      case '$':
      case '*':
      case '#':
        if (d != '0') started = true;
        if (started) digit();
        else o += pc, lastFill = pc;
        placed = true;
        ++cursor;
        break;
      case '+':
      case '-':
        if (p == 0 || p == n - 1) {
          const char shown = sign == pc ? pc : pc == '+' ? '-' : ' ';
          o += shown;
          if (p == 0) placed = true, lastFill = shown;
        } else {
          o += started ? pc : ' ';
        }
        break;
      case '_':
      case '~': {
        int run = 1;
        while (p + run < n && picture[static_cast<std::size_t>(p + run)] == pc) ++run;
        const std::string s = sign == '-' ? "-" : pc == '_' ? "+" : " ";
        if (p == 0) {
          // The sign floats to the first significant digit.
          pendingSign = true;
          signText = s == " " ? "" : s;
          placed = true;
          lastFill = ' ';
          o.append(static_cast<std::size_t>(run - static_cast<int>(signText.size())), ' ');
        } else {
          o.append(static_cast<std::size_t>(run - 1), ' ');
          o += s;
        }
        p += run - 1;
        break;
      }
      case 'B':
        if (started || f.right) o += ' ';
        break;
      default:
        if (pc == point) {
          const bool own = inside && (d == '.' || d == ',');
          if (inside) started = true;
          if (started) o += own ? d : point;
          else suppressed();
          if (own) ++cursor;
        } else if (pc == group) {
          if (started) o += pc;
          else suppressed();
        } else {
          o += started ? pc : ' ';
        }
    }
  }
  if (pendingSign && !signText.empty()) o += signText;
  std::size_t last = o.find_last_not_of(' ');
  e.significant = last == std::string::npos ? 0 : static_cast<int>(last + 1);
  if (f.right) e.significant = static_cast<int>(o.size());
  o.append(static_cast<std::size_t>(pad), ' ');
  if (static_cast<int>(o.size()) < width) o.append(static_cast<std::size_t>(width - static_cast<int>(o.size())), ' ');
  if (static_cast<int>(o.size()) > std::max(width, n)) o.resize(static_cast<std::size_t>(std::max(width, n)));
  e.significant = std::min(e.significant, static_cast<int>(o.size()));
  return e;
}

int dpf_dima(const std::vector<uint8_t> &section, std::string &text, int &lines) {
  text.clear();
  lines = 0;
  if (dsc::dsc_check(std::span<const uint8_t>(section.data(), section.size()))) return kDpfBadItem;
  const uint8_t *obj = section.data();
  const uint32_t total = dsc::rd16(obj, dsc::H_LENGTH);
  const uint32_t size = std::min<uint32_t>(total, static_cast<uint32_t>(section.size()));
  const uint32_t flags = dsc::rd16(obj, dsc::H_FLAGS);
  const bool decimalPoint = (flags & 0x2) != 0, keepWidth = (flags & 0x8) != 0;
  const int rows = obj[dsc::H_USEDROWS], cols = obj[dsc::H_USEDCOLS];
  const uint32_t fields = dsc::rd16(obj, dsc::H_FIELDS);
  uint32_t p = dsc::rd16(obj, dsc::H_STREAM);
  const uint32_t pictures = dsc::rd16(obj, dsc::H_PICTURES);
  Out out;
  out.room = static_cast<std::size_t>(std::max(rows, 1)) * static_cast<std::size_t>(std::max(cols, 1)) * 4 + 10;
  uint32_t word = 0;
  bool dbl = false;
  auto lineDrawing = [&] { return (word & 0x1F) == dsc::kLineDrawing; };
  auto character = [&](uint8_t c) {
    if (lineDrawing()) {
      const std::string conv = dpf_dldc(c, dbl);
      out.put(conv);
    } else {
      out.put(static_cast<char>(c));
    }
  };
  auto attribute = [&](uint32_t newWord) {
    std::string marks;
    dpf_datt(newWord, word, marks);
    out.put(marks);
  };
  if (p == 0) return kOk;
  while (p < size) {
    const uint8_t c = obj[p++];
    if (c == kDimaEnd) break;
    if (c == kEol) {
      out.put('\n');
      ++lines;
    } else if (c == kRun) {
      if (p + 2 > size) break;
      const uint8_t n = obj[p], k = obj[p + 1];
      p += 2;
      for (int i = 0; i < n; ++i) character(k < 32 ? ' ' : k);
    } else if (c >= 130 && c <= 155) {
      for (int i = 0; i < c - 128; ++i) out.put(' ');
    } else if (c == kField) {
      if (p >= size) break;
      const int n = obj[p++];
      if (n < 1 || static_cast<uint32_t>(n) > fields) return kDpfBadItem;
      const uint32_t at = dsc::kHeadLen + dsc::kEntryLen * static_cast<uint32_t>(n - 1);
      if (at + dsc::kEntryLen > size) return kDpfBadItem;
      const uint32_t fl = dsc::rd32(obj, at + dsc::F_FLAGS);
      DpfFieldDesc f;
      f.kind = static_cast<int>(fl & 3);
      f.masked = (fl & dsc::FL_STAR) != 0;
      f.shown = (fl & dsc::FL_SHOWN) != 0;
      f.right = (fl & dsc::FL_LRADJ) != 0;
      f.pictureKind = static_cast<int>(fl >> 20 & 3);
      f.length = static_cast<int>(dsc::rd16(obj, at + dsc::F_MAXIN));
      f.width = static_cast<int>(std::min<uint32_t>(dsc::rd16(obj, at + dsc::F_PICLEN), 255));
      const uint32_t nameAt = dsc::rd16(obj, at + dsc::F_NAME);
      std::string name;
      for (uint32_t i = nameAt; nameAt && i < size && obj[i]; ++i) name += static_cast<char>(obj[i]);
      std::string picture;
      const uint32_t picAt = pictures ? pictures + (fl >> 22) : 0;
      // The pictures lie one behind the other, each as long as its field.
      for (uint32_t i = picAt; f.kind == 0 && picAt && i < size && obj[i] && static_cast<int>(picture.size()) < f.width; ++i)
        picture += static_cast<char>(obj[i]);
      const std::string value = dpf_gfid("%" + name);
      f.blank = (dpf_dnid(name) & 0x10) != 0;
      const DpfEdited e = dpf_efld(f, value, picture, static_cast<char>(kFill), decimalPoint);
      out.put(e.text.substr(0, static_cast<std::size_t>(e.significant)));
      const uint32_t after = dsc::rd16(obj, at + dsc::F_DECO) & 0x0F;
      if (keepWidth && e.significant < static_cast<int>(e.text.size())) {
        attribute(1u << 24);
        out.put(std::string(e.text.size() - static_cast<std::size_t>(e.significant), ' '));
      }
      attribute(dsc::dsc_short_to_word(after));
      // The decoration code behind the field is read as the next code.
    } else if (c < 32) {
      uint32_t newWord;
      if (c & 0x10) {
        const int count = (c & 15) - 1;
        newWord = 0;
        for (int i = 0; i < count; ++i) {
          const uint8_t b = p < size ? obj[p] : 0;
          if (p < size) ++p;
          if (i < 4) newWord = newWord << 8 | b;
        }
      } else {
        newWord = dsc::dsc_short_to_word(c);
      }
      attribute(newWord);
    } else if ((c >= 32 && c <= 127) || c >= 160) {
      character(c);
    }
  }
  text = out.text;
  lines = std::max(rows, lines);
  return kOk;
}

}  // namespace veq::tdp
