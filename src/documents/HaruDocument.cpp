/*
 * Wraps a libharu document from creation to its bytes, using a callback that records errors in the
 * object instead of throwing.
 */
#include "documents/HaruDocument.h"

HaruDocument::HaruDocument() : m_doc(HPDF_New(&HaruDocument::record, this)) {}

HaruDocument::~HaruDocument() {
    if (m_doc)
        HPDF_Free(m_doc);
}

void HaruDocument::record(HPDF_STATUS error, HPDF_STATUS detail, void* self) {
    auto* d = static_cast<HaruDocument*>(self);
    // Later errors are ignored until clearError(), so the first cause stays readable.
    if (d->m_status == HPDF_OK) {
        d->m_status = error;
        d->m_detail = detail;
    }
}

void HaruDocument::clearError() {
    if (m_doc)
        HPDF_ResetError(m_doc);
    m_status = HPDF_OK;
    m_detail = 0;
}

std::optional<QByteArray> HaruDocument::save() {
    if (!m_doc || failed() || HPDF_SaveToStream(m_doc) != HPDF_OK || failed())
        return std::nullopt;
    // Rewinds the stream so the read starts at its first byte; the array is then cut to the count
    // actually read.
    HPDF_ResetStream(m_doc);
    QByteArray bytes(qsizetype(HPDF_GetStreamSize(m_doc)), Qt::Uninitialized);
    auto size = static_cast<HPDF_UINT32>(bytes.size());
    if (HPDF_ReadFromStream(m_doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) != HPDF_OK && size == 0)
        return std::nullopt;
    bytes.resize(qsizetype(size));
    return bytes;
}
