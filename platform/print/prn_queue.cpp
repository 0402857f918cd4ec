// Queues and forms of the print provider: the CUPS server's destinations,
// or the queue file of the file and record back ends.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include "prn_int.h"
#include "prn_lazy.h"
#include "veq/kernel/base.h"

namespace prni {
namespace {

// The destinations of the CUPS server in its order (instances, which are
// option sets of a queue, left out); empty when no server answers.
std::vector<Queue> cupsQueues() {
  std::vector<Queue> out;
  cups_dest_t *dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < count; ++i) {
    const cups_dest_t &d = dests[i];
    if (d.instance || !d.name) continue;
    Queue q;
    q.name = d.name;
    const char *info = cupsGetOption("printer-info", d.num_options, d.options);
    const char *model = cupsGetOption("printer-make-and-model", d.num_options, d.options);
    q.description = info && *info ? info : d.name;
    q.driver = model ? model : "";
    q.isDefault = d.is_default != 0;
    for (int o = 0; o < d.num_options; ++o)
      q.options.push_back(std::string(d.options[o].name) + "=" + (d.options[o].value ? d.options[o].value : ""));
    out.push_back(std::move(q));
  }
  cupsFreeDests(count, dests);
  return out;
}

// The queue file: name;description;driver;default, one queue a line.
std::vector<Queue> fileQueues(const char *path) {
  std::vector<Queue> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    for (std::size_t at = 0;;) {
      const std::size_t semi = line.find(';', at);
      f.push_back(line.substr(at, semi - at));
      if (semi == std::string::npos) break;
      at = semi + 1;
    }
    if (f[0].empty()) continue;
    Queue q;
    q.name = f[0];
    q.description = f.size() > 1 && !f[1].empty() ? f[1] : f[0];
    q.driver = f.size() > 2 ? f[2] : "";
    q.isDefault = f.size() > 3 && f[3] == "1";
    out.push_back(std::move(q));
  }
  return out;
}

void copyText(char *to, std::size_t room, const std::string &from) {
  const std::size_t n = std::min(room - 1, from.size());
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

int32_t pels(int32_t mm100) { return static_cast<int32_t>(static_cast<int64_t>(mm100) * PRN_PELS_PER_INCH / 2540); }

// Hundredths of mm to whole mm, rounded: a PPD's A4 of 595 x 842 points is
// 209.90 x 297.04 mm, a sheet of 210 x 297.
int32_t mm(int mm100) { return (mm100 + 50) / 100; }

// A form from a size in hundredths of mm with its margins.
PRN_FORM makeForm(const char *name, int width, int length, int left, int bottom, int right, int top) {
  PRN_FORM f{};
  copyText(f.name, sizeof f.name, name);
  f.cx = mm(width);
  f.cy = mm(length);
  f.xLeftClip = mm(left);
  f.yBottomClip = mm(bottom);
  f.xRightClip = mm(width - right);
  f.yTopClip = mm(length - top);
  f.xPels = pels(width);
  f.yPels = pels(length);
  f.attributes = PRN_FORM_SELECTABLE;
  return f;
}

// The PPD name of a media ("A4", "Letter"), else the media's own name.
std::string mediaName(const char *media) {
  const pwg_media_t *pwg = pwgMediaForPWG(media);
  if (!pwg) pwg = pwgMediaForLegacy(media);
  if (!pwg) pwg = pwgMediaForPPD(media);
  return pwg && pwg->ppd ? pwg->ppd : media;
}

}  // namespace

Backend backend() {
  const char *b = std::getenv("VEQ_PRINT");
  if (b && std::strcmp(b, "file") == 0) return Backend::File;
  if (b && std::strcmp(b, "record") == 0) return Backend::Record;
  return Backend::Cups;
}

bool spoolDir(Backend backend, std::string &dir) {
  const char *d = std::getenv("VEQ_PRINT_DIR");
  if (backend != Backend::Cups && d && *d) {
    dir = d;
    return true;
  }
  return veq::kernel::rundir_sub("print", dir) == veq::kernel::err::ok;
}

std::vector<Queue> queues() {
  const char *file = std::getenv("VEQ_PRINT_QUEUES");
  if (backend() != Backend::Cups && file && *file) return fileQueues(file);
  return cupsQueues();
}

}  // namespace prni

extern "C" {

const char *prn_backend(void) {
  switch (prni::backend()) {
    case prni::Backend::File: return "file";
    case prni::Backend::Record: return "record";
    default: return "cups";
  }
}

int32_t prn_queues(PRN_QUEUE **queues) {
  if (!queues) return 0;
  *queues = nullptr;
  const std::vector<prni::Queue> qs = prni::queues();
  if (qs.empty()) return 0;
  auto *list = new (std::nothrow) PRN_QUEUE[qs.size()]();
  if (!list) return 0;
  for (std::size_t i = 0; i < qs.size(); ++i) {
    PRN_QUEUE &q = list[i];
    prni::copyText(q.name, sizeof q.name, qs[i].name);
    prni::copyText(q.description, sizeof q.description, qs[i].description);
    prni::copyText(q.driver, sizeof q.driver, qs[i].driver);
    q.isDefault = qs[i].isDefault ? 1 : 0;
    std::string data;
    for (const std::string &o : qs[i].options) data.append(o).push_back('\0');
    if (!data.empty()) {
      q.driverData = new (std::nothrow) char[data.size()];
      if (q.driverData) {
        std::memcpy(q.driverData, data.data(), data.size());
        q.driverDataLen = static_cast<int32_t>(data.size());
      }
    }
  }
  *queues = list;
  return static_cast<int32_t>(qs.size());
}

void prn_freeQueues(PRN_QUEUE *queues, int32_t count) {
  if (!queues) return;
  for (int32_t i = 0; i < count; ++i) delete[] queues[i].driverData;
  delete[] queues;
}

int32_t prn_forms(const char *queue, PRN_FORM *forms, int32_t max) {
  if (!queue || !forms || max <= 0) return 0;
  std::vector<PRN_FORM> out;
  if (prni::backend() == prni::Backend::Cups) {
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (cups_dest_t *d = cupsGetDest(queue, nullptr, count, dests)) {
      if (cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d)) {
        // The current media: the user's choice for the queue, else the
        // queue's own default ("media-default"); libcups's media default
        // alone can name another size than the queue's.
        std::string current;
        if (const char *m = cupsGetOption("media", d->num_options, d->options)) current = m;
        if (current.empty())
          if (ipp_attribute_t *a = cupsFindDestDefault(CUPS_HTTP_DEFAULT, d, info, "media"))
            if (const char *m = ippGetString(a, 0, nullptr)) current = m;
        cups_size_t def{};
        if (current.empty() && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, d, info, 0, &def)) current = def.media;
        const int n = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, d, info, 0);
        for (int i = 0; i < n; ++i) {
          cups_size_t s{};
          if (!cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, d, info, i, 0, &s)) continue;
          PRN_FORM f = prni::makeForm(prni::mediaName(s.media).c_str(), s.width, s.length, s.left, s.bottom,
                                      s.right, s.top);
          if (!current.empty() && (current == s.media || prni::mediaName(current.c_str()) == f.name))
            f.attributes |= PRN_FORM_CURRENT;
          out.push_back(f);
        }
        cupsFreeDestInfo(info);
      }
    }
    cupsFreeDests(count, dests);
  } else {
    // The queue file's queues know A4 (current) and Letter, 5 mm margins.
    for (const prni::Queue &q : prni::queues()) {
      if (q.name != queue) continue;
      out.push_back(prni::makeForm("A4", 21000, 29700, 500, 500, 500, 500));
      out.back().attributes |= PRN_FORM_CURRENT;
      out.push_back(prni::makeForm("Letter", 21590, 27940, 500, 500, 500, 500));
    }
  }
  const int32_t n = static_cast<int32_t>(std::min<std::size_t>(out.size(), static_cast<std::size_t>(max)));
  std::copy(out.begin(), out.begin() + n, forms);
  return n;
}

}  // extern "C"
