// Reading and changing the matrices of named objects. Row vectors: in A * B, A applies first.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"

namespace {

void Zero(float& x, float& y, float& z) { x = y = z = 0; }

void Out(const osg::Vec3d& v, float& x, float& y, float& z) {
  x = static_cast<float>(v.x());
  y = static_cast<float>(v.y());
  z = static_cast<float>(v.z());
}

// The rotation part of a matrix, free of its scale.
osg::Quat RotationOf(const osg::Matrixd& m) {
  osg::Vec3d t, s;
  osg::Quat r, so;
  m.decompose(t, r, s, so);
  return r;
}

// x * 0 is 0 for every finite x and NaN otherwise.
bool AllFinite(const osg::Matrixd& m) {
  const double* v = m.ptr();
  for (int i = 0; i < 16; ++i)
    if (!(v[i] * 0.0 == 0.0)) return false;
  return true;
}

// Two doubles in one register: a row of the matrix is two of them.
typedef double Pair __attribute__((vector_size(16)));
typedef int64_t PairMask __attribute__((vector_size(16)));

Pair Load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// m times a translation on the right, exactly as osg::Matrixd::postMultTranslate makes it, written
// only when every value of the result is finite (false otherwise). The script's most frequent
// call: the new values stay in registers until they are tested, and rows are read and written a
// half at a time rather than value by value and read back.
bool TranslateIfFinite(osg::Matrixd& m, const osg::Vec3d& t) {
  double* v = m.ptr();
  const Pair zero = {0.0, 0.0};
  const Pair txy = {t.x(), t.y()}, tz = {t.z(), 0.0};
  // A zero component adds -0, which leaves every value as it is (-0 and NaN included), as
  // postMultTranslate's skip of that column does.
  const PairMask keepXY = txy == zero, keepZ = tz == zero;
  const Pair minusZero = {-0.0, -0.0};
  auto add = [&](Pair a, Pair tt, PairMask keep, Pair w) {
    const PairMask product = reinterpret_cast<PairMask>(tt * w);
    return a + reinterpret_cast<Pair>((product & ~keep) | (reinterpret_cast<PairMask>(minusZero) & keep));
  };
  Pair row[8];
  Pair nan = zero;  // the sum of every value times 0: NaN as soon as one is not finite
  for (int r = 0; r < 4; ++r) {
    const Pair xy = Load(v + 4 * r), zw = Load(v + 4 * r + 2);
    const Pair w = {zw[1], zw[1]};
    row[2 * r] = add(xy, txy, keepXY, w);
    row[2 * r + 1] = add(zw, tz, keepZ, w);
    nan += row[2 * r] * zero + row[2 * r + 1] * zero;
  }
  if (!(nan[0] + nan[1] == 0.0)) return false;
  for (int i = 0; i < 8; ++i) Store(v + 2 * i, row[i]);
  return true;
}

void ReportNotFinite(const char* op, const osg::MatrixTransform* mt) {
  std::cout << op << ": " << mt->getName() << " would get a matrix that is not finite" << std::endl;
}

// Writes m as the object's matrix unless it holds a NaN or an infinity (from script numbers
// that are not finite, or from a degenerate matrix), which would spread to every bound above.
bool SetFinite(const char* op, osg::MatrixTransform* mt, const osg::Matrixd& m) {
  if (!AllFinite(m)) {
    ReportNotFinite(op, mt);
    return false;
  }
  mt->setMatrix(m);
  return true;
}

bool UsableScale(const osg::Vec3d& s) {
  for (int i = 0; i < 3; ++i)
    if (s[i] == 0.0 || !std::isfinite(s[i])) return false;
  return true;
}

}  // namespace

bool GraphicSceneClass::RGetPosition(std::string_view name, float& x, float& y, float& z) {
  Zero(x, y, z);
  osg::MatrixTransform* mt = Find(name);
  if (!mt) return false;
  Out(mt->getMatrix().getTrans(), x, y, z);
  return true;
}

bool GraphicSceneClass::RGetRotate(const std::string& name, float& x, float& y, float& z, float& w) {
  Zero(x, y, z);
  w = 0;
  osg::MatrixTransform* mt = Find(name);
  if (!mt) return false;
  const osg::Quat q = RotationOf(mt->getMatrix());
  x = static_cast<float>(q.x());
  y = static_cast<float>(q.y());
  z = static_cast<float>(q.z());
  w = static_cast<float>(q.w());
  return true;
}

bool GraphicSceneClass::RGetScale(const std::string& name, float& x, float& y, float& z) {
  Zero(x, y, z);
  osg::MatrixTransform* mt = Find(name);
  if (!mt) return false;
  Out(mt->getMatrix().getScale(), x, y, z);
  return true;
}

bool GraphicSceneClass::AGetPosition(const std::string& name, float& x, float& y, float& z) {
  Zero(x, y, z);
  osg::Matrixd world;
  if (!FindNamedNodeVisitor::FindFirst(root_.get(), name, true, &world)) return false;
  Out(world.getTrans(), x, y, z);
  return true;
}

bool GraphicSceneClass::RSetPosition(std::string_view name, float x, float y, float z) {
  osg::MatrixTransform* mt = Find(name);
  if (!mt) return false;
  // A matrix transform hands out its matrix read-only; the object is not const, so the values
  // are written in place, and setMatrix with its own matrix then marks the inverse and the bound
  // as changed, as any setter does.
  osg::Matrixd& own = const_cast<osg::Matrixd&>(mt->getMatrix());
  if (!TranslateIfFinite(own, osg::Vec3d(x, y, z))) {
    ReportNotFinite("RSetPosition", mt);
    return false;
  }
  mt->setMatrix(own);
  return true;
}

bool GraphicSceneClass::RSetRotate(std::string_view name, float ax, float ay, float az) {
  osg::MatrixTransform* mt = Find(name);
  if (!mt) return false;
  osg::Matrixd m = mt->getMatrix();
  if (ax != 0) m = osg::Matrixd::rotate(ax, osg::X_AXIS) * m;
  if (ay != 0) m = osg::Matrixd::rotate(ay, osg::Y_AXIS) * m;
  if (az != 0) m = osg::Matrixd::rotate(az, osg::Z_AXIS) * m;
  return SetFinite("RSetRotate", mt, m);
}

bool GraphicSceneClass::RSetRotate2(const std::string& name, float a1, float x1, float y1, float z1, float a2, float x2,
                                    float y2, float z2, float a3, float x3, float y3, float z3) {
  osg::MatrixTransform* mt = Find(name);
  if (!mt) return true;
  const osg::Matrixd r =
      osg::Matrixd::rotate(a1, osg::Vec3d(x1, y1, z1), a2, osg::Vec3d(x2, y2, z2), a3, osg::Vec3d(x3, y3, z3));
  return SetFinite("RSetRotate2", mt, r * mt->getMatrix());
}

bool GraphicSceneClass::RSetScale(std::string_view name, float x, float y, float z) {
  osg::MatrixTransform* mt = Find(name);
  if (!mt) return false;
  return SetFinite("RSetScale", mt, osg::Matrixd::scale(x, y, z) * mt->getMatrix());
}

bool GraphicSceneClass::RResetObject(const std::string& name, bool dropPosition, bool dropRotation, bool dropScale) {
  osg::MatrixTransform* mt = Find(name);
  if (!mt) return false;
  const osg::Matrixd& m = mt->getMatrix();
  osg::Matrixd result;
  if (!dropPosition) result = osg::Matrixd::translate(m.getTrans()) * result;
  if (!dropRotation) result = osg::Matrixd::rotate(RotationOf(m)) * result;
  if (!dropScale) result = osg::Matrixd::scale(m.getScale()) * result;
  return SetFinite("RResetObject", mt, result);
}

namespace {
// The first object takes the second's placement m2 (scale s2), rescaled towards its own scale.
bool PlaceAt(const char* op, osg::MatrixTransform* a, const std::string& second, const osg::Matrixd& m2) {
  const osg::Vec3d s2 = m2.getScale();
  if (!UsableScale(s2)) {
    std::cout << op << ": zero scale of " << second << std::endl;
    return false;
  }
  const osg::Vec3d s1 = a->getMatrix().getScale();
  const osg::Vec3d k(s1.x() / s2.x(), s1.y() / s2.y(), s1.z() / s2.z());
  return SetFinite(op, a, osg::Matrixd::scale(k) * m2);
}
}  // namespace

bool GraphicSceneClass::RSetAt(const std::string& first, const std::string& second) {
  osg::MatrixTransform* a = nullptr;
  osg::MatrixTransform* b = nullptr;
  osg::Matrixd world;
  if (!FindTwo(first, second, false, a, b, world)) return false;
  const osg::Matrixd m2 = b->getMatrix();
  return PlaceAt("RSetAt", a, second, m2);
}

bool GraphicSceneClass::ASetAt(const std::string& first, const std::string& second) {
  osg::MatrixTransform* a = nullptr;
  osg::MatrixTransform* b = nullptr;
  osg::Matrixd world;
  if (!FindTwo(first, second, true, a, b, world)) return false;
  return PlaceAt("ASetAt", a, second, world);
}
