// Fuzz target: TELBANK's weights text, the sort of the account list and the
// formatting of its records, from any bytes: the first byte gives the
// record width (0 to 48) and the detail flags, the rest is cut at 0x01
// bytes into the weights text, the account list, the "CUENTAS" value and
// the "SALDOS" value that every record finds in the input buffers.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tb_int.h"
#include "veq/buffile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const unsigned width = data[0] % 49;
  const int flags = data[0] >> 5;
  std::vector<std::string> part(4);
  std::size_t k = 0;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 1 && k < 3) ++k;
    else part[k] += static_cast<char>(data[i]);
  }
  telbank::FormateaPesos(part[0].data());
  std::string &list = part[1];
  const std::size_t len = std::strlen(list.c_str());
  if (width < 2 || len % width != 0 || telbank::ordena_cuentas(list.data(), width) != 0) return 0;
  BufOpClear(0);
  for (std::size_t off = 0; off < len; off += width) {
    std::string record(list.data() + off, width - 1);
    record.resize(std::strlen(record.c_str()));
    const std::string name = telbank::cut(record, 1, 11) + telbank::cut(record, 20, 8);
    WriteInBuffer("CUENTAS", record.c_str(), part[2].c_str(), 1);
    WriteInBuffer("SALDOS", name.c_str(), part[3].c_str(), 1);
    telbank::FormateaCuentas(record, flags);
  }
  BufOpClear(0);
  return 0;
}
