// Sine, cosine and the arc tangent of the renderer's arcs and pie slices, worked out in
// long double and rounded once to double: they draw the same pixels as the C library's,
// and the program needs no maths library at start-up.
#pragma once

namespace rip {

// Of an angle in radians; accurate for every angle a whole number of degrees makes.
double Sine(double radians);
double Cosine(double radians);
// The angle of the finite point (x, y) from the positive x axis, in -pi..pi, signs of zero as
// atan2 has them.
double ArcTangent2(double y, double x);
// fmod(value, 360), exactly: value less its whole turns, with value's sign.
double DegreesModulo(double value);

}  // namespace rip
