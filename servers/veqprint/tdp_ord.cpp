// The print orders: eform_print (a merged form sent raw), hardcopy_print (a
// text file line by line), the copy file and the plain text output.
// document_print formats its documents (dpf_fmt.cpp); printer_setup runs
// the Printing options dialog.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "efu.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "veq/env.h"
#include "veq/osd.h"
#include "veq/pm_gpi.h"

namespace veq::tdp {
namespace {

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

// The largest file printed or copied.
constexpr off_t kFileMax = off_t{64} << 20;

// Opens a path of the system ('\' or '/', a drive mapped) on this machine,
// to read ("rb": a regular file of at most kFileMax bytes, a FIFO never
// waited on) or to write ("wb": made or emptied; a FIFO only when it has a
// reader).
File openPath(const std::string &path, const char *mode) {
  std::string clean = path;
  com_clpath(clean.data());
  char local[1024];
  if (!osd_path_map(clean.c_str(), local, sizeof local)) return File(nullptr, std::fclose);
  const bool write = mode[0] == 'w';
  const int fd = osd_file_openNoWait(local, write ? O_WRONLY | O_CREAT | O_CLOEXEC : O_RDONLY | O_CLOEXEC, 0666);
  if (fd < 0) return File(nullptr, std::fclose);
  struct stat st{};
  const bool ok = fstat(fd, &st) == 0 &&
                  (write ? !S_ISREG(st.st_mode) || ftruncate(fd, 0) == 0 : S_ISREG(st.st_mode) && st.st_size <= kFileMax);
  FILE *f = ok ? fdopen(fd, mode) : nullptr;
  if (!f) ::close(fd);
  return File(f, std::fclose);
}

constexpr std::size_t kRawPiece = 1024;
constexpr std::size_t kLineMax = 200;
constexpr int32_t kFontId = 1;
// The print font: Courier at 10 points on a device of 300 pels per inch.
constexpr int32_t kFontPels = (10 * PRN_PELS_PER_INCH + 36) / 72;

}  // namespace

int WinCopyFile(const std::string &source, const std::string &destination) {
  File in = openPath(source, "rb");
  if (!in) return kNoFile;
  File out = openPath(destination, "wb");
  if (!out) return kNoFile;
  char buf[kRawPiece];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in.get())) > 0;)
    if (std::fwrite(buf, 1, n, out.get()) != n) return kNoFile;
  if (std::ferror(in.get())) return kNoFile;
  return std::fclose(out.release()) == 0 ? kOk : kNoFile;
}

int TdpPrintAscii(const std::string &file, const PrintRequest &req) {
  if (file.empty()) return kBadArg;
  return WinCopyFile(file, req.copyFile);
}

int32_t DpfTextExtent(const std::string &text, int32_t count) {
  const PM_HPS ps = TdpPrintPS();
  count = std::min<int32_t>(count, static_cast<int32_t>(text.size()));
  if (!ps || count <= 0) return 0;
  PM_FONTMETRICS fm{};
  pm_gpiQueryFontMetrics(ps, &fm);
  if (fm.type & PM_FONT_FIXED) return count * fm.avgCharWidth;
  PM_POINT box[TXTBOX_COUNT] = {};
  pm_gpiQueryTextBox(ps, text.data(), count, box);
  return box[TXTBOX_CONCAT].x;
}

int32_t DpfPrintOut(int32_t x, int32_t y, const std::string &text) {
  const PM_HPS ps = TdpPrintPS();
  if (!ps) return 0;
  PM_SIZE page{};
  pm_gpiQueryPSSize(ps, &page);
  PM_FONTMETRICS fm{};
  pm_gpiQueryFontMetrics(ps, &fm);
  PM_POINT at{x, page.cy - y};
  if (fm.type & PM_FONT_FIXED) {
    for (std::size_t i = 0; i < text.size(); ++i, at.x += fm.avgCharWidth) pm_gpiCharStringAt(ps, &at, &text[i], 1);
  } else if (!text.empty()) {
    pm_gpiCharStringAt(ps, &at, text.data(), static_cast<int32_t>(text.size()));
  }
  return DpfTextExtent(text, static_cast<int32_t>(text.size()));
}

int TdpDocprintRequest(char *printBuf, char *) {
  EfuData items(printBuf);
  const std::optional<EfuItem> qu = items.find("qu"), pf = items.find("pf");
  if (!qu || !pf) return kBadArg;
  pReq.quality = qu->value.substr(0, 79);
  pReq.paperFeed = pf->value.substr(0, 79);
  GetPrintPrm(printBuf);
  const std::optional<EfuItem> dp = items.find("dp");
  if (!dp) return kNoItem;
  std::string paths = dp->value;
  com_clpath(paths.data());
  // The documents: with "mergeDoc" the whole text is one path, else one
  // path a line up to the first empty one.
  std::vector<std::string> docs;
  if (pReq.merge) {
    docs.push_back(paths);
  } else {
    std::size_t at = 0;
    while (at <= paths.size()) {
      const std::size_t lf = paths.find('\n', at);
      const std::string one = paths.substr(at, lf == std::string::npos ? std::string::npos : lf - at);
      if (one.empty()) break;
      docs.push_back(one);
      if (lf == std::string::npos) break;
      at = lf + 1;
    }
  }
  pReq.docPath = docs.empty() ? std::string() : docs.front();
  // The first document is read before the printer is opened, so that its
  // errors show first.
  int rc = DpfInitFmt(pReq.docPath);
  if (rc == kOk) rc = dpf_init();
  if (rc != kOk) {
    dpf_close();
    return rc;
  }
  if ((rc = CreatePrintDC(printBuf)) != kOk) {
    dpf_close();
    return rc;
  }
  rc = TdpInitPrinting();
  if (rc == 0 || rc != 1) {
    dpf_close();
    return rc == 0 ? kOk : rc;
  }
  rc = kOk;
  for (const std::string &doc : docs) {
    // Every further document starts on a sheet of its own.
    if (&doc != &docs.front()) prn_jobNewFrame(statParm.job);
    pReq.docPath = doc;
    if ((rc = DpfFormatDoc(doc)) != kOk) break;
  }
  if (rc == kOk) rc = TdpTermPrinting();
  else TdpCancelPrinting();
  dpf_close();
  return rc;
}

int TdpEformRequest(char *printBuf, char *dataBuf) {
  EfuData items(printBuf);
  std::optional<EfuItem> df = items.find("df");
  if (!df) return kNoDestItem;
  // The file the merge writes: "df" through its data references.
  EfuData data(dataBuf);
  const std::string dest = efu_gdat(df->value, data.ok() && dataBuf ? data : items).value_or("");
  GetPrintPrm(printBuf);
  // The merged stream is repeated once per copy: the spooler makes one.
  pReq.spoolCopies = 1;
  int rc = CreatePrintDC(printBuf);
  pReq.spoolCopies = -1;
  if (rc) return rc;
  if ((rc = EfuMerge(printBuf, dataBuf)) != 0) {
    TdpCancelPrinting();
    return rc;
  }
  if (!pReq.copyFile.empty()) {
    TdpCancelPrinting();
    return TdpPrintAscii(dest, pReq);
  }
  pReq.spoolCopies = 1;
  rc = TdpInitPrinting();
  pReq.spoolCopies = -1;
  if (rc == 0) return kOk;  // the operator cancelled
  if (rc != 1) return rc;
  File in = openPath(dest, "rb");
  if (!in) {
    TdpCancelPrinting();
    return kNoFile;
  }
  char buf[kRawPiece];
  for (int32_t copy = 0; copy < std::max(pReq.copies, 1); ++copy) {
    std::rewind(in.get());
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in.get())) > 0;)
      if (prn_jobRaw(statParm.job, buf, static_cast<int32_t>(n)) != 0) {
        TdpCancelPrinting();
        return kNotTaken;
      }
  }
  return TdpTermPrinting();
}

int TdpHardcopyRequest(char *printBuf) {
  EfuData items(printBuf);
  std::optional<EfuItem> dp = items.find("dp");
  if (!dp) return kNoItem;
  GetPrintPrm(printBuf);
  int rc = CreatePrintDC(printBuf);
  if (rc) return rc;
  if (!pReq.copyFile.empty()) {
    TdpCancelPrinting();
    return TdpPrintAscii(dp->value, pReq);
  }
  rc = TdpInitPrinting();
  if (rc == 0) return kOk;
  if (rc != 1) return rc;
  if (dp->value.empty()) {
    TdpCancelPrinting();
    return kBadArg;
  }
  File in = openPath(dp->value, "rb");
  const PM_HPS ps = TdpPrintPS();
  if (!in || !ps) {
    TdpCancelPrinting();
    return in ? kNoDevice : kNoFile;
  }
  pm_gpiCreateLogFont(ps, kFontId, "Courier", kFontPels, 0);
  pm_gpiSetCharSet(ps, kFontId);
  PM_FONTMETRICS fm{};
  pm_gpiQueryFontMetrics(ps, &fm);
  PM_SIZE page{};
  pm_gpiQueryPSSize(ps, &page);
  const int32_t lineHeight = std::max(fm.emHeight, 1);  // the font has no external leading
  const int32_t perPage = page.cy / lineHeight - 1;
  int32_t line = 1;
  // A line as runs of characters from a column: a backspace steps back one
  // column, so that the next character is struck over the last one (the
  // underlining of line-printer text, "x" backspace "_").
  std::vector<std::pair<std::size_t, std::string>> runs{{0, {}}};
  std::size_t column = 0;
  auto flush = [&] {
    for (const auto &[at, run] : runs)
      if (!run.empty()) DpfPrintOut(1 + static_cast<int32_t>(at) * std::max(fm.avgCharWidth, 1), lineHeight * line, run);
    runs.assign(1, {0, {}});
    column = 0;
    if (++line > perPage) {
      prn_jobNewFrame(statParm.job);
      line = 1;
    }
  };
  bool pending = false;
  for (int c; (c = std::fgetc(in.get())) != EOF;) {
    if (c == '\r' || c == '\f') continue;
    if (c == '\n') {
      flush();
      pending = false;
      continue;
    }
    if (c == '\b') {
      if (column > 0) runs.emplace_back(--column, std::string());
      continue;
    }
    runs.back().second += static_cast<char>(c);
    pending = true;
    if (++column == kLineMax) {
      flush();
      pending = false;
    }
  }
  if (pending) flush();
  return TdpTermPrinting();
}

int TdpPrinterSetup(char *printBuf) {
  const uint32_t owner = TdpOwnerItem(EfuData(printBuf)).value_or(0);
  TdpQueryQueues(owner, 1, 0);  // the outcome of the choice is not reported
  return kOk;
}

}  // namespace veq::tdp
