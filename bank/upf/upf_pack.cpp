// Reply items: appended to a result buffer of the reply through the sink in
// force, by default the reply message of the current request of the
// server runtime; the memory reply of programs that run handlers outside a
// request.
//
// A reply message holds at most TLV_MAXBUF bytes, its control block (with
// the request's result) included, which is written last: when the result
// buffers have filled the message, the result cannot travel and the client
// reads 0. The framework therefore counts what a request packs and refuses
// (51) an item that would leave less than 4 KB free, or less than 1 KB for
// an item of "retd", where the failure's "mensaje" goes.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

#include "upf_int.h"
#include "veq/tlv_levl.h"
#include "veq/upf_local.h"

namespace veq::upf {
namespace {

constexpr uint16_t kStat = 0xD402;
constexpr uint16_t kRetd = 0xD403;
constexpr uint16_t kNamed = 0xD404;

reply_sink *g_sink = nullptr;

constexpr std::size_t kReserve = 4096;      // for the report of a failure
constexpr std::size_t kReserveRetd = 1024;  // for the control block

// The server runtime's reply of the current request.
class server_reply final : public reply_sink {
 public:
  void start() {
    used_ = 0;
    buffers_.clear();
  }
  int pack(const char *buffer, const char *item, const char *value) override {
    const char *v = value ? value : "";
    const std::string b = buffer ? buffer : "retd";
    // An item: header, name and value with their NULs, to an even length;
    // a buffer's first item also its levels.
    std::size_t need = 4 + (item ? std::strlen(item) : 0) + 1 + std::strlen(v) + 1 + 1;
    if (!buffers_.count(b)) need += 16 + b.size();
    const std::size_t limit = TLV_MAXBUF - (b == "retd" ? kReserveRetd : kReserve);
    if (used_ + need > limit) return 51;
    const int rc = veq_pack(UPS_P_NAMED | 0x01, UPS_T_TEXT, v, item, buffer);
    if (rc == 0) {
      used_ += need;
      buffers_.insert(b);
    }
    return rc;
  }
  char *find(int kind, const char *item, const char *buffer) override {
    TLV_ADM *msg = veq_reply_msg();
    if (!msg || !item) return nullptr;
    TLV_ADM *level = nullptr, *sub = nullptr;
    if (kind == 0) level = tlv_lor(msg, kRetd, nullptr, nullptr);
    else if (kind == 256) level = tlv_lor(msg, kStat, nullptr, nullptr);
    else if (kind == 512 && buffer) {
      level = tlv_lor(msg, kNamed, nullptr, nullptr);
      sub = level ? tlv_lor(level, TLV_NAMEDCONS, buffer, nullptr) : nullptr;
    }
    TLV_ADM *where = kind == 512 ? sub : level;
    char *value = nullptr;
    if (where)
      if (TLV_ITEMREF *ref = tlv_sitem(where, TLV_BYTES, item)) value = reinterpret_cast<char *>(ref->value);
    if (sub) tlv_close(sub);
    if (level) tlv_close(level);
    return value;
  }

 private:
  std::size_t used_ = 0;
  std::set<std::string> buffers_;
};

server_reply &server() {
  static server_reply s;
  return s;
}

reply_sink &sink() { return g_sink ? *g_sink : server(); }

}  // namespace

void reply_start() { server().start(); }

void set_reply_sink(reply_sink *s) { g_sink = s; }

// --- memory_reply

const memory_reply::buffer *memory_reply::lookup(const std::string &name) const {
  for (const buffer &b : buffers_)
    if (b.name == name) return &b;
  return nullptr;
}

int memory_reply::pack(const char *buf, const char *item, const char *value) {
  if (!buf || !item || !*item) return 90;
  const std::string v = value ? value : "";
  const std::size_t need = std::strlen(item) + v.size();
  if (need > room || used_ + need > room) return 51;
  buffer *b = const_cast<buffer *>(lookup(buf));
  if (!b) {
    buffers_.push_back(buffer{buf, {}});
    b = &buffers_.back();
  }
  b->items.push_back(memory_reply::item{item, v});
  used_ += need;
  return 0;
}

char *memory_reply::find(int kind, const char *item, const char *buf) {
  const std::string name = kind == 0 ? "retd" : kind == 256 ? "stat" : buf ? buf : "";
  if (kind != 0 && kind != 256 && kind != 512) return nullptr;
  buffer *b = const_cast<buffer *>(lookup(name));
  if (!b || !item) return nullptr;
  for (auto &i : b->items)
    if (i.name == item) return i.value.data();
  return nullptr;
}

std::optional<std::string> memory_reply::get(const std::string &buf, const std::string &item) const {
  if (const buffer *b = lookup(buf))
    for (const auto &i : b->items)
      if (i.name == item) return i.value;
  return std::nullopt;
}

std::vector<std::string> memory_reply::list(const std::string &buf) const {
  std::vector<std::string> out;
  if (const buffer *b = lookup(buf))
    for (const auto &i : b->items) out.push_back(i.name + "=" + i.value);
  return out;
}

void memory_reply::clear() {
  buffers_.clear();
  used_ = 0;
}

}  // namespace veq::upf

using namespace veq::upf;

int upf_pack_item(const char *value, const char *item) {
  upf_log(5, "upf_pack_item: %s = %s\n", item ? item : "", value ? value : "");
  return sink().pack(fw().reply_buffer.c_str(), item, value);
}

int upf_pack_retd(const char *item, const char *value) { return sink().pack("retd", item, value); }

int upf_pack_buffer(const char *buffer, const char *item, const char *value) {
  return sink().pack(buffer ? buffer : "retd", item, value);
}

int upf_pack_format(const char *buffer, const char *item, const char *fmt, ...) {
  char text[2049];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  return upf_pack_buffer(buffer, item, text);
}

char *upf_find_reply_item(int kind, const char *item, const char *buffer) {
  return sink().find(kind, item, buffer);
}
