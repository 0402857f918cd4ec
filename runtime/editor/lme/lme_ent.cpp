// List sections: entries as item bytes, the layout, sorting, numbering and
// finding an entry by its first letters (veq/lme.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "veq/bind_env.h"
#include "veq/bind_tlv.h"
#include "veq/com_lstx.h"
#include "lme_int.h"

namespace {

constexpr size_t kMaxWidth = 1000;  // widest text the layout counts

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The value offset of the item of length len at p, or 0 when its name runs
// past it.
size_t valueOffset(const uint8_t *p, size_t len) {
  if ((p[0] & 0x08) == 0) return 4;
  const auto *name = reinterpret_cast<const char *>(p + 4);
  const size_t n = strnlen(name, len - 4);
  if (4 + n >= len) return 0;
  size_t off = 4 + n + 1;
  if ((p[0] & 0x10) != 0 && n % 2 == 0) ++off;
  return off <= len ? off : 0;
}

int16_t clamp16(long v) { return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)); }

}  // namespace

bool lme_named(const LmeItem &it, const char *name) {
  if (it.size() <= 4 || (it[0] & 0x08) == 0) return false;
  const auto *n = reinterpret_cast<const char *>(it.data() + 4);
  const size_t nl = strnlen(n, it.size() - 4);
  return nl < it.size() - 4 && std::strcmp(n, name) == 0;
}

uint16_t lme_type(const LmeItem &it) { return it.size() >= 2 ? be16(it.data()) : 0; }
bool lme_isCons(const LmeItem &it) { return it.size() >= 4 && (it[0] & 0x10) != 0; }

std::vector<LmeItem> lme_items(const uint8_t *block, size_t length) {
  std::vector<LmeItem> out;
  size_t p = 0;
  while (p + 4 <= length) {
    const size_t len = be16(block + p + 2);
    if (len < 4 || p + len > length) break;
    if ((block[p] & 0x07) != 5) out.emplace_back(block + p, block + p + len);
    p += len + (len & 1);
  }
  return out;
}

std::vector<LmeItem> lme_inner(const uint8_t *item, size_t room) {
  if (room < 4 || (item[0] & 0x10) == 0) return {};
  const size_t len = std::min<size_t>(be16(item + 2), room);
  if (len < 4) return {};
  const size_t v = valueOffset(item, len);
  if (v == 0) return {};
  return lme_items(item + v, len - v);
}

bool lme_field(const LmeItem &it, const char *name, std::string *text) {
  if (!lme_isCons(it)) return false;
  const uint8_t *item = it.data();
  const size_t len = std::min<size_t>(be16(item + 2), it.size());
  if (len < 4) return false;
  const size_t v0 = valueOffset(item, len);
  if (v0 == 0) return false;
  // Walks the constructor's items in place.
  for (size_t p = v0; p + 4 <= len;) {
    const uint8_t *f = item + p;
    const size_t fl = be16(f + 2);
    if (fl < 4 || p + fl > len) break;
    p += fl + (fl & 1);
    const uint8_t dt = f[0] & 0x07;
    if ((f[0] & 0x08) == 0 || (f[0] & 0x10) != 0 || (dt != 6 && dt != 7)) continue;
    const auto *n = reinterpret_cast<const char *>(f + 4);
    const size_t nl = strnlen(n, fl - 4);
    if (nl == fl - 4 || std::strcmp(n, name) != 0) continue;
    const auto *t = reinterpret_cast<const char *>(f + 4 + nl + 1);
    if (text != nullptr) text->assign(t, strnlen(t, fl - (4 + nl + 1)));
    return true;
  }
  return false;
}

std::string lme_fieldOr(const LmeItem &it, const char *name) {
  std::string t;
  lme_field(it, name, &t);
  return t;
}

LmeItem lme_mktext(const char *name, const std::string &text) {
  const size_t nl = std::strlen(name);
  const std::string t = text.substr(0, 60000);
  const size_t len = 4 + nl + 1 + t.size() + 1;
  LmeItem it{0xCF, 0x00, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
  it.insert(it.end(), name, name + nl + 1);
  it.insert(it.end(), t.begin(), t.end());
  it.push_back(0);
  return it;
}

std::vector<uint8_t> lme_block(const std::vector<LmeItem> &items) {
  std::vector<uint8_t> out;
  for (const LmeItem &it : items) {
    out.insert(out.end(), it.begin(), it.end());
    if (it.size() % 2 != 0) out.push_back(0);
  }
  return out;
}

LmeItem lme_mkcons(uint16_t type, const std::vector<LmeItem> &items) {
  const std::vector<uint8_t> body = lme_block(items);
  const size_t len = 4 + body.size();
  if (len > 0xFFFF) return {};
  LmeItem it{static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type), static_cast<uint8_t>(len >> 8),
             static_cast<uint8_t>(len)};
  it.insert(it.end(), body.begin(), body.end());
  return it;
}

std::vector<LmeItem> lme_fromTlv(TLV_ADM *h) {
  std::vector<LmeItem> out;
  if (h == nullptr) return out;
  for (const TLV_ITEMREF *r = tlv_sstart(h); r != nullptr; r = tlv_snext(h)) {
    const uint16_t len = tlv_length(r->item);
    if (len < 4 || r->item + len > h->end || (r->item[0] & 0x07) == 5) continue;
    out.emplace_back(r->item, r->item + len);
  }
  return out;
}

TLV_ADM *lme_toTlv(const std::vector<LmeItem> &items) {
  const std::vector<uint8_t> block = lme_block(items);
  if (block.size() > TLV_MAXBUF - 16) return nullptr;
  TLV_ADM *h = tlv_open(nullptr, static_cast<int32_t>(std::max<size_t>(block.size() + 16, 256)), 0, nullptr, 0,
                        nullptr);
  if (h == nullptr) return nullptr;
  if (!block.empty() && tlv_wall(h, static_cast<int32_t>(block.size()), block.data()) == 0) {
    tlv_close(h);
    return nullptr;
  }
  return h;
}

LME_SR *lme_record(SSM_SD *sd) { return sd != nullptr ? static_cast<LME_SR *>(sd->editor_data) : nullptr; }

int lme_level(const LmeItem &it) {
  std::string il;
  if (!lme_field(it, "il", &il)) return 0;
  int n = 0;
  if (std::sscanf(il.c_str(), "%d", &n) != 1 || n < 1 || n > 4) return 0;
  return n - 1;
}

std::string lme_sortKey(const LmeItem &it, uint32_t subFun) {
  if (!lme_isCons(it)) return " ";
  std::string key;
  if ((subFun & 0x10000000u) != 0 && lme_field(it, "al", &key)) return key;
  if ((subFun & 0x20000000u) != 0 && lme_field(it, "mn", &key)) return key;
  return " ";
}

void lme_shell(std::vector<LmeItem> &ents, uint32_t subFun) {
  const size_t n = ents.size();
  std::vector<std::string> keys(n);
  for (size_t i = 0; i < n; ++i) {
    keys[i] = lme_sortKey(ents[i], subFun);
    for (char &c : keys[i]) c = static_cast<char>(lme_fold(static_cast<unsigned char>(c)));
  }
  auto greater = [](const std::string &a, const std::string &b) {
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  };
  for (size_t gap = n / 2; gap > 0; gap /= 2)
    for (size_t i = gap; i < n; ++i)
      for (size_t j = i; j >= gap && greater(keys[j - gap], keys[j]); j -= gap) {
        std::swap(keys[j - gap], keys[j]);
        std::swap(ents[j - gap], ents[j]);
      }
}

std::string lme_typed() {
  LME_SR *sr = lme_cur != nullptr ? lme_record(lme_cur->sect) : nullptr;
  return sr != nullptr && sr->free_text != nullptr ? std::string(sr->free_text) : std::string();
}

void lme_drawInput(LME_SR *sr) {
  if (sr == nullptr || lme_cur == nullptr || lme_cur->sect == nullptr) return;
  std::string field(sr->inp_width, lme_cur->fill_char);
  const std::string typed = lme_typed();
  field.replace(0, std::min(typed.size(), field.size()), typed.substr(0, field.size()));
  if (!field.empty())
    ssm_geds(lme_cur->sect, sr->inp_row, sr->inp_col, field.c_str(), static_cast<uint16_t>(std::min<size_t>(field.size(), 0xFFFF)));
}

extern "C" {

int lme_cmpsiz(int16_t *lay) {
  LME_SR *sr = lme_cur != nullptr ? lme_record(lme_cur->sect) : nullptr;
  if (sr == nullptr || sr->list == nullptr || lay == nullptr) return 27;
  sr->better = com_genv("VEQ_BETTERLIST") != nullptr ? 1 : 0;
  int h = 0, f = 0, q = 0;
  size_t ha = 0, hm = 0, hg = 0;
  sr->inp_kind = 0;
  auto width = [](const LmeItem &it, const char *name) { return std::min(lme_fieldOr(it, name).size(), kMaxWidth); };
  for (const LmeItem &it : sr->list->heads) {
    const uint16_t t = lme_type(it);
    if (t == 0xD468 || t == 0xD466) {
      (t == 0xD468 ? h : f) += 1;
      ha = std::max(ha, width(it, "al"));
      hm = std::max(hm, width(it, "mn"));
      hg = std::max(hg, width(it, "gu"));
    } else if ((t == 0xD474 || t == 0xD462) && sr->inp_kind == 0) {
      sr->inp_kind = 1;
      const std::vector<LmeItem> in = lme_inner(it.data(), it.size());
      if (!in.empty()) {
        std::string text;
        const size_t v = valueOffset(in[0].data(), in[0].size());
        if (v != 0 && (in[0][0] & 0x07) >= 6)
          text.assign(reinterpret_cast<const char *>(in[0].data() + v), strnlen(reinterpret_cast<const char *>(in[0].data() + v), in[0].size() - v));
        if (text.find("&INP;") != std::string::npos) q = static_cast<int>(std::min(text.size(), kMaxWidth)) - 5;
      }
      (t == 0xD474 ? h : f) += 1;
    }
  }
  int g = 0;
  if (sr->better != 0) {
    sr->inp_kind = 1;
    g = h;
    h += 1;
  }
  sr->head_rows = static_cast<uint16_t>(h);
  sr->foot_rows = static_cast<uint16_t>(f);
  long w[LME_LAY_SIZE] = {};
  for (LmeItem &it : sr->list->ents) {
    if (lme_isCons(it)) {
      const int k = lme_level(it);
      it[1] = static_cast<uint8_t>((it[1] & ~0x07) | k);
      w[2 * k] = std::max<long>(w[2 * k], static_cast<long>(width(it, "al")));
      w[LME_LAY_MW + 2 * k] = std::max<long>(w[LME_LAY_MW + 2 * k], static_cast<long>(width(it, "mn")));
      w[LME_LAY_GW] = std::max<long>(w[LME_LAY_GW], static_cast<long>(width(it, "gu")));
    }
    w[LME_LAY_N] += 1;
  }
  w[0] = std::max<long>(w[0], static_cast<long>(ha));
  w[LME_LAY_MW] = std::max<long>(w[LME_LAY_MW], static_cast<long>(hm));
  w[LME_LAY_GW] = std::max<long>(w[LME_LAY_GW], static_cast<long>(hg));
  long x = 2, t = 2;
  for (int k = 0; k < 4; ++k) {
    w[2 * k + 1] = x;
    if (w[2 * k] != 0) x += w[2 * k] + 2;
    w[LME_LAY_MW + 2 * k + 1] = x;
    t = std::max(t, x + w[LME_LAY_MW + 2 * k]);
  }
  for (int k = 0; k < 4; ++k) w[LME_LAY_ROOM + k] = t - w[2 * k + 1];
  w[LME_LAY_W] = t + 2;
  w[LME_LAY_T] = std::max<long>(w[LME_LAY_W], sr->title_w + 14);
  w[LME_LAY_M] = std::max<long>(w[LME_LAY_W] + w[LME_LAY_GW] + 2, sr->title_w + 12);
  if (sr->better != 0) w[LME_LAY_M] = std::max<long>(w[LME_LAY_M], q + 30);
  if (sr->inp_kind == 1) {
    sr->inp_width = static_cast<uint16_t>(std::clamp<long>(w[LME_LAY_M], 0, 32767));
    sr->inp_col = static_cast<uint16_t>(w[LME_LAY_MW + 1]);
  }
  sr->inp_row = static_cast<uint16_t>(g);
  w[LME_LAY_T] += 4;
  w[LME_LAY_M] += 8;
  for (int i = 0; i < LME_LAY_SIZE; ++i) lay[i] = clamp16(w[i]);
  return 0;
}

int lme_sort(uint32_t subFun) {
  LME_SR *sr = lme_cur != nullptr ? lme_record(lme_cur->sect) : nullptr;
  if (sr == nullptr || sr->list == nullptr) return 27;
  if (sr->list->ents.empty()) return 0;
  try {
    lme_shell(sr->list->ents, subFun);
  } catch (...) {
    return 51;
  }
  sr->flags |= LME_REFILL;
  return 0;
}

int lme_sfirst(int mode, const char *text) {
  LME_SR *sr = lme_cur != nullptr ? lme_record(lme_cur->sect) : nullptr;
  if (sr == nullptr || sr->list == nullptr) return -1;
  const std::vector<LmeItem> &ents = sr->list->ents;
  const int n = static_cast<int>(ents.size());
  if (n == 0) return -1;
  if (sr->better != 0) {
    const std::string y = lme_typed();
    if (y.empty()) return -1;
    auto same = [&](const std::string &s) {
      for (size_t i = 0; i < y.size(); ++i)
        if (lme_fold(static_cast<unsigned char>(s[i])) != lme_fold(static_cast<unsigned char>(y[i]))) return false;
      return true;
    };
    auto eq = [&](const std::string &s) { return s.size() == y.size() && same(s); };
    auto begins = [&](const std::string &s) { return s.size() >= y.size() && same(s); };
    for (int i = 0; i < n; ++i)
      if (eq(lme_fieldOr(ents[i], "al")) || eq(lme_fieldOr(ents[i], "mn"))) return i;
    if (mode == 1) return -1;
    for (int i = 0; i < n; ++i)
      if (begins(lme_fieldOr(ents[i], "al")) || begins(lme_fieldOr(ents[i], "mn"))) return i;
    return -1;
  }
  const std::string y = text != nullptr ? text : "";
  auto match = [&](const std::string &s) {
    const size_t m = std::min(s.size(), y.size());
    for (size_t i = 0; i < m; ++i)
      if ((static_cast<unsigned char>(s[i]) & ~0x20u) != (static_cast<unsigned char>(y[i]) & ~0x20u)) return false;
    return mode != 1 || s.size() == y.size();
  };
  const int start = lme_cur->cur >= 0 && lme_cur->cur < n ? lme_cur->cur + 1 : 1;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    std::string s;
    const LmeItem &e = ents[static_cast<size_t>(i)];
    if ((lme_field(e, "al", &s) && match(s)) || (lme_field(e, "mn", &s) && match(s))) return i;
  }
  return -1;
}

}  // extern "C"
