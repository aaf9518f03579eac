// A model in the scene library's own text formats (.osgt when it says "#Ascii", .osg
// otherwise) as the player reads it: in a copy of the process, back in the binary form, with
// a graph no traversal gets through refused and the broken geometries left out. The harness itself must never crash or
// hang, whatever the copy does; and what comes back must pass the geometry check and survive the bound computation and
// a line test through every triangle. (A copy that dies under the sanitizers may leave its input among the findings as
// well; only this process's end counts.)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geometry>
#include <osg/LineSegment>
#include <osgDB/Registry>
#include <osgUtil/IntersectVisitor>

#include "FuzzFile.h"
#include "Scene/Graphic/GeometryCheckVisitor.h"
#include "Scene/IsolatedModelReader.h"
#include "Scene/ModelReadCallback.h"

namespace {

// Well inside libFuzzer's own time and memory limits (a test input reads in milliseconds, and
// a mutated one that makes the reader loop costs the limit); the copy's messages are not shown.
Platform::ChildLimits FuzzLimits() {
  Platform::ChildLimits limits = IsolatedModelReader::Limits();
  limits.seconds = 1.0;
  limits.memoryBytes = 1ull << 30;
  limits.shownOutputBytes = 0;
  return limits;
}

// Any geometry the check would still leave out.
struct StillBroken : public GeometryCheckVisitor {
  bool found = false;
  void apply(osg::Geometry& geometry) override { found = found || !Problem(geometry).empty(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool ascii = size >= 6 && std::memcmp(data, "#Ascii", 6) == 0;
  const std::string& path = fuzz::AsFile(data, size, ascii ? ".osgt" : ".osg");
  // One reader for the run, as the player has one: its resident copy serves every input.
  static IsolatedModelReader reader(FuzzLimits());
  osgDB::ReaderWriter::ReadResult read = ModelReadCallback::Checked(reader.Read(path, nullptr, true), path);
  osg::ref_ptr<osg::Node> node = read.getNode();
  if (!node) return 0;
  StillBroken check;
  node->accept(check);
  if (check.found) __builtin_trap();
  const osg::BoundingSphere bound = node->getBound();
  osg::ComputeBoundsVisitor boxes;
  node->accept(boxes);
  if (bound.valid()) {
    const osg::Vec3 across(bound.radius(), bound.radius(), bound.radius());
    osg::ref_ptr<osg::LineSegment> line = new osg::LineSegment(bound.center() - across, bound.center() + across);
    osgUtil::IntersectVisitor iv;
    iv.addLineSegment(line.get());
    node->accept(iv);
  }
  return 0;
}
