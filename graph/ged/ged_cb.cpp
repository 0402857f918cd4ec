// gedCallback: the graph control's calls into its host's callback block.
#include <cstring>

#include "veq/ged.h"
#include "veq/osc.h"

namespace {

constexpr int kExchangeBuffer = 256;

}  // namespace

intptr_t gedCallback::Window(uint32_t window) const {
  return block_ && block_->window ? block_->window(host_, window) : 0;
}
intptr_t gedCallback::Exit() const { return block_ && block_->exit ? block_->exit(host_) : 0; }
intptr_t gedCallback::Cancel() const { return block_ && block_->cancel ? block_->cancel(host_) : 0; }
intptr_t gedCallback::Menu() const { return block_ && block_->menu ? block_->menu(host_) : 0; }
intptr_t gedCallback::Click() const { return block_ && block_->click ? block_->click(host_) : 0; }
intptr_t gedCallback::Dclick() const { return block_ && block_->dclick ? block_->dclick(host_) : 0; }
intptr_t gedCallback::Help() const { return block_ && block_->help ? block_->help(host_) : 0; }

GTC_DATA gedCallback::Unpack(SDP_ADM *packet, SDP_ITEM *item, intptr_t value) const {
  return block_ && block_->unpack ? block_->unpack(host_, packet, item, value) : 0;
}
intptr_t gedCallback::Pack(GTC_DATA data, SDP_ADM *packet) const {
  return block_ && block_->pack ? block_->pack(host_, data, packet) : 0;
}
GTC_DATA gedCallback::CreateData(uint16_t nid) const {
  return block_ && block_->create ? block_->create(host_, nid) : 0;
}
GTC_DATA gedCallback::Copy(GTC_DATA data) const {
  return block_ && block_->copy ? block_->copy(host_, data) : 0;
}
intptr_t gedCallback::Remove(GTC_DATA data) const {
  return block_ && block_->remove ? block_->remove(host_, data) : 0;
}
intptr_t gedCallback::Consist(GTC_DATA data) const {
  return block_ && block_->consist ? block_->consist(host_, data) : 0;
}

intptr_t gedCallback::Exchange(BFH_EXCHANGE *record) const {
  if (!record) return 0;
  if (!block_ || !block_->exchange) {
    record->result = -1;
    return 0;
  }
  return block_->exchange(host_, record);
}

void gedCallback::Post(intptr_t code) {
  if (code) oscEngine::Event(static_cast<int>(code));
}

int gedCallback::UpdateFieldTexts(GTC_DATA data, const char *const *fields, std::string *texts, int count) const {
  if (!fields || !texts) return 0;
  char buffer[kExchangeBuffer];
  BFH_EXCHANGE x{};
  x.mode = 0;
  x.form = reinterpret_cast<BFH_FORM *>(data);
  x.result = 0;  // once per step, before its first field
  x.size = kExchangeBuffer;
  x.output = buffer;
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    x.field = fields[i];
    buffer[0] = 0;
    Exchange(&x);
    if (x.result != 0) continue;
    buffer[kExchangeBuffer - 1] = 0;  // a host that forgot the NUL
    texts[i].assign(buffer, std::strcspn(buffer, "\n"));
    ++taken;
  }
  return taken;
}
