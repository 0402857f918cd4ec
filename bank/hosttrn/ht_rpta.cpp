// The reply interpretation: a segment's data walked block by block into
// the lines of the journal, screen, document, passbook and self-service
// unit, the totalizers, batch numbers, totals and message texts. Nothing
// is read past the data: a number, header or amount cut by its end counts
// as missing and ends the walk of that segment.
#include <cstdlib>
#include <cstring>

#include "ht_int.h"
#include "upf_int.h"
#include "veq/upf_conf.h"

namespace hts {
namespace {

constexpr std::size_t kLineMax = 300;
constexpr const char *kTag = "hosttrn_rpta";

using veq::upf::format;

bool is_text(unsigned char c) { return c >= 19; }
// The optional last digit of a message number or a line-feed count: a
// digit only, so that the text behind the number is never taken for it.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Per segment.
struct walk {
  const std::string &data;
  std::size_t pos = 0;
  bool end = false;
  bool jrnl = false, docu = false, screen = false, pass = false, self = false;  // destination in force
  bool sal_jrnl = false, sal_docu = false, sal_screen = false, sal_pass = false;
  bool ord_jrnl = false, ord_docu = false, ord_ln = false, ord_pass = false, ord_self = false;
  int orden = 1;
  int n_jrnl = 1, n_ln = 1, n_docu = 1, n_pass = 1, n_est = 1, n_rep = 1;
  std::string line;
  explicit walk(const std::string &d) : data(d) {}
};

void orden(walk &w, bool &given, const char *value) {
  if (given) return;
  given = true;
  upf_pack_item(value, format("orden_%d", w.orden++).c_str());
}

// A number of `n` digit characters at p; -1 when the data ends before.
long digits(const std::string &d, std::size_t p, std::size_t n) {
  if (p > d.size() || d.size() - p < n) return -1;
  long v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = d[p + i];
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  }
  return v;
}

void add_text(walk &w, const std::string &t) {
  // Text beyond the line's 300 characters is dropped up to the line end.
  if (w.line.size() < kLineMax) w.line.append(t, 0, kLineMax - w.line.size());
}

void cut_printer_line(std::string &l, const char *what) {
  if (l.empty() || l.back() != '\n') l += '\n';
  if (l.size() >= kLineMax) {
    l.resize(kLineMax - 1);
    l += '\n';
    upf_log(2, "%s: %s line too big, truncated to %d\n", kTag, what, static_cast<int>(kLineMax));
  }
}

void line_out(walk &w) {
  if (w.line.empty()) return;
  state &s = st();
  if (w.jrnl) {
    std::string l = w.n_jrnl == 1 ? s.header.substr(std::min<std::size_t>(6, s.header.size()), 6) : std::string(7, ' ');
    l += w.line;
    if (l.size() > kLineMax) l.resize(kLineMax);
    upf_pack_item(l.c_str(), format("jrnl_%d", w.n_jrnl++).c_str());
  }
  if (w.screen) upf_pack_item(w.line.c_str(), format("ln_%d", w.n_ln++).c_str());
  if (w.docu) {
    std::string l = w.line;
    cut_printer_line(l, "Document");
    std::size_t from = 0;
    while (from < l.size()) {
      const std::size_t lf = l.find('\n', from);
      upf_pack_item(l.substr(from, lf - from + 1).c_str(), format("docu_%d", w.n_docu++).c_str());
      from = lf + 1;
    }
  }
  if (w.pass) {
    std::string l = w.line;
    cut_printer_line(l, "Passbook");
    upf_pack_item(l.c_str(), format("pass_%d", w.n_pass++).c_str());
  }
  if (w.self) {
    if (w.line.compare(0, 2, "00") == 0)
      upf_pack_item(w.line.c_str(), format("EstadoSeciones_%d", w.n_est++).c_str());
    else
      upf_pack_item(w.line.c_str(), format("RepuestaAutoservicio_%d", w.n_rep++).c_str());
  }
}

// Two digits, or three when the third byte is text; -1 when cut.
long message_number(walk &w, std::string &as_read) {
  const std::string &d = w.data;
  if (d.size() - w.pos < 3) return -1;
  std::size_t n = 2;
  if (d.size() - w.pos >= 4 && is_digit(d[w.pos + 3])) n = 3;
  as_read = d.substr(w.pos + 1, n);
  const long v = digits(d, w.pos + 1, n);
  w.pos += n;
  return v;
}

// One block's text from the current position; the position ends at the
// byte that ended the block.
void rpta005(walk &w, bool totalizer) {
  const std::string &d = w.data;
  w.line.clear();
  if (totalizer) {
    if (d.size() - w.pos < 17) {
      w.end = true;
      w.pos = d.size();
      return;
    }
    const long t = digits(d, w.pos, 2);
    const std::string amount = d.substr(w.pos + 2, 13), dec = d.substr(w.pos + 15, 2);
    w.line = format("TOTALIZADOR %.2s IMPORTE %s,%.2s", d.c_str() + w.pos, fmtimp(amount).c_str(), dec.c_str());
    upf_pack_item(format("%.13s,%.2s", amount.c_str(), dec.c_str()).c_str(), format("tabtot%ld", t).c_str());
    upf_pack_item("true", "update_tot");
    w.pos += 17;
  }
  for (; w.pos < d.size(); ++w.pos) {
    const auto c = static_cast<unsigned char>(d[w.pos]);
    if (is_text(c)) {
      add_text(w, std::string(1, static_cast<char>(c)));
      continue;
    }
    switch (c) {
      case 0:
      case 13:
        w.end = true;
        return;
      case 8: {
        const long n = digits(d, w.pos + 1, 2);
        if (n < 0) break;
        add_text(w, std::string(static_cast<std::size_t>(n), ' '));
        w.pos += 2;
        continue;
      }
      case 9:
      case 10: {
        std::string as_read;
        const long n = message_number(w, as_read);
        if (n < 0) break;
        std::string text = message(c == 9, static_cast<int>(n));
        if (c == 9) {
          text.resize(40, ' ');
        } else {
          upf_pack_item(as_read.c_str(), "no_mensaje");
          if (n == 22) upf_pack_item("true", "contrasientos");
          if (n == 48) upf_pack_item("true", "num_sec_err");
          if (n == 74 && d.size() >= 13) upf_pack_item(d.substr(7, 6).c_str(), "fecha_apertura");
        }
        add_text(w, text);
        continue;
      }
      case 11:
        continue;
      case 12:
        line_out(w);
        w.line.clear();
        continue;
      case 17: {
        if (d.size() - w.pos < 2) break;
        std::size_t k = 1;
        if (d.size() - w.pos >= 3 && is_digit(d[w.pos + 2])) k = 2;
        const long n = digits(d, w.pos + 1, k);
        add_text(w, std::string(static_cast<std::size_t>(n), '\n'));
        if (n > 65) upf_pack_item("SI", "SaltoPagina");
        w.pos += k;
        continue;
      }
      default:
        return;  // the next block's destination
    }
    // A control whose digits the data cuts: nothing more to read.
    w.end = true;
    w.pos = d.size();
    return;
  }
}

bool known_destination(int d) { return (d >= 1 && d <= 7) || d == 14 || d == 16 || d == 17 || d == 18; }

void block(walk &w, int dest) {
  w.jrnl = dest == 1 || dest == 4 || dest == 5 || dest == 7 || dest == 14;
  w.screen = dest == 2 || dest == 4 || dest == 6 || dest == 14;
  w.docu = dest == 3 || dest == 5 || dest == 6 || dest == 14 || dest == 17;
  w.pass = dest == 16;
  w.self = dest == 18;
  if (w.docu) orden(w, w.ord_docu, "docu");
  if (w.screen) orden(w, w.ord_ln, "ln");
  if (w.jrnl) orden(w, w.ord_jrnl, "jrnl");
  if (w.pass) orden(w, w.ord_pass, "pass");
  if (w.self && !w.ord_self) {
    w.ord_self = true;
    upf_pack_item("Autoservicio", "orden_0");
  }
  w.sal_jrnl |= w.jrnl;
  w.sal_docu |= w.docu;
  w.sal_screen |= w.screen;
  w.sal_pass |= w.pass;
  rpta005(w, dest == 7);
  w.jrnl = w.screen = w.docu = w.pass = w.self = false;
}

void rpta001(walk &w) {
  state &s = st();
  while (!w.end && w.pos < w.data.size()) {
    const int dest = static_cast<unsigned char>(w.data[w.pos]);
    upf_log(5, "%s: DELIMITADOR=%.2x\n", kTag, dest);
    if (w.pos > 0) s.last_dest = dest;
    if (dest == 0 || dest == 12) {
      w.end = true;
    } else if (known_destination(dest)) {
      if (dest != 17) ++w.pos;
      block(w, dest);
    } else if (s.segno == 0 || w.pos > 0 || !known_destination(s.last_dest)) {
      ++w.pos;
    } else {
      // The previous segment's block goes on; a byte that ends it at once
      // is stepped over, so the walk always moves on.
      block(w, s.last_dest);
      if (w.pos == 0) ++w.pos;
    }
  }
}

void sal_items(const walk &w) {
  upf_pack_item(w.sal_jrnl ? "true" : "false", "sal_jrnl");
  upf_pack_item(w.sal_docu ? "true" : "false", "sal_docu");
  upf_pack_item(w.sal_screen ? "true" : "false", "sal_screen");
  upf_pack_item(w.sal_pass ? "true" : "false", "sal_passbook");
}

// Batch numbers of transaction 1000 after "DISKETTE".
void rpta002(const std::string &d) {
  const std::size_t at = d.find("DISKETTE");
  if (at == std::string::npos) return;
  const state &s = st();
  std::size_t p = at + 12;
  for (int k = 1; p < d.size() && d[p] != '\x0C'; ++k, p += 3) {
    if (d.size() - p < 3) return;
    const std::string buffer = format("filpto%02d", (s.contrl - 1) * 20 + k - 1);
    upf_pack_buffer(buffer.c_str(), "lot", d.substr(p, 3).c_str());
  }
  if (p >= d.size()) return;
  if (p + 1 >= d.size() || d[p + 1] != '\x0F') upf_log(1, "%s: NO TERMINATION DEL. (0x0F) in RSP\n", kTag);
}

// Totals of an untranslated segment: the workstation, for 1000 and 1001
// the transaction number, and 24 packed amounts.
void rpta003(const std::string &d) {
  const state &s = st();
  auto ws = [](const std::string &t) {
    std::string o = t;
    for (char &c : o) c = static_cast<char>(kEbcToWs[static_cast<unsigned char>(c)]);
    return o;
  };
  if (d.size() < 2) return;
  const std::string pto = ws(d.substr(0, 2));
  std::size_t p = 2;
  std::string buffer;
  if (s.cod_trn == 1000 || s.cod_trn == 1001) {
    if (d.size() < 6) return;
    buffer = "filpto" + pto;
    upf_pack_buffer(buffer.c_str(), "ntr", ws(d.substr(2, 4)).c_str());
    p = 6;
  } else {
    buffer = "totales";
    upf_pack_buffer(buffer.c_str(), "ptoi", pto.c_str());
  }
  for (int i = 1; i <= 24 && d.size() - p >= 8; ++i, p += 8)
    upf_pack_buffer(buffer.c_str(), format("tabtot%d", i).c_str(),
                    packed_amount(reinterpret_cast<const unsigned char *>(d.data() + p)).c_str());
}

// The new opening answer of transaction 1000: a VT not followed by NUL or
// CR, after which LF, '1', '0' come before the next CR.
bool new_opening(const std::string &d) {
  for (std::size_t v = d.find('\x0B'); v != std::string::npos; v = d.find('\x0B', v + 1)) {
    if (v + 1 < d.size() && (d[v + 1] == '\0' || d[v + 1] == '\r')) continue;
    const std::size_t cr = d.find('\r', v + 1);
    const std::size_t to = cr == std::string::npos ? d.size() : cr;
    const std::size_t lf = d.find('\n', v + 1);
    if (lf == std::string::npos || lf >= to) continue;
    const std::size_t one = d.find('1', lf + 1);
    if (one == std::string::npos || one >= to) continue;
    const std::size_t zero = d.find('0', one + 1);
    if (zero != std::string::npos && zero < to) return true;
  }
  return false;
}

void rpta004(const std::string &d) {
  const std::size_t v = d.find('\x0B');
  std::string men = d.substr(v + 1);
  men = men.substr(0, men.find_first_of(std::string("\x0C\0", 2)));
  upf_log(4, "%s: MSG=%s\n", kTag, men.c_str());
  upf_pack_buffer("filfoi", "men1", men.c_str());
  upf_pack_item("new", "apertura");
}

}  // namespace

std::string packed_amount(const unsigned char *p) {
  std::string digits_;
  for (int i = 0; i < 15; ++i) {
    const unsigned nib = i % 2 == 0 ? p[i / 2] >> 4 : p[i / 2] & 0x0F;
    digits_ += static_cast<char>('0' + (nib > 9 ? 0 : nib));
  }
  const bool neg = (p[7] & 0x0F) == 0x0D;
  std::string intpart = digits_.substr(0, 13);
  intpart.erase(0, std::min(intpart.find_first_not_of('0'), intpart.size()));
  if (intpart.empty()) intpart = "0";
  std::string out = intpart + "." + digits_.substr(13, 2);
  if (neg && out != "0.00") out = "-" + out;
  return out;
}

std::string fmtimp(const std::string &text) {
  constexpr std::size_t kWidth = 16;
  if (text.empty()) {
    std::string zero(kWidth, ' ');
    zero.back() = '0';
    return zero;
  }
  const char sign = text[0];
  const bool neg = sign == '-' || (sign >= 'J' && sign <= 'R');
  std::string num = text.substr(1);
  num.erase(0, std::min(num.find_first_not_of('0'), num.size()));
  if (num.empty()) num = "0";
  // The sign, then the digits in groups of three; blanks before them fill
  // the width (built front to back: GCC 12 warns about the inserts when it
  // inlines them).
  std::string grouped(1, neg ? '-' : '+');
  for (std::size_t i = 0; i < num.size(); ++i) {
    if (i > 0 && (num.size() - i) % 3 == 0) grouped += '.';
    grouped += num[i];
  }
  std::string out(grouped.size() < kWidth ? kWidth - grouped.size() : 0, ' ');
  out += grouped;
  return out;
}

std::string message(bool filest, int number) {
  const state &s = st();
  const char *main_key = filest ? "FILEST" : "FILMEN";
  const std::string &path = filest ? s.filest : s.filmen;
  const std::string key = format("MESSAGE_%03d", number);
  int rc = openconf(path.c_str(), main_key, 0);
  if (rc == -3)
    upf_log(1, "%s: CONF_OPEN_ERR, file=%s, key=%s\n", kTag, path.c_str(), main_key);
  else if (rc == -2)
    upf_log(1, "%s: MAIN_KEY_NOT_FOUND, file=%s, key=%s\n", kTag, path.c_str(), main_key);
  else if (rc != 0)
    upf_log(1, "%s: openconf(%s,%s) failed, rc=%d\n", kTag, path.c_str(), main_key, rc);
  std::string text;
  if (rc == 0) {
    const upf_confval v = readconf(key.c_str());
    if (v.status == 0 && v.value) text = v.value;
    else rc = -1;
    closeconf();
  }
  if (rc != 0) {
    upf_log(1, "%s: Could NOT determine %s in %s-file (rc=%d)\n", kTag, key.c_str(), main_key, rc);
    text = key;
  }
  return text;
}

void rpta000(const std::string &data, const std::string &msg_type) {
  const state &s = st();
  walk w(data);
  if (msg_type == "MNS") {
    upf_pack_item(data.c_str(), format("buffer_mns%d", s.segno).c_str());
    rpta001(w);
  } else if (s.segno != 0 || !s.last) {
    if (s.cod_trn == 1000 || s.cod_trn == 1001 || s.cod_trn == 1690) {
      if (s.segno == 0) {
        rpta001(w);
        if (s.cod_trn == 1000) rpta002(data);
      } else if (s.last && !data.empty() && data.back() == '\r') {
        rpta001(w);
      } else {
        rpta003(data);
      }
    } else {
      rpta001(w);
    }
  } else {
    if (s.cod_trn == 1000 && new_opening(data)) {
      upf_log(2, "%s: NEW RSP of TRN 1000\n", kTag);
      rpta004(data);
    }
    rpta001(w);
  }
  sal_items(w);
}

}  // namespace hts
