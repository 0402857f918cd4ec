// Text section editor: the stored text format. A text leaves the editor as
// a string of stored lines: characters as they are, control codes as escapes
// after 0x1F, attributes switched on by 0x1E and off by 0x1D with a letter.
#include <cctype>
#include <cstring>

#include "veq/tse.h"

namespace veq::tse {

namespace {

struct Att_Letter {
  uint32_t bit;
  char letter;
};
// The order in which switches are written.
constexpr Att_Letter Att_Letters[] = {
    {0x04, ' '},     {0x40, '"'},     {0x20, '1'},      {0x20000, '2'},
    {0x80, '3'},     {0x10000, '4'},  {0x40000, '5'},   {0x80000, '6'},
    {0x100000, '7'}, {0x200000, '8'}, {0x01, '9'}};

uint32_t letter_bit(uint8_t letter) {
  if (letter == '!') return 0xFF;
  for (const auto &a : Att_Letters)
    if (static_cast<uint8_t>(a.letter) == letter) return a.bit;
  return 0;
}

int switches(char esc, uint32_t bits, std::string &out) {
  int n = 0;
  for (const auto &a : Att_Letters) {
    if ((bits & a.bit) != 0) {
      out += esc;
      out += a.letter;
      ++n;
    }
  }
  return n;
}

void put3(std::string &out, int v) {
  char b[4];
  b[0] = static_cast<char>('0' + (v / 100) % 10);
  b[1] = static_cast<char>('0' + (v / 10) % 10);
  b[2] = static_cast<char>('0' + v % 10);
  out.append(b, 3);
}

}  // namespace

int w_at_diff(uint32_t old_bits, uint32_t new_bits, std::string &out) {
  if ((old_bits & new_bits) != 0 && old_bits != new_bits)
    return switches('\x1d', old_bits & ~new_bits, out) + switches('\x1e', new_bits & ~old_bits, out);
  return switches('\x1d', old_bits, out) + switches('\x1e', new_bits, out);
}

int32_t writ_line(int flags, int32_t first, int32_t last, std::string &out) {
  const size_t at = out.size();
  Element *a = get_element(E->att, first);
  Element *ind = get_element(E->ind, first);
  Element *ref = get_element(E->ref, first);
  auto ref_name = [](const Element *r) {
    std::string m = "\x1f" "1";
    if (r->dcl != nullptr) m += r->dcl->name;
    return m + "\x1f" "=";
  };
  if ((flags & 1) != 0) {
    for (int32_t i = first; i <= last; ++i) {
      uint8_t c = tse_code(i);
      if (c == TSE_CENTRE || c == TSE_INDC) {
        out += "\x1f" "a\n";
        break;
      }
    }
    switches('\x1e', a->att & TSE_ATT_MASK, out);
  }
  bool centre = false, draw = false, refs = false, dectab = false, tab = false, para = false;
  for (int32_t i = first; i <= last; ++i) {
    const uint8_t c = tse_code(i);
    // A variable's begin marker.
    // (A variable left open by its stored text is written whole: begin
    // and end markers, so that it reads back as one.)
    if (i == ref->start && (ref->ref_flags & 3) != 0) {
      // An unexpanded reference: its own codes follow as the name once more.
      out += ((ref->ref_flags & 1) != 0 ? "\x1f" "M" : "\x1f" "T") + ref_name(ref);
      if ((ref->ref_flags & 2) != 0) {
        out += ref_name(ref);
        refs = true;
      }
    }
    const bool in_ref = ref != &E->ref.sent && (ref->ref_flags & 2) != 0 && i >= ref->start;
    if (in_ref && !is_line_end(c)) {
      // (written as its name above)
    } else switch (c) {
      case TSE_FILL: {
        int32_t n = 1;
        // (A run stops where the attribute or the variable changes.)
        while (i + 1 <= last && tse_code(i + 1) == TSE_FILL && i + 1 <= a->end && i + 1 <= ref->end) {
          ++i;
          ++n;
        }
        // Runs longer than three digits are written in pieces.
        while (n > 0) {
          int32_t k = n > 999 ? 999 : n;
          out += "\x1f" "S";
          put3(out, k);
          n -= k;
        }
        break;
      }
      case TSE_CENTRE: out += "\x1f" "2"; centre = true; break;
      case TSE_DECPT: out += "\x1f" "R"; break;
      case TSE_SOFT_LE: out += '\n'; break;
      case TSE_REF_START: out += "\x1f" "1"; refs = true; break;
      case TSE_REF_END: out += "\x1f" "="; break;
      case TSE_TAB: out += "\x1f" "9"; tab = true; break;
      case TSE_HARD_LE:
        if ((flags & 8) == 0) out += "\x1f" "5\n";
        break;
      case TSE_INDC: {
        out += "\x1f" "3";
        put3(out, get_element(E->ind, i)->level);
        break;
      }
      case TSE_DECTAB: out += "\x1f" "8"; dectab = true; break;
      case TSE_HBLANK: out += "\x1f" "4"; break;
      case TSE_PARA_END: out += "\x1f" "H\n"; para = true; break;
      default:
        if (c >= 128 && c <= 159) draw = true;
        out += static_cast<char>(c);
        break;
    }
    // A variable's end marker.
    while (ref != &E->ref.sent && ref->end <= i) {
      if (ref->end == i && (ref->ref_flags & 3) != 0)
        out += ref_name(ref) + ((ref->ref_flags & 1) != 0 ? "\x1f" "Q" : "\x1f" "U");
      ref = ref->next;
    }
    // Every attribute change in the line is written (there is no cap).
    while (a->end <= i && a->next != &E->att.sent) {
      w_at_diff(a->att & TSE_ATT_MASK, a->next->att & TSE_ATT_MASK, out);
      a = a->next;
    }
    if (i >= ind->end && ind->next != &E->ind.sent) {
      if (ind->ind_kind == 1) {
        out += "\x1f" "J";
        put3(out, ind->level);
      }
      ind = get_element(E->ind, i + 1);
    }
  }
  if ((flags & 2) != 0) {
    if (a->start != last + 1) switches('\x1d', a->att & TSE_ATT_MASK, out);
    char letter = 'c';
    if (last >= ind->end || ind->ind_kind != 1) {
      if (para) letter = 0;
      else if (centre) letter = 'd';
      else if (draw) letter = 'e';
      else if (refs) letter = 'f';
      else if (dectab) letter = 'g';
      else if (tab) letter = 'h';
      else letter = 'i';
    }
    // A range that ends with a line end is complete: a marker behind it
    // would be read as a line of its own.
    const uint8_t lc = tse_code(last);
    if (lc == TSE_SOFT_LE || (lc == TSE_HARD_LE && (flags & 8) == 0)) letter = 0;
    if (letter != 0) {
      out += '\x1f';
      out += letter;
    }
  }
  return static_cast<int32_t>(out.size() - at);
}

int32_t writ_ascii_line(int16_t blanks, int32_t first, int32_t last, std::string &out) {
  const size_t at = out.size();
  out.append(static_cast<size_t>(blanks < 0 ? 0 : blanks), ' ');
  for (int32_t i = first; i <= last; ++i) {
    const uint8_t c = tse_code(i);
    switch (c) {
      case 1: case 4: case 11: case 12: case 16: case 26: case 28: case 29: out += ' '; break;
      case 10: case 17: case 31: break;
      case TSE_DECPT: out += static_cast<char>(D != nullptr ? D->dec_sep : '.'); break;
      default: out += static_cast<char>(c); break;
    }
  }
  out += '\n';
  return static_cast<int32_t>(out.size() - at);
}

std::string tse_write_text(int32_t first, int32_t last, int fixed_rows) {
  std::string out;
  if (last < first) return out;
  int16_t l = 0, col = 0;
  ret_line(first, &l, &col);
  for (int i = l; i < E->nlines && E->lines[i].start <= last; ++i) {
    int flags = i == l ? 1 : 0;
    int32_t s = i == l ? first : E->lines[i].start;
    int32_t lend = E->lines[i + 1].start - 1;
    int32_t e = lend;
    if (last <= lend) {
      flags |= 2;
      e = last;
      if (fixed_rows > 0 && i >= fixed_rows - 1) flags |= 8;
    }
    if (D != nullptr && D->ascii_mode != 0)
      writ_ascii_line(i == l ? col : 0, s, e, out);
    else
      writ_line(flags, s, e, out);
  }
  return out;
}

namespace {

struct RW_State {
  uint32_t att = 0;
  int32_t level = 0;
  // The variable the next line continues: 5 inside an expanded value,
  // 6 inside an unexpanded reference, 0 none.
  uint32_t ref_flags = 0;
  Element *ref_dcl = nullptr;
};

// A piece of a reference run among the codes of one stored line.
struct Ref_Piece {
  size_t from, to;  // code indexes, to exclusive (open while to is npos)
  Element *dcl;
  uint32_t flags;
};

// Reads a name behind 0x1F "1": plain characters up to the next escape or
// the line's end, cut to 30 characters; the closing 0x1F "=" is taken too.
std::string read_name(const std::string &data, size_t &at, bool *closed) {
  size_t e = data.find_first_of(std::string("\x1f\x1e\x1d\n", 4), at);
  if (e == std::string::npos) e = data.size();
  std::string name = data.substr(at, e - at);
  if (name.size() > 30) name.resize(30);
  for (char &ch : name)
    if (static_cast<uint8_t>(ch) < 0x20) ch = ' ';
  at = e;
  *closed = at + 1 < data.size() && data[at] == '\x1f' && data[at + 1] == '=';
  if (*closed) at += 2;
  return name;
}

Element *declaration(const std::string &name) {
  Element *d = find_dcl(name);
  if (d == nullptr) d = ins_dcl(name);
  if (d != nullptr) ++d->refs;
  return d;
}

bool three_digits(const std::string &d, size_t at) {
  return at + 3 <= d.size() && std::isdigit(static_cast<unsigned char>(d[at])) &&
         std::isdigit(static_cast<unsigned char>(d[at + 1])) &&
         std::isdigit(static_cast<unsigned char>(d[at + 2]));
}

int digits3(const std::string &d, size_t at) {
  return (d[at] - '0') * 100 + (d[at + 1] - '0') * 10 + (d[at + 2] - '0');
}

bool stop_code(char marker, uint8_t c) {
  switch (marker) {
    case 'c': return c == 4 || c == 26;
    case 'd': return c == 4 || c == 26 || c == 16 || c == 28;
    case 'f': case 'g': return c == 4 || c == 22 || c == 26;
    default: return c == 4 || c == 22;  // 'h', 'i'
  }
}

// Reads one stored line from data[at] into the text at pos. Answers 1 when
// codes were inserted (pos and at advance), 2 when reading stops, -1 when
// the text has no room.
int read_line(RW_State &rw, const std::string &data, size_t &at, int32_t &pos) {
  std::vector<uint8_t> codes;
  std::vector<uint32_t> atts;
  std::vector<std::pair<size_t, int>> marks;  // indent marks: index, level
  std::vector<Ref_Piece> pieces;
  const RW_State rw0 = rw;
  uint8_t le = 0;
  bool line_end = false, stop = false;
  const size_t begin = at;
  // Inside an unexpanded reference its own codes are not read again: the
  // reference is its begin marker's name.
  auto put = [&](uint8_t c) {
    if (rw.ref_flags == 6) return;
    codes.push_back(c);
    atts.push_back(rw.att);
  };
  // Closes the open piece of a variable at the codes read so far.
  auto close_open = [&](uint32_t keep) {
    if (!pieces.empty() && pieces.back().to == std::string::npos) {
      pieces.back().to = codes.size();
      pieces.back().flags |= keep;
    }
    if (keep == 0x04 && rw.ref_flags != 0) {
      rw.ref_flags = 0;
      rw.ref_dcl = nullptr;
    }
  };
  // A variable continued from the line before.
  if (rw.ref_flags != 0) pieces.push_back({0, std::string::npos, rw.ref_dcl, (rw.ref_flags & 3) | 0x04});
  while (at < data.size() && !line_end && !stop) {
    const uint8_t b = static_cast<uint8_t>(data[at++]);
    if (b == '\n') {
      line_end = true;
    } else if (b == 0x1E || b == 0x1D) {
      if (at >= data.size()) break;
      const uint8_t letter = static_cast<uint8_t>(data[at++]);
      const uint32_t bit = letter_bit(letter);
      if (b == 0x1E && letter != '!')
        rw.att |= bit;
      else
        rw.att &= ~bit;
    } else if (b == 0x1F) {
      if (at >= data.size()) break;
      const char k = data[at++];
      switch (k) {
        case '1': {
          bool closed = false;
          const std::string name = read_name(data, at, &closed);
          if (rw.ref_flags != 0) {
            // Inside a variable the name only names its declaration: the
            // first name given wins and counts the variable's one use; the
            // names written again inside it count nothing.
            if (!pieces.empty() && pieces.back().to == std::string::npos && pieces.back().dcl == nullptr) {
              Element *d = declaration(name);
              pieces.back().dcl = d;
              rw.ref_dcl = d;
            }
            break;
          }
          // A reference without markers is a complete unexpanded reference.
          const size_t from = codes.size();
          put(TSE_REF_START);
          for (char ch : name) put(static_cast<uint8_t>(ch));
          put(TSE_REF_END);
          pieces.push_back({from, codes.size(), declaration(name), 0x62});
          break;
        }
        case 'M':
        case 'T': {
          close_open(0x04);
          Element *d = nullptr;
          std::string name;
          if (at + 1 < data.size() && data[at] == '\x1f' && data[at + 1] == '1') {
            at += 2;
            bool closed = false;
            name = read_name(data, at, &closed);
            d = declaration(name);
          }
          const size_t from = codes.size();
          if (k == 'T') {
            put(TSE_REF_START);
            for (char ch : name) put(static_cast<uint8_t>(ch));
            put(TSE_REF_END);
          }
          pieces.push_back({from, std::string::npos, d, (k == 'M' ? 1u : 2u) | 0x24});
          rw.ref_flags = k == 'M' ? 5 : 6;
          rw.ref_dcl = d;
          break;
        }
        case 'Q':
        case 'U':
          if ((k == 'Q' && rw.ref_flags == 5) || (k == 'U' && rw.ref_flags == 6)) {
            if (pieces.empty() || pieces.back().to != std::string::npos)
              pieces.push_back({codes.size(), std::string::npos, rw.ref_dcl, rw.ref_flags & 3});
            pieces.back().to = codes.size();
            pieces.back().flags = (pieces.back().flags | 0x40) & ~4u;
            rw.ref_flags = 0;
            rw.ref_dcl = nullptr;
          }
          break;
        case '2': put(TSE_CENTRE); break;
        case '4': put(TSE_HBLANK); break;
        case '8': put(TSE_DECTAB); break;
        case '9': put(TSE_TAB); break;
        case 'R': put(TSE_DECPT); break;
        case '=': put(TSE_REF_END); break;
        case '3':
          if (three_digits(data, at)) {
            if (rw.ref_flags != 6) marks.emplace_back(codes.size(), digits3(data, at));
            at += 3;
            put(TSE_INDC);
          }
          break;
        case 'J':
          if (three_digits(data, at)) at += 3;
          break;
        case '5': le = D == nullptr || D->heol_stored != 0 ? TSE_HARD_LE : TSE_PARA_END; break;
        case 'H': le = TSE_PARA_END; break;
        case 'S':
          if (three_digits(data, at)) {
            for (int n = digits3(data, at); n > 0; --n) put(TSE_FILL);
            at += 3;
          }
          break;
        case 'a':
          if (codes.empty()) {
            uint8_t before = pos > 0 ? tse_code(pos - 1) : TSE_PARA_END;
            if (before == TSE_HARD_LE) {
              setgap_pos(pos - 1);
              E->buf[E->gap_end] = TSE_PARA_END;
            } else if (before != TSE_PARA_END && !is_line_end(before)) {
              le = TSE_PARA_END;
              line_end = true;
            }
          }
          if (at < data.size() && data[at] == '\n') ++at;
          if (at >= data.size() && !line_end) stop = true;
          break;
        case 'c': case 'd': case 'e': case 'f': case 'g': case 'h': case 'i': {
          if (k == 'e') {
            le = TSE_PARA_END;
            line_end = true;
            break;
          }
          for (int32_t p = pos;; ++p) {
            const uint8_t c = tse_code(p);
            if (is_line_end(c)) {
              if (at - 2 == begin && codes.empty()) stop = true;
              break;
            }
            if (stop_code(k, c)) {
              le = TSE_PARA_END;
              line_end = true;
              break;
            }
          }
          break;
        }
        case 'G': stop = true; break;
        default: break;  // references' markers and unknown letters
      }
    } else if (b == 1 || b == 4 || b == 5 || b == 11 || b == 12 || b == 16 || b == 17 ||
               b == 21 || b == 22 || b == 26 || b == 28 || b == 29 || b == 31 || b == 0x1A ||
               b == 0) {
      put(' ');  // bare control bytes are not codes of a stored text
    } else {
      put(b);
    }
  }
  if (stop) {
    // Nothing of this line remains.
    rw.ref_flags = rw0.ref_flags;
    rw.ref_dcl = rw0.ref_dcl;
    return 2;
  }
  if (line_end) {
    codes.push_back(le != 0 ? le : (D != nullptr && D->ascii_mode != 0 ? TSE_HARD_LE : TSE_SOFT_LE));
    atts.push_back(rw.att);
  }
  // Behind the line: switches and indent ends belong to the next line.
  while (at + 1 < data.size()) {
    const uint8_t b = static_cast<uint8_t>(data[at]);
    if (b == 0x1E || b == 0x1D) {
      const uint32_t bit = letter_bit(static_cast<uint8_t>(data[at + 1]));
      if (b == 0x1E) rw.att |= bit; else rw.att &= ~bit;
      at += 2;
    } else if (b == 0x1F && data[at + 1] == 'J' && three_digits(data, at + 2)) {
      at += 5;
    } else {
      break;
    }
  }
  const int32_t n = static_cast<int32_t>(codes.size());
  if (n == 0) {
    for (const Ref_Piece &pc : pieces) tse_set_ref(pos, 0, pc.dcl, pc.flags);
    return 1;
  }
  const int32_t done = tse_insert(pos, codes.data(), atts.data(), n);
  // Indent runs: an indent mark starts a run of kind 1 that the
  // paragraph's following lines continue; the stretch in front of the mark
  // in its line is kind 2.
  {
    int32_t seg = 0;
    const bool carried = rw.level > 0;
    uint8_t seg_kind = carried ? 1 : 0;
    int16_t seg_level = static_cast<int16_t>(rw.level);
    for (const auto &[idx, level] : marks) {
      const int32_t at_mark = static_cast<int32_t>(idx);
      if (at_mark >= done) break;
      if (at_mark > seg) tse_set_indent(pos + seg, at_mark - seg, seg_kind == 1 ? 1 : 2, seg_level, 0);
      seg = at_mark;
      seg_kind = 1;
      seg_level = static_cast<int16_t>(level);
    }
    const bool para = done > 0 && codes[static_cast<size_t>(done - 1)] == TSE_PARA_END;
    if (seg_kind == 1 && seg < done) tse_set_indent(pos + seg, done - seg, 1, seg_level, para ? 1 : 0);
    rw.level = seg_kind == 1 && !para ? seg_level : 0;
  }
  // Reference runs: the line's codes are plain unless a piece says more.
  if (get_element(E->ref, pos)->ref_flags != 0) tse_set_ref(pos, done, nullptr, 0);
  for (Ref_Piece &pc : pieces) {
    size_t to = pc.to == std::string::npos ? codes.size() : pc.to;
    if (to > static_cast<size_t>(done)) to = static_cast<size_t>(done);
    if (pc.from > to) continue;
    tse_set_ref(pos + static_cast<int32_t>(pc.from), static_cast<int32_t>(to - pc.from), pc.dcl, pc.flags);
  }
  pos += done;
  if (done < n) return -1;
  return 1;
}

// Mends the indent runs around codes read in at [first, last]. Paragraph
// ends read in inside an indented paragraph end its indent there: what
// follows them has no mark and is plain. A mark read in inside a paragraph
// indents the paragraph's rest up to its end or its next mark, and the
// codes read in behind a mark of the paragraph continue that mark's run, so
// that every indent run keeps to one paragraph and ends where it should.
void mend_indents(int32_t first, int32_t last) {
  Run_List &list = E->ind;
  for (Element *r = get_element(list, first); r != &list.sent && r->start <= last; r = r->next) {
    if (r->ind_kind != 1) continue;
    for (int32_t p = std::max(r->start, first); p < r->end && p <= last; ++p) {
      if (tse_code(p) != TSE_PARA_END) continue;
      Element *rest = ind_malloc(p + 1, r->end, 0, r->para_end, 0);
      if (rest == nullptr) return;
      el_link(r, rest, rest);
      r->end = p;
      r->para_end = 1;
      break;
    }
  }
  // The text's last line end and closing code stay outside every run.
  const int32_t tail = E->text_len - 2;
  int32_t p = first > 0 ? first - 1 : 0;
  while (p < tail) {
    Element *r = get_element(list, p);
    if (r == &list.sent || r->start > last + 1) break;
    if (r->ind_kind == 1 && tse_code(r->start) != TSE_INDC && (r->prev == &list.sent || r->prev->para_end != 0)) {
      // A paragraph read in without a mark of its own is plain.
      if (!tse_set_indent(r->start, r->end - r->start + 1, 0, 0, r->para_end)) return;
      r = get_element(list, p);
    }
    Element *nx = r->next;
    if (r->ind_kind == 1 && tse_code(r->end) != TSE_PARA_END && nx != &list.sent && nx->start < tail &&
        tse_code(nx->start) != TSE_INDC) {
      int32_t to = std::min(nx->end, tail - 1);
      int32_t q = nx->start;
      while (q < to && tse_code(q) != TSE_PARA_END) ++q;
      to = q;
      if (!tse_set_indent(nx->start, to - nx->start + 1, 1, r->level, tse_code(to) == TSE_PARA_END ? 1 : 0)) return;
    }
    p = std::max(p + 1, get_element(list, p)->end + 1);
  }
  // A run that now ends on a paragraph end ends its paragraph: the runs
  // made again above may have lost that mark, and without it word wrap
  // would join the run with the next paragraph's.
  for (Element *r = get_element(list, first > 0 ? first - 1 : 0); r != &list.sent && r->start <= last + 1;
       r = r->next)
    if (tse_code(r->end) == TSE_PARA_END) r->para_end = 1;
}

}  // namespace

int tse_read_text(int32_t pos, const std::string &stored, std::string *rest) {
  // The item's string ends at its terminator.
  std::string data = stored.substr(0, std::strlen(stored.c_str()));
  if (pos < 0) pos = 0;
  if (pos > E->text_len - 1) pos = E->text_len - 1;
  RW_State rw;
  E->mode_flags |= 8;
  const int32_t start = pos;
  int16_t start_line = 0, start_col = 0;
  ret_line(start, &start_line, &start_col);
  const int16_t lines_before = E->nlines;
  size_t at = 0;
  int result = 0;
  while (at < data.size()) {
    const size_t line_at = at;
    const int32_t line_pos = pos;
    int r = read_line(rw, data, at, pos);
    if (r == 2) {
      // A stop drops the line; reading goes on behind it when there is more.
      if (at == line_at) break;
      continue;
    }
    if (r < 0 || enough_space() == 0) {
      E->overflow = 0;
      // Inserted before the text's last two lines: nothing of it stays.
      if (start_line < lines_before - 2) {
        del_text(start, pos - 1);
        result = 3;
      } else {
        if (r < 0) {
          del_text(line_pos, pos - 1);
          at = line_at;
        }
        if (rest != nullptr) *rest = data.substr(at);
        result = 1;
      }
      break;
    }
  }
  mend_indents(start, pos);
  E->mode_flags &= static_cast<uint8_t>(~8);
  tse_grow_section();
  return result;
}

}  // namespace veq::tse
