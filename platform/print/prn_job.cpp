// Print jobs of the provider: drawn pages on a cairo PDF surface through a
// presentation space, or raw bytes; sent to CUPS, kept as a file, or
// written to the record log.
//
// A job's file is made new (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600) under
// a name with a random part, so that nobody who can write the folder can
// name it beforehand or point it elsewhere through a link.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <string>

#include "prn_int.h"
#include "prn_lazy.h"
#include "veq/pm_gpi.h"

struct PRN_JOB {
  prni::Backend backend;
  std::string queue, document, form, path;
  int copies = 1;
  enum class Kind { Open, Drawn, Raw } kind = Kind::Open;
  bool raw = false;
  bool drawn = false;     // something drawn on the sheet since the last frame
  int32_t sheetHeight = 0;  // pels
  int fd = -1;               // the job's file (cups and file back ends)
  bool writeFailed = false;
  cairo_surface_t *pdf = nullptr;       // the PDF (a recording surface for the record back end)
  cairo_surface_t *sink = nullptr;      // what the observer draws on
  cairo_surface_t *observer = nullptr;  // notes what is drawn
  cairo_surface_t *target = nullptr;    // what the PS draws on: the PDF and the observer
  PM_HPS ps = 0;
  std::string log;  // the record back end's lines of this job
};

namespace {

std::atomic<int> jobNumber{0};
std::mutex logLock;

// A byte text of the record log: printable ASCII as it is, '\\' and '"'
// escaped, anything else as \xHH.
std::string quoted(const char *text, int32_t len) {
  std::string out = "\"";
  char hex[5];
  for (int32_t i = 0; i < len; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

void note(PRN_JOB *job, const std::string &line) {
  if (job->backend == prni::Backend::Record) job->log += line + "\n";
}

// Texts, lines and fills of the PS (in pels, y from the sheet's bottom).
void onDraw(void *user, PM_HPS ps, int32_t op, const PM_RECT *rect, const char *text, int32_t len, int32_t,
            int32_t) {
  auto *job = static_cast<PRN_JOB *>(user);
  job->drawn = true;
  if (job->backend != prni::Backend::Record || !rect) return;
  if (op == PM_GPIOBS_TEXT) {
    PM_FONTMETRICS fm{};
    pm_gpiQueryFontMetrics(ps, &fm);
    note(job, "text " + std::to_string(rect->xLeft) + " " + std::to_string(rect->yBottom) + " \"" + fm.face +
                  "\" " + std::to_string(fm.emHeight) + " " + quoted(text, len));
  } else if (op == PM_GPIOBS_LINE) {
    note(job, "line " + std::to_string(rect->xLeft) + " " + std::to_string(rect->yBottom) + " " +
                  std::to_string(rect->xRight) + " " + std::to_string(rect->yTop));
  } else if (op == PM_GPIOBS_FILL) {
    note(job, "fill " + std::to_string(rect->xLeft) + " " + std::to_string(rect->yBottom) + " " +
                  std::to_string(rect->xRight) + " " + std::to_string(rect->yTop));
  }
}

// Everything cairo draws on the sheet (lines and shapes as well as text).
void onCairo(cairo_surface_t *, cairo_surface_t *, void *user) { static_cast<PRN_JOB *>(user)->drawn = true; }
void onStroke(cairo_surface_t *, cairo_surface_t *, void *user) {
  auto *job = static_cast<PRN_JOB *>(user);
  job->drawn = true;
  note(job, "stroke");
}

// Eight random bytes in hex.
std::string randomPart() {
  unsigned char bytes[8];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) return {};
    got += static_cast<std::size_t>(n);
  }
  std::string out;
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    out += hex;
  }
  return out;
}

// The job's file: "<queue>-<pid>-<n>-<random>" with the extension of its
// kind, made new in the folder of the back end; the record back end only
// names it.
bool makeFile(PRN_JOB *job) {
  std::string dir;
  if (!prni::spoolDir(job->backend, dir)) return false;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string random = randomPart();
    if (random.empty()) return false;
    job->path = dir + "/" + job->queue + "-" + std::to_string(getpid()) + "-" + std::to_string(++jobNumber) + "-" +
                random + (job->raw ? ".prn" : ".pdf");
    if (job->backend == prni::Backend::Record) return true;
    job->fd = ::open(job->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (job->fd >= 0) return true;
    if (errno != EEXIST) break;
  }
  job->path.clear();
  return false;
}

bool writeAll(int fd, const void *data, std::size_t len) {
  const auto *p = static_cast<const char *>(data);
  while (len > 0) {
    const ssize_t n = ::write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

cairo_status_t writePdf(void *user, const unsigned char *data, unsigned int len) {
  auto *job = static_cast<PRN_JOB *>(user);
  if (writeAll(job->fd, data, len)) return CAIRO_STATUS_SUCCESS;
  job->writeFailed = true;
  return CAIRO_STATUS_WRITE_ERROR;
}

// Appends a record back end's lines to "print.log" (made with mode 0600,
// never through a link).
bool appendLog(const std::string &text) {
  std::string dir;
  if (!prni::spoolDir(prni::Backend::Record, dir)) return false;
  std::lock_guard<std::mutex> g(logLock);
  const int fd =
      ::open((dir + "/print.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return false;
  struct stat st{};
  const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && writeAll(fd, text.data(), text.size());
  return ::close(fd) == 0 && ok;
}

bool startDrawing(PRN_JOB *job) {
  job->kind = PRN_JOB::Kind::Drawn;
  if (!makeFile(job)) return false;
  note(job, "pdf");
  PRN_FORM forms[20];
  const int32_t n = prn_forms(job->queue.c_str(), forms, 20);
  int32_t xPels = 2480, yPels = 3508;  // A4
  for (int32_t i = 0; i < n; ++i)
    if (job->form == forms[i].name) xPels = forms[i].xPels, yPels = forms[i].yPels;
  job->sheetHeight = yPels;
  const double pt = 72.0 / PRN_PELS_PER_INCH;
  if (job->backend == prni::Backend::Record) {
    job->pdf = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
  } else {
    job->pdf = cairo_pdf_surface_create_for_stream(writePdf, job, xPels * pt, yPels * pt);
  }
  if (cairo_surface_status(job->pdf) != CAIRO_STATUS_SUCCESS) return false;
  // cairo cannot observe a PDF surface itself: the drawing goes to the PDF
  // and, through a tee, to an observed surface of the sheet's size.
  job->sink = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(xPels * pt) + 1,
                                         static_cast<int>(yPels * pt) + 1);
  job->observer = cairo_surface_create_observer(job->sink, CAIRO_SURFACE_OBSERVER_NORMAL);
  cairo_surface_observer_add_fill_callback(job->observer, onCairo, job);
  cairo_surface_observer_add_paint_callback(job->observer, onCairo, job);
  cairo_surface_observer_add_mask_callback(job->observer, onCairo, job);
  cairo_surface_observer_add_glyphs_callback(job->observer, onCairo, job);
  cairo_surface_observer_add_stroke_callback(job->observer, onStroke, job);
  job->target = cairo_tee_surface_create(job->pdf);
  cairo_tee_surface_add(job->target, job->observer);
  if (cairo_surface_status(job->target) != CAIRO_STATUS_SUCCESS) return false;
  // The PS draws in pels; the tee maps them to points for both surfaces.
  cairo_surface_set_device_scale(job->target, pt, pt);
  job->ps = pm_gpiCreatePS(job->target, 0, 0, xPels, yPels);
  if (!job->ps) return false;
  pm_gpiSetObserver(job->ps, onDraw, job);
  job->drawn = false;
  return true;
}

void release(PRN_JOB *job) {
  if (job->ps) pm_gpiDestroyPS(job->ps);
  if (job->target) cairo_surface_destroy(job->target);
  if (job->observer) cairo_surface_destroy(job->observer);
  if (job->sink) cairo_surface_destroy(job->sink);
  if (job->pdf) {
    cairo_surface_finish(job->pdf);
    cairo_surface_destroy(job->pdf);
  }
  job->ps = 0;
  job->target = job->observer = job->sink = job->pdf = nullptr;
}

// Closes the job's file; false when closing it failed.
bool closeFile(PRN_JOB *job) {
  const int fd = job->fd;
  job->fd = -1;
  return fd < 0 || ::close(fd) == 0;
}

// Sends a finished file to the CUPS queue; the job id, 0 on failure.
int sendToCups(PRN_JOB *job) {
  cups_option_t *options = nullptr;
  int n = 0;
  n = cupsAddOption("copies", std::to_string(job->copies).c_str(), n, &options);
  if (!job->raw && !job->form.empty()) n = cupsAddOption("media", job->form.c_str(), n, &options);
  const int id = cupsCreateJob(CUPS_HTTP_DEFAULT, job->queue.c_str(), job->document.c_str(), n, options);
  cupsFreeOptions(n, options);
  if (id <= 0) return 0;
  const char *format = job->raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_PDF;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, job->queue.c_str(), id, job->document.c_str(), format, 1) !=
      HTTP_STATUS_CONTINUE) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, job->queue.c_str(), id, 0);
    return 0;
  }
  char buf[32768];
  bool ok = job->fd >= 0;
  for (off_t at = 0; ok;) {
    const ssize_t n = ::pread(job->fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    at += n;
    ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buf, static_cast<size_t>(n)) == HTTP_STATUS_CONTINUE;
  }
  if (cupsFinishDocument(CUPS_HTTP_DEFAULT, job->queue.c_str()) != IPP_STATUS_OK || !ok) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, job->queue.c_str(), id, 0);
    return 0;
  }
  return id;
}

}  // namespace

extern "C" {

PRN_JOB *prn_jobOpen(const char *queue, const char *document, int32_t copies, const char *form) {
  // A queue name with a '/' would lead the job's file out of its folder.
  if (!queue || !*queue || std::strchr(queue, '/')) return nullptr;
  auto *job = new (std::nothrow) PRN_JOB;
  if (!job) return nullptr;
  job->backend = prni::backend();
  job->queue = queue;
  job->document = document ? document : "";
  job->form = form ? form : "";
  job->copies = copies > 0 ? copies : 1;
  note(job, "job " + quoted(job->queue.c_str(), static_cast<int32_t>(job->queue.size())) + " " +
                quoted(job->document.c_str(), static_cast<int32_t>(job->document.size())) + " copies=" +
                std::to_string(job->copies) + " form=" + job->form);
  return job;
}

PM_HPS prn_jobPS(PRN_JOB *job) {
  if (!job || job->kind == PRN_JOB::Kind::Raw) return 0;
  if (job->kind == PRN_JOB::Kind::Open && !startDrawing(job)) release(job);
  return job->ps;
}

const char *prn_jobPath(PRN_JOB *job) { return job ? job->path.c_str() : nullptr; }

int32_t prn_jobNewFrame(PRN_JOB *job) {
  if (!job) return -1;
  if (job->kind != PRN_JOB::Kind::Drawn || !job->drawn || !job->target) {
    note(job, "newframe empty");  // no blank sheet; nothing for a raw job
    return 0;
  }
  note(job, "newframe");
  cairo_surface_show_page(job->pdf);  // a tee does not pass the page on
  job->drawn = false;
  return 0;
}

int32_t prn_jobRaw(PRN_JOB *job, const void *data, int32_t len) {
  if (!job || job->kind == PRN_JOB::Kind::Drawn || len < 0 || (len > 0 && !data)) return -1;
  if (job->kind == PRN_JOB::Kind::Open) {
    job->kind = PRN_JOB::Kind::Raw;
    job->raw = true;
    note(job, "raw");
    if (!makeFile(job)) return -1;
  }
  note(job, "bytes " + std::to_string(len) + " " + quoted(static_cast<const char *>(data), len));
  if (job->fd >= 0 && !writeAll(job->fd, data, static_cast<std::size_t>(len))) {
    job->writeFailed = true;
    return -1;
  }
  return 0;
}

int32_t prn_jobEnd(PRN_JOB *job) {
  if (!job) return -1;
  if (job->kind == PRN_JOB::Kind::Drawn && job->drawn) prn_jobNewFrame(job);  // the last sheet
  bool ok = job->kind == PRN_JOB::Kind::Open || job->ps || job->raw;
  release(job);
  ok = ok && !job->writeFailed;
  note(job, "end");
  switch (job->backend) {
    case prni::Backend::Cups:
      if (job->kind != PRN_JOB::Kind::Open) {
        ok = ok && sendToCups(job) > 0;
        if (!job->path.empty()) std::remove(job->path.c_str());
      }
      break;
    case prni::Backend::File:
      break;
    case prni::Backend::Record:
      ok = appendLog(job->log) && ok;
      break;
  }
  ok = closeFile(job) && ok;
  delete job;
  return ok ? 0 : -1;
}

void prn_jobCancel(PRN_JOB *job) {
  if (!job) return;
  release(job);
  if (job->fd >= 0) std::remove(job->path.c_str());
  closeFile(job);
  if (job->backend == prni::Backend::Record) {
    note(job, "cancel");
    appendLog(job->log);
  }
  delete job;
}

}  // extern "C"
