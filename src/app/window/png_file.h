#pragma once
// PNG files of RGBA pixels (stb_image_write and stb_image): the window's screenshots, and
// what the screenshot tests read back.
#include <filesystem>
#include <string>
#include <vector>

namespace stopline::window {

// Writes width × height RGBA pixels; `bottomRowFirst` for rows as OpenGL reads them back.
// Alpha is written opaque. False, with the reason in `error`, when the file cannot be written.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<unsigned char>& rgba,
              bool bottomRowFirst, std::string& error);

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // top row first
  // The pixel at (x, y), top-left origin: r, g, b, a.
  const unsigned char* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// False when the file is not a readable image.
bool readPng(const std::filesystem::path& file, PngImage& out);

}  // namespace stopline::window
