// MAILSRV's silent alarm: a device on a serial port that takes a short
// text and answers one character. alarma_init opens the port with its line
// settings (DTR raised), alarma drains what waits on the line, sends the
// text with RTS raised until it has left, and waits 1.5 seconds for the
// answer. Times are hundredths of a second, waited for with poll.
#include "ms_int.h"
#include "veq/kernel/serial.h"

namespace veq::mailsrv {
namespace {

namespace k = veq::kernel;

k::serial_port g_port;
bool g_abierto = false;

// A read of the port of one slice of `centesimas` + 1 hundredths.
k::nanos lapso(int centesimas) { return std::chrono::milliseconds(10 * (centesimas + 1)); }

int codigo(k::err e) { return static_cast<int>(e); }

void AsyncClose() {
  g_port = k::serial_port();  // closes the device
  g_abierto = false;
}

int AsyncOpen(const std::string &device, int baud, char paridad, int datos, int stop) {
  const char *self = "AsyncOpen";
  k::serial_port port;
  k::err rc = k::serial_port::open(device, port);
  if (rc != k::err::ok) {
    upf_log(1, "%s: Error %d en DosOpen\n", self, codigo(rc));
    return codigo(rc);
  }
  k::serial_config cfg;
  if (!config_alarma(baud, datos, stop, paridad, cfg)) {
    upf_log(1, UPF_T("%s: Valor '%d' no válido como paridad puerto\n"), self, static_cast<unsigned char>(paridad));
    return 1;
  }
  rc = port.configure(cfg);
  if (rc != k::err::ok) {
    upf_log(1, "%s: Error %d al establecer velocidad puerto\n", self, codigo(rc));
    return codigo(rc);
  }
  // DTR on; RTS only while sending. A device without modem lines (a pty)
  // has none to set.
  rc = port.set_lines(k::line_dtr, k::line_rts);
  if (rc != k::err::ok) upf_log(4, "%s: Error '%d' al establecer bloque de control de dispositivo\n", self, codigo(rc));
  g_port = std::move(port);
  g_abierto = true;
  return 0;
}

int AsyncSend(const std::string &texto) {
  const char *self = "AsyncSend";
  g_port.set_lines(k::line_rts, 0);
  std::size_t put = 0;
  const k::err rc = g_port.write(texto.data(), texto.size(), put, lapso(99));
  if (rc != k::err::ok && rc != k::err::timeout) {
    g_port.set_lines(0, k::line_rts);
    upf_log(1, "%s: Error '%d' en DosWrite\n", self, codigo(rc));
    return codigo(rc);
  }
  if (put != texto.size())
    upf_log(1, UPF_T("%s: Sólo se escribieron %d de %d bytes\n"), self, static_cast<int>(put),
            static_cast<int>(texto.size()));
  g_port.drain();
  g_port.set_lines(0, k::line_rts);
  return 0;
}

// Up to n bytes, one at a time: status 0 all came, 2 some, 1 none.
int AsyncReceive(std::string &buf, std::size_t n, int centesimas, int &estado) {
  const char *self = "AsyncReceive";
  buf.clear();
  while (buf.size() < n) {
    char c = 0;
    std::size_t got = 0;
    const k::err rc = g_port.read(&c, 1, got, lapso(centesimas));
    if (rc == k::err::timeout || (rc == k::err::ok && got == 0)) break;
    if (rc != k::err::ok) {
      upf_log(1, "%s: Error '%d' en DosRead\n", self, codigo(rc));
      estado = 1;
      return codigo(rc);
    }
    buf += c;
  }
  estado = buf.size() == n ? 0 : buf.empty() ? 1 : 2;
  return 0;
}

// Empties the receive side: a byte at a time, each within a second, up to
// a bound (a device that never stops talking cannot hold the server).
void LimpiaBuffer() {
  for (int i = 0; i < 4096; ++i) {
    std::string b;
    int estado = 1;
    if (AsyncReceive(b, 1, 100, estado) != 0 || estado != 0) return;
    upf_log(1, "LimpiaBuffer: Recibido '%c'\n", b[0]);
  }
}

}  // namespace

bool config_alarma(int baud, int datos, int stop, char paridad, veq::kernel::serial_config &cfg) {
  switch (paridad) {
    case 'N': cfg.par = k::parity::none; break;
    case 'O': cfg.par = k::parity::odd; break;
    case 'E': cfg.par = k::parity::even; break;
    default: return false;
  }
  cfg.baud = static_cast<uint32_t>(baud < 0 ? 0 : baud);
  cfg.data_bits = static_cast<uint8_t>(datos < 0 || datos > 255 ? 0 : datos);
  cfg.stop_bits = stop == 2 ? 2 : 1;
  cfg.fl = k::flow::none;
  return true;
}

void alarma_reset() { AsyncClose(); }

}  // namespace veq::mailsrv

using namespace veq::mailsrv;

extern "C" {

int16_t ms_alarma_init(int argc, char **argv, int, char **) {
  const char *self = "alarma_init";
  entra(self);
  if (argc != 7) {
    upf_log(1, UPF_T("%s: Parámetros de inicialización de alarma erróneos. Ver ALARMA.TB\n"), self);
    return sale(self, 100);
  }
  const int baud = numero(argv[3]), datos = numero(argv[4]), stop = numero(argv[5]);
  const char paridad = argv[6][0];
  upf_log(1, "Iniciando puerto '%s',%d baudios, paridad %c, %d bits de datos, %d bits de stop\n", argv[2], baud,
          paridad ? paridad : ' ', datos, stop);
  if (g_abierto) {
    upf_log(1, "Cerrando puerto serie %d para alarma...\n", g_port.fd());
    AsyncClose();
  }
  if (AsyncOpen(argv[2], baud, paridad, datos, stop) != 0) {
    upf_log(1, "%s: No se pudo inicializar el puerto serie para la alarma\n", self);
    return sale(self, 101);
  }
  upf_log(1, "Alarma inicializada. Puerto=%d\n", g_port.fd());
  return sale(self, 0);
}

int16_t ms_alarma_test(int, char **, int, char **) {
  const char *self = "alarma_test";
  entra(self);
  upf_log(3, "%s", UPF_T("Comprobando si la inicialización de la alarma fue correcta...\n"));
  if (!g_abierto) {
    upf_log(1, "%s", UPF_T("La inicialización de la alarma no fue correcta\n"));
    return sale(self, 101);
  }
  upf_log(3, UPF_T("La inicialización de la alarma fue correcta. Puerto=%d\n"), g_port.fd());
  return sale(self, 0);
}

int16_t ms_alarma(int argc, char **argv, int, char **) {
  const char *self = "alarma";
  entra(self);
  if (argc != 3) {
    upf_log(1, UPF_T("%s: Parámetros erróneos\n"), self);
    return sale(self, 100);
  }
  if (!g_abierto) {
    upf_log(1, "\xAD\xAD\xADLa alarma no ha sido inicializada!!!\n");  // "¡¡¡" in code page 850
    return sale(self, 102);
  }
  upf_log(1, "%s", UPF_T("Limpiando buffer de recepción...\n"));
  LimpiaBuffer();
  upf_log(1, "Enviando por la puerta la cadena '%s'...\n", argv[2]);
  if (AsyncSend(argv[2]) != 0) {
    upf_log(1, UPF_T("%s: Error en envío por el puerto serie\n"), self);
    return sale(self, 101);
  }
  upf_log(1, "Esperando resuesta...\n");
  std::string r;
  int estado = 1;
  const int rc = AsyncReceive(r, 1, 150, estado);
  if (rc != 0) {
    upf_log(1, "Error %d en AsyncReceive(). No se pudo recibir.\n", rc);
    return sale(self, 101);
  }
  if (estado == 1) {
    upf_log(1, "No hubo respuesta del dispositivo de alarma.\n");
    return sale(self, 101);
  }
  if (estado == 2) {
    upf_log(1, "Respuesta incompleta del dispositivo de alarma:'%s'\n", r.c_str());
    return sale(self, 101);
  }
  upf_log(1, "%s: Enviada alarma silenciosa. Respuesta:'%s'\n", self, r.c_str());
  upf_pack_retd("respuesta", r.c_str());
  return sale(self, 0);
}

int16_t ms_alarma_close(int, char **, int, char **) {
  const char *self = "alarma_close";
  entra(self);
  upf_log(1, "Cerrando puerto serie %d para alarma...\n", g_abierto ? g_port.fd() : 0);
  AsyncClose();
  return sale(self, 0);
}

}  // extern "C"
