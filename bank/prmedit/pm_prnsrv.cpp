// The teller-printer parameter file that PRNSRV reads, and the warnings file
// beside it (SavePRNSRVParams). Both are text files, CR LF, code page 850.
//
// The parameter file, in this order:
//   the form list     "#", "# List of forms", "#", "", "%%FORM-LIST", "",
//                     then "FormNN = <name>" per form, numbered from 01
//   a separator       "# " and a form feed
//   the references    per form: "# <name>: <comment>", "%%<name>", one
//                     "<key>FormDef = <key>_<name>" per enabled printer, and
//                     per enabled printer the block "%%<key>_<name>" naming
//                     its DOC, PRINT, LAYOUT, REND, OCR, MSF and KWE sections
//                     (or NO)
//   the separator again
//   the sections      by kind DOC, PRINT, LAYOUT, REND: per enabled printer
//                     with that kind a comment block, then per form
//                     "%%<key>_<name>_<KIND>" and its lines (pm_tpsec.cpp);
//                     OCR only for forms read by the optical reader; the
//                     magnetic-stripe comment blocks alone; the KWE sections
//                     "%%KWE_<name>" when asked for.
// There is no printer list: PRNSRV's installation adds it.
//
// Both files are composed in memory and written with one call per 64 KiB.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "pm_int.h"
#include "veq/dllkit.h"

namespace prmedit {

void text_out::raw(std::string_view text) {
  std::size_t from = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string_view::npos; nl = text.find('\n', from)) {
    text_.append(text.substr(from, nl - from));
    text_.append("\r\n");
    from = nl + 1;
  }
  text_.append(text.substr(from));
}

void text_out::put(const char *fmt, ...) {
  char small[512];
  std::va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof small) {
    raw(std::string_view(small, static_cast<std::size_t>(n)));
    return;
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  raw(std::string_view(big.data(), static_cast<std::size_t>(n)));
}

namespace {

constexpr const char *kSuffix[kind_count] = {"DOC", "PRINT", "LAYOUT", "REND", "OCR"};
constexpr const char *kRefKey[kind_count] = {"DocumentPar", "PrintPar", "LayoutPar", "RenditionPar", "OcrPar"};
constexpr const char *kTitle[kind_rend + 1] = {"Document parameters", "Print parameters", "Layout parameters",
                                               "Rendition parameters"};

// The printers SavePRNSRVParams was asked for, and the KWE sections.
struct choice {
  bool on[printer_count];
  bool kwe;
};

void separator(text_out &o) { o.raw("# \f\n"); }

void comment_block(text_out &o, const char *title, const printer_def &p) {
  o.put("\n\n#\n# %s for printer %s (%s)\n#\n\n", title, p.key, p.desc);
}

void print_form_list(text_out &o, const std::vector<Pblock> &forms) {
  dll_trace trace("PrintFormList");
  o.raw("#\n# List of forms\n#\n\n%%FORM-LIST\n\n");
  for (std::size_t i = 0; i < forms.size(); ++i) o.put("Form%02zu = %s\n", i + 1, forms[i].nombre);
}

void print_par_references(text_out &o, const std::vector<Pblock> &forms, const choice &ch) {
  dll_trace trace("PrintParReferences");
  o.raw("\n\n#\n# List of definitions for each document\n#\n\n");
  for (const Pblock &b : forms) {
    o.put("\n# %s: %s\n\n", b.nombre, b.comment);
    o.put("%%%%%s\n", b.nombre);
    for (int i = 0; i < printer_count; ++i)
      if (ch.on[i]) o.put("%sFormDef = %s_%s\n", printers[i].key, printers[i].key, b.nombre);
    for (int i = 0; i < printer_count; ++i) {
      if (!ch.on[i]) continue;
      const printer_def &p = printers[i];
      o.put("\n%%%%%s_%s\n", p.key, b.nombre);
      for (int k = 0; k < kind_count; ++k) {
        const bool has = p.kinds[k] && (k != kind_ocr || b.ConLector == 1);
        if (has) o.put("%s = %s_%s_%s\n", kRefKey[k], p.key, b.nombre, kSuffix[k]);
        else o.put("%s = NO\n", kRefKey[k]);
      }
      if (p.msf && b.ConLector == 2) o.put("MsfPar = %s_%s_MSF\n", p.key, b.nombre);
      else o.raw("MsfPar = NO\n");
      o.put("KWEPar = KWE_%s\n", b.nombre);
      o.raw("UseTextAttr = YES\n\n");
    }
  }
}

void print_par_sections(text_out &o, text_out &warn, const std::vector<Pblock> &forms, const choice &ch) {
  o.raw("\n\n#\n# List of definitions for each document\n#\n\n");
  for (int k = kind_doc; k <= kind_rend; ++k) {
    for (int i = 0; i < printer_count; ++i) {
      const printer_def &p = printers[i];
      if (!ch.on[i] || !p.kinds[k]) continue;
      comment_block(o, kTitle[k], p);
      for (const Pblock &b : forms) {
        o.put("\n%%%%%s_%s_%s\n", p.key, b.nombre, kSuffix[k]);
        p.kinds[k](o, warn, b);
      }
    }
  }
  for (int i = 0; i < printer_count; ++i) {
    const printer_def &p = printers[i];
    if (!ch.on[i] || !p.kinds[kind_ocr]) continue;
    comment_block(o, "OCR parameters", p);
    for (const Pblock &b : forms) {
      if (b.ConLector != 1) continue;
      o.put("\n%%%%%s_%s_OCR\n", p.key, b.nombre);
      p.kinds[kind_ocr](o, warn, b);
    }
  }
  for (int i = 0; i < printer_count; ++i)
    if (ch.on[i] && printers[i].msf) comment_block(o, "Magnetic stripe parameters", printers[i]);
  if (!ch.kwe) return;
  o.raw("\n\n#\n# KWE specific parameters for all the printers\n#\n\n");
  for (const Pblock &b : forms) {
    o.put("\n%%%%KWE_%s\n", b.nombre);
    kwe_section(o, b);
  }
}

// WriteConfig: the whole parameter file.
void write_config(text_out &o, text_out &warn, const std::vector<Pblock> &forms, const choice &ch) {
  dll_trace trace("WriteConfig");
  print_form_list(o, forms);
  separator(o);
  print_par_references(o, forms, ch);
  separator(o);
  print_par_sections(o, warn, forms, ch);
}

int create_text(const std::string &system_path) {
  if (dll_verbose() >= 4) {
    LogHeader("SavePRNSRVParams");
    LogPrintf("Open '%s' for writing\n", system_path.c_str());
  }
  return open(dll_local_path(system_path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

struct fd_closer {
  int fd;
  ~fd_closer() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

}  // namespace prmedit

extern "C" {

VEQ_API int32_t SavePRNSRVParams(const char *params_path, const char *warnings_path, int32_t *warnings, int32_t tp50,
                                 int32_t tp18, int32_t tp32, int32_t kwe) {
  dll_trace trace("SavePRNSRVParams");
  const std::vector<prmedit::Pblock> &forms = prmedit::forms().forms;
  if (forms.empty()) {
    dll_diag("SavePRNSRVParams", "There is no data to save");
    return 13;
  }
  const prmedit::choice ch{{tp50 != 0, tp18 != 0, tp32 != 0}, kwe != 0};
  const std::string params = params_path ? params_path : "", warn_name = warnings_path ? warnings_path : "";
  if (dll_verbose() >= 2) {
    const int32_t flags[] = {tp50, tp18, tp32};
    for (int i = 0; i < prmedit::printer_count; ++i) {
      LogHeader("SavePRNSRVParams");
      LogLine("%s=%s", prmedit::printers[i].key, flags[i] == 1 ? "SI" : "NO");
    }
    LogHeader("SavePRNSRVParams");
    LogLine("WithKWEParams=%s", kwe == 1 ? "YES" : "NO");
    LogHeader("SavePRNSRVParams");
    LogLine("Warnings file name: '%s'", warn_name.c_str());
  }

  prmedit::fd_closer warn_fd{warnings_path ? prmedit::create_text(warn_name) : -1};
  if (warn_fd.fd < 0) {
    dll_diag("SavePRNSRVParams", "Warning file '%s' could not be opened", warn_name.c_str());
    if (dll_verbose() < 1) {  // this one is logged at every level
      LogHeader("SavePRNSRVParams");
      LogLine("%s", dll_diagnostic());
    }
    return 5;
  }
  prmedit::fd_closer params_fd{params_path ? prmedit::create_text(params) : -1};
  if (params_fd.fd < 0) {
    dll_diag("SavePRNSRVParams", "Could not open '%s' as output file", params.c_str());
    return 5;
  }

  prmedit::text_out out, warn;
  out.reserve(forms.size() * 3072);  // about what a form takes with every printer
  prmedit::write_config(out, warn, forms, ch);
  // Write errors are not reported: the file is made again at the next save.
  const std::string &text = out.bytes(), &warned = warn.bytes();
  prmedit::write_at(params_fd.fd, reinterpret_cast<const unsigned char *>(text.data()), text.size());
  prmedit::write_at(warn_fd.fd, reinterpret_cast<const unsigned char *>(warned.data()), warned.size());
  if (dll_verbose() >= 2) {
    LogHeader("SavePRNSRVParams");
    LogLine("%s", warned.empty() ? "There were no warnings" : "There were warnings");
  }
  if (warnings) *warnings = warned.empty() ? 0 : 1;
  return 0;
}

}  // extern "C"
