// libFuzzer target of DOCREAD's packet reader: any bytes from the reader,
// read packet after packet with an error or a line state taken from the
// bytes themselves; a packet never outgrows its 256 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dr_int.h"

namespace {

class bytes_line final : public docread::dr_line {
 public:
  bytes_line(const uint8_t *d, std::size_t n) : d_(d), n_(n) {}
  int open(const std::string &) override { return 0; }
  int configure(const docread::dr_settings &) override { return 0; }
  void close() override {}
  bool discard_input() override { return true; }
  bool write(const uint8_t *, std::size_t) override { return true; }
  int read1(uint8_t &b, veq::kernel::nanos) override {
    if (i_ >= n_) return 0;
    b = d_[i_++];
    return 1;
  }
  bool errors(veq::kernel::serial_counts &c) override {
    c = {};
    if (i_ > 0 && d_[i_ - 1] == 0xFE) c.frame = 1;
    return true;
  }
  bool lines(uint32_t &l) override {
    l = i_ > 0 && d_[i_ - 1] == 0xFD ? 0 : veq::kernel::line_dsr;
    return true;
  }

 private:
  const uint8_t *d_;
  std::size_t n_, i_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  bytes_line line(data, size);
  std::vector<uint8_t> buf;
  for (int i = 0; i < 64; ++i) {
    const int rc = docread::dr_read_packet(line, std::chrono::milliseconds(0), buf);
    if (buf.size() > docread::reply_max) std::abort();
    if (rc == 0 && (buf.size() < 3 || buf.front() != docread::STX || buf[buf.size() - 2] != docread::ETX)) std::abort();
    if (rc == 719) break;
  }
  return 0;
}
