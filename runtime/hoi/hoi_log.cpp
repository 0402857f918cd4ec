// Call log: records of dispatcher calls with their parameter blocks.
// Interface: veq/hoi_log.h.
#include "veq/hoi_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "veq/bind_env.h"
#include "veq/bind_osd.h"
#include "veq/osd.h"

namespace {

struct LogState {
  int flags = HOI_LOG_OFF;
  int fd = -1;
  KOZ_PB *main = nullptr;
  bool externalOn = false;  // status-line indicator 11
  bool internalOn = false;  // status-line indicator 12
};

LogState &state() {
  static LogState s;
  return s;
}

// Collects the text of one record; written with one call.
class Record {
 public:
  void add(const char *fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) text_.append(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
  }
  void text(const std::string &s) { text_ += s; }
  const std::string &str() const { return text_; }

 private:
  std::string text_;
};

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A NUL-terminated text field of at most room bytes.
std::string logField(const KOZ_PB *pb, uint32_t off, uint32_t room) {
  std::string s;
  for (uint32_t i = 0; i < room && pb->bytes[off + i]; ++i) s += static_cast<char>(pb->bytes[off + i]);
  return s;
}

bool openLog(LogState &s) {
  if (s.fd >= 0) return true;
  const char *dir = osd_tmpdir();
  const char *name = com_genv("VEQ_LFILE");
  std::string path = dir ? dir : ".";
  path += '\\';
  path += name && *name ? name : "veq";
  path += ".log";
  osd_file_remove(path.c_str());
  s.fd = osd_file_openTruncateText(path.c_str(), 2);
  return s.fd >= 0;
}

void dumpFields(Record &r, const KOZ_PB *pb) {
  auto i16 = [&](uint32_t off) { return static_cast<int>(static_cast<int16_t>(hoi_pbu16(pb, off))); };
  auto u16 = [&](uint32_t off) { return static_cast<unsigned>(hoi_pbu16(pb, off)); };
  auto b = [&](uint32_t off) { return static_cast<int>(pb->bytes[off]); };
  r.text("KOZ_PB=\n");
  r.add("\ttype_0=\t\t0x%04x\t", be16(pb->bytes + HOI_TYPE_0));
  r.add("\tlen_0=\t\t%6d\n", be16(pb->bytes + HOI_LEN_0));
  r.add("\ttype_1=\t\t0x%04x\t", be16(pb->bytes + HOI_TYPE_1));
  r.add("\tlen_1=\t\t%6d\n", be16(pb->bytes + HOI_LEN_1));
  r.add("\tmain_fun=\t0x%04x\t", u16(HOI_MAIN_FUN));
  r.add("\tsub_fun=\t0x%08lx\n", static_cast<unsigned long>(hoi_pbu32(pb, HOI_SUB_FUN)));
  r.add("\trc=\t\t%6d\t", i16(HOI_RC));
  r.add("\text_rc=\t\t%6ld\n", static_cast<long>(static_cast<int32_t>(hoi_pbu32(pb, HOI_EXT_RC))));
  r.add("\torg_bsize=\t%6d\t", u16(HOI_ORG_BSIZE));
  r.add("\tsec_type=\t0x%04x\n", u16(HOI_SEC_TYPE));
  r.add("\tdial_no=\t%6d\t", i16(HOI_DIAL_NO));
  r.add("\tform_no=\t%6d\n", i16(HOI_FORM_NO));
  r.add("\tsec=\t\t%s\n", logField(pb, HOI_SEC, HOI_SEC_SIZE).c_str());
  r.add("\tsec_seq_no=\t%6d\t", i16(HOI_SEC_SEQ_NO));
  r.add("\tsec_place=\t%6d\n", b(HOI_SEC_PLACE));
  r.add("\tsec_exp=\t%6d\n", b(HOI_SEC_EXP));
  r.add("\tsec_len=\t%6d\t", i16(HOI_SEC_LEN));
  r.add("\tsec_width=\t%6d\n", i16(HOI_SEC_WIDTH));
  r.add("\tsec_mlen=\t%6d\t", i16(HOI_SEC_MLEN));
  r.add("\tinput_prot=\t%6d\n", b(HOI_INPUT_PROT));
  r.add("\tcf_id=\t\t%s\n", logField(pb, HOI_CF_ID, HOI_CF_ID_SIZE).c_str());
  r.add("\tcur_row=\t%6d\t", i16(HOI_CUR_ROW));
  r.add("\tcur_col=\t%6d\n", i16(HOI_CUR_COL));
  r.add("\tkey_type=\t%6d\t", b(HOI_KEY_TYPE));
  r.add("\tkey_val=\t%6d\n", b(HOI_KEY_VAL));
  r.add("\texit_no=\t%6d\t", u16(HOI_EXIT_NO));
  r.add("\tctrl_mode=\t%6d\n", b(HOI_CTRL_MODE));
  r.add("\tkb_timeout=\t%6d\n", i16(HOI_KB_TIMEOUT));
  r.add("\tcase_no=\t%6d\t", i16(HOI_CASE_NO));
  r.add("\tzdl_task_id=\t%6d\n", static_cast<int>(hoi_pbu32(pb, HOI_ZDL_TASK_ID)));
}

// Sixteen bytes per line as eight big-endian words and as characters; bytes
// from limit on show as 0.
void dumpHex(Record &r, const uint8_t *from, size_t count, const uint8_t *limit) {
  for (size_t line = 0; line < count; line += 16) {
    uint8_t b[16] = {};
    for (size_t i = 0; i < 16; ++i)
      if (from + line + i < limit) b[i] = from[line + i];
    r.text("\t");
    for (size_t w = 0; w < 8; ++w) r.add(w < 7 ? "%04x " : "%04x\t", be16(b + 2 * w));
    for (uint8_t c : b) r.text(std::string(1, (c >= 0x20 && c <= 0x7E) || c >= 0xA0 ? static_cast<char>(c) : '.'));
    r.text("\n");
  }
  r.text("\n");
}

}  // namespace

extern "C" {

int hoi_logFlags(void) { return state().flags; }
void hoi_logSetFlags(int flags) {
  LogState &s = state();
  s.flags = flags;
  s.externalOn = flags == HOI_LOG_EXTERNAL;
  s.internalOn = (flags & HOI_LOG_INTERNAL) != 0;
}

int hoi_toglog(int event) {
  LogState &s = state();
  switch (event) {
    case 29:
      hoi_logSetFlags(HOI_LOG_EXTERNAL);
      break;
    case 30:
      hoi_logSetFlags(HOI_LOG_EXTERNAL | HOI_LOG_INTERNAL);
      break;
    case 33:
      hoi_logSetFlags(s.externalOn ? HOI_LOG_OFF : HOI_LOG_EXTERNAL);
      break;
    case 34:
      hoi_logSetFlags(s.internalOn ? HOI_LOG_OFF : HOI_LOG_EXTERNAL | HOI_LOG_INTERNAL);
      break;
    default:
      return 0;
  }
  if (s.fd >= 0 && s.flags == 0) {
    const std::string stars(72, '*');
    const std::string text = stars + "\nLOGGING TURNED OFF\n" + stars + "\n\f";
    osd_file_write(s.fd, text.data(), static_cast<unsigned>(text.size()));
  }
  return 0;
}
void hoi_logSetMain(KOZ_PB *pb) { state().main = pb; }

void hoi_logClose(void) {
  LogState &s = state();
  if (s.fd >= 0) osd_file_close(s.fd);
  s.fd = -1;
}

void hoi_log(int depth, int kind, KOZ_PB *pb) {
  LogState &s = state();
  if (s.flags == 0) return;
  if (!(s.flags & (depth == 1 ? HOI_LOG_EXTERNAL : HOI_LOG_INTERNAL))) return;
  if (!openLog(s)) {
    s.flags = 0;
    return;
  }
  Record r;
  r.text(std::string(74, kind == 1 ? '*' : '-') + "\n");
  r.text(kind == 1 ? "BEFORE " : "AFTER ");
  r.text(depth == 1 ? "EXTERNAL " : "INTERNAL ");
  r.text("KOZ-CALL:\n\n");
  HOI_PBD *d = hoi_fpbd(pb);
  if (!d) {
    r.text("Erroneous koz parameterblock\n");
  } else {
    const bool isMain = pb == s.main;
    const TLV_ADM *level = d->level;
    const long levelLen = level ? static_cast<long>(level->end - level->start) : 0;
    long len0 = levelLen + (isMain ? 4 : 152);
    if (len0 > 0xFFFF) len0 = 0xFFFF;
    pb->bytes[HOI_LEN_0] = static_cast<uint8_t>(len0 >> 8);
    pb->bytes[HOI_LEN_0 + 1] = static_cast<uint8_t>(len0);
    dumpFields(r, pb);
    r.text("\nBUF=\n");
    const uint8_t *start = tlv_admBufStart(d->buffer) + (isMain ? 152 : 4);
    // Bytes behind the last data item are shown as 0, never as stale memory.
    const uint8_t *limit = level ? level->end : start;
    const size_t count = len0 > 152 ? static_cast<size_t>(len0 - 152) : 0;
    dumpHex(r, start, count, limit);
    if (kind == 2) {
      const int rc = static_cast<int16_t>(hoi_pbu16(pb, HOI_RC));
      if (rc > 4)
        r.add("ERROR code= %d\n", rc);
      else
        r.add("RETURN code= %d\n", rc);
      r.text("\f\n");
    }
  }
  osd_file_write(s.fd, r.str().data(), static_cast<unsigned>(r.str().size()));
}

}  // extern "C"
