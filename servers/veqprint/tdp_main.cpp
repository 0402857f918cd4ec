// veqprint's start, request dispatch, parameter log and end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "efu.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "veq/bind.h"
#include "veq/bind_env.h"
#include "veq/bind_fih.h"
#include "veq/bind_mbox.h"
#include "veq/bind_misc.h"
#include "veq/bind_tlv.h"
#include "veq/tlv.h"
#include "veq/tlv_levl.h"
#include "veq/ups.h"
#include "veq/usage.h"

namespace veq::tdp {
namespace {

// The manual text, printed by the options help and info.
const char *const kManual[] = {
    "NAME",
    "\tveqprint - VEQ print UPS",
    "",
    "SYNOPSIS",
    "\tcall ups (\"veqprint\", \"order\", printBuf, envBuf, [fmtBuf])",
    "\tveqprint order name=value ...",
    "",
    "DESCRIPTION",
    "\tCalled as a UPS from the VEQ interpreter",
    "",
    "\tThe UPS accepts the following order strings:",
    "\t- document_print",
    "\t- hardcopy_print",
    "\t- eform_print",
    "\t- get_def_printer",
    "\t- get_conn_printers",
    "\t- printer_setup",
    "\t- get_paper_size",
    "\t- printer_fonts",
    "",
    "\tStarted without the ambassador it runs the one order of its command",
    "\tline, the name=value arguments being the items of printBuf, prints a",
    "\tquery's answer as p1=... and ends with the order's code; a failing",
    "\torder's code and its meaning go to standard error.",
    "",
    "ENVIRONMENT",
    "\tIf the environment variable VEQTDP_LOG is set to a file name, the",
    "\tparameters used to call the UPS are logged to that file.",
    "\tVEQ_PRINT chooses the print back end (cups, file or record),",
    "\tVEQ_PRINT_DIR the folder of the file and record back ends and",
    "\tVEQ_PRINT_QUEUES their file of queues.",
    nullptr,
};

constexpr uint16_t kImage = 0xB456;
constexpr std::size_t kOrderMax = 25;

// Object-file handler state.
int32_t *fihStatus = nullptr;
int fihRC = -1;
uint8_t *fihBuf = nullptr;

// The failure report of the start. The server stays up (requests are
// refused with 45), so the report must not end the process.
void startError(const char *text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// The order table; p1 is compared with each name, at most 25 characters.
using Handler = int (*)(const Request &);
struct Order {
  const char *name;
  Handler run;
};
const Order kOrders[] = {
    {"document_print", [](const Request &r) { return TdpDocprintRequest(r.param(2), r.param(4)); }},
    {"eform_print", [](const Request &r) { return TdpEformRequest(r.param(2), r.param(4)); }},
    {"hardcopy_print", [](const Request &r) { return TdpHardcopyRequest(r.param(2)); }},
    {"get_def_printer", [](const Request &) { return TdpGetDefaultPrinter(); }},
    {"get_conn_printers", [](const Request &) { return TdpGetConnPrinters(); }},
    {"printer_setup", [](const Request &r) { return TdpPrinterSetup(r.param(2)); }},
    {"get_paper_size", [](const Request &r) { return TdpGetPaperSize(r.param(2)); }},
    {"printer_fonts", [](const Request &r) { return TdpPrinterFonts(r.param(2)); }},
};

// Parameter log state: the value of VEQTDP_LOG, read once.
bool logRead = false;
std::string logName;

// Command-line mode: argv[1] the order, argv[2...] name=value items of one
// parameter buffer. Returns the process's exit code.
int runCommandLine(int argc, char **argv) {
  if (argc < 3) {
    std::fputs("usage: veqprint order name=value ...\n", stderr);
    return kBadArg;
  }
  TLV_ADM *top = tlv_open(nullptr, 0, 0, nullptr, 0, nullptr);
  if (!top) return kNoMemory;
  TLV_ADM *level = tlvloa(top->ctx, top, kImage, nullptr, nullptr);
  if (!level) {
    tlv_close(top);
    return kNoMemory;
  }
  int rc = kOk;
  for (int i = 2; i < argc && rc == kOk; ++i) {
    const char *eq = std::strchr(argv[i], '=');
    if (!eq || eq == argv[i]) {
      rc = kBadArg;  // no name
      break;
    }
    const std::string name(argv[i], static_cast<std::size_t>(eq - argv[i]));
    if (!tlv_wapp(level, TLV_TEXT, name.c_str(), 0, eq + 1)) rc = kBadArg;
  }
  if (tlv_lcl(level) < 0 && rc == kOk) rc = kNoMemory;
  if (rc == kOk) {
    char *image = reinterpret_cast<char *>(top->start);
    std::vector<std::string> items;
    if (!image || !tdp_items(image, items) || items.empty()) {
      rc = kNoMemory;
    } else {
      char *params[] = {argv[0], argv[1], image};
      Request req;
      req.count = 3;
      req.params = params;
      req.isBuffer = {false, false, true};
      rc = tdp_func(req);
    }
  }
  tlv_close(top);
  return rc;
}

// What an order's code means, for the report of the command line.
const char *errorText(int rc) {
  switch (rc) {
    case kNoBuffer: return "the object-file handler could not be opened";
    case kNoFile: return "a file cannot be opened or written";
    case kNoMemory: return "no memory";
    case kBadArg: return "a bad order, parameter or argument";
    case kNoItem: return "the item \"dp\" is missing";
    case kNoDestItem: return "the item \"df\" is missing";
    case kNotBuilt: return "the order is not served yet";
    case kNoQueue: return "there is no print queue";
    case kNoPrinter: return "no print queue is chosen";
    case kNoDevice: return "the printer cannot be opened";
    case kNotTaken: return "the printer did not take the data";
    case kEfuNoDest: return "the item \"df\" is missing or empty";
    case kEfuNoForm: return "the item \"sf\" is missing";
    case kEfuBadName: return "a name without directory or object";
    case 40: return "a file cannot be read or written";
    default: return "the order failed";
  }
}

// Reports a failed order of the command line on standard error, with the
// file names of its arguments (dp, sf, df) where a file is the cause.
void reportFailure(int argc, char **argv, int rc) {
  std::string files;
  if (rc == kNoFile || rc == 40) {
    for (int i = 2; i < argc; ++i)
      for (const char *item : {"dp=", "sf=", "df="})
        if (std::strncmp(argv[i], item, 3) == 0) {
          files += std::string(files.empty() ? ": " : ", ") + argv[i];
          if (::access(argv[i] + 3, F_OK) != 0) files += " (no such file)";
        }
  }
  std::fprintf(stderr, "veqprint: %s: error %d: %s%s\n", argc > 1 ? argv[1] : "", rc, errorText(rc), files.c_str());
}

}  // namespace

bool tdp_sound(const char *image) {
  const auto *img = reinterpret_cast<const uint8_t *>(image);
  if (!img || img[0] != (kImage >> 8) || img[1] != (kImage & 0xFF)) return false;
  const uint32_t total = static_cast<uint32_t>(img[2] << 8 | img[3]);
  if (total < 4) return false;
  // The items must tile the image exactly, so that reading never runs past
  // its end.
  for (uint32_t at = 4; at < total;) {
    if (total - at < 4) return false;
    const uint32_t len = static_cast<uint32_t>(img[at + 2] << 8 | img[at + 3]);
    if (len < 4 || len > total - at) return false;
    at += len + (len & 1);
  }
  return true;
}

bool tdp_items(const char *image, std::vector<std::string> &out) {
  out.clear();
  if (!tdp_sound(image)) return false;
  const auto *img = reinterpret_cast<const uint8_t *>(image);
  if ((img[2] << 8 | img[3]) == 4) return true;  // header only: no items
  TLV_ADM *h = tlviopen(comGetDllHandle(), nullptr, const_cast<uint8_t *>(img), nullptr, 0, nullptr);
  if (!h) return false;
  for (TLV_ITEMREF *ref = tlv_sstart(h); ref; ref = tlv_snext(h)) {
    TLV_ITEM *item = ref->item;
    if (!tlv_typeFid(item)) continue;
    const int32_t room = static_cast<int32_t>(tlv_length(item)) - static_cast<int32_t>(ref->value - item);
    const char *value = reinterpret_cast<const char *>(ref->value);
    out.push_back(std::string(tlv_dataFid(item)) + "=" +
                  std::string(value, room > 0 ? strnlen(value, static_cast<std::size_t>(room)) : 0));
  }
  tlv_close(h);
  return true;
}

void tdp_logReset() {
  logRead = false;
  logName.clear();
}

void tdp_logParams(const Request &req) {
  if (!logRead) {
    logRead = true;
    if (const char *v = std::getenv("VEQTDP_LOG")) logName = v;
  }
  if (logName.empty()) return;
  FILE *f = std::fopen(logName.c_str(), "a");
  if (!f) return;
  std::fputs("\n# ==== veqprint parameter log ====\n", f);
  for (int i = 0; i < req.count; ++i) {
    const char *p = req.params[i];
    if (!req.buffer(i)) {
      std::fprintf(f, "+parameter %d is a string:\n%s\n", i, p ? p : "");
      continue;
    }
    std::vector<std::string> items;
    if (!tdp_items(p, items)) {
      std::fprintf(f, "# cannot unpack parameter %d\n", i);
      continue;
    }
    std::fprintf(f, "+parameter %d is a buffer:\n", i);
    if (items.empty()) std::fputs("#empty\n", f);
    for (const std::string &s : items) std::fprintf(f, "%s\n", s.c_str());
  }
  std::fclose(f);
}

void tdp_init(int argc, char **argv) {
  fihRC = -1;
  fihStatus = nullptr;
  fihBuf = nullptr;
  if (com_faopt("help") || com_faopt("info") || veq_usageOpt(argc > 1 ? argv[1] : nullptr) == VEQ_USAGE_HELP) {
    com_info(kManual, "veqprint");
    std::exit(0);
  }
  if (com_faopt("date")) {
    com_date("veqprint");
    std::exit(0);
  }
  veq_RegKill(tdp_kill);
  // Under the headless back end no operator answers a box or a dialog.
  if (TdpHeadless()) com_boxtext(1);
  fihRC = fih_Open(&fihStatus);
  if (fihRC != 0) {
    startError("ups_init: fih_Open failed\n");
  } else if (fih_BufAlloc(kObjBufSize, &fihBuf) != 0 || !fihBuf) {
    fih_Close();
    fihRC = -1;
    fihBuf = nullptr;
    startError("ups_init: fih_BufAlloc failed\n");
  }
  if (std::getenv("UPS_PORT")) return;
  const int rc = runCommandLine(argc, argv);
  if (rc != kOk && argc >= 3) reportFailure(argc, argv, rc);
  std::exit(rc);
}

int tdp_func(const Request &req) {
  tdp_logParams(req);
  if (!fihBuf) return kNoBuffer;
  const char *order = req.param(1);
  if (req.count < 3 || !order || !*order || req.buffer(1)) return kBadArg;
  if (req.buffer(3)) {
    char *path = nullptr;
    if (veq_unpack(8, req.param(3), &path, "VEQ_PATH") == 0 && path) com_penv("VEQ_PATH", path);
  }
  for (const Order &o : kOrders)
    if (std::strncmp(order, o.name, kOrderMax) == 0) return o.run(req);
  return kBadArg;
}

void tdp_kill() {
  if (fihBuf) fih_BufFree(&fihBuf);
  fihBuf = nullptr;
  if (fihRC == 0) fih_Close();
  fihRC = -1;
}

}  // namespace veq::tdp
