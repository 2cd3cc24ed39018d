/*
 * Builds and applies row-major 4x4 transforms for row vectors. Each builder starts from the
 * identity default and overwrites only the entries it needs. Product chains them so that a point
 * times a, then b, applies a first. Inverse factors a copy by LU with row pivoting and solves one
 * column at a time. MapPoint applies a matrix with a divide by w, and IsSoundTransform bounds
 * every entry.
 */
#include "geometry/Matrix4.h"

#include <cmath>
#include <utility>

Matrix4 Matrix4::Zero()
{
    Matrix4 r;
    // The default initializer is the identity, so every entry must be overwritten.
    for (float& v : r.m)
        v = 0;
    return r;
}

Matrix4 Matrix4::Translate(float tx, float ty)
{
    Matrix4 r;
    // With row vectors, (x, y, 0, 1) picks up the bottom row, so tx and ty go in entries 12 and
    // 13.
    r.m[12] = tx;
    r.m[13] = ty;
    r.m[14] = 0;
    return r;
}

Matrix4 Matrix4::Scale(float sx, float sy)
{
    Matrix4 r;
    r.m[0] = sx;
    r.m[5] = sy;
    r.m[10] = 1;
    return r;
}

Matrix4 Matrix4::RotateX(float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    Matrix4 r;
    r.m[5] = c;
    r.m[6] = -s;
    r.m[9] = s;
    r.m[10] = c;
    return r;
}

Matrix4 Matrix4::RotateY(float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    Matrix4 r;
    r.m[0] = c;
    r.m[2] = s;
    r.m[8] = -s;
    r.m[10] = c;
    return r;
}

Matrix4 Matrix4::RotateZ(float a)
{
    const float c = std::cos(a);
    const float s = std::sin(a);
    Matrix4 r;
    // Example: at a = pi/2, c = 0 and s = 1, so (1, 0) maps to x' = 0, y' = -1.
    r.m[0] = c;
    r.m[1] = -s;
    r.m[4] = s;
    r.m[5] = c;
    return r;
}

Matrix4 Matrix4::Shear(float hx, float hy)
{
    Matrix4 r;
    r.m[4] = hx;
    r.m[1] = hy;
    return r;
}

Matrix4 Matrix4::Product(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i * 4 + k] * b.m[k * 4 + j];
            r.m[i * 4 + j] = sum;
        }
    return r;
}

Matrix4 Matrix4::Inverse(bool* ok) const
{
    // Factor P*A = L*U in place: lu holds U on and above the diagonal and the
    // multipliers of L below it; perm[i] is the source row of row i.
    float lu[4][4];
    int perm[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            lu[i][j] = m[i * 4 + j];

    for (int k = 0; k < 4; ++k) {
        int pivotRow = k;
        for (int i = k + 1; i < 4; ++i)
            if (std::fabs(lu[i][k]) > std::fabs(lu[pivotRow][k]))
                pivotRow = i;
        // A zero (or NaN) pivot: no inverse.
        if (!(std::fabs(lu[pivotRow][k]) > 0)) {
            if (ok)
                *ok = false;
            return Zero();
        }
        // The row swap is recorded in perm so that the solve can permute the unit vector the same
        // way.
        if (pivotRow != k) {
            for (int j = 0; j < 4; ++j)
                std::swap(lu[k][j], lu[pivotRow][j]);
            std::swap(perm[k], perm[pivotRow]);
        }
        for (int i = k + 1; i < 4; ++i) {
            // The multiplier is kept below the diagonal; L's unit diagonal is implied, not stored.
            lu[i][k] /= lu[k][k];
            for (int j = k + 1; j < 4; ++j)
                lu[i][j] -= lu[i][k] * lu[k][j];
        }
    }

    Matrix4 r;
    for (int column = 0; column < 4; ++column) {
        // Solve L*y = P*e_column, then U*x = y; x is column `column` of the inverse.
        float x[4];
        for (int i = 0; i < 4; ++i) {
            // Entry i of P*e_column is 1 only where row i came from row `column`.
            float v = perm[i] == column ? 1.0f : 0.0f;
            for (int j = 0; j < i; ++j)
                v -= lu[i][j] * x[j];
            x[i] = v;
        }
        for (int i = 3; i >= 0; --i) {
            float v = x[i];
            for (int j = i + 1; j < 4; ++j)
                v -= lu[i][j] * x[j];
            // Each U diagonal entry was a pivot that passed the nonzero test, so this division is
            // defined.
            x[i] = v / lu[i][i];
        }
        for (int i = 0; i < 4; ++i)
            r.m[i * 4 + column] = x[i];
    }
    if (ok)
        *ok = true;
    return r;
}

Point3 Matrix4::MapPoint(float x, float y, float z) const
{
    Point3 p{x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
             x * m[2] + y * m[6] + z * m[10] + m[14]};
    const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
    // A w of 1 would leave the point unchanged, so the division is skipped.
    if (w != 0 && w != 1) {
        p.x /= w;
        p.y /= w;
        p.z /= w;
    }
    return p;
}

bool IsSoundTransform(const Matrix4& m)
{
    for (float v : m.m)
        if (!(v >= -kMaxTransformEntry && v <= kMaxTransformEntry))
            return false;
    return true;
}
