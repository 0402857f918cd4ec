// Printing of sections (veq/ssm.h, veq/ssm_print.h): a print job opened,
// fed with sections, pages or forms of a dialogue through the editors'
// ptunit slot, broken into lines with margins, page feeds and top lines,
// and released into the request buffer, a file, or the spool subroutine
// "VEQPRT.spool" (parameters in the buffer "veqppar").
//
// The spool file is a file of its own made with mkstemp in the private run
// directory (never a guessable name in a shared place), removed on every
// path once the job ends. The print file of mode 2 is made new: an old file
// of that name is removed first and the new one created exclusively, so a
// link planted under the name is never followed.
#include "veq/ssm_print.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "veq/bind.h"
#include "veq/bind_rtb.h"
#include "veq/bind_tlv.h"
#include "veq/bind_unit.h"
#include "veq/kernel/base.h"
#include "veq/ssm.h"
#include "veq/ssm_rec.h"
#include "veq/stk_veq.h"
#include "veq/str.h"
#include "veq/tlv_levl.h"

namespace {

SSM_PP g_pp{};

// What the record cannot hold as plain data: the buffers, the print text
// collected for the line item, the open file and the spool file's name.
struct Job {
  TLV_ADM *units = nullptr;
  TLV_ADM *lines = nullptr;
  TLV_ADM *par = nullptr;
  std::string text;  // the line item's text (0xC713)
  FILE *file = nullptr;
  std::string path;  // the print or spool file
  bool removeFile = false;
};
Job g_job;

constexpr uint16_t kLineItem = 0xC713, kUnitItem = 0xC715, kParLine = 0xC705, kParList = 0xD401,
                   kFileName = 0xC704, kHm = 0xC71E, kMm = 0xC71F;

// The names of the print parameters by their field number (1 .. 13).
constexpr const char *kNames[14] = {nullptr, "fh", "pr", "pt", "pn", "vp", "hp",
                                    "nc",    "ft", "py", "in", "gi", "si", "fi"};

void closeBuffers() {
  for (TLV_ADM **b : {&g_job.units, &g_job.lines, &g_job.par}) {
    if (*b != nullptr) tlv_close(*b);
    *b = nullptr;
  }
}

// Closes the file, removes it when it is the spool file or a failed open
// left it, and forgets its name.
void dropFile(bool remove) {
  if (g_job.file != nullptr) std::fclose(g_job.file);
  g_job.file = nullptr;
  if ((remove || g_job.removeFile) && !g_job.path.empty()) ::unlink(g_job.path.c_str());
  g_job.path.clear();
  g_job.removeFile = false;
  g_pp.spool_name = nullptr;
}

void endJob(bool removeFile) {
  closeBuffers();
  dropFile(removeFile);
  g_job.text.clear();
  g_job.text.shrink_to_fit();
  g_pp.mode = 0;
}

// A text of a value item: its bytes up to the first zero or its end.
std::string valueText(const TLV_ITEMREF *r) {
  if (r == nullptr || r->value == nullptr) return {};
  const uint8_t *end = reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item);
  if (end <= r->value) return {};
  const auto *v = reinterpret_cast<const char *>(r->value);
  return std::string(v, strnlen(v, static_cast<size_t>(end - r->value)));
}

// A number of a parameter: false for an empty or non-numeric text (the
// value then stays as it was).
bool number(const std::string &text, long *out) {
  if (text.empty()) return false;
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  while (end != nullptr && *end == ' ') ++end;
  if (end == text.c_str() || (end != nullptr && *end != '\0') || errno == ERANGE) return false;
  *out = std::clamp(v, -32768L, 32767L);
  return true;
}

void setPageLength(long v, bool fromList) {
  g_pp.page_len = static_cast<int16_t>((fromList ? v < 2 : v < 0) ? 66 : v);
}

// Top lines and margin are checked against the page length once all
// parameters are in.
void settle() {
  if (g_pp.top_lines < 0 || (g_pp.top_lines != 0 && g_pp.top_lines >= g_pp.page_len)) g_pp.top_lines = 0;
  if (g_pp.margin < 0) g_pp.margin = 0;
}

void setField(int no, long v, bool fromList) {
  switch (no) {
    case 1: setPageLength(v, fromList); break;
    case 5: g_pp.top_lines = static_cast<int16_t>(v); break;
    case 6: g_pp.margin = static_cast<int16_t>(v); break;
    case 7: g_pp.copies = static_cast<int16_t>(v); break;
    default: break;
  }
}

// Item 0xC705: one line of fields separated by blanks, "=" leaving a value
// as it was. Fields 2 to 4 and 8 to 13 go to "veqppar".
int paramsFromLine(TLV_ADM *req) {
  std::string line = valueText(tlv_sitem(req, kParLine, nullptr));
  char *pieces[15] = {};
  const int n = breakline(line.data(), ' ', pieces, 15);
  for (int i = 0; i < n; ++i) {
    const int no = i + 1;
    const std::string f = pieces[i] != nullptr ? pieces[i] : "";
    if (f == "=" || f.empty() || no > 13) continue;
    if ((no >= 2 && no <= 4) || no >= 8) {
      if (tlv_witem(g_job.par, TLV_TEXT, kNames[no], static_cast<int32_t>(f.size() + 1), f.c_str()) == nullptr)
        return 51;
      continue;
    }
    long v = 0;
    if (number(f, &v)) setField(no, v, false);
  }
  return 0;
}

// Item 0xD401: a list of named items, every one copied into "veqppar".
int paramsFromList(TLV_ADM *req) {
  TLV_ADM *list = tlv_lor(req, kParList, nullptr, nullptr);
  if (list == nullptr) return 0;
  for (const int no : {1, 5, 6, 7}) {
    long v = 0;
    if (number(valueText(tlv_hsitem(list, TLV_BYTES, kNames[no], 0)), &v)) setField(no, v, true);
  }
  const int rc = tlv_cprepl(list, g_job.par) == 0 ? 0 : 51;
  tlv_close(list);
  return rc;
}

bool hasPar(const char *name) { return tlv_hsitem(g_job.par, TLV_BYTES, name, 0) != nullptr; }

int readParams(TLV_ADM *req) {
  int rc = 0;
  if (req != nullptr && tlv_sitem(req, kParLine, nullptr) != nullptr) rc = paramsFromLine(req);
  else if (req != nullptr) rc = paramsFromList(req);
  if (req != nullptr) {
    tlv_ditem(req, kParLine, nullptr);
    tlv_ditem(req, kParList, nullptr);
  }
  if (rc != 0) return rc;
  settle();
  if (!hasPar("ft") && !hasPar("fi")) {
    if (const char *form = std::getenv("VEQ_PRFORM"); form != nullptr && *form != '\0')
      if (tlv_witem(g_job.par, TLV_TEXT, "fi", static_cast<int32_t>(std::strlen(form) + 1), form) == nullptr)
        return 51;
  }
  return 0;
}

// "hm" and "mm" from the request's items 0xC71E and 0xC71F (spool jobs).
int spoolItems(TLV_ADM *req) {
  if (req == nullptr) return 0;
  for (const auto &[type, name] : {std::pair{kHm, "hm"}, std::pair{kMm, "mm"}}) {
    const TLV_ITEMREF *r = tlv_sitem(req, type, nullptr);
    if (r == nullptr) continue;
    const std::string v = valueText(r);
    if (tlv_witem(g_job.par, TLV_TEXT, name, static_cast<int32_t>(v.size() + 1), v.c_str()) == nullptr) return 51;
    tlv_ditem(req, type, nullptr);
  }
  return 0;
}

int openSpool() {
  veq::kernel::unique_fd fd;
  std::string path;
  if (veq::kernel::temp_file("TPF", fd, path) != veq::kernel::err{}) return 40;
  g_job.path = path;
  g_job.removeFile = true;  // the spool file never outlives its job
  g_job.file = ::fdopen(fd.get(), "w");
  if (g_job.file == nullptr) return 40;
  fd.release();
  g_pp.spool_name = g_job.path.c_str();
  return 0;
}

int openPrintFile(TLV_ADM *req) {
  const std::string name = req != nullptr ? valueText(tlv_sitem(req, kFileName, nullptr)) : std::string();
  if (name.empty()) return 95;
  ::unlink(name.c_str());
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return 40;
  g_job.path = name;
  g_job.removeFile = true;  // until the open has succeeded
  g_job.file = ::fdopen(fd, "w");
  if (g_job.file == nullptr) {
    ::close(fd);
    return 40;
  }
  return 0;
}

// ---- Lines -----------------------------------------------------------------

void feedText(int kind) {
  if (g_pp.page_len <= 0) return;
  g_pp.cur_line = 1;
  if (kind == 0 || kind == 1) g_job.text.push_back('\f');
  if (kind == 0 || kind == 2) {
    for (int i = 0; i < g_pp.top_lines; ++i) {
      g_job.text.push_back('\n');
      ++g_pp.cur_line;
    }
  }
}

// Appends one line (its newline included) with page feeds as needed.
void putLine(const char *line, size_t length) {
  if (g_pp.page_len > 0 && g_pp.cur_line > g_pp.page_len) feedText(0);
  g_job.text.append(static_cast<size_t>(std::max<int16_t>(g_pp.margin, 0)), ' ');
  g_job.text.append(line, length);
  ++g_pp.cur_line;
}

}  // namespace

extern "C" {

SSM_PP *ssm_pp = &g_pp;

int ssm_f_feed(int kind) {
  feedText(kind);
  return 0;
}

int ssm_prbuf(void) {
  if (g_pp.mode != 2 && g_pp.mode != 3) return 0;
  if (g_job.text.empty()) return 0;
  int rc = 0;
  if (g_job.file == nullptr || std::fwrite(g_job.text.data(), 1, g_job.text.size(), g_job.file) != g_job.text.size() ||
      std::fflush(g_job.file) != 0)
    rc = 40;
  g_job.text.clear();
  return rc;
}

int ssm_ctunit(int mode, const char *unit, int32_t length, int rows) {
  if (unit == nullptr || length <= 0 || unit[0] == '\0') return 0;
  const char *last = unit + length - 1;
  const size_t real = strnlen(unit, static_cast<size_t>(length));
  if (real < static_cast<size_t>(length)) last = unit + real - 1;
  // Lines and the longest of them.
  int count = 0;
  size_t longest = 0, run = 0;
  for (const char *p = unit; p <= last; ++p) {
    if (*p == '\n') {
      ++count;
      longest = std::max(longest, run);
      run = 0;
    } else {
      ++run;
    }
  }
  if (run > 0) ++count, longest = std::max(longest, run);
  std::string work;
  try {
    work.resize(std::min<size_t>(3 * longest + 11, 65535));
  } catch (...) {
    return 51;
  }
  if (g_pp.command == 0) feedText(0);
  else if (g_pp.command == 14 && g_pp.page_len > 0 && g_pp.page_len < count + g_pp.cur_line - 1) feedText(0);
  int produced = 0;
  const char *pos = unit;
  for (bool first = true; pos != nullptr && pos <= last && *pos != '\0'; first = false) {
    const char *next =
        com_stunit((mode & 0x10) | (first ? 3 : 1), pos, last, work.data(), static_cast<uint16_t>(work.size()));
    const size_t n = strnlen(work.data(), work.size());
    if (n > 0 && work[0] == '\f') {
      feedText(0);
    } else {
      putLine(work.data(), n);
      ++produced;
    }
    if (next == nullptr || next <= pos) break;
    pos = next;
  }
  for (; produced < rows; ++produced) putLine("\n", 1);
  return 0;
}

int ssm_prsec(SSM_SD *sd) {
  if (sd == nullptr) {
    feedText(1);
    return ssm_prbuf();
  }
  if (!sd->visible && !g_pp.hidden) return 0;
  const SSM_EROW *row = ssm_etab(sd->type);
  if (row == nullptr || row->ops == nullptr || row->ops->ptunit == nullptr) return 0;
  // Emptied, not only the item deleted: a deleted item keeps its room, and
  // the units of a long job would fill the buffer.
  tlv_dall(g_job.units);
  if (const int rc = row->ops->ptunit(sd, g_job.units, kUnitItem, nullptr, g_pp.unit_kind); rc != 0) return rc;
  const TLV_ITEMREF *r = tlv_sitem(g_job.units, kUnitItem, nullptr);
  if (r != nullptr && r->value != nullptr) {
    const uint8_t *end = reinterpret_cast<const uint8_t *>(r->item) + tlv_length(r->item);
    const int32_t length = end > r->value ? static_cast<int32_t>(end - r->value) : 0;
    if (const int rc = ssm_ctunit(g_pp.conv ? 17 : 1, reinterpret_cast<const char *>(r->value), length, sd->rows);
        rc != 0)
      return rc;
  } else {
    if (const int rc = ssm_ctunit(1, nullptr, 0, sd->rows); rc != 0) return rc;
  }
  tlv_dall(g_job.units);
  return ssm_prbuf();
}

int ssm_palloc(HOI_DD *dd) {
  if (g_pp.mode != 0) return 97;
  closeBuffers();
  g_job.units = tlv_open(nullptr, 1024, 0, nullptr, 0, "print units");
  g_job.lines = tlv_open(nullptr, 1024, 0, nullptr, 0, "print lines");
  g_job.par = tlv_open(nullptr, 512, 0, "veqppar", 0, "print parameters");
  if (g_job.units == nullptr || g_job.lines == nullptr || g_job.par == nullptr) {
    endJob(true);
    return 51;
  }
  KOZ_PB *pb = dd != nullptr ? dd->pb : nullptr;
  TLV_ADM *req = dd != nullptr ? dd->level : nullptr;
  int mode = pb != nullptr ? static_cast<int>(hoi_pbu32(pb, HOI_SUB_FUN) & 0xF) : 0;
  if (mode == 4) mode = 3;
  g_job.text.clear();
  g_pp.cur_line = 1;
  g_pp.hidden = 0;
  g_pp.conv = 0;
  g_pp.xc = 0;
  if (mode == 3) {
    g_pp.page_len = 66, g_pp.top_lines = 0, g_pp.margin = 0, g_pp.copies = 1, g_pp.flag = 0;
  } else {
    g_pp.page_len = 0, g_pp.top_lines = 0, g_pp.margin = 0;
  }
  int rc = mode >= 1 && mode <= 3 ? readParams(req) : 99;
  if (rc == 0 && mode == 3) rc = spoolItems(req);
  if (rc == 0 && mode == 3) rc = openSpool();
  if (rc == 0 && mode == 2) rc = openPrintFile(req);
  if (rc != 0) {
    endJob(true);
    return rc;
  }
  if (mode == 2) g_job.removeFile = false;
  g_pp.mode = static_cast<uint8_t>(mode);
  return 0;
}

int ssm_pimage(HOI_DD *dd) {
  g_pp.unit_kind = 2;
  if (g_pp.mode == 0) return 97;
  if (g_pp.command == 15) return ssm_prsec(nullptr);
  if (g_pp.cur_line == 1) feedText(2);
  KOZ_PB *pb = dd != nullptr ? dd->pb : nullptr;
  uint32_t sf = pb != nullptr ? hoi_pbu32(pb, HOI_SUB_FUN) : 0;
  if ((sf & 0x40000000u) != 0) g_pp.hidden = 1;
  if ((sf & 0x20000000u) != 0) g_pp.conv = 1;
  sf &= ~0x60000000u;
  if (sf == 0x4000 || sf == 0x4800) {
    if (sf == 0x4800) g_pp.unit_kind = 4;
    SSM_SD *sd = nullptr;
    if (ssm_cfps(dd, nullptr, nullptr, &sd) != 0 || sd == nullptr) return 22;
    return ssm_prsec(sd);
  }
  if (sf != 0x1000 && sf != 0x2000) return 99;
  SSM_FD *fd = ssm_fdsrch(dd, static_cast<int16_t>(hoi_pbu16(pb, HOI_FORM_NO)));
  if (fd == nullptr) return 22;
  bool firstPage = true;
  for (SSM_PD *pd = sf == 0x1000 ? fd->cur_page : ssm_firstpd(fd); pd != nullptr;
       pd = sf == 0x1000 ? nullptr : ssm_nextpd(pd)) {
    if (!firstPage) {
      if (const int rc = ssm_prsec(nullptr); rc != 0) return rc;
    }
    firstPage = false;
    for (SSM_SD *sd = ssm_first(&pd->sects); sd != nullptr; sd = ssm_next(sd))
      if (const int rc = ssm_prsec(sd); rc != 0) return rc;
  }
  return 0;
}

int ssm_prrel(HOI_DD *dd) {
  if (g_pp.mode == 0) return 97;
  int rc = 0;
  if (g_pp.mode == 3) {
    if (const int w = ssm_prbuf(); w != 0) rc = w;
    if (rc == 0 &&
        tlv_witem(g_job.par, TLV_TEXT, "fn", static_cast<int32_t>(g_job.path.size() + 1), g_job.path.c_str()) ==
            nullptr)
      rc = 51;
    if (g_job.file != nullptr) std::fclose(g_job.file);
    g_job.file = nullptr;
    if (rc == 0) {
      // A print-subroutine frame, and over it a buffer set of "veqppar" as
      // the dialogue, section and local buffers: the interpreter takes its
      // buffers from the topmost set of the current object stack, so the
      // routine sees the print parameters, not the dialogue below.
      auto *stack = static_cast<STK_VEQ *>(comGetVeqStack());
      const int marked = stk_veq_pushPrintSubr(stack);
      const int set = stk_veq_pushBufferSetNoParam(stack, g_job.par, g_job.par, g_job.par, g_job.par);
      const int call = com_gosub("VEQPRT.spool", g_job.par, g_job.par, g_job.par, const_cast<char *>("Print gosub"));
      if (set != 0) stk_veq_pop(stack);
      if (marked != 0) stk_veq_popDebug(stack);
      if (call == 0) {
        long v = 0;
        if (number(valueText(tlv_hsitem(g_job.par, TLV_BYTES, "rc", 0)), &v)) rc = static_cast<int>(v);
        g_pp.xc = number(valueText(tlv_hsitem(g_job.par, TLV_BYTES, "xc", 0)), &v) ? static_cast<int32_t>(v) : 0;
      } else {
        rc = call;
      }
    }
  } else if (g_pp.mode == 2) {
    rc = ssm_prbuf();
    if (g_job.file != nullptr && std::fclose(g_job.file) != 0 && rc == 0) rc = 40;
    g_job.file = nullptr;
  } else {
    TLV_ADM *req = dd != nullptr ? dd->level : nullptr;
    if (req == nullptr) {
      rc = 51;
    } else {
      tlv_dall(req);
      if (tlv_wnid(req, kLineItem, static_cast<int32_t>(g_job.text.size() + 1), g_job.text.c_str()) == nullptr) rc = 51;
    }
  }
  endJob(g_pp.mode == 3);
  return rc;
}

int ssm_print(HOI_DD *dd) {
  if (dd == nullptr || dd->pb == nullptr) return 90;
  KOZ_PB *pb = dd->pb;
  g_pp.command = static_cast<int32_t>(hoi_pbu32(pb, HOI_RC));
  g_pp.cur_row = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_ROW));
  g_pp.cur_col = static_cast<int16_t>(hoi_pbu16(pb, HOI_CUR_COL));
  const uint32_t sf = hoi_pbu32(pb, HOI_SUB_FUN);
  int rc;
  g_pp.xc = 0;
  if ((sf & 0x20) != 0) rc = ssm_palloc(dd);
  else if ((sf & 0x10) != 0) rc = ssm_prrel(dd);
  else if (sf == 0x50000 || sf == 0x60000 || sf == 0x90000) rc = 97;
  else rc = ssm_pimage(dd);
  hoi_pbput32(pb, HOI_EXT_RC, static_cast<uint32_t>(g_pp.xc));
  return rc;
}

}  // extern "C"
