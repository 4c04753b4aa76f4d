// Image files for textures, read with stb_image (its functions kept private to this file).
#include <string>

#include "platform/engine/render.h"
#include "platform/scene/asset_library.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO_WARNINGS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace stopline::scene {

bool loadImage(engine::Texture& texture, const std::filesystem::path& file, std::string& whyNot) {
  int width = 0, height = 0, channels = 0;
  // The 4 asks for RGBA whatever the file holds, so the copy below can count on 4 bytes a pixel;
  // an image without alpha comes out opaque. 'channels' receives the file's own count.
  stbi_uc* data = stbi_load(file.string().c_str(), &width, &height, &channels, 4);
  if (!data) {
    const char* reason = stbi_failure_reason();
    whyNot = "cannot read the image '" + file.string() + "'" + (reason ? std::string(": ") + reason : std::string());
    // The texture has not been touched yet, so a failed load leaves it as it was.
    return false;
  }
  texture.width = width;
  texture.height = height;
  texture.pixels.resize(static_cast<std::size_t>(width) * height);
  // Files store the top row first; textures keep row 0 at the bottom.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Flips the rows: in an image 2 wide and 4 high, y 0 and x 1 read file row 3, at byte (3 * 2
      // + 1) * 4 = 28.
      const stbi_uc* p = data + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
      texture.pixels[static_cast<std::size_t>(y) * width + x] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f,
                                                                 p[3] / 255.0f};
    }
  // The pixels were copied as floats from 0 to 1, so the decoder's buffer is no longer needed.
  stbi_image_free(data);
  return true;
}

}  // namespace stopline::scene
