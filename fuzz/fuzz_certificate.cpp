// The billing set-up's certificate check on any file: a PKCS#12 bundle (its iteration counts read
// before anything is opened) or PEM, with a password.
// Input: "<password>\n<file bytes>".

#include "FuzzInput.h"

#include "rest/Secrets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzinput::Framed in = fuzzinput::split(data, size);
    (void)sanvira::server::rest::checkCertificate(in.rest.toStdString(), in.head.toStdString());
    return 0;
}
