/*
 * Converts between Euler angles in degrees and quaternions, and combines and applies rotations.
 * fromEuler chains three axisAngle turns through operator*, whose right-hand factor acts first;
 * toEuler undoes that. The formulas rely on unit length, which normalized() restores.
 */
#include "platform/engine/math.h"

#include <numbers>

namespace stopline::engine {
namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative angle plus 360 can round to exactly 360, which must become 0 to stay in range.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}
}  // namespace

Quat Quat::axisAngle(const Vec3& axis, float degrees) {
  float len = axis.length();
  if (len == 0) return {};
  float half = degrees * kDegToRad * 0.5f;
  // Dividing by the length lets callers pass an axis of any nonzero length.
  float s = std::sin(half) / len;
  return {std::cos(half), axis.x * s, axis.y * s, axis.z * s};
}

Quat Quat::fromEuler(const Vec3& d) {
  // z first, then x, then y: q = qy * qx * qz
  return axisAngle({0, 1, 0}, d.y) * axisAngle({1, 0, 0}, d.x) * axisAngle({0, 0, 1}, d.z);
}

Vec3 Quat::toEuler() const {
  // Inverse of fromEuler for the rotation matrix R = Ry * Rx * Rz.
  float sinX = 2.0f * (w * x - y * z);
  // Rounding can push the sine just past 1, where asin would give NaN.
  sinX = std::fmax(-1.0f, std::fmin(1.0f, sinX));
  float ex = std::asin(sinX);
  float ey, ez;
  if (std::fabs(sinX) < 0.9999f) {
    ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  } else {  // looking straight up or down: fold the roll into the heading
    // Here only y - z (looking down: y + z) can be recovered: x 90, y 50, z 20 comes back as 90,
    // 30, 0.
    ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    ez = 0;
  }
  return {wrap360(ex * kRadToDeg), wrap360(ey * kRadToDeg), wrap360(ez * kRadToDeg)};
}

Quat Quat::operator*(const Quat& o) const {
  return {w * o.w - x * o.x - y * o.y - z * o.z, w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y - x * o.z + y * o.w + z * o.x, w * o.z + x * o.y - y * o.x + z * o.w};
}

Vec3 Quat::rotate(const Vec3& v) const {
  Quat p{0, v.x, v.y, v.z};
  // inverse() only flips signs, so a non-unit quaternion would also scale the vector by its
  // squared length.
  Quat r = (*this) * p * inverse();
  return {r.x, r.y, r.z};
}

Quat Quat::normalized() const {
  float n = std::sqrt(w * w + x * x + y * y + z * z);
  if (n == 0) return {};
  return {w / n, x / n, y / n, z / n};
}

}  // namespace stopline::engine
