// A clinic's logo as a data URI, from a profile or a public page's reply: recognised, decoded,
// and taken by the profile form.
// Input: the logo text (UTF-8).

#include "domain/LogoDataUri.h"
#include "domain/Profile.h"
#include "json/Json.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (isLogoDataUri(text))
        (void)decodeLogoDataUri(text);
    Json profile = Json::object();
    profile["logoUrl"] = text.toStdString();
    ProfileForm form;
    form.applyLoaded(profile);
    (void)form.body();
    profile["logoData"] = text.toStdString();
    form.applyLoaded(profile);
    (void)form.body();
    return 0;
}
