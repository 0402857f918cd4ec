// The merge of an electronic form: data references, symbol texts and the
// placeholder walk.
#include <cstring>
#include <vector>

#include "efu.h"
#include "tdp_int.h"
#include "veq/bind.h"
#include "veq/fet.h"
#include "veq/tlv_levl.h"

namespace veq::tdp {
namespace {

constexpr char kEsc = 0x1B;

bool printable(unsigned char c) { return (c >= 32 && c <= 126) || c >= 160; }

// Writes value through the symbol table.
void put(std::string &out, std::string_view value, const EfuSymbols *symbols) {
  for (unsigned char c : value) {
    if (symbols && !(*symbols)[c].empty()) out += (*symbols)[c];
    else out += static_cast<char>(c);
  }
}

// Line n (from 1) of value; none for 0 or past the last line.
std::optional<std::string> lineOf(const std::string &value, long n) {
  if (n < 1) return std::nullopt;
  std::size_t from = 0;
  for (long i = 1; i < n; ++i) {
    const std::size_t lf = value.find('\n', from);
    if (lf == std::string::npos) return std::nullopt;
    from = lf + 1;
  }
  const std::size_t lf = value.find('\n', from);
  return value.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
}

// The value one placeholder text stands for; none when nothing is written.
std::optional<std::string> placeholder(const std::string &text, const EfuData &data, const EfuMergeSpec &spec) {
  for (unsigned char c : text)
    if (!printable(c)) return std::nullopt;
  const std::size_t open = text.find_first_of("[(");
  const std::string name = text.substr(0, open);
  std::optional<EfuItem> item = data.find(name);
  if (!item || item->value.empty()) return std::nullopt;
  if (open == std::string::npos) {
    std::string v = item->value;
    for (char &c : v)
      if (c == '\n') c = ' ';
    if (item->dataType == kEfuSignedType && !v.empty() && v[0] == '+') v.erase(0, 1);
    return v;
  }
  if (text[open] == '[') {
    const std::size_t close = text.find(']', open);
    if (close == std::string::npos) return std::nullopt;
    const std::string digits = text.substr(open + 1, close - open - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    std::optional<std::string> line = lineOf(item->value, std::strtol(digits.c_str(), nullptr, 10));
    if (line && item->dataType == kEfuSignedType && !line->empty() && (*line)[0] == '+') line->erase(0, 1);
    return line;
  }
  const std::size_t close = text.find(')', open);
  if (close == std::string::npos) return std::nullopt;
  std::string picture = text.substr(open + 1, close - open - 1);
  int mode = 1;
  if (!picture.empty() && picture[0] == 'R') mode = 3, picture.erase(0, 1);
  else if (!picture.empty() && picture[0] == 'L') mode = 2, picture.erase(0, 1);
  char field[kEfuPictureRoom] = {};
  const EfuFormat format = spec.format ? spec.format : fet_ftvar;
  if (!format(item->value.c_str(), picture.c_str(), mode, field, kEfuPictureRoom, spec.customizing)) return std::nullopt;
  return std::string(field, strnlen(field, sizeof field));
}

}  // namespace

EfuData::EfuData(const char *image) {
  if (!tdp_sound(image)) return;
  const auto *img = reinterpret_cast<const uint8_t *>(image);
  size_ = static_cast<std::size_t>(img[2] << 8 | img[3]);
  if (size_ == 4) {
    empty_ = true;  // header only: no items
    return;
  }
  h_ = tlviopen(comGetDllHandle(), nullptr, const_cast<uint8_t *>(img), nullptr, 0, nullptr);
}

EfuData::~EfuData() {
  if (h_) tlv_close(h_);
}

std::optional<EfuItem> EfuData::find(const std::string &name) const {
  if (!h_ || name.empty()) return std::nullopt;
  TLV_ITEMREF *ref = tlv_sitem(h_, TLV_BYTES, name.c_str());
  if (!ref) return std::nullopt;
  TLV_ITEM *item = ref->item;
  const int32_t room = static_cast<int32_t>(tlv_length(item)) - static_cast<int32_t>(ref->value - item);
  const char *v = reinterpret_cast<const char *>(ref->value);
  EfuItem r;
  r.value.assign(v, room > 0 ? strnlen(v, static_cast<std::size_t>(room)) : 0);
  r.dataType = tlv_typeData(item);
  return r;
}

std::string efu_symtext(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      std::size_t j = i + 1;
      int value = 0;
      while (j < text.size() && j - i <= 3 && text[j] >= '0' && text[j] <= '9') value = value * 10 + (text[j++] - '0');
      if (j > i + 1 && j - i <= 4 && j < text.size() && text[j] == '>' && value < 256) {
        out += static_cast<char>(value);
        i = j;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::optional<std::string> efu_gdat(const std::string &text, const EfuData &data) {
  std::string v = text;
  for (int depth = 0; !v.empty() && v[0] == '%'; ++depth) {
    if (depth == kEfuRefMax) return std::nullopt;
    std::optional<EfuItem> item = data.find(v.substr(1));
    if (!item) return std::nullopt;
    v = item->value;
  }
  return v;
}

int efu_exec(std::string_view form, const EfuData &data, const EfuMergeSpec &spec, std::string &out) {
  out.clear();
  const std::string_view st = spec.startTag, et = spec.endTag;
  if (st.empty() || et.empty() || st == et) return 90;
  const std::size_t maxText = (spec.maxText == 0 || spec.maxText > kEfuTextMax) ? kEfuTextMax : spec.maxText;
  out.reserve(form.size());
  std::size_t pos = 0;  // first byte of the form not yet written
  std::size_t from = 0;  // where the next start tag is looked for
  while (true) {
    std::size_t s = form.find(st, from);
    while (s != std::string_view::npos && s > 0 && form[s - 1] == kEsc) s = form.find(st, s + 1);
    if (s == std::string_view::npos) break;
    const std::size_t textAt = s + st.size();
    const std::size_t e = form.find(et, textAt);
    if (e == std::string_view::npos) break;
    if (e - textAt > maxText) {
      // Too long for a placeholder: the start tag is ordinary bytes.
      from = textAt;
      continue;
    }
    out.append(form.substr(pos, s - pos));
    const std::string text(form.substr(textAt, e - textAt));
    if (std::optional<std::string> v = placeholder(text, data, spec)) put(out, *v, spec.symbols);
    pos = from = e + et.size();
  }
  out.append(form.substr(pos));
  return 0;
}

}  // namespace veq::tdp
