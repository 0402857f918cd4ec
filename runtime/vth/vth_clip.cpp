// The window handler's clipboard: plain text, a text section's text and a
// whole TLV buffer. Text sections and TLV buffers travel in the private
// formats "VEQTSE" and "VEQTLV", each put together with a plain-text
// rendering, so that other programs paste the text while the runtime gets
// its data back unchanged. Interface: veq/vth_clip.h.
#include "veq/vth_clip.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "veq/bind_tlv.h"
#include "veq/bind_unit.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/tlv.h"

namespace {

// The registered private formats, made on first use.
PM_ATOM tse_format() {
  static const PM_ATOM f = pm_clipRegisterFormat("VEQTSE");
  return f;
}
PM_ATOM tlv_format() {
  static const PM_ATOM f = pm_clipRegisterFormat("VEQTLV");
  return f;
}

// The thread's anchor block with its message queue (the clipboard belongs
// to a thread that has one); both made when missing.
PM_HAB anchor() {
  PM_HAB h = pm_queryThreadHab();
  if (h == 0) h = pm_initialize();
  if (h != 0) pm_createMsgQueue(h, 0);
  return h;
}

// A text section's plain rendering: its lines through the unit conversion,
// at most limit bytes.
std::string render_text(const char *text, size_t n, size_t limit) {
  std::string out;
  std::vector<char> line(4096);
  const std::string copy(text, n);  // zero-terminated for the conversion
  const char *pos = copy.c_str();
  const char *last = copy.c_str() + (n > 0 ? n - 1 : 0);
  while (pos != nullptr && n > 0 && pos <= last && out.size() < limit) {
    line[0] = '\0';
    const char *next = com_stunit(3, pos, last, line.data(), static_cast<uint16_t>(line.size()));
    out += line.data();
    if (next == pos) break;
    pos = next;
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

// A TLV buffer compacted: its content, and its plain rendering "<name>value"
// item by item (cut at limit bytes). false when the bytes are no buffer.
bool compact_tlv(const uint8_t *data, int32_t length, std::vector<uint8_t> &content, std::string &plain) {
  std::vector<uint8_t> mem(data, data + length);
  mem.resize(static_cast<size_t>(length) + 16);
  TLV_ADM *h = tlv_open(mem.data(), static_cast<int32_t>(mem.size()), length, nullptr, 0, nullptr);
  if (h == nullptr) return false;
  tlv_opt(h);
  const uint8_t *start = tlv_admBufStart(h);
  const int32_t used = tlv_admEffSize(h);
  bool ok = start != nullptr && used >= 0 && used <= length;
  if (ok) content.assign(start, start + used);
  tlv_cerrno();
  for (TLV_ITEMREF *r = ok ? tlv_sstart(h) : nullptr; r != nullptr; r = tlv_snext(h)) {
    TLV_ITEM *item = r->item;
    const uint16_t total = tlv_length(item);
    const char *name = tlv_typeFid(item) != 0 ? tlv_dataFid(item) : "";
    const uint8_t *value = tlv_dataValue(item);
    const uint8_t *end = item + total;
    if (value == nullptr || value > end) continue;
    std::string v(reinterpret_cast<const char *>(value), static_cast<size_t>(end - value));
    v = v.substr(0, std::strlen(v.c_str()));
    plain += "<" + std::string(name != nullptr ? name : "") + ">" + v;
  }
  if (tlv_gerrno() == TLV_ECORRUPT) ok = false;  // no buffer: taken as it came
  tlv_close(h);
  return ok;
}

size_t text_length(const void *data, int32_t length) {
  if (length > 0) return static_cast<size_t>(length);
  return std::strlen(static_cast<const char *>(data));
}

}  // namespace

extern "C" {

int vth_cbput(int format, const void *data, int32_t length, void *) {
  if (length < 0) return -1;
  std::vector<uint8_t> priv;
  std::string plain;
  PM_ATOM fmt = 0;
  const bool empty = data == nullptr || (length == 0 && *static_cast<const char *>(data) == '\0');
  try {
    if (empty) {
      // Nothing to put: the clipboard is emptied.
    } else if (format == VTH_CB_TSE) {
      const size_t n = text_length(data, length);
      const auto *b = static_cast<const uint8_t *>(data);
      priv.assign(b, b + n);
      priv.push_back(0);
      priv.push_back(0);
      plain = render_text(static_cast<const char *>(data), n, n + 1);
      fmt = tse_format();
    } else if (format == VTH_CB_TLV) {
      const auto *b = static_cast<const uint8_t *>(data);
      std::vector<uint8_t> content;
      if (!compact_tlv(b, length, content, plain)) {
        content.assign(b, b + length);
        plain.clear();
      }
      if (content.size() > 0xFFFF) return -1;  // the stored length has two bytes
      priv.push_back(static_cast<uint8_t>(content.size() >> 8));
      priv.push_back(static_cast<uint8_t>(content.size() & 0xFF));
      priv.insert(priv.end(), content.begin(), content.end());
      if (plain.size() > priv.size()) plain.resize(priv.size());
      fmt = tlv_format();
    } else {
      plain.assign(static_cast<const char *>(data), text_length(data, length));
    }
  } catch (const std::bad_alloc &) {
    return -1;
  }
  const PM_HAB h = anchor();
  if (h == 0 || pm_clipOpen(h) == 0) return -1;
  int ok = pm_clipEmpty(h);
  if (ok != 0 && fmt != 0) ok = pm_clipSetData(h, fmt, priv.data(), priv.size());
  if (ok != 0 && !empty) ok = pm_clipSetData(h, CF_TEXT, plain.data(), plain.size());
  pm_clipClose(h);
  return ok != 0 ? 1 : -1;
}

int vth_cbget(int *format, void *buffer, int32_t size, int32_t *needed) {
  if (needed != nullptr) *needed = 0;
  int type = format != nullptr ? *format : VTH_CB_TEXT;
  const PM_HAB h = anchor();
  if (h == 0 || pm_clipOpen(h) == 0) return -1;
  struct Closer {
    PM_HAB h;
    ~Closer() { pm_clipClose(h); }
  } closer{h};
  auto fetch = [h](PM_ATOM fmt, std::vector<uint8_t> &out) {
    const int64_t have = pm_clipQueryData(h, fmt, nullptr, 0);
    if (have < 0) return false;
    out.assign(static_cast<size_t>(have) + 1, 0);
    const int64_t got = pm_clipQueryData(h, fmt, out.data(), out.size());
    out.resize(static_cast<size_t>(std::clamp<int64_t>(got, 0, have)));
    return true;
  };
  std::vector<uint8_t> block;
  const uint8_t *from = nullptr;
  size_t count = 0;
  try {
    if (type == VTH_CB_TLV) {
      if (!fetch(tlv_format(), block) || block.size() < 2) return -1;
      // The content behind its two-byte length.
      count = std::min<size_t>(static_cast<size_t>(block[0]) << 8 | block[1], block.size() - 2);
      from = block.data() + 2;
    } else {
      if (type == VTH_CB_TSE && !fetch(tse_format(), block)) type = VTH_CB_TEXT;
      if (type != VTH_CB_TSE) {
        type = VTH_CB_TEXT;
        if (!fetch(CF_TEXT, block)) return -1;
      }
      // Text up to its terminating zero.
      count = strnlen(reinterpret_cast<const char *>(block.data()), block.size());
      from = block.data();
    }
  } catch (const std::bad_alloc &) {
    return -1;
  }
  if (needed != nullptr) *needed = static_cast<int32_t>(count);
  if (format != nullptr) *format = type;
  if (count == 0 || buffer == nullptr || size < static_cast<int32_t>(count)) return -1;
  std::memcpy(buffer, from, count);
  if (static_cast<size_t>(size) > count) static_cast<uint8_t *>(buffer)[count] = 0;
  return 1;
}

}  // extern "C"
