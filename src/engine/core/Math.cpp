/*
 * Builds, combines and applies rotations, and converts them to and from Euler angles in degrees.
 * EulerAngles() undoes the exact multiplication order of Euler(), so the two must change together.
 */
#include "engine/core/Math.h"

#include <numbers>

namespace {
constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float RadToDeg = 180.0f / std::numbers::pi_v<float>;

Quaternion AxisAngle(float ax, float ay, float az, float radians) {
    const float s = std::sin(radians / 2);
    return {ax * s, ay * s, az * s, std::cos(radians / 2)};
}

float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    // Rounding noise just below zero would otherwise read as a full turn: -0.0001 becomes
    // 359.9999, then 0.
    if (d >= 359.9995f) d = 0;
    return d;
}
}  // namespace

Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(Quaternion q, Vector3 v) {
    const Quaternion p{v.x, v.y, v.z, 0};
    const Quaternion r = q * p * q.Inverse();
    return {r.x, r.y, r.z};
}

Quaternion Quaternion::Euler(Vector3 degrees) {
    const Quaternion qx = AxisAngle(1, 0, 0, degrees.x * DegToRad);
    const Quaternion qy = AxisAngle(0, 1, 0, degrees.y * DegToRad);
    const Quaternion qz = AxisAngle(0, 0, 1, degrees.z * DegToRad);
    return qy * qx * qz;
}

Vector3 Quaternion::EulerAngles() const {
    // Inverse of Euler() for the Y * X * Z order.
    const float sinX = 2 * (w * x - y * z);
    float ex, ey, ez;
    // Within about 0.8 degrees of X = ±90, Y and Z turn about the same axis, so Z is set to 0 and
    // Y takes the whole turn. This also keeps asin from an argument rounded past 1, which would
    // give NaN.
    if (std::fabs(sinX) >= 0.9999f) {
        ex = std::copysign(std::numbers::pi_v<float> / 2, sinX);
        ey = std::atan2(-2 * (x * z - w * y), 1 - 2 * (y * y + z * z));
        ez = 0;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
    }
    // Wrapping makes negative angles positive: an X of -90 comes back as 270.
    return {Wrap360(ex * RadToDeg), Wrap360(ey * RadToDeg), Wrap360(ez * RadToDeg)};
}
