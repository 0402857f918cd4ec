// Page composition: pages and frames set up from the model's elements, the
// header and footer filled from section objects, the body from the
// document's elements, and further sheets when the body runs over.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "dpf.h"
#include "dpf_dima.h"
#include "tdp_int.h"
#include "tdp_prt.h"
#include "veq/pm_gpi.h"
#include "veq/prn.h"

namespace veq::tdp {

namespace {

// A setting in 1/240 inch as pels; -1 when missing.
int16_t pels(const DpfItem &d, const char *name, int perMm) {
  const std::string v = dpf_gfid(dpf_ftext(d, name));
  if (v.empty()) return -1;
  char *end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str()) return -1;
  return static_cast<int16_t>(std::clamp<long>(static_cast<long>(n * 25.4 / 240 * perMm), -32768, 32767));
}

PM_SIZE pageSize() {
  PM_SIZE s{};
  if (const PM_HPS ps = TdpPrintPS()) pm_gpiQueryPSSize(ps, &s);
  return s;
}

void newFrame() {
  if (statParm.job) prn_jobNewFrame(statParm.job);
}

// Writes the page number as "+%d" into the page-number item.
int nextPage() {
  DpfState &st = dpf_state();
  ++st.page;
  char text[16];
  std::snprintf(text, sizeof text, "+%d", st.page);
  dpf_setData(st.pageItem, text);
  return kOk;
}

// Header and footer geometry.
void dpf_chhf(DpfPage &page, DpfFrame &f, const DpfFont &font, bool withObject, int lines) {
  const int16_t ls = std::max<int16_t>(font.spacing, 1);
  if (f.x < 0 || f.x > page.right) f.x = page.left;
  if (withObject) {
    if (f.height <= 0 || f.height > page.available)
      f.height = static_cast<int16_t>(std::min<long>(static_cast<long>(ls) * lines, page.available));
  } else if (f.height <= 0) {
    f.height = static_cast<int16_t>(3 * ls);
  }
  if (f.width <= 0 || f.width > page.right) f.width = page.right;
  if (f.y >= 0 && f.y + f.height > page.bottom) f.y = -1;
  if (f.y < 0) f.y = f.kind == 1 ? page.top : static_cast<int16_t>(page.bottom - f.height);
  f.remaining = f.height;
  f.right = f.width;
  f.bottom = static_cast<int16_t>(f.y + f.height);
  if (f.kind == 1) {
    page.used = static_cast<int16_t>(page.used + f.y + f.height);
    page.available = static_cast<int16_t>(page.available - (f.y + f.height));
  } else {
    page.available = static_cast<int16_t>(page.available - (page.bottom - f.y));
  }
}

// Fills a header or footer.
int dpf_cdhf(DpfPage &page, DpfFrame &f, bool geometry) {
  DpfState &st = dpf_state();
  DpfBlock block;
  block.font = &dpf_frul(dpf_gfid(f.ruler), 3)->font;  // layout rulers
  const std::string object = dpf_gfid(f.object);
  const std::string dir = f.directory.empty() ? st.ddDirectory : dpf_gfid(f.directory);
  std::vector<uint8_t> section;
  int rc = dpf_rfih(section, dir, object, 'S');
  if (rc == kNoMemory) return rc;
  const bool found = rc == kOk;
  int lines = 0;
  if (found) {
    if ((rc = dpf_dima(section, block.text, lines)) != kOk) return rc;
  } else {
    char text[200];
    std::snprintf(text, sizeof text, "%s %s %s %d", "HEADER/FOOTER MISSING", object.c_str(), dir.c_str(), st.page);
    block.text = text;
    lines = 1;
  }
  block.lines = lines;
  if (geometry) dpf_chhf(page, f, *block.font, found, lines);
  DpfFrame draw = f;
  return dpf_a2pc(draw, block);
}

// Body geometry.
void dpf_chbo(DpfPage &page, DpfFrame &f) {
  const int16_t hp = f.x;
  f.x = hp < 0 || page.left + hp >= page.right ? page.left : static_cast<int16_t>(page.left + hp);
  if (f.y < page.used || f.y > page.used + page.available) f.y = page.used;
  if (f.y <= 0) f.y = page.top;
  f.right = f.width <= 0 || f.width > page.right ? page.right : static_cast<int16_t>(std::min<int>(page.left + f.width, page.right));
  const int16_t room = static_cast<int16_t>(page.available - (f.y - page.used));
  f.height = f.height > 0 && f.height < room ? f.height : room;
  f.remaining = f.height;
  f.bottom = static_cast<int16_t>(f.y + f.height);
}

// Processes the current document element.
int dpf_appo(DpfFrame &body) {
  DpfState &st = dpf_state();
  if (st.current == 0) {
    st.finished = true;
    return kOk;
  }
  const uint8_t *b = st.doc.data(), *e = b + st.doc.size();
  DpfItem el;
  if (!dpf_item(b + st.current, e, el) || el.nid() == 0) {
    st.current = 0;
    st.finished = true;
    return kOk;
  }
  st.current = el.next < e ? static_cast<std::size_t>(el.next - b) : 0;
  if (el.nid() == 6) {
    st.pageBreak = true;
    newFrame();
    return kOk;
  }
  DpfItem d;
  if (!el.constr() || !dpf_find(el.value, el.end, "d", d) || !d.constr()) return kDpfBadItem;
  const DpfRuler *r = dpf_frul(dpf_ftext(d, "rx"), 4);
  if (!r) return kDpfBadItem;
  DpfBlock block;
  block.font = &r->font;
  block.keep = el.nid() == 1 || dpf_ftext(d, "di") == "id";
  block.lines = static_cast<int>(std::clamp<long>(std::strtol(dpf_ftext(d, "he").c_str(), nullptr, 10), 0, 10000));
  DpfItem tu;
  if (dpf_find(el.value, el.end, "tu", tu)) {
    block.text = tu.text();
    return dpf_a2pc(body, block);
  }
  return kOk;
}

int dpf_cdbo(DpfPage &page, DpfFrame &body) {
  DpfState &st = dpf_state();
  dpf_chbo(page, body);
  st.bodyTop = body.y;
  while (true) {
    if (st.pageBreak) {
      st.pageBreak = false;
      return kOk;
    }
    if (st.finished) return kOk;
    if (const int rc = dpf_appo(body)) return rc;
  }
}

}  // namespace

int dpf_cpd(const DpfItem &, const DpfItem &) {
  DpfState &st = dpf_state();
  const PM_SIZE s = pageSize();
  DpfPage p;
  p.top = static_cast<int16_t>(st.form.top * GetVPixPerMm());
  p.left = static_cast<int16_t>(st.form.left * GetHPixPerMm());
  p.bottom = static_cast<int16_t>(s.cy - st.form.bottom * GetVPixPerMm());
  p.right = static_cast<int16_t>(s.cx - st.form.right * GetHPixPerMm());
  p.used = 0;
  p.available = p.bottom;
  p.rightCopy = p.right;
  st.pages.push_front(std::move(p));
  return kOk;
}

int dpf_cfd(const DpfItem &d) {
  DpfState &st = dpf_state();
  if (st.pages.empty()) return kDpfBadItem;
  DpfPage &page = st.pages.front();
  const std::string sc = dpf_gfid(dpf_ftext(d, "sc"));
  int kind;
  std::unique_ptr<DpfFrame> *slot;
  if (sc.empty() || sc == "bo") kind = 4, slot = &page.body;
  else if (sc == "he") kind = 1, slot = &page.header;
  else if (sc == "fo") kind = 2, slot = &page.footer;
  else return kDpfBadItem;
  if (*slot) return kDpfBadItem;
  auto f = std::make_unique<DpfFrame>();
  f->kind = kind;
  const int v = GetVPixPerMm(), h = GetHPixPerMm();
  f->y = pels(d, "vp", v);
  f->x = pels(d, "hp", h);
  f->height = pels(d, "he", v);
  f->width = pels(d, "wi", h);
  f->object = dpf_ftext(d, "ob");
  f->directory = dpf_ftext(d, "fn");
  f->ruler = dpf_ftext(d, "rs");
  *slot = std::move(f);
  return kOk;
}

int dpf_cdpa() {
  DpfState &st = dpf_state();
  if (st.pages.empty()) return kDpfBadItem;
  DpfPage &page = st.pages.front();
  int rc = nextPage();
  if (rc == kOk && page.header) rc = dpf_cdhf(page, *page.header, true);
  if (rc == kOk && page.footer) rc = dpf_cdhf(page, *page.footer, true);
  if (rc == kOk && !page.body) rc = kDpfBadItem;
  if (rc == kOk) rc = dpf_cdbo(page, *page.body);
  // A page that is not the document's last ends its sheet here unless a
  // page break already did.
  const bool finished = st.finished;
  st.pages.pop_front();
  if (rc != kOk) return rc;
  return finished ? kDpfDone : kOk;
}

int dpf_phaf() {
  DpfState &st = dpf_state();
  if (st.pages.empty()) return kDpfBadItem;
  DpfPage &page = st.pages.front();
  if (const int rc = nextPage()) return rc;
  if (page.header)
    if (const int rc = dpf_cdhf(page, *page.header, false)) return rc;
  if (page.footer)
    if (const int rc = dpf_cdhf(page, *page.footer, false)) return rc;
  return kOk;
}

namespace {
struct Handler : GipHandler {
  int page(const DpfItem &element, const DpfItem &settings) override { return dpf_cpd(element, settings); }
  int frame(const DpfItem &, const DpfItem &settings) override { return dpf_cfd(settings); }
  int compose() override { return dpf_cdpa(); }
  bool finished() const override { return dpf_state().finished; }
};
}  // namespace

int dpf_mkdo() {
  Handler h;
  const int rc = gip_gpro(h);
  return rc;
}

}  // namespace veq::tdp
