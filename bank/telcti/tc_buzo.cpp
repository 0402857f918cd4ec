// Packet mailbox to the runtime window: one packet at a time in the named
// shared memory "\SHAREMEM\VORNEX.DAT", guarded by the mutex
// "\SEM32\VORNEX.SEM", with the event semaphore "\SEM32\VORNEX2.SEM" posted
// while the mailbox is free; window message 4214 tells the runtime.
//
// Mailbox (4,096 bytes):
//   offset 0, 4 bytes  window handle of the runtime window, little-endian
//   offset 4, 4,092    the packet: text closed by NUL (at most 4,091
//                      characters; longer texts are cut)
// Packet: the header left-justified in 20 characters, then its data.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "tc_int.h"
#include "veq/api.h"
#include "veq/kernel/sem.h"
#include "veq/kernel/shm.h"
#include "veq/pm.h"

namespace telcti {

namespace {

namespace kn = veq::kernel;

constexpr const char *mutex_name = "\\SEM32\\VORNEX.SEM";
constexpr const char *event_name = "\\SEM32\\VORNEX2.SEM";
constexpr const char *block_name = "\\SHAREMEM\\VORNEX.DAT";
constexpr std::size_t block_size = 4096;
constexpr auto wait_limit = std::chrono::milliseconds(10000);

// OS/2 codes of the failures the library reports.
constexpr uint32_t error_file_not_found = 2;
constexpr uint32_t error_not_enough_memory = 8;
constexpr uint32_t error_invalid_handle = 6;
constexpr uint32_t error_invalid_parameter = 87;
constexpr uint32_t error_sem_not_found = 187;
constexpr uint32_t error_timeout = 640;
constexpr uint32_t error_duplicate_name = 285;
constexpr uint32_t error_access_denied = 5;

uint32_t os2_code(kn::err e, uint32_t not_found) {
  switch (e) {
    case kn::err::ok: return 0;
    case kn::err::not_found: return not_found;
    case kn::err::timeout: return error_timeout;
    case kn::err::exists: return error_duplicate_name;
    case kn::err::no_resources: return error_not_enough_memory;
    case kn::err::invalid: return error_invalid_parameter;
    case kn::err::denied: return error_access_denied;
    default: return error_not_enough_memory;
  }
}

struct mailbox_state {
  kn::mutex_sem mutex;
  kn::event_sem event;
  bool mutex_open = false;
  bool event_open = false;
  kn::named_shared_mem block;  // held by the runtime process from VEQInit on
};

mailbox_state &mb() {
  static mailbox_state *m = new mailbox_state;
  return *m;
}

uint32_t get_le32(const void *p) {
  const auto *b = static_cast<const unsigned char *>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void put_le32(void *p, uint32_t v) {
  auto *b = static_cast<unsigned char *>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t reach_block(kn::named_shared_mem &m) {
  const kn::err e = kn::named_shared_mem::open(block_name, m);
  if (e == kn::err::ok && m.size() < block_size) return error_invalid_parameter;
  return os2_code(e, error_file_not_found);
}

// Text at offset 4 up to its NUL (never beyond the block).
std::string packet_of(const kn::named_shared_mem &m) {
  const char *p = static_cast<const char *>(m.data()) + 4;
  return std::string(p, strnlen(p, block_size - 4));
}

void write_packet(kn::named_shared_mem &m, const std::string &text) {
  char *p = static_cast<char *>(m.data()) + 4;
  const std::size_t n = text.size() < packet_max ? text.size() : packet_max;
  std::memcpy(p, text.data(), n);
  p[n] = '\0';
}

}  // namespace

uint32_t mailbox_create_sems(int &which) {
  mailbox_state &m = mb();
  which = 0;
  if (!m.mutex_open) {
    kn::err e = kn::mutex_sem::create(mutex_name, m.mutex);
    if (e == kn::err::exists) e = kn::mutex_sem::open(mutex_name, m.mutex);
    if (e != kn::err::ok) {
      which = 1;
      return os2_code(e, error_sem_not_found);
    }
    m.mutex_open = true;
  }
  if (!m.event_open) {
    kn::err e = kn::event_sem::create(event_name, true, m.event);
    if (e == kn::err::exists) e = kn::event_sem::open(event_name, m.event);
    if (e != kn::err::ok) {
      which = 2;
      return os2_code(e, error_sem_not_found);
    }
    m.event_open = true;
  }
  return 0;
}

uint32_t mailbox_open_sems(int &first_code, int &second_code) {
  mailbox_state &m = mb();
  first_code = second_code = 0;
  if (!m.mutex_open) {
    const kn::err e = kn::mutex_sem::open(mutex_name, m.mutex);
    if (e == kn::err::ok) m.mutex_open = true;
    else first_code = static_cast<int>(os2_code(e, error_sem_not_found));
  }
  if (!m.event_open) {
    const kn::err e = kn::event_sem::open(event_name, m.event);
    if (e == kn::err::ok) m.event_open = true;
    else second_code = static_cast<int>(os2_code(e, error_sem_not_found));
  }
  return static_cast<uint32_t>(second_code ? second_code : first_code);
}

bool mailbox_sems_open() { return mb().mutex_open && mb().event_open; }

bool mailbox_lock(const char *who) {
  mailbox_state &m = mb();
  const uint32_t rc =
      m.mutex_open ? os2_code(m.mutex.request(wait_limit), error_sem_not_found) : error_invalid_handle;
  if (rc != 0 && who) trace(1, "%s: DosRequestMutexSem error: return code = %u", who, rc);
  return rc == 0;
}

void mailbox_unlock() {
  if (mb().mutex_open) mb().mutex.release();
}

uint32_t mailbox_make(uint32_t window) {
  mailbox_state &m = mb();
  if (!m.block.data()) {
    kn::named_shared_mem made;
    kn::err e = kn::named_shared_mem::create(block_name, block_size, made);
    if (e == kn::err::exists) {
      e = kn::named_shared_mem::open(block_name, made);
      if (e == kn::err::ok && made.size() < block_size) e = kn::err::invalid;
      if (e != kn::err::ok) {
        const uint32_t rc = os2_code(e, error_file_not_found);
        trace(1, "VEQInit: DosGetNamedSharedMem error: return code = %u", rc);
        return rc;
      }
    } else if (e != kn::err::ok) {
      const uint32_t rc = os2_code(e, error_file_not_found);
      trace(1, "VEQInit: DosAllocSharedMem error:  return code = %u", rc);
      return rc;
    }
    m.block = std::move(made);
  }
  {
    seg_guard g;
    put_field(seg()->logon_state, "ON");
  }
  trace(1, "VEQInit: Estado Logon: %s", "ON");
  put_le32(m.block.data(), window);
  return 0;
}

void close_mailbox_handles() {
  mailbox_state &m = mb();
  m.block = kn::named_shared_mem{};
  if (m.event_open) m.event = kn::event_sem{};
  if (m.mutex_open) m.mutex = kn::mutex_sem{};
  m.event_open = m.mutex_open = false;
}

uint32_t send_signal(uint32_t window, uint32_t message, uint32_t param, const std::string &text) {
  func_trace f("SendSignal");
  mailbox_state &m = mb();
  const uint32_t wrc =
      m.event_open ? os2_code(m.event.wait(wait_limit), error_sem_not_found) : error_invalid_handle;
  if (wrc != 0) trace(1, "SendSignal: DosWaitEventSem Mutex error: return code = %u", wrc);
  const bool locked = mailbox_lock("SendSignal");
  kn::named_shared_mem block;
  if (const uint32_t rc = reach_block(block); rc != 0) {
    trace(1, "SendSignal: DosGetNamedSharedMem error:  return code = %u", rc);
    if (locked) mailbox_unlock();
    return rc;
  }
  trace(5, "SendSignal: Antes de copiar la trama");
  write_packet(block, text);
  if (locked) mailbox_unlock();
  if (m.event_open) {
    if (const uint32_t rc = os2_code(m.event.reset(), error_sem_not_found); rc != 0)
      trace(1, "SendSignal: DosResetEventSem Mutex error: return code = %u", rc);
  }
  if (pm_postMsg(window, message, param, 0) == 0) {
    trace(1, "SendSignal: WinPostMsg error");
    // Nobody will read the packet: the mailbox is free again.
    const uint32_t rc = m.event_open ? os2_code(m.event.post(), error_sem_not_found) : error_invalid_handle;
    if (rc != 0) trace(1, "SendSignal: DosPostEventSem Mutex error: return code = %u", rc);
    return 1;
  }
  return 0;
}

uint32_t read_hwnd() {
  func_trace f("ReadHWND");
  const bool locked = mailbox_lock("ReadHWND");
  kn::named_shared_mem block;
  if (const uint32_t rc = reach_block(block); rc != 0) {
    trace(1, "ReadHWND: DosGetNamedSharedMem error:  return code = %u", rc);
    if (locked) mailbox_unlock();
    return 0;
  }
  const uint32_t h = get_le32(block.data());
  trace(5, "ReadHWND: Handle: %u", h);
  if (locked) mailbox_unlock();
  return h;
}

std::string make_packet(std::string_view header, std::string_view data) {
  std::string p(header);
  if (p.size() < 20) p.append(20 - p.size(), ' ');
  p.append(data);
  if (p.size() > packet_max) p.resize(packet_max);
  return p;
}

uint32_t send_line_state(const char *header) {
  func_trace f("EnviaEstadoLinea");
  trace(5, TC_T("EnviaEstadoLinea: Parámetros: Token: %s"), header);
  const uint32_t h = read_hwnd();
  trace(3, "EnviaEstadoLinea: Handle de VEQ: %u", h);
  return send_signal(h, wm_signal9, 99, make_packet(header, ""));
}

uint32_t send_restart() {
  func_trace f("EnviaReiniciarProceso");
  const uint32_t h = read_hwnd();
  trace(3, "EnviaReiniciarProceso: Handle de VEQ: %u", h);
  return send_signal(h, wm_signal9, 99, make_packet("REINICIAR_PROCESO", ""));
}

uint32_t send_event(const char *header, const std::string &data) {
  func_trace f("EnviaEvento");
  trace(5, TC_T("EnviaEvento: Parámetros: Token: %s, Cabecera: %s"), data.c_str(), header);
  const uint32_t h = read_hwnd();
  trace(3, "EnviaEvento: Handle de VEQ: %u", h);
  return send_signal(h, wm_signal9, 99, make_packet(header, data));
}

uint32_t send_internal_error(const std::string &text) {
  func_trace f("EnviaErrorInterno");
  trace(5, TC_T("EnviaErrorInterno: Parámetros: Token: %s"), text.c_str());
  const uint32_t h = read_hwnd();
  trace(3, "EnviaErrorInterno: Handle de VEQ: %u", h);
  return send_signal(h, wm_signal9, 99, make_packet("ERROR_INTERNO", text));
}

uint32_t send_fault(const std::string &frame) {
  func_trace f("EnviaError");
  const uint32_t h = read_hwnd();
  trace(3, "EnviaError: Handle de VEQ: %u", h);
  std::string code;
  if (!first_between(frame, "<FaultCode>", "</FaultCode>", code)) {
    trace(1, "%s", TC_T("EnviaError: No se ha encontrado el código del error"));
    set_last_error(TC_T("No se ha encontrado el código de error"));
    return 1;
  }
  trace(1, TC_T("EnviaError: Código de Error: %s"), code.c_str());
  // The code field is 15 characters: a longer code is cut.
  std::string field = code.substr(0, 15);
  field.append(15 - field.size(), ' ');
  trace(3, "EnviaError: FaultCode: %s", field.c_str());
  std::string text;
  if (!first_between(frame, "<FaultString>", "</FaultString>", text)) {
    trace(1, "EnviaError: No se ha encontrado el mensaje del error");
    set_last_error("No se ha encontrado el mensaje de error");
    return 1;
  }
  trace(1, "EnviaError: Mensaje de Error: %s", text.c_str());
  return send_signal(h, wm_signal9, 99, make_packet("ERROR_PROTOCOLO", field + text));
}

}  // namespace telcti

extern "C" {

VEQ_API int VEQReadPacket(char *buffer) {
  using namespace telcti;
  func_trace f("VEQReadPacket");
  const bool locked = mailbox_lock("VEQReadPacket");
  veq::kernel::named_shared_mem block;
  if (const uint32_t rc = reach_block(block); rc != 0) {
    trace(1, "VEQReadPacket: DosGetNamedSharedMem error: return code = %u", rc);
    if (locked) mailbox_unlock();
    return static_cast<int>(rc);
  }
  const std::string p = packet_of(block);
  if (buffer) std::memcpy(buffer, p.c_str(), p.size() + 1);
  if (locked) mailbox_unlock();
  mailbox_state &m = mb();
  const uint32_t rc = m.event_open ? os2_code(m.event.post(), error_sem_not_found) : error_invalid_handle;
  if (rc != 0) trace(1, "VEQReadPacket: DosPostEventSem Mutex error: return code = %u", rc);
  trace(5, "VEQReadPacket: Trama %s", p.c_str());
  return 0;
}

VEQ_API int VEQSendMailsrv(void) {
  using namespace telcti;
  func_trace f("VEQSendMailsrv");
  const uint32_t h = read_hwnd();
  trace(3, "VEQSendMailsrv: Handle de VEQ: %u", h);
  if (pm_postMsg(h, wm_signal9, 16, 0) == 0) {
    trace(1, "VEQSendMailsrv: WinPostMsg error");
    return -1;
  }
  return 0;
}

}  // extern "C"
