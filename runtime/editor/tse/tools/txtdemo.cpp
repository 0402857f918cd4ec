// txtdemo: loads a stored text into a text of its own and shows it as the
// text display draws it (codes hidden, or shown with --reveal); --dump lists
// lines, codes and attribute runs; --out writes the text back in the form it
// was read. The input is raw stored text (--raw) or its readable UTF-8 form:
// the escapes as {US} {RS} {GS}, any other byte as {xNN}, "{" as {{,
// line-drawing cells as box glyphs, 160-255 as ISO 8859-1.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "veq/tse.h"
#include "veq/usage.h"

using namespace veq::tse;

namespace {

// The box glyph of a line-drawing cell (its single shape).
std::string cell_glyph(uint8_t code) {
  Tse_Cell c;
  c.set = 19;
  c.glyph = glyph_tab[32 + code - 128];
  return tse_cell_utf8(c);
}

bool from_readable(const std::string &in, std::string &out, std::string &err) {
  out.clear();
  for (size_t i = 0; i < in.size();) {
    const unsigned char b = static_cast<unsigned char>(in[i]);
    if (b == '{') {
      if (in.compare(i, 2, "{{") == 0) { out += '{'; i += 2; continue; }
      size_t e = in.find('}', i);
      if (e == std::string::npos) { err = "unclosed escape at byte " + std::to_string(i); return false; }
      const std::string name = in.substr(i + 1, e - i - 1);
      if (name == "US") out += '\x1f';
      else if (name == "RS") out += '\x1e';
      else if (name == "GS") out += '\x1d';
      else if (name.size() == 3 && name[0] == 'x' && std::isxdigit(static_cast<unsigned char>(name[1])) &&
               std::isxdigit(static_cast<unsigned char>(name[2])))
        out += static_cast<char>(std::stoi(name.substr(1), nullptr, 16));
      else { err = "unknown escape {" + name + "}"; return false; }
      i = e + 1;
      continue;
    }
    if (b < 0x80) { out += static_cast<char>(b); ++i; continue; }
    // One UTF-8 character.
    size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > in.size()) { err = "bad UTF-8 at byte " + std::to_string(i); return false; }
    const std::string ch = in.substr(i, len);
    bool found = false;
    for (int code = 128; code <= 156 && !found; ++code)
      if (cell_glyph(static_cast<uint8_t>(code)) == ch) { out += static_cast<char>(code); found = true; }
    if (!found && len == 2) {
      const int cp = ((b & 0x1F) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3F);
      if (cp >= 0xA0 && cp <= 0xFF) { out += static_cast<char>(cp); found = true; }
    }
    if (!found) { err = "character \"" + ch + "\" has no code"; return false; }
    i += len;
  }
  return true;
}

std::string to_readable(const std::string &raw) {
  std::string out;
  for (unsigned char b : raw) {
    if (b == 0x1F) out += "{US}";
    else if (b == 0x1E) out += "{RS}";
    else if (b == 0x1D) out += "{GS}";
    else if (b == '{') out += "{{";
    else if (b == '\n' || (b >= 0x20 && b < 0x7F)) out += static_cast<char>(b);
    else if (b >= 128 && b <= 156) out += cell_glyph(b);
    else if (b >= 0xA0) { out += static_cast<char>(0xC0 | (b >> 6)); out += static_cast<char>(0x80 | (b & 0x3F)); }
    else { char x[8]; std::snprintf(x, sizeof x, "{x%02X}", b); out += x; }
  }
  return out;
}

const char *code_name(uint8_t c) {
  switch (c) {
    case 1: return "fill"; case 4: return "centre"; case 5: return "decpt"; case 10: return "soft";
    case 11: return "ref"; case 12: return "refend"; case 16: return "tab"; case 17: return "hard";
    case 21: return "close"; case 22: return "close2"; case 26: return "indent"; case 28: return "dectab";
    case 29: return "hblank"; case 31: return "para"; default: return nullptr;
  }
}

const char *const kUsage[] = {
    "usage: txtdemo [--raw] [--reveal] [--dump] [--width N] [--out FILE] FILE",
    "    shows the stored text FILE as the text display draws it (--reveal: with its",
    "    codes); --dump lists lines, codes and runs; --out writes the text back in the",
    "    form it was read; --raw reads raw stored text instead of the readable form",
    nullptr,
};

int usage() { return veq_usageFail(kUsage, 2); }

}  // namespace

int main(int argc, char **argv) {
  if (veq_usage(argc, argv, kUsage, "txtdemo")) return 0;
  bool raw = false, reveal = false, dump = false;
  int width = 78;
  std::string out_path, in_path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--raw") raw = true;
    else if (a == "--reveal") reveal = true;
    else if (a == "--dump") dump = true;
    else if (a == "--out" && i + 1 < argc) out_path = argv[++i];
    else if (a == "--width" && i + 1 < argc) width = std::atoi(argv[++i]);
    else if (!a.empty() && a[0] == '-') return usage();
    else in_path = a;
  }
  if (in_path.empty() || width < 1 || width > 9999) return usage();
  std::ifstream f(in_path, std::ios::binary);
  if (!f) { std::cerr << "txtdemo: cannot read " << in_path << "\n"; return 1; }
  std::stringstream ss;
  ss << f.rdbuf();
  std::string stored = ss.str();
  if (!raw) {
    std::string err, conv;
    if (!from_readable(stored, conv, err)) { std::cerr << "txtdemo: " << in_path << ": " << err << "\n"; return 1; }
    stored = conv;
  }
  Tse_Text text;
  if (!text.ok()) { std::cerr << "txtdemo: no memory\n"; return 1; }
  std::string rest;
  const int r = tse_read_text(0, stored, &rest);
  if (r != 0) std::cerr << "txtdemo: the text did not fit (" << r << "), " << rest.size() << " bytes left out\n";
  const std::string bad = tse_check();
  if (!bad.empty()) { std::cerr << "txtdemo: model fault: " << bad << "\n"; return 1; }
  D->reveal = reveal ? 1 : 0;
  // The display: each line in the row of its section, the closing line blank.
  const std::string rule = "+" + std::string(static_cast<size_t>(width), '-') + "+";
  std::cout << rule << "\n";
  std::vector<Tse_Cell> cells;
  for (int l = 0; l + 1 < E->nlines; ++l) {
    tse_disp_cells(E->lines[l].start, E->lines[l + 1].start - 1, width, cells);
    std::string row;
    int n = 0;
    for (const auto &c : cells) {
      if (n >= width) break;
      row += tse_cell_utf8(c);
      ++n;
    }
    std::cout << "|" << row << std::string(static_cast<size_t>(width - n), ' ') << "|\n";
  }
  std::cout << rule << "\n";
  if (dump) {
    std::cout << "text_len " << E->text_len << ", nlines " << E->nlines << "\n";
    for (int l = 0; l < E->nlines; ++l) {
      std::cout << "line " << l << " start " << E->lines[l].start << ":";
      for (int32_t p = E->lines[l].start; p < E->lines[l + 1].start; ++p) {
        const uint8_t c = tse_code(p);
        if (const char *nm = code_name(c)) std::cout << " <" << nm << ">";
        else if (c >= 0x20 && c < 0x7F) std::cout << " " << static_cast<char>(c);
        else std::cout << " 0x" << std::hex << static_cast<int>(c) << std::dec;
      }
      std::cout << "\n";
    }
    for (const Element *e = E->att.sent.next; e != &E->att.sent; e = e->next)
      std::cout << "att " << e->start << "-" << e->end << " 0x" << std::hex << e->att << std::dec << "\n";
    for (const Element *e = E->ind.sent.next; e != &E->ind.sent; e = e->next)
      std::cout << "indent " << e->start << "-" << e->end << " kind " << int(e->ind_kind) << " level "
                << e->level << "\n";
  }
  if (!out_path.empty()) {
    const std::string w = tse_write_text(0, E->text_len - 3);
    std::ofstream o(out_path, std::ios::binary);
    o << (raw ? w : to_readable(w));
    if (!o) { std::cerr << "txtdemo: cannot write " << out_path << "\n"; return 1; }
  }
  return r == 0 ? 0 : 1;
}
