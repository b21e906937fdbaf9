#pragma once

#include <QByteArray>

#include <hpdf.h>

#include <optional>

// One libharu document, freed with its owner. libharu reports errors through a handler; this
// one only records the first, so nothing jumps across C frames, and the owner asks failed()
// after each step and raises its own failure. Not copyable: libharu holds the record's address.
class HaruDocument {
public:
    HaruDocument();
    ~HaruDocument();
    HaruDocument(const HaruDocument&) = delete;
    HaruDocument& operator=(const HaruDocument&) = delete;

    // Null when libharu could not make the document.
    HPDF_Doc get() const { return m_doc; }

    bool failed() const { return m_status != HPDF_OK; }
    HPDF_STATUS status() const { return m_status; }
    HPDF_STATUS detail() const { return m_detail; }
    // Forgets the error (libharu's and the record): a step the document goes on without.
    void clearError();

    // The document written out; nothing when libharu fails, or an error is already recorded.
    std::optional<QByteArray> save();

private:
    static void record(HPDF_STATUS error, HPDF_STATUS detail, void* self);

    HPDF_Doc m_doc = nullptr;
    HPDF_STATUS m_status = HPDF_OK;
    HPDF_STATUS m_detail = 0;
};
