// A logo's bytes as the server decodes them when a profile is saved and when a receipt is drawn
// (libpng's simplified reader, libjpeg with its errors caught), then shrunk for the page; and
// the same bytes as a logo data URI through the profile's rule.
// Input: the file's bytes.

#include "encoding/Base64.h"
#include "rest/Picture.h"
#include "rest/Validation.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace sanvira::server::rest;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto picture = decodePicture(bytes)) {
        if (picture->pixels.size() != std::size_t(picture->width) * picture->height * 3)
            __builtin_trap();
        (void)shrinkPicture(*picture, 64);
    }
    const char* kind = size > 0 && data[0] == 0xff ? "jpeg" : "png";
    (void)validate::logoError("data:image/" + std::string(kind) + ";base64," + base64::encode(bytes));
    return 0;
}
