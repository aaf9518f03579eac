// Reading and changing the matrices of named objects. Row vectors: in A * B, A applies first.
#include <cmath>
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

// x * 0 is 0 for every finite x and NaN otherwise; the tests are and-ed without a branch and
// without a chain of additions waiting on each other.
bool AllFinite(const double* v, int n) {
  bool finite = true;
  for (int i = 0; i < n; ++i) finite &= v[i] * 0.0 == 0.0;
  return finite;
}

void ReportNotFinite(const char* op, const osg::MatrixTransform* mt) {
  std::cout << op << ": " << mt->getName() << " would get a matrix that is not finite" << std::endl;
}

// Writes m as the object's matrix unless it holds a NaN or an infinity (from script numbers
// that are not finite, or from a degenerate matrix), which would spread to every bound above.
bool SetFinite(const char* op, osg::MatrixTransform* mt, const osg::Matrixd& m) {
  if (!AllFinite(m.ptr(), 16)) {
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
  // The matrix times a translation on the right, as osg::Matrixd::postMultTranslate makes it,
  // each new value tested for being finite while it is still in a register (the script's most
  // frequent call: reading a just-written matrix back stalls on its stores).
  const osg::Matrixd& old = mt->getMatrix();
  const double t[3] = {x, y, z};
  osg::Matrixd m;
  bool finite = true;
  for (int r = 0; r < 4; ++r) {
    const double w = old(r, 3);
    for (int c = 0; c < 3; ++c) {
      const double v = t[c] == 0 ? old(r, c) : old(r, c) + t[c] * w;
      finite &= v * 0.0 == 0.0;
      m(r, c) = v;
    }
    finite &= w * 0.0 == 0.0;
    m(r, 3) = w;
  }
  if (!finite) {
    ReportNotFinite("RSetPosition", mt);
    return false;
  }
  mt->setMatrix(m);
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
