// Fuzz target: a sequence of puts into a pending request, read from the
// bytes, done twice on the same record: once through upx_pfld / upx_pstr
// (whose field puts append in place while they know the request) and once
// through the plain writer upi_papar alone. After every put both must have
// given the same return code and the very same request bytes; a difference
// ends the run. Puts behind upx_pfld's back (upi_papar between its calls)
// and field names that come again are part of the sequences.
//
// Each put takes bytes from the input: a kind byte (low two bits: field put,
// field put behind upx_pfld's back, plain text; bits 2 and 3: the parameter
// index 1 to 3; bits 4 to 7: with the next byte, the field name, one of a
// few short names or a longer one made of those bytes), then a length byte
// and that many value bytes (letters only: values are texts).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../upx_int.h"
#include "veq/tlv.h"
#include "veq/upi.h"
#include "veq/upx.h"

namespace {

struct Put {
  int index;
  std::string field;  // empty: a plain text
  std::string value;
  bool outside;
};

std::vector<Put> decode(const uint8_t *data, size_t size) {
  std::vector<Put> puts;
  size_t i = 0;
  while (i + 2 < size && puts.size() < 400) {
    const uint8_t kind = data[i++], extra = data[i++];
    Put p;
    p.index = 1 + (kind >> 2 & 3) % 3;
    p.outside = (kind & 3) == 1;
    if ((kind & 3) != 2) {
      const unsigned which = (kind >> 4) & 15;
      if (which < 12)
        p.field = "f" + std::to_string(which * 7 % 12 + (extra & 1) * 12);
      else
        p.field = "long_field_name_" + std::to_string(extra);
    }
    size_t len = i < size ? data[i++] % 48 : 0;
    for (; len > 0 && i < size; --len) p.value += static_cast<char>('a' + data[i++] % 26);
    puts.push_back(std::move(p));
  }
  return puts;
}

struct Trace {
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<int> rc;
};

Trace run(const std::vector<Put> &puts, bool fast) {
  Trace t;
  if (upx_clr() != 0 || upx_init() != 0) std::abort();
  UPI_PB *pb = upx::state().pb;
  for (const Put &p : puts) {
    const char *field = p.field.empty() ? nullptr : p.field.c_str();
    int rc;
    if (fast && !p.outside)
      rc = field ? upx_pfld(p.index, field, p.value.c_str()) : upx_pstr(p.index, p.value.c_str());
    else
      rc = upi_papar(pb, field, p.value.c_str(), TLV_TEXT, 0, p.index) == 0 ? 0 : -4;
    t.rc.push_back(rc);
    TLV_ADM *msg = pb->msg;
    t.bytes.emplace_back(msg->start, msg->end);
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // No ambassador answers: nothing is ever sent.
  setenv("TAM_PORT", ("\\t\\upxfuzznotam" + std::to_string(getpid())).c_str(), 1);
  setenv("VEQ_DCTIMEOUT", ",0", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<Put> puts = decode(data, size);
  const Trace fast = run(puts, true);
  const Trace plain = run(puts, false);
  if (fast.rc != plain.rc || fast.bytes != plain.bytes) std::abort();
  return 0;
}
