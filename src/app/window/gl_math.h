#pragma once
// 4×4 matrices for the renderer: column-major, as OpenGL reads them.
#include <array>
#include <cmath>

#include "platform/engine/math.h"

namespace stopline::window {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
  const float* data() const { return m.data(); }

  static Mat4 identity() { return {}; }

  static Mat4 translation(const engine::Vec3& t) {
    Mat4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }

  static Mat4 scaling(const engine::Vec3& s) {
    Mat4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
  }

  static Mat4 rotation(const engine::Quat& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    Mat4 r;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - w * z);
    r.at(0, 2) = 2 * (x * z + w * y);
    r.at(1, 0) = 2 * (x * y + w * z);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - w * x);
    r.at(2, 0) = 2 * (x * z - w * y);
    r.at(2, 1) = 2 * (y * z + w * x);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
  }

  // Translation × rotation × scale: an object's transform relative to its parent.
  static Mat4 trs(const engine::Vec3& t, const engine::Quat& q, const engine::Vec3& s) {
    return translation(t) * rotation(q) * scaling(s);
  }

  // Vertical field of view in degrees; maps view space (looking down -z) to clip space.
  static Mat4 perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
    const float f = 1.0f / std::tan(fovYDegrees * 3.14159265f / 360.0f);
    Mat4 r;
    r.m.fill(0);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    r.at(2, 2) = (farClip + nearClip) / (nearClip - farClip);
    r.at(2, 3) = 2 * farClip * nearClip / (nearClip - farClip);
    r.at(3, 2) = -1;
    return r;
  }

  Mat4 operator*(const Mat4& o) const {
    Mat4 r;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
        r.at(row, col) = s;
      }
    return r;
  }

  engine::Vec3 transformPoint(const engine::Vec3& p) const {
    const float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
    const float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
    const float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
    const float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
    return w != 0 && w != 1 ? engine::Vec3{x / w, y / w, z / w} : engine::Vec3{x, y, z};
  }

  // The upper-left 3×3's determinant: negative for a transform that mirrors.
  float determinant3() const {
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) - at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
  }

  // The inverse of the upper-left 3×3, transposed: turns model-space normals into world space
  // (also under non-uniform scale). A degenerate matrix gives the identity.
  std::array<float, 9> normalMatrix() const {
    const float a = at(0, 0), b = at(0, 1), c = at(0, 2);
    const float d = at(1, 0), e = at(1, 1), f = at(1, 2);
    const float g = at(2, 0), h = at(2, 1), i = at(2, 2);
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float det = a * A + b * B + c * C;
    if (std::fabs(det) < 1e-12f) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float inv = 1.0f / det;
    // inverse = adj / det; its transpose, column-major, is the cofactor matrix by columns.
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    // Cofactor matrix rows: (A B C), (D E F), (G H I); column-major storage of it:
    return {A * inv, D * inv, G * inv, B * inv, E * inv, H * inv, C * inv, F * inv, I * inv};
  }
};

}  // namespace stopline::window
