/*
 * Reads and writes texture pixels, material colours and the first material slot of a renderer.
 * Reads of absent data give transparent black or an empty reference, while writes make room for
 * what is absent. A renderer shares its material until ownMaterial swaps a private copy into slot
 * 0.
 */
#include "platform/engine/render.h"

#include "platform/engine/engine.h"

namespace stopline::engine {
namespace {
int resolve(int v, int size, Texture::Wrap wrap) {
  if (size <= 0) return 0;
  if (wrap == Texture::Wrap::Clamp) return v < 0 ? 0 : (v >= size ? size - 1 : v);
  // The remainder takes the sign of v, so a negative one is shifted up: with size 4, -1 gives -1,
  // then 3.
  int m = v % size;
  return m < 0 ? m + size : m;
}
}  // namespace

Colour Texture::getPixel(int x, int y) const {
  // A buffer shorter than width × height reads as transparent, which keeps the index below in
  // bounds.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height) return {0, 0, 0, 0};
  int px = resolve(x, width, wrap), py = resolve(y, height, wrap);
  return pixels[static_cast<std::size_t>(py) * width + px];
}

void Texture::setPixel(int x, int y, const Colour& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  if (pixels.size() < static_cast<std::size_t>(width) * height) pixels.resize(static_cast<std::size_t>(width) * height);
  pixels[static_cast<std::size_t>(y) * width + x] = c;
}

Colour Material::getColor(std::string_view property) const {
  if (property == "_Color") return color;
  auto it = colours.find(property);
  return it == colours.end() ? Colour{0, 0, 0, 0} : it->second;
}

void Material::setColor(std::string_view property, const Colour& c) {
  if (property == "_Color") {
    color = c;
    return;
  }
  colours[std::string(property)] = c;
}

ResRef<Material> MeshRenderer::material() const {
  return sharedMaterials.empty() ? ResRef<Material>() : sharedMaterials[0];
}

void MeshRenderer::setMaterial(const ResRef<Material>& m) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(m);
  else
    sharedMaterials.items()[0] = m;
}

Material& MeshRenderer::ownMaterial() {
  // Copies again when slot 0 no longer holds own_, as after setMaterial; changes made to the
  // earlier copy are not carried over.
  if (!own_ || material().get() != own_.get()) {
    ResRef<Material> shared = material();
    own_ = shared ? std::make_shared<Material>(*shared) : std::make_shared<Material>();
    own_->name = (shared ? shared->name : std::string("Default")) + " (" + object().name() + ")";
    setMaterial(own_);
  }
  return *own_;
}

STOPLINE_REGISTER_COMPONENT(StaticScenery)
STOPLINE_REGISTER_RESOURCE(Texture)
STOPLINE_REGISTER_RESOURCE(Material)
STOPLINE_REGISTER_RESOURCE(Template)
STOPLINE_REGISTER_COMPONENT(MeshRenderer)
STOPLINE_REGISTER_COMPONENT(Camera)

}  // namespace stopline::engine
