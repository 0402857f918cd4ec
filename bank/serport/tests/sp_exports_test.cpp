// The shipped library as the driver meets it: loaded alone by module name,
// its five exports by name and by ordinal, and a round trip through the
// ordinals over a pty.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../../../platform/kernel/tests/kn_pty.h"
#include "veq/kernel/module.h"
#include "veq/serport.h"

namespace k = veq::kernel;

namespace sp_exports_test {

TEST(SerialPortExports, LoadedByNameWithItsOrdinals) {
  setenv("VEQ_LIBPATH", (std::string(VEQ_STAGE_DIR) + "/lib").c_str(), 1);
  k::module lib;
  ASSERT_EQ(k::module::load("SERPORT", lib), k::err::ok) << k::module_last_error();
  const char *names[] = {"SerialOpen", "SerialClose", "SerialSend", "SerialReceive",
                         "SerialNameFile"};
  for (uint32_t ordinal = 1; ordinal <= 5; ++ordinal) {
    SCOPED_TRACE(names[ordinal - 1]);
    void *by_name = lib.symbol(names[ordinal - 1]);
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(lib.symbol(ordinal), by_name);
  }
  EXPECT_EQ(lib.symbol(uint32_t{6}), nullptr);
  auto ident = reinterpret_cast<const char *(*)(int)>(lib.symbol("veq_ident"));
  ASSERT_NE(ident, nullptr);
  EXPECT_STREQ(ident(1), "VEQ");

  kn_pty dev;
  dev.name_port(7);
  auto open = reinterpret_cast<decltype(&SerialOpen)>(lib.symbol(uint32_t{1}));
  auto close_port = reinterpret_cast<decltype(&SerialClose)>(lib.symbol(uint32_t{2}));
  auto send = reinterpret_cast<decltype(&SerialSend)>(lib.symbol(uint32_t{3}));
  auto receive = reinterpret_cast<decltype(&SerialReceive)>(lib.symbol(uint32_t{4}));
  auto name_file = reinterpret_cast<decltype(&SerialNameFile)>(lib.symbol(uint32_t{5}));
  ASSERT_EQ(open(7, 9600, 'E', 7, 1), 0);
  EXPECT_EQ(name_file(7, "CX80CONF.INI"), 0);
  ASSERT_EQ(send(7, "\x05", 1, 5), 0);
  char b[SERIAL_RECEIVE_MAX];
  ASSERT_EQ(::read(dev.master.get(), b, 1), 1);
  EXPECT_EQ(b[0], '\x05');
  ASSERT_EQ(::write(dev.master.get(), "\x10\x30", 2), 2);
  uint16_t got = 0, total = 0;
  while (total < 2 && receive(7, b + total, &got, 20) == 0) total = static_cast<uint16_t>(total + got);
  EXPECT_EQ(total, 2);
  EXPECT_EQ(std::memcmp(b, "\x10\x30", 2), 0);
  EXPECT_EQ(close_port(7), 0);
  EXPECT_EQ(close_port(7), 1);
  unsetenv("VEQ_COM7");
}

}  // namespace sp_exports_test
