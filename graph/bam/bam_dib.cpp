// The DIB record: an information block and a pixel block, both owned, from
// which bitmaps are made (layout in bam_int.h).
#include <new>
#include <utility>

#include "bam_int.h"
#include "veq/mem.h"
#include "veq/osd_win.h"

void bam_wfree::operator()(uint8_t *p) const { com_wfree(p); }

void bam_dibDelete::operator()(DIB *d) const { dib_destroy(d); }

bam_block bam_alloc(size_t size) { return bam_block(static_cast<uint8_t *>(com_walloc(size, 0))); }

DIB *dib_create(bam_block info, size_t infoLen, bam_block bits, size_t bitsLen, uint32_t palette) {
  auto *d = new (std::nothrow) DIB;
  if (!d) return nullptr;
  d->info = std::move(info);
  d->infoLen = infoLen;
  d->bits = std::move(bits);
  d->bitsLen = bitsLen;
  d->palette = palette;
  return d;
}

void dib_destroy(DIB *dib) { delete dib; }

PM_HBM dib_createBitmap(const DIB *dib, PM_HWND hwnd) {
  if (!dib || !dib->info || !dib->bits) return 0;
  PM_HPS ps = osd_bitmap_getDc(hwnd);
  if (!ps) return 0;
  // The information block serves as header and as bitmap information.
  PM_HBM bmp = osd_bitmap_create(ps, dib->info.get(), dib->bits.get(), dib->info.get());
  osd_bitmap_releaseDc(hwnd, ps);
  return bmp;
}

const uint8_t *dib_lpBitmapInfo(const DIB *dib) { return dib ? dib->info.get() : nullptr; }

const uint8_t *dib_lpImage(const DIB *dib) { return dib ? dib->bits.get() : nullptr; }

uint32_t dib_hPalette(const DIB *dib) { return dib ? dib->palette : 0; }
