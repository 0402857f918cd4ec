// The printer dialogs of veqprint: Printing options (2021: the queue list,
// OK, Cancel, Job properties, Help) and Print (2041: the copies, the
// printer and the document). Both are made from in-memory templates and
// run modally on the server's thread. Under the headless back end no
// operator can answer (veqprint turns boxes into text there): Printing
// options then ends as with Cancel and Print as with Print.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tdp_prt.h"
#include "veq/bind_mbox.h"
#include "veq/kernel/lazy.h"
#include "veq/pm.h"
#include "veq/pm_ctl.h"
#include "veq/pm_dlgt.h"
#include "veq/pm_gpi.h"

// fontconfig is opened when the font dialog first lists the families, not
// at start (veq/kernel/lazy.h). A fontconfig function newly called here is
// added to this list, or veqprint does not link.
namespace {
kn_lazy_lib tdp_fontconfig_lib{"libfontconfig.so.1"};
}  // namespace

#define FcFontList KN_LAZY(tdp_fontconfig_lib, FcFontList)
#define FcFontSetDestroy KN_LAZY(tdp_fontconfig_lib, FcFontSetDestroy)
#define FcInit KN_LAZY(tdp_fontconfig_lib, FcInit)
#define FcObjectSetBuild KN_LAZY(tdp_fontconfig_lib, FcObjectSetBuild)
#define FcObjectSetDestroy KN_LAZY(tdp_fontconfig_lib, FcObjectSetDestroy)
#define FcPatternAddBool KN_LAZY(tdp_fontconfig_lib, FcPatternAddBool)
#define FcPatternAddString KN_LAZY(tdp_fontconfig_lib, FcPatternAddString)
#define FcPatternCreate KN_LAZY(tdp_fontconfig_lib, FcPatternCreate)
#define FcPatternDestroy KN_LAZY(tdp_fontconfig_lib, FcPatternDestroy)
#define FcPatternGetString KN_LAZY(tdp_fontconfig_lib, FcPatternGetString)

namespace veq::tdp {
namespace {

constexpr uint32_t kPush = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr uint32_t kText = WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER;
constexpr uint32_t kFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER;

const std::vector<uint8_t> &queueTemplate() {
  static const std::vector<uint8_t> t = pm_dlgt_build({
      {WCN_FRAME, "Printing options", WS_VISIBLE | FS_DLGBORDER, 40, 40, 220, 130, kQueueDlg, 6,
       pm_dlgt_u32(kFrameFlags)},
      {WCN_STATIC, "Select printer", kText | WS_GROUP, 8, 112, 200, 10, kQueueLabel},
      {WCN_LISTBOX, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP, 8, 30, 204, 80, kQueueList},
      {WCN_BUTTON, "OK", kPush | WS_GROUP | BS_DEFAULT, 8, 8, 40, 14, static_cast<uint16_t>(DID_OK)},
      {WCN_BUTTON, "Cancel", kPush, 52, 8, 44, 14, static_cast<uint16_t>(DID_CANCEL)},
      {WCN_BUTTON, "Job properties", kPush, 100, 8, 68, 14, kJobProperties},
      {WCN_BUTTON, "Help", kPush | BS_HELP, 172, 8, 40, 14, kHelpButton},
  });
  return t;
}

const std::vector<uint8_t> &printTemplate() {
  static const std::vector<uint8_t> t = pm_dlgt_build({
      {WCN_FRAME, "Print", WS_VISIBLE | FS_DLGBORDER, 40, 40, 220, 96, kPrintDlg, 9, pm_dlgt_u32(kFrameFlags)},
      {WCN_STATIC, "Printer", kText | WS_GROUP, 8, 74, 50, 10, 0},
      {WCN_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL, 60, 74, 150, 10, kPrinterField},
      {WCN_STATIC, "Document", kText, 8, 58, 50, 10, 0},
      {WCN_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL, 60, 58, 150, 10, kDocumentField},
      {WCN_STATIC, "Copies", kText, 8, 42, 50, 10, 0},
      {WCN_ENTRYFIELD, "1", WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN, 60, 42, 30, 10, kCopiesField},
      {WCN_BUTTON, "Print", kPush | WS_GROUP | BS_DEFAULT, 8, 8, 40, 14, static_cast<uint16_t>(DID_OK)},
      {WCN_BUTTON, "Cancel", kPush, 52, 8, 44, 14, static_cast<uint16_t>(DID_CANCEL)},
      {WCN_BUTTON, "Help", kPush | BS_HELP, 100, 8, 40, 14, kHelpButton},
  });
  return t;
}

const std::vector<uint8_t> &fontTemplate() {
  static const std::vector<uint8_t> t = pm_dlgt_build({
      {WCN_FRAME, "Font", WS_VISIBLE | FS_DLGBORDER, 40, 40, 260, 150, kFontDlg, 9, pm_dlgt_u32(kFrameFlags)},
      {WCN_STATIC, "Family", kText | WS_GROUP, 8, 132, 120, 10, 0},
      {WCN_LISTBOX, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP, 8, 30, 130, 100, kFontFamilies},
      {WCN_STATIC, "Style", kText, 146, 132, 100, 10, 0},
      {WCN_LISTBOX, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP, 146, 52, 106, 78, kFontStyles},
      {WCN_STATIC, "Size", kText, 146, 36, 30, 10, 0},
      {WCN_ENTRYFIELD, "10", WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_MARGIN, 180, 36, 30, 10, kFontSize},
      {WCN_BUTTON, "OK", kPush | WS_GROUP | BS_DEFAULT, 8, 8, 40, 14, static_cast<uint16_t>(DID_OK)},
      {WCN_BUTTON, "Cancel", kPush, 52, 8, 44, 14, static_cast<uint16_t>(DID_CANCEL)},
      {WCN_BUTTON, "Help", kPush | BS_HELP, 100, 8, 40, 14, kHelpButton},
  });
  return t;
}

// Values of one fontconfig property over the outline (vector) fonts that
// match `family` (all fonts for none), sorted, each once.
std::vector<std::string> fontValues(const char *object, const char *family) {
  std::vector<std::string> out;
  if (!FcInit()) return out;
  FcPattern *pat = FcPatternCreate();
  FcPatternAddBool(pat, FC_OUTLINE, FcTrue);
  if (family) FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
  FcObjectSet *os = FcObjectSetBuild(object, nullptr);
  if (FcFontSet *set = FcFontList(nullptr, pat, os)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8 *v = nullptr;
      if (FcPatternGetString(set->fonts[i], object, 0, &v) == FcResultMatch && v)
        out.emplace_back(reinterpret_cast<const char *>(v));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string listText(PM_HWND dlg, uint16_t id, int32_t index) {
  char buf[256] = {};
  if (index < 0) return {};
  pm_sendDlgItemMsg(dlg, id, LM_QUERYITEMTEXT, static_cast<PM_MP>(static_cast<uint16_t>(index)) | static_cast<PM_MP>(sizeof buf) << 16,
                    reinterpret_cast<PM_MP>(buf));
  return buf;
}

int32_t listSelection(PM_HWND dlg, uint16_t id) {
  return static_cast<int16_t>(
      pm_sendDlgItemMsg(dlg, id, LM_QUERYSELECTION, static_cast<PM_MP>(static_cast<uint16_t>(LIT_FIRST)), 0));
}

void fillList(PM_HWND dlg, uint16_t id, const std::vector<std::string> &lines) {
  pm_sendDlgItemMsg(dlg, id, LM_DELETEALL, 0, 0);
  for (const std::string &l : lines)
    pm_sendDlgItemMsg(dlg, id, LM_INSERTITEM, static_cast<PM_MP>(static_cast<uint16_t>(LIT_END)),
                      reinterpret_cast<PM_MP>(l.c_str()));
  if (!lines.empty()) pm_sendDlgItemMsg(dlg, id, LM_SELECTITEM, 0, 1);
}

const std::vector<uint8_t> &jobTemplate() {
  static const std::vector<uint8_t> t = pm_dlgt_build({
      {WCN_FRAME, "Job properties", WS_VISIBLE | FS_DLGBORDER, 50, 50, 200, 120, kJobDlg, 5, pm_dlgt_u32(kFrameFlags)},
      {WCN_STATIC, "Paper", kText | WS_GROUP, 8, 102, 100, 10, 0},
      {WCN_LISTBOX, "", WS_VISIBLE | WS_TABSTOP | WS_GROUP, 8, 46, 184, 54, kJobPapers},
      {WCN_BUTTON, "Two-sided printing", WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 8, 30, 120, 12,
       kJobTwoSided},
      {WCN_BUTTON, "OK", kPush | WS_GROUP | BS_DEFAULT, 8, 8, 40, 14, static_cast<uint16_t>(DID_OK)},
      {WCN_BUTTON, "Cancel", kPush, 52, 8, 44, 14, static_cast<uint16_t>(DID_CANCEL)},
  });
  return t;
}

// The driver data's "name=value" texts.
std::vector<std::string> options(const char *data, int32_t len) {
  std::vector<std::string> out;
  for (int32_t at = 0; data && at < len;) {
    const std::string o(data + at, strnlen(data + at, static_cast<std::size_t>(len - at)));
    out.push_back(o);
    at += static_cast<int32_t>(o.size()) + 1;
  }
  return out;
}
std::string option(const std::vector<std::string> &opts, const std::string &name) {
  for (const std::string &o : opts)
    if (o.rfind(name + "=", 0) == 0) return o.substr(name.size() + 1);
  return {};
}

// Job properties accepted in this process, by queue name: later prints
// of the process keep them.
std::map<std::string, std::vector<char>> &keptJobProperties() {
  static std::map<std::string, std::vector<char>> kept;
  return kept;
}

// The queue of the running job-properties dialog.
PRN_QUEUE *g_jobQueue = nullptr;

// The font chosen in the running font dialog.
FontChoice g_font;

// The queue list of the running Printing options dialog and whether Job
// properties was pressed in it (the dialogs are modal, one at a time).
struct QueueDlgState {
  PRN_QUEUE *queues = nullptr;
  int count = 0;
  bool jobProperties = false;
};
QueueDlgState g_queueDlg;

int32_t selected(PM_HWND dlg) {
  return static_cast<int16_t>(
      pm_sendDlgItemMsg(dlg, kQueueList, LM_QUERYSELECTION, static_cast<PM_MP>(static_cast<uint16_t>(LIT_FIRST)), 0));
}

// The copies field's number, 0 when it holds no number from 1 to 999.
int32_t copiesIn(PM_HWND dlg, bool *empty = nullptr) {
  char text[11] = {};
  pm_queryDlgItemText(dlg, kCopiesField, text, sizeof text);
  if (empty) *empty = text[0] == '\0';
  char *end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return text[0] && end && *end == '\0' && n >= 1 && n <= 999 ? static_cast<int32_t>(n) : 0;
}

// A "pw" that is no window of this process is the desktop.
PM_HWND ownerWindow(uint32_t owner) {
  const auto w = static_cast<PM_HWND>(owner);
  return w && pm_isWindow(pm_queryThreadHab(), w) ? w : PM_HWND_DESKTOP;
}

}  // namespace

bool TdpHeadless() {
  if (const char *b = pm_backendName()) return std::strcmp(b, "headless") == 0;
  const char *want = std::getenv("VEQ_DISPLAY");
  if (want && *want) return std::strcmp(want, "headless") == 0;
  const char *display = std::getenv("DISPLAY");
  return !(display && *display);
}

bool TdpOperator() {
  const int text = com_boxtext(0);
  com_boxtext(text);
  return text == 0;
}

void TdpHelp() { com_msgbox("Help not available", "veqprint", MB_OK | MB_ICONHAND | MB_MOVEABLE); }

const std::vector<char> *TdpKeptJobProperties(const std::string &queue) {
  auto it = keptJobProperties().find(queue);
  return it == keptJobProperties().end() ? nullptr : &it->second;
}

PM_MR TdpJobDlgProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_INITDLG: {
      if (!g_jobQueue) return 0;
      const std::vector<std::string> opts = options(g_jobQueue->driverData, g_jobQueue->driverDataLen);
      const std::string media = option(opts, "media");
      PRN_FORM forms[kFormMax] = {};
      const int32_t n = prn_forms(g_jobQueue->name, forms, kFormMax);
      int32_t current = LIT_NONE;
      for (int32_t i = 0; i < n; ++i) {
        pm_sendDlgItemMsg(hwnd, kJobPapers, LM_INSERTITEM, static_cast<PM_MP>(static_cast<uint16_t>(LIT_END)),
                          reinterpret_cast<PM_MP>(forms[i].name));
        if (media.empty() ? (forms[i].attributes & PRN_FORM_CURRENT) != 0 : media == forms[i].name) current = i;
      }
      if (current != LIT_NONE) pm_sendDlgItemMsg(hwnd, kJobPapers, LM_SELECTITEM, static_cast<PM_MP>(current), 1);
      if (option(opts, "sides").rfind("two-sided", 0) == 0) pm_sendDlgItemMsg(hwnd, kJobTwoSided, BM_SETCHECK, 1, 0);
      return 0;
    }
    case WM_COMMAND:
      switch (mp1 & 0xFFFF) {
        case DID_OK: {
          if (!g_jobQueue) {
            pm_dismissDlg(hwnd, 0);
            return 0;
          }
          // The choices replace the queue's own media and sides.
          std::vector<std::string> opts = options(g_jobQueue->driverData, g_jobQueue->driverDataLen);
          std::erase_if(opts, [](const std::string &o) { return o.rfind("media=", 0) == 0 || o.rfind("sides=", 0) == 0; });
          const std::string paper = listText(hwnd, kJobPapers, listSelection(hwnd, kJobPapers));
          if (!paper.empty()) opts.push_back("media=" + paper);
          const bool two = pm_sendDlgItemMsg(hwnd, kJobTwoSided, BM_QUERYCHECK, 0, 0) == 1;
          opts.push_back(two ? "sides=two-sided-long-edge" : "sides=one-sided");
          std::vector<char> data;
          for (const std::string &o : opts) data.insert(data.end(), o.c_str(), o.c_str() + o.size() + 1);
          auto *copy = new (std::nothrow) char[data.size()];
          if (!copy) {
            pm_dismissDlg(hwnd, 0);
            return 0;
          }
          std::copy(data.begin(), data.end(), copy);
          delete[] g_jobQueue->driverData;
          g_jobQueue->driverData = copy;
          g_jobQueue->driverDataLen = static_cast<int32_t>(data.size());
          keptJobProperties()[g_jobQueue->name] = std::move(data);
          pm_dismissDlg(hwnd, 1);
          return 0;
        }
        case DID_CANCEL:
          pm_dismissDlg(hwnd, 0);
          return 0;
        default:
          return 0;
      }
    default:
      break;
  }
  return pm_defDlgProc(hwnd, msg, mp1, mp2);
}

PM_HWND TdpCreateJobDlg(uint32_t owner, PRN_QUEUE &queue) {
  g_jobQueue = &queue;
  const std::vector<uint8_t> &t = jobTemplate();
  return pm_createDlg(PM_HWND_DESKTOP, ownerWindow(owner), TdpJobDlgProc, t.data(), t.size(), nullptr);
}

PM_MR TdpQueueDlgProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_INITDLG: {
      int32_t current = LIT_NONE;
      for (int i = 0; i < g_queueDlg.count; ++i) {
        const PRN_QUEUE &q = g_queueDlg.queues[i];
        const char *line = q.description[0] ? q.description : q.name;
        pm_sendDlgItemMsg(hwnd, kQueueList, LM_INSERTITEM, static_cast<PM_MP>(static_cast<uint16_t>(LIT_END)),
                          reinterpret_cast<PM_MP>(line));
        if (statParm.queueName == q.name) current = i;
      }
      if (current != LIT_NONE) pm_sendDlgItemMsg(hwnd, kQueueList, LM_SELECTITEM, static_cast<PM_MP>(current), 1);
      return 0;
    }
    case WM_CONTROL:
      if ((mp1 & 0xFFFF) == kQueueList && (mp1 >> 16) == LN_ENTER) pm_sendMsg(hwnd, WM_COMMAND, DID_OK, 0);
      return 0;
    case WM_HELP:
      TdpHelp();
      return 0;
    case WM_COMMAND:
      switch (mp1 & 0xFFFF) {
        case DID_OK: {
          const int32_t at = selected(hwnd);
          if (at >= 0 && at < g_queueDlg.count) {
            statParm.queueName = g_queueDlg.queues[at].name;
            statParm.queueDesc = g_queueDlg.queues[at].description;
          }
          pm_dismissDlg(hwnd, 1);
          return 0;
        }
        case DID_CANCEL:
          pm_dismissDlg(hwnd, g_queueDlg.jobProperties ? 1 : 2);
          return 0;
        case kJobProperties: {
          g_queueDlg.jobProperties = true;
          const int32_t at = selected(hwnd);
          if (at >= 0 && at < g_queueDlg.count) TdpJobProperties(g_queueDlg.queues[at]);
          return 0;
        }
        default:
          return 0;
      }
    default:
      break;
  }
  return pm_defDlgProc(hwnd, msg, mp1, mp2);
}

PM_MR TdpPrintDlgProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_INITDLG:
      pm_setDlgItemText(hwnd, kPrinterField, statParm.queueDesc.c_str());
      pm_setDlgItemText(hwnd, kDocumentField, pReq.docPath.c_str());
      pm_setDlgItemText(hwnd, kCopiesField, std::to_string(pReq.copies).c_str());
      pm_sendDlgItemMsg(hwnd, kPrinterField, EM_SETREADONLY, 1, 0);
      pm_sendDlgItemMsg(hwnd, kDocumentField, EM_SETREADONLY, 1, 0);
      return 0;
    case WM_CONTROL:
      // Copies from 1 to 999; any other text is cleared with a beep.
      if ((mp1 & 0xFFFF) == kCopiesField && (mp1 >> 16) == EN_CHANGE) {
        bool empty = false;
        if (!copiesIn(hwnd, &empty) && !empty) {
          pm_setDlgItemText(hwnd, kCopiesField, "");
          pm_alarm();
        }
      }
      return 0;
    case WM_HELP:
      TdpHelp();
      return 0;
    case WM_COMMAND:
      switch (mp1 & 0xFFFF) {
        case DID_OK:
          if (const int32_t n = copiesIn(hwnd)) pReq.copies = n;
          pm_dismissDlg(hwnd, 1);
          return 0;
        case DID_CANCEL:
          pm_dismissDlg(hwnd, 0);
          return 0;
        default:
          return 0;
      }
    default:
      break;
  }
  return pm_defDlgProc(hwnd, msg, mp1, mp2);
}

std::string TdpFontResult(const FontChoice &f) {
  const bool bold = f.face.find("Bold") != std::string::npos;
  const bool italic = f.face.find("Italic") != std::string::npos || f.face.find("Oblique") != std::string::npos;
  const char *style = bold && italic ? "bi" : bold ? "bl" : italic ? "it" : "nm";
  char text[80];
  std::snprintf(text, sizeof text, "%s;%d;%s", f.family.c_str(), f.points, style);
  return text;
}

PM_MR TdpFontDlgProc(PM_HWND hwnd, uint32_t msg, PM_MP mp1, PM_MP mp2) {
  switch (msg) {
    case WM_INITDLG:
      fillList(hwnd, kFontFamilies, fontValues(FC_FAMILY, nullptr));
      return 0;
    case WM_CONTROL:
      // A family chosen shows its styles.
      if ((mp1 & 0xFFFF) == kFontFamilies && (mp1 >> 16) == LN_SELECT) {
        const std::string family = listText(hwnd, kFontFamilies, listSelection(hwnd, kFontFamilies));
        fillList(hwnd, kFontStyles, family.empty() ? std::vector<std::string>{} : fontValues(FC_STYLE, family.c_str()));
      }
      return 0;
    case WM_HELP:
      TdpHelp();
      return 0;
    case WM_COMMAND:
      switch (mp1 & 0xFFFF) {
        case DID_OK: {
          char size[11] = {};
          pm_queryDlgItemText(hwnd, kFontSize, size, sizeof size);
          g_font.family = listText(hwnd, kFontFamilies, listSelection(hwnd, kFontFamilies));
          const std::string style = listText(hwnd, kFontStyles, listSelection(hwnd, kFontStyles));
          g_font.face = style.empty() ? g_font.family : g_font.family + " " + style;
          g_font.points = std::atoi(size);
          if (g_font.family.empty() || g_font.points <= 0) {
            pm_alarm();  // no family or no size: the dialog stays
            return 0;
          }
          pm_dismissDlg(hwnd, 1);
          return 0;
        }
        case DID_CANCEL:
          pm_dismissDlg(hwnd, 2);
          return 0;
        default:
          return 0;
      }
    default:
      break;
  }
  return pm_defDlgProc(hwnd, msg, mp1, mp2);
}

PM_HWND TdpCreateFontDlg(uint32_t owner) {
  g_font = FontChoice{};
  const std::vector<uint8_t> &t = fontTemplate();
  return pm_createDlg(PM_HWND_DESKTOP, ownerWindow(owner), TdpFontDlgProc, t.data(), t.size(), nullptr);
}

const FontChoice &TdpFontChosen() { return g_font; }

PM_HWND TdpCreateQueueDlg(uint32_t owner, PRN_QUEUE *queues, int count) {
  g_queueDlg = QueueDlgState{queues, count, false};
  const std::vector<uint8_t> &t = queueTemplate();
  return pm_createDlg(PM_HWND_DESKTOP, ownerWindow(owner), TdpQueueDlgProc, t.data(), t.size(), nullptr);
}

PM_HWND TdpCreatePrintDlg(uint32_t owner) {
  const std::vector<uint8_t> &t = printTemplate();
  return pm_createDlg(PM_HWND_DESKTOP, ownerWindow(owner), TdpPrintDlgProc, t.data(), t.size(), nullptr);
}

uint32_t TdpRunDlg(PM_HWND dlg) {
  if (!dlg) return DID_ERROR;
  const uint32_t rc = pm_processDlg(dlg);
  pm_destroyWindow(dlg);
  return rc;
}

// The server's thread gets its message queue at its first dialog.
static bool windowing() {
  if (pm_queryThreadHab()) return true;
  const PM_HAB hab = pm_initialize();
  return hab && pm_createMsgQueue(hab, 0) == 1;
}

int TdpQueueDlg(uint32_t owner, PRN_QUEUE *queues, int count) {
  if (!TdpOperator() || !windowing()) return 2;
  const uint32_t rc = TdpRunDlg(TdpCreateQueueDlg(owner, queues, count));
  g_queueDlg = QueueDlgState{};
  return rc == DID_ERROR ? 2 : static_cast<int>(rc);
}

int TdpPrintDlg() {
  if (!TdpOperator() || !windowing()) return 1;
  return TdpRunDlg(TdpCreatePrintDlg(statParm.owner)) == 1 ? 1 : 0;
}

int TdpJobProperties(PRN_QUEUE &queue) {
  if (!TdpOperator() || !windowing()) return 0;
  const uint32_t rc = TdpRunDlg(TdpCreateJobDlg(statParm.owner, queue));
  g_jobQueue = nullptr;
  return rc == 1 ? 1 : 0;
}

int TdpFontDlg(uint32_t owner, FontChoice &out) {
  if (!TdpOperator() || !windowing()) return 0;
  if (TdpRunDlg(TdpCreateFontDlg(owner)) != 1) return 0;
  out = g_font;
  return 1;
}

}  // namespace veq::tdp
