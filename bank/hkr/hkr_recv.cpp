// The receive service: one segment of the host's answer per request,
// received at once (synchronous) or taken from the queue that the receive
// thread fills with a whole chain (asynchronous), escaped for a text item.
#include <cstring>
#include <new>
#include <string>

#include "hkr_int.h"

namespace hkr {

std::string receive_escape(const unsigned char *data, std::size_t length, bool &had_zero) {
  had_zero = false;
  std::string out;
  out.reserve(length + length / 8 + 1);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = data[i];
    if (c == 0x00) {
      had_zero = true;
      out += '\x1F';
      out += '\xFF';
    } else if (c == 0x1F) {
      out += '\x1F';
      out += '\x1F';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int16_t receive_answer(uint16_t primary, uint32_t secondary, bool &clear_rtr) {
  clear_rtr = false;
  switch (primary) {
    case 0: return ok;
    case SC_ERR_TIMEOUT: return er_timeout;
    case SC_ERR_NODATA: return er_nodata;
    case SC_ERR_CANCEL: return er_cancel;
    case SC_ERR_ENDREQUESTED:
    case SC_ERR_SESSION_CLOSE:
    case SC_LUA_SESSION_FAILURE: return er_nosession;
    case SC_ERR_READY:
    case SC_ERR_NOTREADY:
    case SC_ERR_MESSNUL:
    case SC_ERR_NEGIMS:
    case SC_ERR_RSP_POS:
    case SC_ERR_MESSTYPE:
    case SC_ERR_STATE: return er_notready;
    case SC_ERR_EXR: return (secondary >> 16) == 0x0813 ? er_notready : er_fail;
    case SC_LUA_UNSUCCESSFUL:
      if (secondary == 0x00000420u) {
        clear_rtr = true;
        return er_notready;
      }
      return secondary == 0x11000000u ? er_nodata : er_fail;
    case SC_LUA_STATE_CHECK: return secondary == 0x81000000u ? er_nosession : er_fail;
    default: return er_fail;
  }
}

namespace {

const char *const self = "hkr_read";

// Receives one unit into the receive buffer: the answer, the length, the
// codes.
int16_t receive_unit(int32_t &length, uint16_t &prc, uint32_t &sec) {
  server &s = S();
  if (s.rcv_rtr) {
    s.sc.control(s.sd, SC_CTL_READY, nullptr);
    s.rcv_rtr = false;
  }
  length = s.rcv_size;
  sec = 0;
  prc = s.sc.receive(s.sd, s.rcvbuf.data(), &length, s.rcv_timeout, &sec);
  if (prc == 0) {
    if (length < 0) length = 0;
    if (length > s.rcv_size) length = s.rcv_size;
    s.rcvbuf[static_cast<std::size_t>(length)] = 0;
    HKR_TP(4, "READ", "SC_RECEIVE(buf,%d,%ld,%.8lx) OK (%d)", s.rcv_size, static_cast<long>(s.rcv_timeout),
           static_cast<unsigned long>(sec), static_cast<int>(length));
    return ok;
  }
  bool clear = false;
  const int16_t a = receive_answer(prc, sec, clear);
  if (clear) s.rcv_rtr = false;
  if (a == er_notready)
    HKR_TP(1, "READ", "WARNING - SC_RECEIVE() FAILED, prc=%.4x, src=%.8lx", prc, static_cast<unsigned long>(sec));
  else if (a != er_timeout)
    comm_error(prc, sec, "SC_RECEIVE() FAILED\n");
  return a;
}

// Packs one segment into the reply: 0, or 101 when the conversion fails.
int16_t pack_segment(unsigned char *data, int32_t length, int segm_no, uint32_t rh) {
  server &s = S();
  std::string text;
  bool zero = false;
  if (length > 0) {
    if (s.rcv_convert) {
      uint32_t sec = 0;
      const uint16_t prc = s.sc.eb2asc(data, data, length, &sec);
      if (prc != 0) {
        comm_error(prc, sec, "RECEIVE: Conversion EBCDIC to ASCII failed!\n");
        pack_failed(prc, sec);
        return er_fail;
      }
    }
    text = receive_escape(data, static_cast<std::size_t>(length), zero);
  }
  const unsigned b0 = rh & 0xFF, b1 = (rh >> 8) & 0xFF, b2 = (rh >> 16) & 0xFF;
  int rc = upf_pack_item(text.c_str(), "rcv_segm");
  rc |= upf_pack_fmt("rcv_segm_len", "+%d", static_cast<int>(text.size()));
  rc |= upf_pack_item(zero ? "+1" : "+0", "rcv_bzero");
  rc |= upf_pack_fmt("rcv_segm_no", "+%d", segm_no);
  rc |= upf_pack_item((b0 & 0x01) ? "+1" : "+0", "rcv_last_segm");
  rc |= upf_pack_item((b2 & 0x20) ? "+1" : "+0", "rcv_cdi");
  rc |= upf_pack_item((b2 & 0x40) ? "+1" : "+0", "rcv_ebi");
  rc |= upf_pack_item((b1 & 0xA0) ? "+1" : "+0", "rcv_dri");
  return rc == 0 ? ok : er_fail;
}

std::unique_ptr<q_entry> take_entry() {
  server &s = S();
  std::lock_guard<std::mutex> g(s.q_acc);
  if (s.queue.empty()) return nullptr;
  std::unique_ptr<q_entry> e = std::move(s.queue.front());
  s.queue.pop_front();
  return e;
}

bool add_entry(std::unique_ptr<q_entry> e) {
  server &s = S();
  if (e->kind == 1)
    HKR_TP(4, "READ", "SEGM: len=%d, no=%d, rhi=%.6x", static_cast<int>(e->data.size()), e->segm_no, e->rh);
  else
    HKR_TP(4, "READ", "ERR: rc=%.4x, p=%.4x, s=%.8x", static_cast<unsigned>(e->answer), e->primary, e->secondary);
  {
    std::lock_guard<std::mutex> g(s.q_acc);
    s.queue.push_back(std::move(e));
  }
  s.q_add.post();
  return true;
}

// The receive thread: the units of one chain into the queue.
void receive_thread() {
  server &s = S();
  for (int no = 0;; ++no) {
    int32_t length = 0;
    uint16_t prc = 0;
    uint32_t sec = 0;
    const int16_t a = receive_unit(length, prc, sec);
    std::unique_ptr<q_entry> e;
    try {
      e = std::make_unique<q_entry>();
      if (a != ok) {
        e->kind = 2;
        e->answer = a;
        e->primary = prc;
        e->secondary = sec;
      } else {
        e->segm_no = no;
        e->rh = sec & 0xFFFFFF;
        e->data.assign(s.rcvbuf.begin(), s.rcvbuf.begin() + length);
      }
    } catch (const std::bad_alloc &) {
      err_report("%s: no hay memoria\n", self);
      break;
    }
    const bool last = a != ok || (e->rh & 0x01);
    if (!add_entry(std::move(e)) || last) break;
  }
  s.thread_id.store(0);
  s.q_add.post();
}

// Answers a request from a queue entry.
int16_t answer_entry(std::unique_ptr<q_entry> e) {
  server &s = S();
  if (e->kind == 2) {
    pack_failed(e->primary, e->secondary);
    s.thread_id.store(0);
    return e->answer;
  }
  if (e->rh & 0x01) s.thread_id.store(0);
  return pack_segment(e->data.data(), static_cast<int32_t>(e->data.size()), e->segm_no, e->rh);
}

// Waits for the next entry of the running thread.
int16_t wait_entry() {
  server &s = S();
  s.q_add.reset();
  if (auto e = take_entry()) return answer_entry(std::move(e));
  for (;;) {
    const veq::kernel::nanos wait = s.rcv_timeout < 0 ? veq::kernel::forever
                                                      : std::chrono::milliseconds(static_cast<int64_t>(s.rcv_timeout) + 5000);
    const veq::kernel::err w = s.q_add.wait(wait, *s.clk);
    s.q_add.reset();
    if (auto e = take_entry()) return answer_entry(std::move(e));
    if (w == veq::kernel::err::timeout) return er_timeout;
    if (w != veq::kernel::err::ok) {
      err_report("%s: Dos16SemSetWait() failed, rc=%d\n", self, static_cast<int>(w));
      return er_fail;
    }
    if (s.thread_id.load() == 0) {
      if (auto e = take_entry()) return answer_entry(std::move(e));
      err_report("GetSegment() returns NULL, Unexpected!\n");
      return er_fail;
    }
  }
}

void join_ended_thread() {
  server &s = S();
  if (s.thread && s.thread_id.load() == 0) {
    s.thread->join();
    s.thread.reset();
  }
}

}  // namespace

int16_t svc_receive(int, char **, int, char **) {
  server &s = S();
  HKR_TP(3, "READ", "> %s(sd=%d)", self, static_cast<int>(s.sd));
  if (s.sd == 0) return er_nosession;
  if (!s.configured) return er_noconf;
  const char *buf = upf_get_buffer(2);
  if (!buf) {
    err_report("%s: Parameter error, No VEQ-Buffer!\n", self);
    return er_param;
  }
  long n = 0;
  std::string v;
  s.rcv_convert = upf_unpack_item(buf, "rcv_convert", v) == 0 && item_number(buf, "rcv_convert", n) && n == 1;
  if (s.thread && s.thread_id.load() != 0) return wait_entry();
  join_ended_thread();
  if (auto e = take_entry()) return answer_entry(std::move(e));

  if (upf_unpack_item(buf, "rcv_send_rtr", v) == 0 && item_number(buf, "rcv_send_rtr", n) && n == 1) s.rcv_rtr = true;
  s.rcv_async = upf_unpack_item(buf, "rcv_asynchron", v) == 0 && item_number(buf, "rcv_asynchron", n) && n == 1;
  long max = 512;
  if (upf_unpack_item(buf, "rcv_max_len", v) == 0 && (!item_number(buf, "rcv_max_len", max) || max < 1 ||
                                                     max > 1024L * 1024L))
    return er_param;
  if (s.rcvbuf.empty() || s.rcv_size < max) {
    try {
      s.rcvbuf.assign(static_cast<std::size_t>(max) + 1, 0);
      s.rcvtext.reserve(2 * static_cast<std::size_t>(max) + 1);
      s.rcv_size = static_cast<int>(max);
    } catch (const std::bad_alloc &) {
      s.rcvbuf.clear();
      s.rcv_size = 0;
      err_report("%s: OUT OF MEMORY!\n", self);
      return er_fail;
    }
  }
  if (upf_unpack_item(buf, "rcv_timeout", v) == 0) {
    if (!item_number(buf, "rcv_timeout", n)) return er_param;
    s.rcv_timeout = n < 0 ? -1 : static_cast<int32_t>(n > 86400 ? 86400000 : n * 1000);
  } else {
    s.rcv_timeout = s.cfg.timer_rec < 0 ? -1 : s.cfg.timer_rec * 1000;
  }
  if (s.rcv_async && s.rcv_timeout != 0) {
    s.thread = std::make_unique<veq::kernel::thread>();
    s.thread_id.store(1);
    if (s.thread->start(receive_thread, 256 * 1024) != veq::kernel::err::ok) {
      s.thread.reset();
      s.thread_id.store(0);
      err_report("%s: _beginthread() failed\n", self);
      return er_fail;
    }
    HKR_TP(4, "READ", "%s: tid=%d", self, static_cast<int>(s.thread->tid()));
    return wait_entry();
  }
  int32_t length = 0;
  uint16_t prc = 0;
  uint32_t sec = 0;
  const int16_t a = receive_unit(length, prc, sec);
  if (a != ok) {
    s.segm_no = 0;
    pack_failed(prc, sec);
    HKR_TP(3, "READ", "< %s(%d,segm_no=%d)", self, a, s.segm_no);
    return a;
  }
  const int no = s.segm_no;
  const int16_t r = pack_segment(s.rcvbuf.data(), length, no, sec & 0xFFFFFF);
  s.segm_no = (sec & 0x01) ? 0 : s.segm_no + 1;
  HKR_TP(3, "READ", "< %s(%d,segm_no=%d)", self, r, no);
  return r;
}

}  // namespace hkr
