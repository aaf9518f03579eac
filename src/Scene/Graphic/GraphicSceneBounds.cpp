// Bounds, intersections and the selection marker of the graphic scene.
#include <cfloat>
#include <cmath>
#include <iostream>
#include <osg/AutoTransform>
#include <osg/BoundingBox>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geometry>
#include <osg/LineSegment>
#include <osg/LineWidth>
#include <osg/PolygonMode>
#include <osgUtil/IntersectVisitor>

#include "Scene/Graphic/BoundsVisitors.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/Graphic/OneColourGeometry.h"

// The box starts inverted, with every minimum at FLT_MAX and every maximum at -FLT_MAX, so the
// first geode measured sets it outright. If no geode adds anything, it stays inverted.
CcalculateBoundingBox::CcalculateBoundingBox()
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), box_{FLT_MAX,  FLT_MAX,  FLT_MAX,
                                                                      -FLT_MAX, -FLT_MAX, -FLT_MAX} {}

// While skipFirst_ is set, the first matrix transform reached adds no matrix. That transform is
// the node the visitor was accepted on, when it is one. Every later transform's matrix is
// post-multiplied onto current_ before its children are visited.
void CcalculateBoundingBox::apply(osg::MatrixTransform& node) {
  if (skipFirst_)
    skipFirst_ = false;
  else
    current_.postMult(node.getMatrix());
  traverse(node);
}

// Turns each drawable's bounding sphere into the cube that encloses it. The cube's eight corners
// are carried through current_ and folded into box_.
void CcalculateBoundingBox::apply(osg::Geode& geode) {
  osg::BoundingBox local;
  for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
    const osg::BoundingSphere s = geode.getDrawable(i)->getBound();
    // A negative radius marks a sphere that was never set, so such a drawable is skipped.
    if (s.radius() >= 0) local.expandBy(s.center() - osg::Vec3(s.radius(), s.radius(), s.radius()));
    if (s.radius() >= 0) local.expandBy(s.center() + osg::Vec3(s.radius(), s.radius(), s.radius()));
  }
  // A geode without any valid drawable sphere adds nothing.
  if (local.valid()) {
    osg::BoundingBox moved;
    // All eight corners are moved, not just the minimum and maximum, because a rotation in
    // current_ can make any corner the new extreme. Example: a cube from -1 to 1 turned 45 degrees
    // about z reaches about ±1.414 in x and y.
    for (unsigned c = 0; c < 8; ++c) moved.expandBy(osg::Vec3d(local.corner(c)) * current_);
    if (moved.valid()) {
      box_[0] = std::min(box_[0], moved.xMin());
      box_[1] = std::min(box_[1], moved.yMin());
      box_[2] = std::min(box_[2], moved.zMin());
      box_[3] = std::max(box_[3], moved.xMax());
      box_[4] = std::max(box_[4], moved.yMax());
      box_[5] = std::max(box_[5], moved.zMax());
    }
  }
  traverse(geode);
}

// Billboard derives from Geode. Overriding this keeps billboards from reaching apply(Geode&), so
// their drawables add nothing to the box, while their children are still visited.
void CcalculateBoundingBox::apply(osg::Billboard& node) { traverse(node); }

namespace {

// Clips the segment from start to end to the sphere (in place); false when they do not meet.
// The intersection test works in floats: a segment far longer than the scene loses its hits to
// rounding and one with an end near the largest float turns every triangle test into NaN.
bool ClipToSphere(osg::Vec3d& start, osg::Vec3d& end, const osg::BoundingSphere& sphere) {
  // An invalid sphere belongs to an empty scene, so the line cannot meet anything.
  if (!sphere.valid()) return false;
  // A little wider, so that a surface on the sphere itself is not clipped away.
  const double r = sphere.radius() * 1.01 + 1e-6;
  const osg::Vec3d d = end - start;
  const osg::Vec3d m = start - osg::Vec3d(sphere.center());
  // Solves |m + t·d|² = r² for t, written as a·t² + 2b·t + c = 0, so the roots are (-b ± √(b² −
  // a·c)) / a.
  const double a = d * d;
  const double c = m * m - r * r;
  // A zero-length segment is a single point: it is kept only when it lies inside the sphere.
  if (a == 0.0) return c <= 0.0;
  const double b = m * d;
  const double disc = b * b - a * c;
  if (disc < 0.0) return false;
  const double root = std::sqrt(disc);
  // The roots are clamped to 0..1, so the result never reaches past the original ends. Example
  // with r taken as 1: start (-10,0,0) and end (10,0,0) give a = 400, b = -200, c = 99, disc =
  // 400. That yields t0 = 0.45 and t1 = 0.55, so the new ends are -1 and 1.
  const double t0 = std::max(0.0, (-b - root) / a);
  const double t1 = std::min(1.0, (-b + root) / a);
  // This happens when the whole segment lies before or after the sphere along its own line.
  if (t0 > t1) return false;
  const osg::Vec3d s = start;
  start = s + d * t0;
  end = s + d * t1;
  return true;
}

// The box of a node in its parent's frame (its own matrix and everything below applied).
osg::BoundingBox ParentFrameBox(osg::Node* node) {
  // The result is invalid when nothing beneath the node has geometry. Callers check valid() before
  // using it.
  osg::ComputeBoundsVisitor cbv(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
  node->accept(cbv);
  return cbv.getBoundingBox();
}

osg::ref_ptr<osg::Geometry> Lines(const std::vector<osg::Vec3>& points, const osg::Vec4& colour) {
  return OneColourGeometry(new osg::Vec3Array(points.begin(), points.end()), GL_LINES, colour);
}

// The wire look: lines on both faces (overriding), no lighting, a line width.
void WireState(osg::StateSet* ss, float width) {
  // OVERRIDE keeps polygon modes set further down from turning filled faces back on.
  ss->setAttributeAndModes(new osg::PolygonMode(osg::PolygonMode::FRONT_AND_BACK, osg::PolygonMode::LINE),
                           osg::StateAttribute::ON | osg::StateAttribute::OVERRIDE);
  ss->setAttributeAndModes(new osg::LineWidth(width), osg::StateAttribute::ON);
  ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
}

}  // namespace

std::array<float, 9> GraphicSceneClass::GetBoundingBox(const std::string& name, bool world) {
  std::array<float, 9> out{};
  osg::Node* node = FindNamedNodeVisitor::FindFirst(root_.get(), name);
  if (!node) return out;
  // The box is in the frame of the node's parent, which is also the answer when world is false.
  osg::BoundingBox box = ParentFrameBox(node);
  if (!box.valid()) {
    std::cout << "get Bounding box - FALSE!" << std::endl;
    return out;
  }
  if (world) {
    osg::Matrixd w;
    // Only the first parent's world matrices are used. With no parent, w stays the identity.
    if (node->getNumParents() > 0)
      for (const osg::Matrixd& m : node->getParent(0)->getWorldMatrices()) w.postMult(m);
    // The box's edges scaled and turned with the parents, its centre moved with them; the
    // rotation is taken without the scale.
    osg::Vec3d t, s;
    osg::Quat r, so;
    w.decompose(t, r, s, so);
    const osg::Vec3d scale = w.getScale();
    // Half the edge lengths, each scaled by the parents' scale on its axis. Example: a box 2 wide
    // in x under a scale of 3 gives a half width of 3.
    const osg::Vec3d half(0.5 * (box.xMax() - box.xMin()) * scale.x(), 0.5 * (box.yMax() - box.yMin()) * scale.y(),
                          0.5 * (box.zMax() - box.zMin()) * scale.z());
    const osg::Vec3d centre = osg::Vec3d(box.center()) * w;
    osg::BoundingBox turned;
    for (int c = 0; c < 8; ++c) {
      const osg::Vec3d corner((c & 1) ? half.x() : -half.x(), (c & 2) ? half.y() : -half.y(),
                              (c & 4) ? half.z() : -half.z());
      // Each corner is the centre plus the half-edges turned by the rotation part of w, so a
      // rotated box gets an axis-aligned box around it.
      turned.expandBy(centre + r * corner);
    }
    box = turned;
  }
  out = {box.xMin(),
         box.yMin(),
         box.zMin(),
         box.xMax(),
         box.yMax(),
         box.zMax(),
         (box.xMin() + box.xMax()) * 0.5f,
         (box.yMin() + box.yMax()) * 0.5f,
         (box.zMin() + box.zMax()) * 0.5f};
  return out;
}

bool GraphicSceneClass::RTestIntersects(const std::string& first, const std::string& second, float) {
  osg::Node* a = nullptr;
  osg::Node* b = nullptr;
  if (!FindNamedNodeVisitor::FindPair(root_.get(), first, second, a, b)) return false;
  const osg::BoundingBox ba = ParentFrameBox(a);
  const osg::BoundingBox bb = ParentFrameBox(b);
  if (!ba.valid() || !bb.valid()) {
    std::cout << "get Bounding box - FALSE!" << std::endl;
    return false;
  }
  // Axis-aligned overlap test, axis by axis. Boxes that only touch still count as intersecting.
  // Example: x from 0 to 2 against x from 2 to 5 gives max(min) = 2 and min(max) = 2, which is not
  // greater, so they intersect.
  for (int i = 0; i < 3; ++i)
    if (std::max(ba._min[i], bb._min[i]) > std::min(ba._max[i], bb._max[i])) return false;
  return true;
}

bool GraphicSceneClass::RTestIntersects2(const std::string&, const std::string&, float) { return false; }

bool GraphicSceneClass::RTestLineIntersects(float x1, float y1, float z1, float x2, float y2, float z2,
                                            const std::string& excluded, std::string& hitName, float result[6]) {
  // The outputs are cleared first, so every false return leaves an empty name and six zeros.
  hitName.clear();
  for (int i = 0; i < 6; ++i) result[i] = 0.0f;
  // NaN or infinite ends are refused before the sphere clip, whose arithmetic they would turn into
  // NaN.
  for (float v : {x1, y1, z1, x2, y2, z2}) {
    if (!std::isfinite(v)) {
      std::cout << "RTestLineIntersects: the line's points must be finite numbers" << std::endl;
      return false;
    }
  }
  // Nothing outside the scene's bound can be hit, so the part of the line inside it is enough.
  osg::Vec3d start(x1, y1, z1), end(x2, y2, z2);
  if (!ClipToSphere(start, end, root_->getBound())) return false;
  osg::ref_ptr<osg::LineSegment> segment = new osg::LineSegment(start, end);
  osgUtil::IntersectVisitor iv;
  iv.addLineSegment(segment.get());
  root_->accept(iv);
  for (const osgUtil::Hit& hit : iv.getHitList(segment.get())) {
    std::string name;
    // The hit is named after the last node on its path. When that node is unnamed and the hit has
    // a drawable, its first parent's name is used, or failing that the grandparent's.
    if (!hit._nodePath.empty()) {
      osg::Node* last = hit._nodePath.back();
      if (!last->getName().empty()) {
        name = last->getName();
      } else if (hit._drawable.valid() && last->getNumParents() > 0) {
        osg::Group* parent = last->getParent(0);
        name = parent->getName();
        if (name.empty() && parent->getNumParents() > 0) name = parent->getParent(0)->getName();
      }
    }
    // Hits named Sphere01, and hits named by a non-empty excluded, are passed over. The first hit
    // left in the list is reported.
    if (name == "Sphere01" || (!excluded.empty() && name == excluded)) continue;
    hitName = name;
    const osg::Vec3 w = hit.getWorldIntersectPoint();
    const osg::Vec3 l = hit.getLocalIntersectPoint();
    result[0] = w.x();
    result[1] = w.y();
    result[2] = w.z();
    result[3] = l.x();
    result[4] = l.y();
    result[5] = l.z();
    return true;
  }
  return false;
}

bool GraphicSceneClass::SelectObject(const std::string& name, const std::string& mode) {
  // Find casts without checking, so the name must belong to a matrix transform.
  osg::MatrixTransform* object = Find(name);
  if (!object) return false;
  CcalculateBoundingBox measure;
  object->accept(measure);
  // Without anything visible to measure there is no box to draw from.
  if (!measure.Valid()) {
    std::cout << "get Bounding box - FALSE!" << std::endl;
    return false;
  }
  const float* box = measure.Box();
  const float x0 = box[0], y0 = box[1], z0 = box[2];
  const float x1 = box[3], y1 = box[4], z1 = box[5];

  osg::ref_ptr<osg::MatrixTransform> marker = new osg::MatrixTransform;
  // The marker becomes a child of the object and moves with it. Its name is the object's name
  // followed by "_cursor".
  marker->setName(name + "_cursor");
  osg::ref_ptr<osg::Geode> geode = new osg::Geode;
  marker->addChild(geode.get());

  if (mode == "BoundingBox") {
    // Twelve edges given as 24 points, two per edge for GL_LINES: the four edges of the z0 face,
    // the four edges joining z0 to z1, then the four edges of the z1 face.
    const std::vector<osg::Vec3> edges = {
        {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z0}, {x0, y0, z0},
        {x0, y0, z0}, {x0, y0, z1}, {x1, y0, z0}, {x1, y0, z1}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z0}, {x1, y1, z1},
        {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z1}, {x0, y1, z1}, {x0, y1, z1}, {x0, y0, z1}};
    geode->addDrawable(Lines(edges, osg::Vec4(1, 1, 0, 1)).get());
    WireState(geode->getOrCreateStateSet(), 2.0f);
  } else if (mode == "WireFrame") {
    osg::ref_ptr<osg::StateSet> ss = new osg::StateSet;
    WireState(ss.get(), 4.0f);
    // This replaces the object's whole state set, so its previous state attributes are dropped.
    // Any mode other than the two names gets only the lines added below.
    object->setStateSet(ss.get());
  }

  geode->addDrawable(Lines({{0, 0, 0}, {0, 0, x1 - x0}}, osg::Vec4(1, 0, 0, 1)).get());
  geode->addDrawable(Lines({{0, 0, 0}, {0, y1 - y0, 0}}, osg::Vec4(0, 1, 0, 1)).get());
  geode->addDrawable(Lines({{0, 0, 0}, {z1 - z0, 0, 0}}, osg::Vec4(0, 0, 1, 1)).get());

  osg::ref_ptr<osg::Geode> up = new osg::Geode;
  up->addDrawable(Lines({{0, 0, 0}, {0, 0, 10000}}, osg::Vec4(1, 1, 1, 1)).get());
  osg::StateSet* upState = up->getOrCreateStateSet();
  upState->setAttributeAndModes(new osg::LineWidth(1.0f), osg::StateAttribute::ON);
  upState->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
  osg::ref_ptr<osg::AutoTransform> facing = new osg::AutoTransform;
  // ROTATE_TO_SCREEN keeps the white line turned toward the viewer wherever the object faces.
  facing->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
  facing->addChild(up.get());
  marker->addChild(facing.get());

  object->addChild(marker.get());
  return true;
}
