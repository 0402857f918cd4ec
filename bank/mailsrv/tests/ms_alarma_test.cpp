// MAILSRV's silent alarm against alarmsim, a device on a pty: the port's
// states, the answer, silence, stray bytes drained before the send, and the
// line settings as termios fields.
#include <dirent.h>

#include "ms_fixture.h"
#include "ms_proc.h"

namespace ms_alarma_file {

using namespace mstest;

// An alarmsim process; its pty path, which COM4 names.
class Alarmsim : public Programa {
 public:
  explicit Alarmsim(const std::vector<std::string> &args) : Programa(argv(args)) {
    path = line();
    setenv("VEQ_COM4", path.c_str(), 1);
  }
  std::string path;

 private:
  static std::vector<std::string> argv(const std::vector<std::string> &args) {
    std::vector<std::string> a{ALARMSIM};
    a.insert(a.end(), args.begin(), args.end());
    return a;
  }
};

// Descriptors of this process open on a path.
int abiertos(const std::string &path) {
  int n = 0;
  DIR *d = opendir("/proc/self/fd");
  while (dirent *e = d ? readdir(d) : nullptr) {
    char target[512] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
    if (len > 0 && path == std::string(target, static_cast<std::size_t>(len))) ++n;
  }
  if (d) closedir(d);
  return n;
}

using MailsrvAlarma = Mailsrv;

TEST_F(MailsrvAlarma, PortStatesOfInitTestAndClose) {
  Alarmsim sim({});
  EXPECT_EQ(call({"alarma", "ALARMA"}), 102);  // before any alarma_init
  EXPECT_EQ(abiertos(sim.path), 0);
  EXPECT_EQ(call({"alarma_test"}), 101);
  EXPECT_EQ(call({"alarma_init", "COM4", "9600", "7", "2", "X"}), 101);
  EXPECT_EQ(abiertos(sim.path), 0);  // closed again
  EXPECT_EQ(call({"alarma_test"}), 101);
  EXPECT_EQ(call({"alarma_init", "COM4", "9600", "7", "2"}), 100);
  EXPECT_EQ(call({"alarma_init", "COM9", "9600", "7", "2", "E"}), 101);  // no such device
  ASSERT_EQ(call({"alarma_init", "COM4", "9600", "7", "2", "E"}), 0);
  EXPECT_EQ(abiertos(sim.path), 1);
  EXPECT_EQ(call({"alarma_test", "x", "y"}), 0);
  ASSERT_EQ(call({"alarma_init", "COM4", "9600", "8", "1", "N"}), 0);
  EXPECT_EQ(abiertos(sim.path), 1);  // the first one closed
  EXPECT_EQ(call({"alarma"}), 100);
  EXPECT_EQ(call({"alarma_close"}), 0);
  EXPECT_EQ(abiertos(sim.path), 0);
  EXPECT_EQ(call({"alarma", "ALARMA"}), 102);
}

TEST_F(MailsrvAlarma, AnswerSilenceAndStrayBytes) {
  struct Case {
    std::vector<std::string> sim;
    std::string text;
    int rc;
    std::string respuesta, log, shown;  // shown: the text as alarmsim prints it
  } cases[] = {
      {{"-a", "S", "-d", "100"}, "ALARMA", 0, "S", "alarma: Enviada alarma silenciosa. Respuesta:'S'\n", "ALARMA"},
      {{"-q"}, "ALARMA", 101, "<none>", "No hubo respuesta del dispositivo de alarma.\n", "ALARMA"},
      {{"-a", "K", "-s", "XY"}, "ALARMA", 0, "K", "LimpiaBuffer: Recibido 'X'\nLimpiaBuffer: Recibido 'Y'\n", "ALARMA"},
      {{"-a", "Z"},
       "dos\r\nlineas",
       0,
       "Z",
       "Enviando por la puerta la cadena 'dos\r\nlineas'...\n",
       "dos\\r\\nlineas"},
  };
  for (const Case &c : cases) {
    Alarmsim sim(c.sim);
    ASSERT_EQ(call({"alarma_init", "COM4", "9600", "7", "2", "E"}), 0);
    int rc = -1;
    const std::string log = logOf(1, [&] { rc = call({"alarma", c.text}); });
    EXPECT_EQ(rc, c.rc) << c.sim[0];
    EXPECT_EQ(get("retd", "respuesta"), c.respuesta) << c.sim[0];
    EXPECT_NE(log.find(c.log), std::string::npos) << log;
    EXPECT_EQ(sim.line(), "texto: '" + c.shown + "'");  // the device got the text, and only it
    EXPECT_EQ(call({"alarma_close"}), 0);
  }
}

TEST_F(MailsrvAlarma, LineSettingsAsTermiosFields) {
  k::serial_config cfg;
  ASSERT_TRUE(ms::config_alarma(9600, 7, 2, 'E', cfg));
  termios t{};
  ASSERT_EQ(k::serial_line_fields(cfg, t), k::err::ok);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & PARODD);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
  ASSERT_TRUE(ms::config_alarma(1200, 8, 1, 'O', cfg));
  ASSERT_EQ(k::serial_line_fields(cfg, t), k::err::ok);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & PARODD);
  EXPECT_FALSE(ms::config_alarma(9600, 7, 2, 'X', cfg));
  EXPECT_FALSE(ms::config_alarma(9600, 7, 2, 'e', cfg));
  // A pty keeps the speed and stop bits and reports 8N.
  Alarmsim sim({});
  ASSERT_EQ(call({"alarma_init", "COM4", "9600", "7", "2", "E"}), 0);
  k::serial_port port;
  ASSERT_EQ(k::serial_port::open(sim.path, port), k::err::ok);
  k::serial_config got;
  ASSERT_EQ(port.config(got), k::err::ok);
  EXPECT_EQ(got.baud, 9600u);
  EXPECT_EQ(got.stop_bits, 2);
  EXPECT_EQ(got.data_bits, 8);
  EXPECT_EQ(got.par, k::parity::none);
}

}  // namespace ms_alarma_file
