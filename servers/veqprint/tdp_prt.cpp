// Printer selection, the printer parameter records, the print job and the
// units of veqprint, on the print provider.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "efu.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "veq/pm_gpi.h"

namespace veq::tdp {

PrinterParm statParm;
PrintRequest pReq;

namespace {

// The queue list of the provider, freed with the holder.
struct Queues {
  PRN_QUEUE *list = nullptr;
  int count = 0;
  Queues() { count = prn_queues(&list); }
  ~Queues() { prn_freeQueues(list, count); }
  Queues(const Queues &) = delete;
  Queues &operator=(const Queues &) = delete;
};

// The document name of every job.
constexpr const char *kDocument = "VEQ print";
// The built-in forms without an information device.
const PRN_FORM kLetter = {"Letter", 216, 279, 10, 10, 206, 269, 0, 0, PRN_FORM_CURRENT | PRN_FORM_SELECTABLE};
const PRN_FORM kA4 = {"A4", 211, 297, 6, 10, 205, 287, 0, 0, 0};

void closeInfo(PrinterParm &p) {
  p.hasInfo = false;
  p.formCount = 0;
}

}  // namespace

int TdpNewParm(PrinterParm &p) {
  if (p.job) prn_jobCancel(p.job);
  p = PrinterParm{};
  return 0;
}

int TdpDelParm(PrinterParm &p) {
  p.driverData.clear();
  p.queueName.clear();
  p.queueDesc.clear();
  p.driverName.clear();
  if (p.job) prn_jobCancel(p.job);
  p.job = nullptr;
  closeInfo(p);
  return 0;
}

int TdpFindQueue(const std::string &text, const PRN_QUEUE *queues, int count, int mode) {
  for (int i = 0; i < count; ++i)
    if (text == (mode == 0 ? queues[i].name : queues[i].description)) return i;
  return -1;
}

int TdpSelUserQueue(const PrinterParm &p, const PRN_QUEUE *queues, int count, int mode) {
  const std::string &key = mode == 0 ? p.queueName : p.queueDesc;
  return !key.empty() && TdpFindQueue(key, queues, count, mode) >= 0 ? 1 : 0;
}

int TdpSelSystQueue(PrinterParm &p, const PRN_QUEUE *queues, int count) {
  if (count <= 0) return 1;
  int chosen = 0;  // no default queue: the spooler's first
  for (int i = 0; i < count; ++i)
    if (queues[i].isDefault) {
      chosen = i;
      break;
    }
  p.queueName = queues[chosen].name;
  p.queueDesc = queues[chosen].description;
  return 1;
}

int TdpSetDrivData(PrinterParm &p, const PRN_QUEUE &queue) {
  p.driverData.clear();
  try {
    // Job properties accepted earlier in this process stay.
    if (const std::vector<char> *kept = TdpKeptJobProperties(queue.name))
      p.driverData = *kept;
    else if (queue.driverData)
      p.driverData.assign(queue.driverData, queue.driverData + std::max(0, queue.driverDataLen));
  } catch (const std::bad_alloc &) {
    return kNoMemory;
  }
  p.driverName = queue.driver;
  return 0;
}

int TdpResetPrinterInfoDC(PrinterParm &p) {
  closeInfo(p);
  p.formCount = prn_forms(p.queueName.c_str(), p.forms, kFormMax);
  p.hasInfo = !p.queueName.empty();
  return 0;
}

void TdpQueryFormInfo(PrinterParm &p) {
  if (!p.hasInfo) {
    p.forms[0] = kLetter;
    p.forms[1] = kA4;
    p.formCount = 2;
  }
  p.currentForm = 0;
  std::fill(std::begin(p.margins), std::end(p.margins), 0);
  // The paper of the job properties, else the queue's current form.
  std::string media;
  for (std::size_t at = 0; at < p.driverData.size();) {
    const std::string o(&p.driverData[at], strnlen(&p.driverData[at], p.driverData.size() - at));
    if (o.rfind("media=", 0) == 0) media = o.substr(6);
    at += o.size() + 1;
  }
  bool chosen = false;
  for (int i = 0; i < p.formCount && !media.empty(); ++i) chosen = chosen || media == p.forms[i].name;
  for (int i = 0; i < p.formCount; ++i) {
    const PRN_FORM &f = p.forms[i];
    if (chosen ? media != f.name : !(f.attributes & PRN_FORM_CURRENT)) continue;
    p.formName = f.name;
    p.currentForm = i;
    const int32_t m[4] = {f.xLeftClip, f.cx - f.xRightClip, f.cy - f.yTopClip, f.yBottomClip};
    for (int k = 0; k < 4; ++k) p.margins[k] = std::max(p.margins[k], TdpMMtoFixedInch(m[k]));
  }
  const PRN_FORM &c = p.forms[p.currentForm];
  const int32_t size[6] = {c.cx, c.cy, c.xLeftClip, c.yBottomClip, c.xRightClip, c.yTopClip};
  std::copy(std::begin(size), std::end(size), p.formSize);
  p.paperWidth = TdpMMtoFixedInch(c.cx);
  p.paperHeight = TdpMMtoFixedInch(c.cy);
  p.printableWidth = TdpFixedInchesToTwips(p.paperWidth) - TdpFixedInchesToTwips(p.margins[0]) -
                     TdpFixedInchesToTwips(p.margins[1]);
  p.printableHeight = TdpFixedInchesToTwips(p.paperHeight) - TdpFixedInchesToTwips(p.margins[2]) -
                      TdpFixedInchesToTwips(p.margins[3]);
}

int TdpQueryQueues(uint32_t owner, int dialog, int mode) {
  Queues q;
  if (q.count == 0) return kNoQueue;
  if (!TdpSelUserQueue(statParm, q.list, q.count, mode)) {
    const std::string desc = statParm.queueDesc;
    TdpSelSystQueue(statParm, q.list, q.count);
    if (mode == 1) statParm.queueDesc = desc;  // the client's name of the printer stays
  } else if (mode == 1) {
    statParm.queueName = q.list[TdpFindQueue(statParm.queueDesc, q.list, q.count, 1)].name;
  }
  // Printing options: OK chooses the queue; without an operator it ends as
  // with Cancel, nothing changed.
  if (dialog) TdpQueueDlg(owner, q.list, q.count);
  const int at = TdpFindQueue(statParm.queueName, q.list, q.count, 0);
  if (at >= 0) TdpSetDrivData(statParm, q.list[at]);
  TdpResetPrinterInfoDC(statParm);
  return 0;
}

int GetPrinterDC() {
  if (statParm.queueDesc.empty()) return kNoPrinter;
  TdpTermPrinting();
  TdpQueryFormInfo(statParm);
  const int32_t copies = pReq.spoolCopies >= 0 ? pReq.spoolCopies : pReq.copies;
  statParm.job = prn_jobOpen(statParm.queueName.c_str(), kDocument, copies, statParm.formName.c_str());
  return statParm.job ? kOk : kNoDevice;
}

int CreatePrintDC(const char *printBuf) {
  EfuData items(printBuf);
  pReq.quality.clear();
  if (const std::optional<uint32_t> owner = TdpOwnerItem(items)) {
    pReq.owner = *owner;
    statParm.owner = pReq.owner;
  }
  std::optional<EfuItem> pr = items.find("pr");
  if (pr && !pr->value.empty()) {
    statParm.queueDesc = pr->value.substr(0, 255);
    if (const int rc = TdpQueryQueues(0, 0, 1)) return rc;
    return GetPrinterDC();
  }
  if (!pr) {
    if (const int rc = TdpQueryQueues(0, 0, 0)) return rc;
    return GetPrinterDC();
  }
  return kOk;  // empty "pr": the Print dialog asks when the job starts
}

int TdpInitPrinting() {
  if (const int rc = TdpQueryQueues(0, 0, 0)) return rc;
  if (!statParm.job) {
    // The Print dialog (without an operator it ends as with Print) opens
    // the device of the queue chosen.
    if (!TdpPrintDlg()) return 0;
    if (const int rc = GetPrinterDC()) return rc;
  }
  return 1;
}

int TdpTermPrinting() {
  if (!statParm.job) return kOk;
  prn_jobNewFrame(statParm.job);
  const int32_t sent = prn_jobEnd(statParm.job);
  statParm.job = nullptr;
  return sent == 0 ? kOk : kNotTaken;
}

void TdpCancelPrinting() {
  if (statParm.job) prn_jobCancel(statParm.job);
  statParm.job = nullptr;
}

PM_HPS TdpPrintPS() { return statParm.job ? prn_jobPS(statParm.job) : 0; }

int GetPrintPrm(const char *printBuf) {
  EfuData items(printBuf);
  std::optional<EfuItem> v = items.find("docFormat");
  pReq.docFormat = v ? v->value.substr(0, 79) : "veq";
  v = items.find("mergeDoc");
  pReq.merge = v ? std::atoi(v->value.c_str()) : 0;
  v = items.find("nc");
  pReq.copies = v ? std::atoi(v->value.c_str()) : 1;
  v = items.find("fn");
  // The copy goes to the file named in full: a name cut to a fixed length
  // would send the document to another file.
  pReq.copyFile = v ? v->value : "";
  return kOk;
}

std::optional<uint32_t> TdpOwnerItem(const EfuData &items) {
  const std::optional<EfuItem> pw = items.find("pw");
  if (!pw) return std::nullopt;
  return static_cast<uint32_t>(std::strtoul(pw->value.c_str(), nullptr, 10));
}

Fixed TdpMMtoFixedInch(int32_t mm) {
  const double inches = mm / 25.4;
  const auto whole = static_cast<int32_t>(inches);
  const auto fraction = static_cast<int32_t>((inches - whole) * 65536 + 0.5);
  return static_cast<Fixed>(static_cast<uint32_t>(whole) << 16) + fraction;
}

int32_t TdpMMToTwips(int32_t mm) { return static_cast<int32_t>(mm / 25.4 * 1440); }

int32_t TdpFixedInchesToTwips(Fixed inches) {
  return (inches >> 16) * 1440 + static_cast<int32_t>((static_cast<int64_t>(inches & 0xFFFF) * 1440) / 65536);
}

Fixed TdpFixedPointsToTwips(Fixed points) {
  const int32_t twips =
      (points >> 16) * 20 + static_cast<int32_t>((static_cast<int64_t>(points & 0xFFFF) * 20) / 65536);
  return static_cast<Fixed>(static_cast<uint32_t>(twips) << 16);
}

}  // namespace veq::tdp
