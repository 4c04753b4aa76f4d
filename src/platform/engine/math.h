#pragma once
// Small value types of the scene: vectors, rotations, colours. Y is up; angles in degrees.
#include <cmath>

namespace stopline::engine {

constexpr float kDegreesPerRadian = 57.2957795f;

struct Vec2 {
  float x = 0, y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 scaled(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
  float dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
  Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  float length() const { return std::sqrt(dot(*this)); }
  friend bool operator==(const Vec3&, const Vec3&) = default;
};

// A unit quaternion. Euler angles apply z, then x, then y (roll, pitch, yaw), each about the
// fixed world axes, so the y angle is the heading about the vertical axis.
struct Quat {
  float w = 1, x = 0, y = 0, z = 0;

  static Quat axisAngle(const Vec3& axis, float degrees);
  static Quat fromEuler(const Vec3& degrees);
  Vec3 toEuler() const;  // each angle in [0, 360)
  Quat operator*(const Quat& o) const;
  Vec3 rotate(const Vec3& v) const;
  Quat inverse() const { return {w, -x, -y, -z}; }
  Quat normalized() const;
  friend bool operator==(const Quat&, const Quat&) = default;
};

struct Colour {
  float r = 1, g = 1, b = 1, a = 1;
  friend bool operator==(const Colour&, const Colour&) = default;
};

}  // namespace stopline::engine
