#include "rest/Picture.h"

#include <png.h>

// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace sanvira::server::rest {

namespace {

// Allocation failure as an answer, so no exception leaves a frame a decoder still owns.
bool sized(std::vector<unsigned char>& v, std::size_t n) noexcept {
    try {
        v.resize(n);
        return true;
    } catch (...) {
        return false;
    }
}

bool fits(unsigned long width, unsigned long height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

// libpng's simplified reader keeps its errors to itself: a damaged file only makes it answer 0.
std::optional<RgbPicture> decodePng(std::string_view bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    if (!fits(image.width, image.height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGB;
    RgbPicture out;
    out.width = image.width;
    out.height = image.height;
    png_color white{255, 255, 255};
    // Reads every row: a bad filter byte, a broken chunk or image data cut short fail here.
    if (!sized(out.pixels, PNG_IMAGE_SIZE(image)) ||
        !png_image_finish_read(&image, &white, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

// libjpeg reports errors by calling a function that must not return; it jumps back to
// decodeJpeg instead. Warnings (data skipped, file ends early) count as errors: the whole file
// must decode cleanly.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->back, 1);
}

void jpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0)
        jpegFail(cinfo);
}

void jpegSilent(j_common_ptr) {}

// A progressive file may hold thousands of tiny scans, each a pass over the whole picture.
constexpr int kMaxJpegScans = 200;

void jpegProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
        jpegFail(cinfo);
}

// No object with a destructor may live in this frame between setjmp and a jump back to it, so
// everything is either plain data or owned by the caller.
bool decodeJpeg(std::string_view bytes, RgbPicture& out, std::vector<unsigned char>& row) {
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.emit_message = jpegMessage;
    errors.manager.output_message = jpegSilent;
    progress.progress_monitor = jpegProgress;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !fits(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const unsigned channels = static_cast<unsigned>(cinfo.output_components);
    if ((channels != 3 && channels != 4) || !fits(cinfo.output_width, cinfo.output_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    out.width = cinfo.output_width;
    out.height = cinfo.output_height;
    if (!sized(out.pixels, static_cast<std::size_t>(out.width) * out.height * 3) ||
        !sized(row, static_cast<std::size_t>(out.width) * channels)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Adobe's CMYK files store the inks inverted.
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* target = out.pixels.data() + static_cast<std::size_t>(cinfo.output_scanline) * out.width * 3;
        JSAMPROW rows[1] = {channels == 3 ? target : row.data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        if (channels == 4) {
            for (unsigned x = 0; x < out.width; ++x) {
                const unsigned char* p = row.data() + x * 4;
                const unsigned k = inverted ? p[3] : 255u - p[3];
                for (unsigned c = 0; c < 3; ++c) {
                    const unsigned ink = inverted ? p[c] : 255u - p[c];
                    target[x * 3 + c] = static_cast<unsigned char>(ink * k / 255u);
                }
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

std::optional<RgbPicture> decodePicture(std::string_view bytes) {
    static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr unsigned char kJpeg[] = {0xFF, 0xD8, 0xFF};
    const auto startsWith = [&](const unsigned char* magic, std::size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
    };
    if (startsWith(kPng, sizeof kPng))
        return decodePng(bytes);
    if (startsWith(kJpeg, sizeof kJpeg)) {
        RgbPicture out;
        std::vector<unsigned char> row;
        if (decodeJpeg(bytes, out, row))
            return out;
    }
    return std::nullopt;
}

RgbPicture shrinkPicture(const RgbPicture& picture, unsigned maxSide) {
    const unsigned longest = std::max(picture.width, picture.height);
    if (longest <= maxSide || maxSide == 0)
        return picture;
    RgbPicture out;
    out.width = std::max(1u, static_cast<unsigned>(static_cast<unsigned long>(picture.width) * maxSide / longest));
    out.height = std::max(1u, static_cast<unsigned>(static_cast<unsigned long>(picture.height) * maxSide / longest));
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    for (unsigned y = 0; y < out.height; ++y) {
        const unsigned y0 = static_cast<unsigned>(static_cast<unsigned long>(y) * picture.height / out.height);
        const unsigned y1 = std::max(y0 + 1, static_cast<unsigned>(static_cast<unsigned long>(y + 1) * picture.height / out.height));
        for (unsigned x = 0; x < out.width; ++x) {
            const unsigned x0 = static_cast<unsigned>(static_cast<unsigned long>(x) * picture.width / out.width);
            const unsigned x1 = std::max(x0 + 1, static_cast<unsigned>(static_cast<unsigned long>(x + 1) * picture.width / out.width));
            unsigned long sum[3] = {0, 0, 0};
            for (unsigned sy = y0; sy < y1; ++sy)
                for (unsigned sx = x0; sx < x1; ++sx)
                    for (unsigned c = 0; c < 3; ++c)
                        sum[c] += picture.pixels[(static_cast<std::size_t>(sy) * picture.width + sx) * 3 + c];
            const unsigned long count = static_cast<unsigned long>(y1 - y0) * (x1 - x0);
            for (unsigned c = 0; c < 3; ++c)
                out.pixels[(static_cast<std::size_t>(y) * out.width + x) * 3 + c] = static_cast<unsigned char>(sum[c] / count);
        }
    }
    return out;
}

} // namespace sanvira::server::rest
