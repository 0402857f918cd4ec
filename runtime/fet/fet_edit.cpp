// Formatting by picture: the analysis of a picture into the edit template
// (fet_mfd), the copy phase into the work field (fet_fcopy), the edit phase
// into the output (fet_edfld), the picture of a variable-decimals picture
// (fet_mflpct) and both phases in one call (fet_ftvar).
//
// The work field of a numeric value: byte 0 the sign ('+' or '-'), then the
// kept integer digits, then, when decimals remain, the template's decimal
// separator and the decimals; zero-filled up to work length + 1. An empty
// value gives an empty work field (no sign byte). An alphanumeric work field
// holds the copied characters.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "veq/fet.h"

int fet_rc = 0;

namespace {

bool is_digit_pos(char c) { return c == 'Z' || c == '9' || c == '0' || c == '$' || c == '#' || c == '*'; }
bool is_sign_char(char c) { return c == '+' || c == '-' || c == '_' || c == '~'; }
char other_sep(char sep) { return sep == ',' ? '.' : ','; }

FET_EDRES &edit_result() {
  static FET_EDRES r;
  return r;
}

// The sign-run bounds of a picture: [a, b) is what lies between a leading
// and a trailing run of + - _ ~ (the trailing run wins when both exist).
void inner_bounds(const char *pic, int len, int &a, int &b) {
  a = 0;
  b = len;
  if (len > 0 && is_sign_char(pic[len - 1])) {
    while (b > 0 && is_sign_char(pic[b - 1])) --b;
  } else {
    while (a < len && is_sign_char(pic[a])) ++a;
  }
}

// The numeric edit, one picture character at a time.
class numeric_edit {
 public:
  numeric_edit(const FET_TEMPLATE &t, const char *digits, int w, bool negative, bool value, const char *pic,
               int len)
      : t_(t), d_(digits), w_(w), neg_(negative), value_(value), pic_(pic), len_(len), mode3_(t.mode == 3) {
    for (int i = 0; i < len; ++i)
      if (is_digit_pos(pic[i]) || pic[i] == t.dsep) ++positions_;
  }

  void run() {
    for (int i = 0; i < len_;) {
      char c = pic_[i];
      if (c == '_' || c == '~') {
        int j = i;
        while (j < len_ && pic_[j] == c) ++j;
        sign_run(c, j - i, i == 0);
        i = j;
        continue;
      }
      one(c, i);
      ++i;
    }
    end_ = static_cast<int>(out_.size());
    out_.append(static_cast<size_t>(trailing_), ' ');
  }

  const std::string &out() const { return out_; }
  int end() const { return end_; }

 private:
  // The work character met by the next consuming position; -1 before the
  // number.
  int next_work() {
    int j = consumed_++ - (positions_ - w_);
    return j >= 0 && j < w_ ? j : -1;
  }

  bool suppressed_float() {
    if (run_len_ > 0) {  // a floating sign-text run shifts one place right
      out_.push_back(out_.back());
      for (int k = static_cast<int>(out_.size()) - 2; k > run_start_; --k) out_[static_cast<size_t>(k)] = out_[static_cast<size_t>(k - 1)];
      out_[static_cast<size_t>(run_start_)] = ' ';
      ++run_start_;
      return true;
    }
    if (!float_) return false;
    char &prev = out_[static_cast<size_t>(float_at_)];
    if (t_.blankFloat || prev == '+' || prev == '-') prev = ' ';
    float_at_ = static_cast<int>(out_.size());
    out_.push_back(float_);
    return true;
  }

  void suppress(bool addsBlank) {
    if (suppressed_float()) return;
    if (mode3_) out_.push_back(' ');
    else if (addsBlank) ++trailing_;
  }

  void digit_or(char c, int j, bool startsAlways) {
    if (sig_) {
      out_.push_back(j >= 0 ? d_[j] : '0');
      return;
    }
    if (j >= 0 && (startsAlways || (d_[j] >= '1' && d_[j] <= '9'))) {
      sig_ = true;
      float_ = 0;
      run_len_ = 0;
      out_.push_back(d_[j]);
      return;
    }
    if (c == '0' && j < 0 && !float_ && !run_len_) {
      if (mode3_) out_.push_back('0');
      else ++trailing_;
      return;
    }
    suppress(true);
  }

  void one(char c, int i) {
    if (c == 'Z' || c == '9' || c == '0') {
      int j = next_work();
      if (c == '9' && j < 0 && value_) {  // a '9' always shows a digit: a leading zero
        sig_ = true;
        float_ = 0;
        run_len_ = 0;
        out_.push_back('0');
        return;
      }
      digit_or(c, j, j >= 0 && (c == '9' || c == '0'));
      return;
    }
    if (c == '$' || c == '#' || c == '*') {
      int j = next_work();
      if (sig_ || (j >= 0 && d_[j] >= '1' && d_[j] <= '9')) {
        digit_or(c, j, true);
        return;
      }
      run_len_ = 0;
      float_ = c;
      float_at_ = static_cast<int>(out_.size());
      out_.push_back(c);
      return;
    }
    if (c == t_.dsep) {
      int j = next_work();
      if (sig_ || j >= 0) {
        sig_ = true;
        float_ = 0;
        run_len_ = 0;
        out_.push_back(t_.dsep);
      } else if (mode3_) {
        out_.push_back(' ');
      }
      return;
    }
    if (c == other_sep(t_.dsep)) {
      if (sig_) out_.push_back(c);
      else suppress(true);
      return;
    }
    if (c == 'B') {
      if (sig_) out_.push_back(' ');
      else if (mode3_) out_.push_back(' ');
      return;
    }
    if (c == '+' || c == '-') {
      if (i == 0 || i == len_ - 1) {
        char shown = c == '+' ? (neg_ ? '-' : '+') : (neg_ ? '-' : ' ');
        if (i == 0 && mode3_ && !sig_) {
          float_ = shown;
          float_at_ = static_cast<int>(out_.size());
        }
        out_.push_back(shown);
      } else if (sig_) {
        out_.push_back(c);
      } else if (mode3_) {
        out_.push_back(' ');
      }
      return;
    }
    out_.push_back(sig_ ? c : ' ');
  }

  void sign_run(char c, int n, bool first) {
    const char *text = neg_ ? t_.negSign : (c == '_' ? t_.posSign : "");
    int tl = static_cast<int>(std::strlen(text));
    int shown = std::min(tl, n);
    int start = static_cast<int>(out_.size());
    out_.append(static_cast<size_t>(n - shown), ' ');
    out_.append(text, static_cast<size_t>(shown));
    if (first && !sig_) {
      run_start_ = start;
      run_len_ = n;
    }
  }

  const FET_TEMPLATE &t_;
  const char *d_;
  int w_;
  bool neg_;
  bool value_;  // the work field holds a value (an empty one has no sign byte)
  const char *pic_;
  int len_;
  bool mode3_;
  int positions_ = 0, consumed_ = 0;
  bool sig_ = false;
  char float_ = 0;  // pending floating symbol and where it was written last
  int float_at_ = 0;
  int run_start_ = 0, run_len_ = 0;  // a floating sign-text run at the start
  int trailing_ = 0;                 // blanks that dropped positions add at the end
  std::string out_;
  int end_ = 0;
};

FET_EDRES *finish(char *output, int picLen, int editedEnd) {
  FET_EDRES &r = edit_result();
  output[picLen] = 0;
  r.end = output + editedEnd;
  r.outEnd = output + picLen;
  r.first = output;
  while (*r.first == ' ') ++r.first;
  r.length = picLen + 1;
  return &r;
}

FET_EDRES *edit(FET_TEMPLATE *t, const char *work, const char *picture, char *output) {
  int len = t->picLen;
  std::memset(output, ' ', static_cast<size_t>(len));
  if (!t->valid || t->kind == 0) return finish(output, len, 0);
  if (t->kind == 1) {
    char fill = t->mask ? t->fill : ' ';
    int vlen = static_cast<int>(strnlen(work, static_cast<size_t>(std::max<int>(t->workLen, len))));
    int pos = 0;
    if (t->mode == 3)
      for (int k = t->workLen - vlen; k > 0 && pos < len; --k) output[pos++] = fill;
    for (int k = 0; k < vlen && pos < len; ++k) output[pos++] = t->mask ? t->fill : work[k];
    return finish(output, len, pos);
  }
  std::string pic(picture, static_cast<size_t>(len));
  const char *digits = work;
  bool negative = false, value = false;
  if (*work == '+' || *work == '-') {
    value = true;
    negative = *work == '-';
    ++digits;
  }
  int w = static_cast<int>(std::strlen(digits));
  if (t->varDec) {
    const char *sep = std::strchr(digits, t->dsep);
    int n = sep ? static_cast<int>(std::strlen(sep + 1)) : 0;
    fet_mflpct(t, picture, len, n, pic.data());
  }
  numeric_edit e(*t, digits, w, negative, value, pic.data(), len);
  e.run();
  const std::string &o = e.out();
  int n = std::min(static_cast<int>(o.size()), len);
  std::memcpy(output, o.data(), static_cast<size_t>(n));
  return finish(output, len, std::min(e.end(), len));
}

}  // namespace

extern "C" {

void fet_mfd(FET_TEMPLATE *t, const char *picture, int length) {
  if (!t || !picture) return;
  int len = length > 0 ? length : static_cast<int>(std::strlen(picture));
  bool alpha = len > 0 && (picture[0] == 'X' || picture[0] == '*');
  for (int i = 1; alpha && i < len; ++i) alpha = picture[i] == picture[0];
  int positions = 0, decimals = 0;
  bool sepSeen = false;
  if (!alpha) {
    for (int i = 0; i < len; ++i) {
      char c = picture[i];
      if (is_digit_pos(c)) {
        ++positions;
        if (sepSeen) ++decimals;
      } else if (c == t->dsep) {
        ++positions;
        sepSeen = true;
        decimals = 0;
      }
    }
  }
  t->kind = alpha ? 1 : 2;
  t->decimals = static_cast<int16_t>(decimals);
  t->picLen = static_cast<uint16_t>(std::min(len, 0xFFFF));
  t->hasDec = 0;
  t->varDec = 0;
  if (t->mode == 1) t->mode = 2;
  if (alpha) {
    t->workLen = t->picLen;
    t->signPos = 0;
    t->maxLen = std::min(t->maxLen, t->workLen);
    return;
  }
  t->workLen = static_cast<uint16_t>(std::min(positions + 1, 0xFFFF));
  if (sepSeen) t->maxLen = static_cast<uint16_t>(std::min<int>(t->maxLen, positions));
  if (len > 0 && (is_sign_char(picture[0]) || is_sign_char(picture[len - 1]))) t->signPos = 1;
  bool var = len > 0 && (picture[len - 1] == t->dsep ||
                         (len > 1 && picture[len - 2] == t->dsep && is_sign_char(picture[len - 1])));
  if (var) {
    t->varDec = 1;
    t->hasDec = 1;
  } else {
    t->hasDec = decimals > 0;
  }
}

int fet_fcopy(int valueLen, const char *value, int kind, int workLen, char *work, int hasDec, int varDec,
              int decimals, char dsep) {
  fet_rc = 0;
  if (workLen < 0) workLen = 0;
  std::memset(work, 0, static_cast<size_t>(workLen) + 1);
  if (valueLen < 0 || !value) valueLen = 0;
  if (kind == 1) {
    int n = std::min(valueLen, workLen);
    for (int i = 0; i < n; ++i) {
      auto c = static_cast<unsigned char>(value[i]);
      work[i] = (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFE) ? static_cast<char>(c) : '?';
    }
    return n + 1;
  }
  if (valueLen == 0) return 1;
  std::string ints, decs;
  char sign = '+';
  bool signSeen = false, sepSeen = false;
  for (int i = 0; i < valueLen; ++i) {
    char c = value[i];
    if (c >= '0' && c <= '9') {
      (sepSeen ? decs : ints).push_back(c);
    } else if (c == '.' || c == ',') {
      if (!sepSeen && ints.empty()) ints.push_back('0');
      sepSeen = true;
    } else if ((c == '+' || c == '-') && !signSeen && (i == 0 || i == valueLen - 1)) {
      sign = c;
      signSeen = true;
    }
  }
  int max = workLen - 1;
  size_t hadInts = ints.size();
  if (!hasDec) {
    decs.clear();
  } else if (varDec) {
    auto total = [&] { return static_cast<int>(ints.size() + decs.size() + (decs.empty() ? 0 : 1)); };
    while (total() > max && ints.size() > 1 && ints[0] == '0') ints.erase(0, 1);
    while (total() > max && !decs.empty()) decs.pop_back();
  } else {
    int d = std::max(decimals, 0);
    int room = std::max(max - d - (d > 0 ? 1 : 0), 0);
    if (static_cast<int>(ints.size()) > room) ints.erase(0, ints.size() - static_cast<size_t>(room));
    if (static_cast<int>(decs.size()) > d) decs.resize(static_cast<size_t>(d));
    decs.append(static_cast<size_t>(d) - decs.size(), '0');
  }
  if (max < 0) max = 0;
  if (static_cast<int>(ints.size()) > max) ints.erase(0, ints.size() - static_cast<size_t>(max));
  if (ints.size() < hadInts) fet_rc = 4;
  std::string out(1, sign);
  out += ints;
  if (!decs.empty()) {
    out.push_back(dsep);
    out += decs;
  }
  if (static_cast<int>(out.size()) > workLen) out.resize(static_cast<size_t>(workLen));
  std::memcpy(work, out.data(), out.size());
  return static_cast<int>(out.size()) + 1;
}

void fet_mflpct(FET_TEMPLATE *t, const char *picture, int length, int n, char *out) {
  if (!t || !picture || !out || length <= 0) return;
  std::memset(out, 0, static_cast<size_t>(length));
  int a = 0, b = length;
  inner_bounds(picture, length, a, b);
  for (int i = 0; i < a; ++i) out[i] = picture[i];
  for (int i = b; i < length; ++i) out[i] = picture[i];
  auto digitChar = [](char c) { return c == 'Z' || c == '9' || c == '0' || c == '$' || c == '*'; };
  if (n > 0) {
    char last = 'Z';
    int free = b - 1;  // rightmost position not yet taken by a digit
    int lowest = b;    // leftmost position reached
    for (int p = b - 1; p >= a; --p) {
      char c = picture[p];
      if (digitChar(c)) {
        while (free >= a && out[free]) --free;
        if (free < a) break;
        out[free] = c;
        last = c;
        lowest = std::min(lowest, free);
        --free;
      } else if (p - n >= a && !out[p - n]) {
        out[p - n] = c;
        lowest = std::min(lowest, p - n);
      }
    }
    for (int p = b - 1; p >= a; --p)
      if (!out[p]) out[p] = last;
    (void)lowest;
    return;
  }
  // n = 0: the trailing separator goes; the rest shifts right over it.
  int sep = b - 1;
  if (sep < a || picture[sep] != t->dsep) {
    std::memcpy(out + a, picture + a, static_cast<size_t>(b - a));
    return;
  }
  char leftmost = 'Z';
  for (int p = a; p < sep; ++p)
    if (digitChar(picture[p])) {
      leftmost = picture[p];
      break;
    }
  for (int p = sep; p > a; --p) out[p] = picture[p - 1];
  out[a] = leftmost;
}

FET_EDRES *fet_edfld(FET_TEMPLATE *t, const char *work, const char *picture, char *output) {
  if (!t || !work || !picture || !output) return nullptr;
  try {
    return edit(t, work, picture, output);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

char *fet_ftvar(const char *value, const char *picture, int mode, char *dest, int size, TLV_ADM *customizing) {
  if (!dest || size <= 0) return dest;
  if (!value) value = "";
  if (!picture) picture = "";
  static FET_TEMPLATE t;
  static bool ready = false;
  if (!ready) {
    fet_ifd(&t, customizing);
    ready = true;
  }
  t.mode = static_cast<uint8_t>(mode);
  fet_mfd(&t, picture, 0);
  auto plain = [&] {
    std::strncpy(dest, value, static_cast<size_t>(size - 1));
    dest[size - 1] = 0;
    return dest;
  };
  int vlen = static_cast<int>(std::strlen(value));
  size_t room = static_cast<size_t>(std::max<int>(vlen, std::max<int>(t.workLen, t.picLen))) + 4;
  std::string work, out;
  try {
    work.assign(room, '\0');
    out.assign(room, '\0');
  } catch (const std::bad_alloc &) {
    return plain();
  }
  fet_fcopy(vlen, value, t.kind, t.workLen, work.data(), t.hasDec, t.varDec, t.decimals, t.dsep);
  FET_EDRES *r = fet_edfld(&t, work.data(), picture, out.data());
  if (!r) return plain();
  size_t n = std::min(static_cast<size_t>(r->end - out.data()), static_cast<size_t>(size - 1));
  std::memcpy(dest, out.data(), n);
  dest[n] = 0;
  return dest;
}

}  // extern "C"
