// Object line layouts: one line of at most 200 characters per object,
// built from a format text. Plain characters are copied; "\n", "\t" and
// "\f" are line feed, tab and form feed, any other escaped character is
// itself and a final "\" a blank; "%" [width] ["," column] letter writes a
// field: T the type name, N the object name, A the attribute value (with
// the form attributes "A" n the value of form attribute n), c the counter,
// C Y M D h m s the parts of the last date conversion.
//
// The line starts as 200 blanks; characters at or past column 200 are
// dropped. At the end, when the character at the write position is a
// blank the line ends there without its trailing blanks; otherwise (the
// whole line was written, or a field written earlier through a column
// reaches past the end) it keeps all 200 characters.
#include <cstdio>
#include <string>

#include "dd.h"

namespace {

constexpr int kLine = 200;

class line_builder {
 public:
  line_builder() : buf_(kLine, ' ') {}

  void put(char ch) {
    if (pos_ >= 0 && pos_ < kLine) buf_[static_cast<std::size_t>(pos_)] = ch;
    ++pos_;
  }

  // A text field: at the column when one is set, exactly `width`
  // characters when one is set.
  void text(const std::string &t) {
    moveToColumn();
    if (width_ <= 0) {
      for (char ch : t) put(ch);
      return;
    }
    for (int i = 0; i < width_; ++i) put(i < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(i)] : ' ');
  }

  // A number field: the `width` characters that end with the number's last
  // digit, padded on the left with `pad`; a width beyond ten plus the
  // number's length starts at the pad area's first place and goes on with
  // blanks.
  void number(long n, char pad) {
    moveToColumn();
    const std::string digits = std::to_string(n);
    std::string area(10, pad);
    area += digits;
    if (width_ <= 0) {
      for (char ch : digits) put(ch);
      return;
    }
    const int end = static_cast<int>(area.size());
    const int start = end - width_;
    if (start >= 0) {
      for (int i = start; i < end; ++i) put(area[static_cast<std::size_t>(i)]);
      return;
    }
    for (char ch : area) put(ch);
    for (int i = end; i < width_; ++i) put(' ');
  }

  void setField(int width, int column) {
    width_ = width;
    column_ = column;
  }

  std::string finish() const {
    if (pos_ >= kLine || buf_[static_cast<std::size_t>(pos_)] != ' ') return buf_;
    std::string out = buf_.substr(0, static_cast<std::size_t>(pos_));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

 private:
  void moveToColumn() {
    if (column_ > 0 && column_ < kLine) pos_ = column_;
  }

  std::string buf_;
  int pos_ = 0;
  int width_ = 0, column_ = 0;
};

int readDigits(const std::string &f, std::size_t &i) {
  int n = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    if (n < 100000) n = n * 10 + (f[i] - '0');
    ++i;
  }
  return n;
}

// Builds a line; `values` is the form-value array (null: "A" is `value`).
std::string generate(const std::string &f, const std::string &type, const std::string &name, const std::string &value,
                     const std::vector<std::optional<std::string>> *values, long counter) {
  line_builder b;
  const ddos_date &d = ddos_parts();
  for (std::size_t i = 0; i < f.size();) {
    const char ch = f[i++];
    if (ch == '\\') {
      if (i >= f.size()) {
        b.put(' ');
        break;
      }
      const char e = f[i++];
      b.put(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'f' ? '\f' : e);
      continue;
    }
    if (ch != '%') {
      b.put(ch);
      continue;
    }
    const int width = readDigits(f, i);
    int column = 0;
    if (i < f.size() && f[i] == ',') {
      ++i;
      column = readDigits(f, i);
    }
    if (i >= f.size()) break;
    b.setField(width, column);
    switch (f[i++]) {
      case 'T': b.text(type); break;
      case 'N': b.text(name); break;
      case 'A':
        if (!values) {
          b.text(value);
          break;
        } else {
          std::size_t at = i;
          int n = readDigits(f, at);
          i = at;
          if (n == 0) n = 1;
          if (n <= static_cast<int>(values->size()) && (*values)[static_cast<std::size_t>(n - 1)])
            b.text(*(*values)[static_cast<std::size_t>(n - 1)]);
        }
        break;
      case 'c': b.number(counter, ' '); break;
      case 'C': b.number(d.century, '0'); break;
      case 'Y': b.number(d.year, '0'); break;
      case 'M': b.number(d.month, '0'); break;
      case 'D': b.number(d.day, '0'); break;
      case 'h': b.number(d.hour, '0'); break;
      case 'm': b.number(d.minute, '0'); break;
      case 's': b.number(d.second, '0'); break;
      default: break;
    }
  }
  return b.finish();
}

}  // namespace

std::string ddob_generate(const std::string &format, const std::string &type, const std::string &name,
                          const std::string &value, long counter) {
  return generate(format, type, name, value, nullptr, counter);
}

std::string ddob_generate_layout(const std::string &format, const std::string &type, const std::string &name,
                                 const std::vector<std::optional<std::string>> &values, long counter) {
  return generate(format, type, name, std::string(), &values, counter);
}
