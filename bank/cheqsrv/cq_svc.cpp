// The services of CHEQSRV: open and close the reader, read a document at
// once or in the background (signal 17 to the client when it is read),
// the status of the last read, abort, eject, endorse and reset; every
// driver code through one mapping.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "cq_int.h"
#include "veq/ups.h"
#include "upf_int.h"

namespace cqs {

int32_t client_pid();

namespace {

using namespace std::chrono_literals;

const char *g_function = "";  // the driver call in hand, for the error log

struct request {
  const char *name;
  int rc = 0;
  explicit request(const char *n) : name(n) {
    upf_log(3, "-------------------- NEW REQUEST ------------------\n");
    upf_log(3, "%s > %s\n", upf_timestamp(), name);
  }
  int16_t done(int r) {
    rc = r;
    upf_log(3, "%s < %s(%d)\n", upf_timestamp(), name, r);
    return static_cast<int16_t>(r);
  }
};

std::string param(int argc, char **argv, int i) {
  if (i >= argc || !argv || !argv[i] || veq::upf::is_image(argv[i])) return {};
  return argv[i];
}
bool has_param(int argc, char **argv, int i) { return i < argc && argv && argv[i] && !veq::upf::is_image(argv[i]); }

// The driver's answer as a signed 16-bit code.
int code_of(uint16_t v) { return static_cast<int16_t>(v); }

void bg_read() {
  state &s = st();
  int rc = 0;
  if (!s.abort) {
    rc = pr_read();
    while (rc == 21 && !s.abort) {
      s.last_status = 0;
      rc = pr_read();
    }
  }
  if (!s.abort && s.client) {
    upf_log(4, "%s - %s: veq_SendSignal(%d,)\n", upf_timestamp(), "bgRead", static_cast<int>(s.client));
    const int sr = ups_osd_signal(s.client, 17);
    if (sr != 0) upf_log(1, "%s - %s: veq_SenSignal(%d) failed, rc=%d\n", upf_timestamp(), "bgRead",
                         static_cast<int>(s.client), sr);
  }
  if (s.abort) s.length = 0;
  s.running = false;
  s.done.post();
}

// Waits for the background read's end at most `limit`: true when it ended.
bool wait_background(std::chrono::milliseconds limit) {
  state &s = st();
  if (s.running && s.done.wait(limit, clk()) != veq::kernel::err::ok && s.running) return false;
  if (s.thread.joinable() && !s.running) s.thread.join();
  return true;
}

}  // namespace

int pr_error(int code, const char *function) {
  state &s = st();
  int mapped = code < 0 || code > 23 ? 22 : code;
  if (mapped != 0 && mapped != 21) {
    char text[60] = "ILLEGAL FUNCTION";
    const int number = code_of(s.drv.error(text, 59));
    text[59] = '\0';
    upf_log(1, "ERROR (%d): %s - %s: %s failed, reason=\n\t%s (%d)\n", mapped, upf_timestamp(), "prError", function,
            text, number);
    if (number == 736 && s.kind == 3) mapped = 604;
  }
  s.last_status = mapped;
  return mapped;
}

int pr_read() {
  state &s = st();
  if (!s.handle) return 11;
  uint16_t len = 0;
  g_function = "OcrRead";
  int rc = code_of(s.drv.read(s.handle, s.buffer.data(), &len, static_cast<uint16_t>(s.kind), s.pocket));
  const bool was23 = rc == 23;
  if (rc == 23) {
    veq::kernel::sleep_for(8s, clk());
    if (!s.abort && !s.superseded) {
      upf_log(1, "Error 23 al leer. Reintentando operación\n");
      len = 0;
      rc = code_of(s.drv.read(s.handle, s.buffer.data(), &len, static_cast<uint16_t>(s.kind), s.pocket));
    }
  }
  // The count never reaches past the buffer.
  s.length = std::min<uint16_t>(len, static_cast<uint16_t>(kReadMax));
  if (rc != 0) rc = pr_error(rc, g_function);
  else if (s.kind == 3 && s.length == 0) rc = s.last_status = 21;
  if (rc != 0 || s.abort) s.length = 0;
  if (was23 && (s.abort || s.superseded) && rc == 23) {
    veq::kernel::sleep_for(8s, clk());
    rc = s.superseded && !s.abort && s.kind == 3 ? 21 : 0;
    s.last_status = rc;
    upf_log(1, "Se ha producido el error 23, pero el error se filtra. Código %d\n", rc);
  }
  return rc;
}

int unpack_last() {
  state &s = st();
  switch (s.kind) {
    case 1:
      return micr_unpack(s.buffer.data(), s.length);
    case 3:
      return bcr_unpack(s.buffer.data(), s.length);
    default:
      upf_log(4, "%s: OCR line not unpacked\n", "ocr_unpack");
      return 12;
  }
}

int16_t cheqsrv_open(int argc, char **argv, int, char **) {
  request r("cheqsrv_open");
  state &s = st();
  s.working = s.defaults;
  const std::string sub = param(argc, argv, 2);
  if (!sub.empty() && sub != "doc" && sub != "bcr") {
    record w = s.working;
    if (!option_o(sub, w)) {
      upf_log(1, "%s: Illegal subdevice: ", "cheqsrv_open");
      upf_log(1, "Format = <MICR>:<OCR>:<BCR>\n");
      return r.done(12);
    }
    s.working = w;
  }
  if (argc > 3) {
    const std::string port = param(argc, argv, 3);
    if (!port.empty()) set_text(s.working, 0, 6, port.substr(0, 4));
  }
  if (s.running) {
    s.abort = true;
    wait_background(std::chrono::milliseconds(20000));
  }
  if (s.handle) s.drv.close(s.handle);
  s.handle = 0;
  uint16_t h = 0;
  const int rc = code_of(s.drv.open(&h, s.working.data()));
  if (rc != 0) {
    std::string port(reinterpret_cast<const char *>(s.working.data()), 5);
    upf_log(1, "%s: OcrOpen(%s) failed, rc=%d\n", "cheqsrv_open", port.c_str(), rc);
    return r.done(pr_error(rc, "OcrOpen"));
  }
  s.handle = h ? h : 1;
  return r.done(0);
}

int16_t cheqsrv_close(int, char **, int, char **) {
  request r("cheqsrv_close");
  state &s = st();
  if (s.running) {
    s.abort = true;
    wait_background(std::chrono::milliseconds(20000));
  }
  int rc = 0;
  if (s.handle) rc = code_of(s.drv.close(s.handle));
  s.handle = 0;
  return r.done(rc ? pr_error(rc, "OcrClose") : 0);
}

int16_t cheqsrv_read(int argc, char **argv, int, char **) {
  request r("cheqsrv_read");
  state &s = st();
  if (!has_param(argc, argv, 2)) return r.done(3);
  const std::string what = param(argc, argv, 2);
  const int cls = what.compare(0, 3, "bcr") == 0 ? 2 : 1;
  s.superseded = false;
  if (s.running) {
    if (cls != s.read_class) {
      s.abort = true;
      upf_log(2, "%s %s: Esperando terminación de lectura pendiente\n", upf_timestamp(), "cheqsrv_read");
      const bool ended = wait_background(std::chrono::milliseconds(20000));
      upf_log(2, "%s %s: Espera terminada código %d\n", upf_timestamp(), "cheqsrv_read", ended ? 0 : 640);
    }
    if (s.running) {
      if (s.abort) {
        s.abort = false;
        s.superseded = true;
      }
      upf_log(3, "%s < %s(ER_IN_PROGRESS)\n", upf_timestamp(), "cheqsrv_read");
      return r.done(601);
    }
  } else if (!s.handle) {
    upf_log(3, "%s < %s(ER_NOT_OPENED)\n", upf_timestamp(), "cheqsrv_read");
    return r.done(11);
  }
  if (s.thread.joinable()) s.thread.join();
  bool nowait = false, noreldoc = false;
  for (int i = 3; i < argc; ++i) {
    const std::string o = param(argc, argv, i);
    if (o == "nowait") nowait = true;
    else if (o == "noreldoc") noreldoc = true;
  }
  // An abort meant the read before this one: a new read starts without it.
  s.abort = false;
  s.read_class = cls;
  s.client = client_pid();
  s.last_status = 0;
  s.kind = what == "OCR" ? 2 : cls == 2 ? 3 : 1;
  s.pocket = s.kind == 1 && noreldoc ? '0' : 'N';
  if (nowait) {
    s.done.reset();
    s.running = true;
    if (s.thread.start(bg_read, veq::kernel::min_stack) != veq::kernel::err::ok) {
      s.running = false;
      upf_log(1, "%s: _beginthread() failed\n", "cheqsrv_read");
      return r.done(603);
    }
    return r.done(0);
  }
  const int rc = pr_read();
  return r.done(rc == 0 ? unpack_last() : rc);
}

int16_t cheqsrv_status(int, char **, int, char **) {
  request r("cheqsrv_status");
  state &s = st();
  if (!wait_background(std::chrono::milliseconds(50000))) return r.done(600);
  if (s.last_status == 0) s.last_status = unpack_last();
  return r.done(s.last_status);
}

int16_t cheqsrv_abort(int, char **, int, char **) {
  request r("cheqsrv_abort");
  st().abort = true;
  return r.done(0);
}

int16_t cheqsrv_release(int argc, char **argv, int, char **) {
  request r("cheqsrv_release");
  state &s = st();
  if (!s.handle) return r.done(11);
  const std::string p = param(argc, argv, 3);
  const int rc = code_of(s.drv.eject(s.handle, p.empty() ? '0' : p[0]));
  return r.done(rc ? pr_error(rc, "OcrEject") : 0);
}

int16_t cheqsrv_print(int, char **, int, char **) {
  request r("cheqsrv_print");
  state &s = st();
  if (!s.handle) return r.done(11);
  const int rc = code_of(s.drv.endosa(s.handle, 0, 'N'));
  return r.done(rc ? pr_error(rc, "OcrEndosa") : 0);
}

int16_t cheqsrv_reset(int, char **, int, char **) {
  request r("cheqsrv_reset");
  state &s = st();
  if (!s.handle) return r.done(11);
  const int rc = code_of(s.drv.reset(s.handle));
  return r.done(rc ? pr_error(rc, "OcrReset") : 0);
}

}  // namespace cqs
