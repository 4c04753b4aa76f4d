/*
 * Writes RGBA pixels to a PNG file and reads an image back as RGBA, both with the top row first in
 * the file's order.
 */
#include "app/window/png_file.h"

#include <algorithm>

// The stb functions come from the system's libstb, which ImGui's font atlas needs as well.
#include "stb_image.h"
#include "stb_image_write.h"

namespace stopline::window {

bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<unsigned char>& rgba,
              bool bottomRowFirst, std::string& error) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // The sign tests come first, so a `row` computed from a negative width is never used. Surplus
  // bytes in `rgba` are ignored.
  if (width <= 0 || height <= 0 || rgba.size() < row * static_cast<std::size_t>(height)) {
    error = "no pixels to write to " + file.string();
    return false;
  }
  std::vector<unsigned char> top(row * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // With height 3 and the bottom row first, output row 0 comes from input row 2.
    const int from = bottomRowFirst ? height - 1 - y : y;
    std::copy_n(rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(from)), row,
                top.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  }
  // Only the copy's alpha bytes (3, 7, 11 and so on) change.
  for (std::size_t i = 3; i < top.size(); i += 4) top[i] = 255;
  if (!stbi_write_png(file.string().c_str(), width, height, 4, top.data(), static_cast<int>(row))) {
    error = "cannot write the screenshot " + file.string();
    return false;
  }
  return true;
}

bool readPng(const std::filesystem::path& file, PngImage& out) {
  int w = 0, h = 0, channels = 0;
  // Asking for 4 channels makes the buffer w × h × 4 bytes whatever the file holds. On failure
  // `out` stays untouched.
  unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace stopline::window
