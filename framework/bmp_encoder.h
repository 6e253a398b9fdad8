// Writing pictures as Windows bitmap files: 24 bits per pixel, uncompressed, rows bottom-up,
// with a 40-byte info header, the form every bitmap reader accepts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/bitmap.h"
#include "platform/framebuffer.h"

namespace quenbrel {

std::vector<std::uint8_t> EncodeBmp(const TBitmap& bitmap);
std::vector<std::uint8_t> EncodeBmp(
    const Framebuffer& face);  // 0x00RRGGBB; the top byte is dropped

// Writes the file whole or not at all: the bytes go to a temporary file in the same folder,
// which then replaces `path`. Throws Exception ("Cannot create file ...") on failure, leaving
// whatever was at `path` before untouched.
void SaveBmpFile(const std::string& path, const TBitmap& bitmap);
void SaveBmpFile(const std::string& path, const Framebuffer& face);

}  // namespace quenbrel
