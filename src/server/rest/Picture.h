#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace sanvira::server::rest {

// A decoded picture: rows of 8-bit RGB, transparency already laid over white.
struct RgbPicture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> pixels; // width * height * 3
};

// The largest picture decoded at all: a logo needs far less, and a small file must not
// unpack into gigabytes.
inline constexpr unsigned kMaxPictureSide = 4096;
inline constexpr unsigned long kMaxPicturePixels = 4096ul * 4096ul;

// Decodes a whole PNG or JPEG file, chosen by its first bytes. nullopt when the file is of another
// kind, when any part of it is damaged or cut short, or when it is larger than the limits above.
// Errors of the decoders stay inside: nothing here can end the process.
std::optional<RgbPicture> decodePicture(std::string_view bytes);

// The same picture scaled down (averaging) so that neither side passes maxSide.
RgbPicture shrinkPicture(const RgbPicture& picture, unsigned maxSide);

} // namespace sanvira::server::rest
