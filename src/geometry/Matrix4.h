// Matrix4: a 4x4 single-precision transform, row-major, used with row vectors.
//
// A point (x, y) maps to x' = m0*x + m4*y + m12, y' = m1*x + m5*y + m13; the
// other entries take part only in the general product. A * B applies A first,
// then B. Only the 2-D part (m0, m1, m4, m5, m12, m13) reaches outlines.
#pragma once

struct Point3 {
    float x = 0;
    float y = 0;
    float z = 0;
};

// Placements read from files are refused beyond this size: a million pixels
// (or a million times the unit outline) is far past any canvas, while the
// products of such values still stay finite in single precision.
inline constexpr float kMaxTransformEntry = 1e6f;

struct Matrix4 {
    // Identity by default: every placement starts there.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    static Matrix4 Identity() { return {}; }
    static Matrix4 Zero();
    static Matrix4 Translate(float tx, float ty);
    static Matrix4 Scale(float sx, float sy);
    static Matrix4 Scale(float s) { return Scale(s, s); }
    // Rotations take the angle in radians; sine and cosine in single precision.
    static Matrix4 RotateX(float a);
    static Matrix4 RotateY(float a);
    // x' = x*cos a + y*sin a, y' = -x*sin a + y*cos a.
    static Matrix4 RotateZ(float a);
    // x' = x + hx*y, y' = hy*x + y.
    static Matrix4 Shear(float hx, float hy);

    // The full 4x4 product a x b (a applied first).
    static Matrix4 Product(const Matrix4& a, const Matrix4& b);
    friend Matrix4 operator*(const Matrix4& a, const Matrix4& b) { return Product(a, b); }

    // Inverse by LU decomposition with partial pivoting, solved column by
    // column against the unit vectors. A singular matrix (a zero pivot) gives
    // the zero matrix and *ok = false, so nothing downstream divides by zero.
    Matrix4 Inverse(bool* ok = nullptr) const;

    // (x, y, z, 1) x M divided by the resulting w; a w of 0 is not divided.
    Point3 MapPoint(float x, float y, float z = 0) const;

    friend bool operator==(const Matrix4&, const Matrix4&) = default;
};

// Every entry finite and within kMaxTransformEntry.
bool IsSoundTransform(const Matrix4& m);
