// Bins: drawing the store bin, drop bin and expand marks, and the bin file
// through which steps are copied and pasted.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "veq/ged.h"
#include "veq/kernel/base.h"
#include "veq/sdp.h"

namespace {

long half(long v) { return v >> 1; }

// Bin files larger than this are not read (a graph's packet is far smaller).
constexpr size_t kMaxBinFile = 64u << 20;

const char *lastPart(const char *name) {
  const char *last = name;
  for (const char *p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  return last;
}

}  // namespace

bool gedBinPath(const char *name, std::string &path) {
  if (!name) return false;
  const char *last = lastPart(name);
  if (!*last || std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) return false;
  std::string dir;
  if (veq::kernel::rundir_sub("ged", dir) != veq::kernel::err::ok) return false;
  path = dir + "/" + last;
  return true;
}

// ---- gedBin --------------------------------------------------------------------

int gedBin::Draw(PM_HWND window, oscPS &ps, long px, long py) {
  if (!bitmap) return 0;
  x = static_cast<int32_t>(px);
  y = static_cast<int32_t>(py);
  return bitmap->Draw(window, ps, px, py, 0xCC) & 0xFF;
}

void gedBin::Size(long *width, long *height) const {
  *width = (bitmap ? bitmap->Width() : 0) + 2;
  *height = (bitmap ? bitmap->Height() : 0) + 2;
}

BCLBOOL gedBin::Within(long px, long py) const {
  long w, h;
  Size(&w, &h);
  return x <= px && px <= x + w && y <= py && py <= y + h;
}

// ---- gedBinList ------------------------------------------------------------------

gedBin *gedBinList::Bin(const char *name) {
  if (!name) return nullptr;
  for (int rc = start(); rc == 0; rc = fwd()) {
    auto *b = static_cast<gedBin *>(get());
    if (b && b->Equal(name)) return b;
  }
  return nullptr;
}

gedBin *gedBinList::Bin(GEDBINTYPE type) {
  for (int rc = start(); rc == 0; rc = fwd()) {
    auto *b = static_cast<gedBin *>(get());
    if (b && b->type == type) return b;
  }
  return nullptr;
}

int gedBinList::Draw(PM_HWND window, oscPS &ps, long px, long py) {
  if (!current_) return 1;
  for (gedBin *b : {closed_, open_}) {
    if (b) {
      b->x = static_cast<int32_t>(px);
      b->y = static_cast<int32_t>(py);
    }
  }
  oscRect frame(px, py, px + width_, py + height_, 1, static_cast<PenStyle>(7), -1);
  frame.Draw(window, ps, static_cast<DrawMode>(9));
  long w, h;
  current_->Size(&w, &h);
  return current_->Draw(window, ps, px + half(width_ - w) + 1, py + half(height_ - h) + 1);
}

BCLBOOL gedBinList::Within(long px, long py) const {
  if (!current_) return 0;
  return current_->x <= px && px <= current_->x + width_ && current_->y <= py &&
         py <= current_->y + height_;
}

int gedBinList::show(PM_HWND window, oscPS &ps, gedBin *bin) {
  if (!bin || bin == current_) return 2;
  current_ = bin;
  // The list's position of the last Draw, kept by both appearances.
  return Draw(window, ps, bin->x, bin->y);
}

void gedBinList::closePacket() {
  if (packet_) sdp_close(packet_);
  packet_ = nullptr;
}

SDP_ADM *gedBinList::StartPack() {
  closePacket();
  SDP_ADM *h = sdp_open(nullptr, 4096);
  if (!h) return nullptr;
  if (!sdp_naplev(h, 1, 1, 4, 1024)) {
    sdp_close(h);
    return nullptr;
  }
  packet_ = h;
  return h;
}

int gedBinList::EndPack(const char *file) {
  if (!packet_) return 0;
  sdp_eaplev(packet_);
  std::string path;
  if (gedBinPath(file ? file : file_, path)) {
    const SDP_ITEM *item = sdp_buffer(packet_);
    uint32_t len = item ? sdp_length(item) : 0;
    if (len > 0 && len <= sdp_bufsize(packet_)) {
      // Never through a link, only the user may read it.
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
          ::fchmod(fd, 0600);
          size_t done = 0;
          while (done < len) {
            ssize_t n = ::write(fd, item + done, len - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
          }
        }
        ::close(fd);
      }
    }
  }
  closePacket();
  return 0;
}

SDP_ADM *gedBinList::StartUnpack(const char *file) {
  closePacket();
  std::string path;
  if (!gedBinPath(file ? file : file_, path)) return nullptr;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::vector<SDP_ITEM> bytes;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<size_t>(st.st_size) <= kMaxBinFile;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ok = done == bytes.size();
  }
  ::close(fd);
  if (!ok) return nullptr;
  // The file comes from outside: it must hold exactly one whole graph
  // constructor (Nid 1024, class 1, type 4, expanded). Zero bytes behind
  // the copy keep a cut-off header from being read past the buffer.
  const size_t fileLen = bytes.size();
  bytes.resize(fileLen + 16, 0);
  const SDP_ITEM *item = bytes.data();
  if (fileLen < 4 || !sdp_gbasic(item) || sdp_length(item) != fileLen) return nullptr;
  SDP_ADM *h = sdp_opcp(nullptr, item, 0);
  if (!h) return nullptr;
  if (!sdp_nrdlev(h)) {
    sdp_close(h);
    return nullptr;
  }
  packet_ = h;
  return h;
}

int gedBinList::EndUnpack() {
  if (packet_) sdp_erdlev(packet_);
  closePacket();
  return 0;
}
