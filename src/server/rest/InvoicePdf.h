#pragma once

#include <string>

namespace sanvira::server::rest {

// What the printed receipt shows.
struct InvoiceDocument {
    std::string tipoDoc; // "01" factura, "03" boleta
    std::string numero;
    std::string fechaEmision; // as shown
    std::string emisorRazonSocial;
    std::string emisorNombreComercial;
    std::string emisorRuc;
    std::string emisorDireccion;
    std::string clienteTipoDoc; // SUNAT identity code: "1" DNI, "6" RUC, …
    std::string clienteNumDoc;
    std::string clienteNombre;
    std::string descripcion;
    double valorVenta = 0;
    double igv = 0;
    double total = 0;
    std::string logoDataUri; // drawn when it decodes as a PNG or JPEG
    bool beta = true;
};

// The printed form of an electronic receipt: one A4 page in Helvetica (WinAnsi); a text beyond
// WinAnsi (a name in another script) in an embedded Unicode font (documents/PdfText). Throws on failure.
std::string renderInvoicePdf(const InvoiceDocument& doc);

// "CIENTO CINCUENTA Y 00/100 SOLES": the legend every Peruvian receipt carries.
std::string amountInWords(double amount);

} // namespace sanvira::server::rest
