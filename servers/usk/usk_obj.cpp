// Object files of the small servers. The handler is opened for each call and
// closed again, so no request leaves it open behind it. Every failing code
// of the handler is answered: a read or write that did not happen is never
// taken for one that did.
#include "veq/usk_obj.h"

#include <algorithm>
#include <cstring>

#include "veq/bind_fih.h"

namespace veq::usk {
namespace {

constexpr uint16_t kReadBuffer = 2048;

// Handler opened for one call, with one object buffer.
class Handler {
 public:
  explicit Handler(uint16_t size) {
    if (fih_Open(&st_) != 0) return;
    open_ = true;
    if (fih_BufAlloc(size, &buf_) != 0) buf_ = nullptr;
  }
  ~Handler() {
    if (buf_) fih_BufFree(&buf_);
    if (open_) fih_Close();
  }
  Handler(const Handler &) = delete;
  Handler &operator=(const Handler &) = delete;
  int state() const { return !open_ ? 45 : !buf_ ? 51 : 0; }
  int32_t sub() const { return st_ ? st_[1] : 0; }
  int32_t **st() { return &st_; }
  uint8_t **buf() { return &buf_; }

 private:
  int32_t *st_ = nullptr;
  uint8_t *buf_ = nullptr;
  bool open_ = false;
};

int fail(int rc, const Handler &h, int32_t *sub) {
  if (sub) *sub = h.sub();
  return rc;
}

}  // namespace

int readObject(int letter, const char *dir, const char *name, std::vector<uint8_t> &out, int32_t *sub) {
  if (sub) *sub = 0;
  Handler h(kReadBuffer);
  if (int rc = h.state()) return rc;
  if (int rc = fih_TestDirectory(h.st(), dir, nullptr)) return fail(rc, h, sub);
  if (int rc = fih_Read(h.st(), letter, name, dir, h.buf())) return fail(rc, h, sub);
  // The size cell is 16 bits wide; objects up to 64 KiB read it as unsigned.
  int16_t cell = 0;
  if (fih_BufSize(h.buf(), &cell) != 0) return 51;
  const size_t size = static_cast<uint16_t>(cell);
  try {
    out.assign(*h.buf(), *h.buf() + size);
  } catch (const std::bad_alloc &) {
    return 51;
  }
  return 0;
}

int writeObject(int letter, const char *dir, const char *name, const std::vector<uint8_t> &obj, int32_t *sub) {
  if (sub) *sub = 0;
  if (obj.size() > kObjectMax) return 90;
  Handler h(static_cast<uint16_t>(std::min<size_t>(obj.size() + 256, 0xFFFF)));
  if (int rc = h.state()) return rc;
  std::memcpy(*h.buf(), obj.data(), obj.size());
  if (int rc = fih_TestDirectory(h.st(), dir, nullptr)) return fail(rc, h, sub);
  if (int rc = fih_Write(h.st(), letter, name, dir, h.buf())) return fail(rc, h, sub);
  return 0;
}

int deleteObject(int letter, const char *dir, const char *name, int32_t *sub) {
  if (sub) *sub = 0;
  Handler h(256);
  if (int rc = h.state()) return rc;
  if (int rc = fih_Delete(h.st(), letter, name, dir)) return fail(rc, h, sub);
  return 0;
}

int readAsText(int letter, USK_VALUE dir, USK_VALUE name, USK_VALUE presentation,
               int (*print)(const uint8_t *, size_t, bool, std::string &), std::string &text, USK_VALUE *slot) {
  const auto *p = reinterpret_cast<const char *>(presentation);
  const bool hex = p && std::strcmp(p, "hex") == 0;
  std::vector<uint8_t> obj;
  if (int rc = readObject(letter, reinterpret_cast<const char *>(dir), reinterpret_cast<const char *>(name), obj))
    return rc;
  text.clear();
  if (print(obj.data(), obj.size(), hex, text)) return 1;
  if (text.size() > USK_TEXTMAX) return 51;
  *slot = reinterpret_cast<USK_VALUE>(text.c_str());
  return 0;
}

int failedLines(std::string &errors, USK_VALUE *slot) {
  if (errors.size() > USK_TEXTMAX) errors.resize(USK_TEXTMAX);
  *slot = reinterpret_cast<USK_VALUE>(errors.c_str());
  return 2;
}

}  // namespace veq::usk
