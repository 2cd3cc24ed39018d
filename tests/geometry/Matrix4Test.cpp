/*
 * Checks Matrix4 through its public operations: Inverse against the identity in both product
 * orders and its failure on a singular matrix, the order in which a product applies its operands,
 * the point mappings of the elementary factories, and the division by w in MapPoint. Each matrix
 * is read and written as 16 entries through operator[], which ExpectNear compares one by one
 * within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/Matrix4.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Compares entry by entry, so a failure names the index; the tolerance absorbs float rounding in
// the inverse.
void ExpectNear(const Matrix4& a, const Matrix4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << "entry " << i;
}

struct InverseCase {
    const char* name;
    Matrix4 m;
};

// Has no structure of an elementary product, so Inverse must perform a full 4x4 solve.
Matrix4 General()
{
    Matrix4 m;
    const float v[16] = {2, 1, 0, 0.1f, -1, 3, 0.5f, 0, 0, 0.25f, 1, 0.2f, 5, -7, 2, 1};
    for (int i = 0; i < 16; ++i)
        m[i] = v[i];
    return m;
}

// A zero leading entry: solvable only with row exchanges.
Matrix4 NeedsPivoting()
{
    return Matrix4::RotateZ(kPi / 2) * Matrix4::RotateX(kPi / 2) * Matrix4::Translate(3, -4);
}

TEST(Matrix4, InverseUndoesTheProductBothWays)
{
    const InverseCase cases[] = {
        {"placement", Matrix4::Scale(2, 0.5f) * Matrix4::RotateZ(0.3f) * Matrix4::Shear(0.2f, -0.1f) *
                          Matrix4::Translate(120, -45)},
        {"mirror and rotations", Matrix4::RotateY(kPi) * Matrix4::RotateX(kPi) * Matrix4::Translate(1, 2)},
        {"general 4x4", General()},
        {"needs pivoting", NeedsPivoting()},
    };
    for (const InverseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts false, so the check passes only if Inverse sets the flag.
        bool ok = false;
        const Matrix4 inverse = c.m.Inverse(&ok);
        EXPECT_TRUE(ok);
        // Both orders are checked because a one-sided inverse could satisfy only one of them.
        ExpectNear(c.m * inverse, Matrix4::Identity(), 1e-5f);
        ExpectNear(inverse * c.m, Matrix4::Identity(), 1e-5f);
    }
}

TEST(Matrix4, SingularMatrixHasNoInverse)
{
    // Starts true, so the test sees Inverse clear the flag.
    bool ok = true;
    // A zero x scale makes the matrix singular; Inverse returns Matrix4::Zero() rather than a
    // partial result.
    EXPECT_EQ(Matrix4::Scale(0, 1).Inverse(&ok), Matrix4::Zero());
    EXPECT_FALSE(ok);
}

TEST(Matrix4, ProductAppliesTheLeftOperandFirst)
{
    // Translate is applied first: (1 + 10) * 2 = 22 for x and 1 * 2 = 2 for y; reversing the order
    // gives 1 * 2 + 10 = 12 below.
    const Point3 a = (Matrix4::Translate(10, 0) * Matrix4::Scale(2)).MapPoint(1, 1);
    EXPECT_FLOAT_EQ(a.x, 22);
    EXPECT_FLOAT_EQ(a.y, 2);
    const Point3 b = (Matrix4::Scale(2) * Matrix4::Translate(10, 0)).MapPoint(1, 1);
    EXPECT_FLOAT_EQ(b.x, 12);
    EXPECT_FLOAT_EQ(b.y, 2);
}

TEST(Matrix4, ElementaryMatricesMapAsDocumented)
{
    // x' = x cos a + y sin a, y' = -x sin a + y cos a.
    const Point3 r = Matrix4::RotateZ(kPi / 2).MapPoint(1, 0);
    // Near rather than equal, because cos(kPi / 2) in float is only close to zero.
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, -1, 1e-6);
    // x' = x + hx y, y' = hy x + y.
    const Point3 s = Matrix4::Shear(0.5f, 0.25f).MapPoint(2, 4);
    // Worked example: x' = 2 + 0.5 * 4 = 4, y' = 0.25 * 2 + 4 = 4.5.
    EXPECT_FLOAT_EQ(s.x, 4);
    EXPECT_FLOAT_EQ(s.y, 4.5f);
    // Rotation about x by pi flips y; about y by pi flips x.
    const Point3 fx = Matrix4::RotateX(kPi).MapPoint(3, 5);
    EXPECT_FLOAT_EQ(fx.x, 3);
    EXPECT_FLOAT_EQ(fx.y, -5);
    const Point3 fy = Matrix4::RotateY(kPi).MapPoint(3, 5);
    EXPECT_FLOAT_EQ(fy.x, -3);
    EXPECT_FLOAT_EQ(fy.y, 5);
    // The two-argument Translate leaves entry 14 at zero.
    EXPECT_EQ(Matrix4::Translate(3, 4)[14], 0);
}

TEST(Matrix4, MapPointDividesByW)
{
    Matrix4 m = Matrix4::Translate(2, 4);
    // Entry 15 is used as the w term of the mapping.
    m[15] = 2;
    const Point3 p = m.MapPoint(2, 2);
    // (2, 2) translated by (2, 4) is (4, 6); dividing by w = 2 gives (2, 3).
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 3);
}

}  // namespace
