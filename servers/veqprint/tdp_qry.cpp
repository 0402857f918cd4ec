// The printer queries get_def_printer, get_conn_printers, get_paper_size
// and printer_fonts (through the font dialog); their answer is the text item "p1" of the result buffer
// "veqprt".
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "efu.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "veq/osd.h"
#include "veq/ups.h"

namespace veq::tdp {
namespace {

constexpr std::size_t kPaperMax = 4096;
constexpr int kAllQueuesRoom = 512;
constexpr int kTextRoom = 400;  // a queue text: name (160) and driver (240)

// The answer "p1" of an order. Without a request (the command line) it is
// written to standard output as p1=text.
int packResult(const std::string &text) {
  const int rc = veq_pack(UPS_P_NAMED | 1, UPS_T_TEXT, text.c_str(), "p1", "veqprt");
  if (rc == 90) {
    std::printf("p1=%s\n", text.c_str());
    return kOk;
  }
  return rc;
}

}  // namespace

int TdpSplitQueueDriver(const std::string &text, PrinterData &out) {
  out = PrinterData{};
  if (text.find('\\') != std::string::npos) {
    out.queue = text.substr(0, kQueueNameMax - 1);  // a network queue: whole, without driver
    return kOk;
  }
  const std::size_t semi = text.find(';');
  if (semi == std::string::npos) return kNoQueue;
  out.queue = text.substr(0, std::min(semi, kQueueNameMax - 1));
  out.driver = text.substr(semi + 1, kDriverNameMax - 1);
  return kOk;
}

int TdpGetPrinterData(int type, std::vector<PrinterData> *table, const std::string &name) {
  if (type < 0 || !table) return kBadArg;
  table->clear();
  char text[kTextRoom] = {};
  PrinterData entry;
  switch (type) {
    case 0:
      if (osd_prnt_getDefault(text, sizeof text) < 0) return kNoQueue;
      if (const int rc = TdpSplitQueueDriver(text, entry)) return rc;
      table->push_back(entry);
      return kOk;
    case 1:
      if (name.empty()) return kOk;
      if (osd_prnt_getOne(name.c_str(), text, sizeof text) < 0) return kNoQueue;
      if (const int rc = TdpSplitQueueDriver(text, entry)) return rc;
      table->push_back(entry);
      return kOk;
    case 2: {
      char all[kAllQueuesRoom];
      const int used = osd_prnt_getAll(all, sizeof all);
      if (used <= 0) return kNoQueue;
      for (int at = 0; at < used && table->size() < kConnMax;) {
        const std::string one(all + at, strnlen(all + at, static_cast<std::size_t>(used - at)));
        at += static_cast<int>(one.size()) + 1;
        if (one.empty()) continue;
        std::fill(std::begin(text), std::end(text), '\0');
        if (osd_prnt_getOne(one.c_str(), text, sizeof text) < 0) return kNoQueue;
        if (const int rc = TdpSplitQueueDriver(text, entry)) return rc;
        table->push_back(entry);
      }
      return kOk;
    }
    default:
      return kOk;
  }
}

std::string TdpPaperList(const PRN_FORM *forms, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const std::string item = std::string("<li>") + forms[i].name;
    if (text.size() + item.size() > kPaperMax) break;  // only forms that fit whole
    text += item;
  }
  return text;
}

int TdpGetDefaultPrinter() {
  std::vector<PrinterData> table;
  if (const int rc = TdpGetPrinterData(0, &table, "")) return rc;
  return packResult(table.front().queue);
}

int TdpGetConnPrinters() {
  std::vector<PrinterData> table;
  if (const int rc = TdpGetPrinterData(2, &table, "")) return rc;
  std::string text;
  try {
    for (const PrinterData &p : table) text += "<li>" + p.queue;
  } catch (const std::bad_alloc &) {
    return kNoMemory;
  }
  return packResult(text);
}

namespace {

// The queue a query names by "pr" (a description; else the default queue)
// in a dynaParm of its own with its driver data and information device;
// `run` gives the query's text. No queue: the empty text.
template <class Run>
int onNamedQueue(char *printBuf, uint32_t owner, Run run) {
  EfuData items(printBuf);
  std::optional<EfuItem> pr = items.find("pr");
  PrinterParm dyna;
  TdpNewParm(dyna);
  dyna.owner = owner;
  dyna.queueDesc = pr ? pr->value.substr(0, 79) : "";
  PRN_QUEUE *queues = nullptr;
  const int count = prn_queues(&queues);
  std::string text;
  if (count > 0) {
    const int at = TdpFindQueue(dyna.queueDesc, queues, count, 1);
    if (at >= 0) {
      dyna.queueName = queues[at].name;
    } else {
      TdpSelSystQueue(dyna, queues, count);
    }
    const int chosen = TdpFindQueue(dyna.queueName, queues, count, 0);
    if (chosen >= 0) TdpSetDrivData(dyna, queues[chosen]);
    TdpResetPrinterInfoDC(dyna);
    text = run(dyna);
  }
  prn_freeQueues(queues, count);
  TdpDelParm(dyna);
  return packResult(text);
}

}  // namespace

int TdpGetPaperSize(char *printBuf) {
  return onNamedQueue(printBuf, 0, [](PrinterParm &dyna) { return TdpPaperList(dyna.forms, dyna.formCount); });
}

// The font dialog for the printer's queue: the families are the vector
// fonts its pages are drawn with.
int TdpPrinterFonts(char *printBuf) {
  const uint32_t owner = TdpOwnerItem(EfuData(printBuf)).value_or(0);
  return onNamedQueue(printBuf, owner, [owner](PrinterParm &) {
    FontChoice font;
    return TdpFontDlg(owner, font) ? TdpFontResult(font) : std::string();
  });
}

}  // namespace veq::tdp
