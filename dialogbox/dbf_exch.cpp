// The form plug-in's services to the control plug-in (frmExchange) and to
// VEQ-Basic programs of the creator (Get, Set and their families), and the
// library's load and unload.
#include <cstring>
#include <string>

#include "dbf_int.h"
#include "veq/bind.h"
#include "veq/bind_tlv.h"
#include "veq/tlv_levl.h"

namespace {

// Copies one named item from source to dest, replacing one of that name.
bool copy_item(TLV_ADM *source, TLV_ADM *dest, const char *name) {
  uint32_t n = 0;
  uint16_t type = 0;
  const uint8_t *v = dbf_value(source, name, &n, &type);
  if (!v) return true;
  if (type == TLV_BYTES) return dbf_putBytes(dest, name, v, n);
  return dbf_putText(dest, name, std::string(reinterpret_cast<const char *>(v), n), type);
}

DbfForm *find_control(DbfForm *root, intptr_t kind, intptr_t wid) {
  if (!root || root->kind != DBF_DIALOG) return nullptr;
  for (DbfForm *f = root->next; f != root; f = f->next)
    if (f->wid == wid && (f->kind == kind || (kind == 12 && f->kind == 4))) return f;
  return nullptr;
}

}  // namespace

extern "C" {

intptr_t frmExchange(DBF_EXCHANGE *r) {
  if (!r) return reinterpret_cast<intptr_t>(comGetDllHandle());
  switch (r->op) {
    case DBF_X_GET: {
      uint32_t n = 0;
      uint16_t type = 0;
      const uint8_t *v = r->form ? dbf_value(r->form->attrs, r->name, &n, &type) : nullptr;
      return v && type != TLV_BYTES ? reinterpret_cast<intptr_t>(v) : 0;
    }
    case DBF_X_FIND: return reinterpret_cast<intptr_t>(find_control(r->form, r->kind, r->wid));
    case DBF_X_COPY:
      if (r->source && r->dest)
        for (const char *const *name = dbf_copied; *name; ++name) copy_item(r->source->attrs, r->dest->attrs, *name);
      return 0;
    case DBF_X_SET:
      if (!r->form || !r->name || !r->value) return DBE_BADARG;
      return dbf_putText(r->form->attrs, r->name, r->value) ? DBE_OK : DBE_NOMEM;
    case DBF_X_BUFFER: return r->form ? reinterpret_cast<intptr_t>(r->form->attrs) : 0;
    default: return 0;
  }
}

intptr_t Get(DbfForm *f, intptr_t, const char *name, TLV_ADM *buffer) {
  if (!f || !name || !buffer) return DBE_MISSING;
  uint32_t n = 0;
  if (!dbf_value(f->attrs, name, &n)) return DBE_WRITE;
  return copy_item(f->attrs, buffer, name) ? DBE_OK : DBE_WRITE;
}

intptr_t Set(DbfForm *f, intptr_t, const char *name, const void *value) {
  if (!f || !name || !value) return DBE_MISSING;
  const dbf_attr *a = dbf_attrByName(name);
  const dbf_kindrow *row = dbf_row(f->kind);
  if (!a || !dbf_rowHas(row, a->number)) {
    // A static may become a bitmap (or back) when it is packed.
    if (f->kind == 8 && std::strcmp(name, "type") == 0)
      return dbf_putText(f->attrs, name, static_cast<const char *>(value)) ? DBE_OK : DBE_WRITE;
    return DBE_OK;
  }
  bool ok;
  if (a->type == 4) {
    const auto *item = static_cast<const SDP_ITEM *>(value);
    ok = dbf_isProcedure(a->number) ? dbf_putBytes(f->attrs, name, item, sdp_length(item))
                                    : dbf_putBytes(f->attrs, name, sdp_data(item), sdp_dlength(item));
  } else {
    ok = dbf_putText(f->attrs, name, static_cast<const char *>(value), dbf_tlvType(a->type));
  }
  return ok ? DBE_OK : DBE_WRITE;
}

intptr_t GetAll(DbfForm *f, intptr_t, TLV_ADM *buffer) {
  if (!f || !buffer) return DBE_MISSING;
  return tlv_cprepl(f->attrs, buffer) == 0 ? DBE_OK : DBE_WRITE;
}

intptr_t SetAll(DbfForm *f, intptr_t, TLV_ADM *buffer) {
  if (!f || !buffer) return DBE_MISSING;
  return tlv_cprepl(buffer, f->attrs) == 0 ? DBE_OK : DBE_WRITE;
}

intptr_t GetHeader(DbfForm *f, intptr_t unused, TLV_ADM *buffer) {
  if (!f || f->kind != DBF_DIALOG) return DBE_MISSING;
  return GetAll(f, unused, buffer);
}

intptr_t SetHeader(DbfForm *f, intptr_t unused, TLV_ADM *buffer) {
  if (!f || f->kind != DBF_DIALOG) return DBE_MISSING;
  return SetAll(f, unused, buffer);
}

// The control plug-in may still hold this form data as a control's or its
// dialog's: the record stays (frmRemove frees it when the box goes), only
// its attributes go, so no one is left with freed memory.
intptr_t RmAll(DbfForm *f) {
  if (!f) return DBE_MISSING;
  tlv_dall(f->attrs);
  return DBE_OK;
}

}  // extern "C"
