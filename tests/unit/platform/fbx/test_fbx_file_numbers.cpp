// The FBX reader against an independent reader (ufbx, built for this test only) on public files
// from Maya, 3ds Max, Blender and the FBX SDK: every model a node of its name, each node's local
// matrix from the file's own properties (pivots, offsets, rotation orders, Pre/PostRotation,
// RotationActive 0), geometric transforms on the mesh only, and each take's curves posed between
// keys as the file's keys give them (cubic, constant, linear), keys outside a take kept.
#include <gtest/gtest.h>
#include <ufbx.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/io_utils>
#include <osgAnimation/Animation>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Bone>
#include <osgAnimation/Channel>
#include <osgAnimation/StackedRotateAxisElement>
#include <osgAnimation/Target>
#include <osgAnimation/UpdateBone>
#include <osgAnimation/UpdateMatrixTransform>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <sstream>

#include "../../Scene/SceneTestUtil.h"
#include "Scene/ContentFileFinder.h"
#include "Scene/PluginFolder.h"

namespace {

const std::string kFixtures = DRAVIK_SOURCE_DIR "/../shared/fixtures/fbx/";

struct Ufbx {
  explicit Ufbx(const std::string& path) {
    ufbx_load_opts opts{};
    opts.evaluate_skinning = false;
    ufbx_error error;
    scene = ufbx_load_file(path.c_str(), &opts, &error);
  }
  ~Ufbx() { ufbx_free_scene(scene); }
  ufbx_scene* scene = nullptr;
};

std::string Name(const ufbx_string& s) { return std::string(s.data, s.length); }

// ufbx's column-vector 3x4 matrix as the scene graph's row-vector one.
osg::Matrixd ToOsg(const ufbx_matrix& m) {
  return osg::Matrixd(m.m00, m.m10, m.m20, 0, m.m01, m.m11, m.m21, 0, m.m02, m.m12, m.m22, 0, m.m03, m.m13, m.m23, 1);
}

osg::Vec3d Vec(const ufbx_vec3& v) { return osg::Vec3d(v.x, v.y, v.z); }

osg::Vec3d Prop(const ufbx_node* n, const char* name, ufbx_vec3 def = {}) {
  return Vec(ufbx_find_vec3(&n->props, name, def));
}

osg::Matrixd Rotation(const osg::Vec3d& degrees, ufbx_rotation_order order) {
  ufbx_vec3 v{};
  v.x = degrees.x();
  v.y = degrees.y();
  v.z = degrees.z();
  const ufbx_quat q = ufbx_euler_to_quat(v, order);
  return osg::Matrixd::rotate(osg::Quat(q.x, q.y, q.z, q.w));
}

// ufbx turns Pre/PostRotation in XYZ order, applies PostRotation inverted, and with
// RotationSpaceForLimitOnly applies neither and turns R in XYZ order; the original platform's
// reader looked at RotationActive only, turned all three in the node's rotation order and applied
// PostRotation as stored. With T = T(t + Roff + Rp) and X = T(Soff + Sp - Rp) · S · T(-Sp)
// (column vectors), node_to_parent is T · P' · X and that reader's matrix T · P · X, so it is
// T · P · P'⁻¹ · T⁻¹ · node_to_parent (reversed below for the scene graph's row vectors).
osg::Matrixd OriginalLocal(const ufbx_node* n) {
  const osg::Matrixd u = ToOsg(n->node_to_parent);
  if (ufbx_find_int(&n->props, "RotationActive", 0) == 0) return u;
  const osg::Vec3d pre = Prop(n, "PreRotation"), post = Prop(n, "PostRotation"), r = Prop(n, "Lcl Rotation");
  const ufbx_rotation_order order = n->rotation_order, xyz = UFBX_ROTATION_ORDER_XYZ;
  const osg::Matrixd p = Rotation(post, order) * Rotation(r, order) * Rotation(pre, order);
  const osg::Matrixd pu = n->use_rotation_space
                              ? osg::Matrixd::inverse(Rotation(post, xyz)) * Rotation(r, order) * Rotation(pre, xyz)
                              : Rotation(r, xyz);
  const osg::Matrixd t =
      osg::Matrixd::translate(Prop(n, "Lcl Translation") + Prop(n, "RotationOffset") + Prop(n, "RotationPivot"));
  return u * osg::Matrixd::inverse(t) * osg::Matrixd::inverse(pu) * p * t;
}

bool Near(const osg::Matrixd& a, const osg::Matrixd& b, double tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (std::abs(a(i, j) - b(i, j)) > tolerance * std::max(1.0, std::abs(b(i, j)))) return false;
  return true;
}

// Every transform of the model by its name (the first of each).
class NodesByName : public osg::NodeVisitor {
 public:
  NodesByName() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
  void apply(osg::Transform& t) override {
    if (auto* m = t.asMatrixTransform()) found.emplace(m->getName(), m);
    traverse(t);
  }
  void apply(osg::Geode&) override { ++meshNodes; }
  std::map<std::string, osg::MatrixTransform*> found;
  int meshNodes = 0;
};

class FbxFileNumbers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ContentFileFinder::Install();
    UsePluginFolder();
  }
  void SetUp() override {
    if (!std::filesystem::exists(kFixtures)) GTEST_SKIP() << "no public FBX files at " << kFixtures;
  }
  static osg::ref_ptr<osg::Node> Read(const std::string& path) {
    return osgDB::readRefNodeFile(path, osgDB::Registry::instance()->getOptions());
  }
};

// Each model of each file is a node of its name whose local matrix is the file's (for the root's
// children, below the top node's axis matrix).
TEST_F(FbxFileNumbers, EveryModelANodeOfItsNameWithTheFilesMatrix) {
  for (const char* file :
       {"max_geometry_transform_7700_binary.fbx", "maya_post_rotate_order_7500_binary.fbx",
        "casegen_rotation_space_7500_binary.fbx", "maya_human_ik_7400_binary.fbx",
        "maya_kenney_character_7700_binary.fbx", "blender_279_sausage_7400_binary.fbx", "maya_cube_7500_ascii.fbx",
        "maya_anim_interpolation_7700_binary.fbx", "/usr/share/assimp/models/FBX/cubes_with_names.fbx",
        // FBX 6.1, read in their FBX 7 layout
        "maya_cube_6100_ascii.fbx", "maya_cube_6100_binary.fbx", "blender_279_sausage_6100_ascii.fbx"}) {
    SCOPED_TRACE(file);
    const std::string path = file[0] == '/' ? file : kFixtures + file;
    if (!std::filesystem::exists(path)) continue;  // Assimp's test models not installed
    Ufbx peer(path);
    ASSERT_TRUE(peer.scene);
    osg::ref_ptr<osg::Node> model = Read(path);
    ASSERT_TRUE(model);
    NodesByName nodes;
    model->accept(nodes);
    int compared = 0, meshNodes = 0;
    std::map<std::string, int> named;
    for (std::size_t i = 0; i < peer.scene->nodes.count; ++i) ++named[Name(peer.scene->nodes.data[i]->name)];
    for (std::size_t i = 0; i < peer.scene->nodes.count; ++i) {
      const ufbx_node* n = peer.scene->nodes.data[i];
      if (n->is_root) continue;
      if (n->mesh) ++meshNodes;
      const std::string name = Name(n->name);
      const auto found = nodes.found.find(name);
      ASSERT_NE(found, nodes.found.end()) << "no node " << name;
      if (named[name] > 1) continue;  // the name finds the first of them
      EXPECT_TRUE(Near(found->second->getMatrix(), OriginalLocal(n), 1e-4))
          << name << "\n ours " << found->second->getMatrix() << " file " << OriginalLocal(n);
      ++compared;
    }
    EXPECT_GT(compared, 0);
    EXPECT_EQ(nodes.meshNodes, meshNodes);  // every model's mesh drawn, models of one name too
  }
}

// 3ds Max's object offset moves Box001's mesh, not the node nor its child Box002; the boxes stand
// where 3ds Max's own OBJ of the scene has them (in the file's axes).
TEST_F(FbxFileNumbers, GeometricTransformMovesTheMeshOnly) {
  osg::ref_ptr<osg::Node> model = Read(kFixtures + "max_geometry_transform_7700_binary.fbx");
  ASSERT_TRUE(model);
  NodesByName nodes;
  model->accept(nodes);
  osg::MatrixTransform* box1 = nodes.found["Box001"];
  osg::MatrixTransform* box2 = nodes.found["Box002"];
  ASSERT_TRUE(box1 && box2);
  const osg::Vec3d t1 = box1->getMatrix().getTrans();
  EXPECT_NEAR(t1.x(), 0, 1e-4);
  EXPECT_NEAR(t1.y(), -10, 1e-4);
  EXPECT_NEAR(t1.z(), 0, 1e-4);
  // In the player's axes (the file is z up).
  const osg::Vec3d world2 = osg::Vec3d() * box2->getWorldMatrices().front();
  EXPECT_NEAR(world2.x(), 0, 1e-4);
  EXPECT_NEAR(world2.y(), 20, 1e-4);
  EXPECT_NEAR(world2.z(), 10, 1e-4);
  // The whole scene's box in the file's axes (the top node's matrix taken off).
  auto* top = dynamic_cast<osg::MatrixTransform*>(model.get());
  ASSERT_TRUE(top);
  top->setMatrix(osg::Matrixd());
  osg::ComputeBoundsVisitor bounds;
  model->accept(bounds);
  const osg::BoundingBox& box = bounds.getBoundingBox();
  EXPECT_NEAR(box.xMin(), -20, 1e-3);
  EXPECT_NEAR(box.yMin(), -30, 1e-3);
  EXPECT_NEAR(box.zMin(), 0, 1e-3);
  EXPECT_NEAR(box.xMax(), 20, 1e-3);
  EXPECT_NEAR(box.yMax(), 10, 1e-3);
  EXPECT_NEAR(box.zMax(), 40, 1e-3);
}

osgAnimation::Animation* Take(osg::Node* model, const std::string& name) {
  auto* manager = dynamic_cast<osgAnimation::BasicAnimationManager*>(model->getUpdateCallback());
  if (!manager) return nullptr;
  for (const auto& a : manager->getAnimationList())
    if (a->getName() == name) return a.get();
  return nullptr;
}

// A channel's value at a time, one component (an angle in degrees), through its own target.
double ChannelValue(osgAnimation::Channel* c, double time, int axis) {
  c->reset();
  c->update(time, 1.0f, 0);
  if (auto* v = dynamic_cast<osgAnimation::Vec3Target*>(c->getTarget())) return v->getValue()[axis];
  if (auto* f = dynamic_cast<osgAnimation::FloatTarget*>(c->getTarget())) return osg::RadiansToDegrees(f->getValue());
  return NAN;
}

struct Curve {
  const ufbx_anim_curve* curve;
  int axis;
};

// The curves of one node's property in a take's first layer, by the channel that poses them.
std::map<std::string, Curve> CurvesOf(const ufbx_anim_stack* stack, const ufbx_node* node) {
  std::map<std::string, Curve> out;
  if (stack->layers.count == 0) return out;
  const ufbx_anim_layer* layer = stack->layers.data[0];
  static const char* kAxes[3] = {"rotateX", "rotateY", "rotateZ"};
  for (const auto& [prop, channel] : std::map<std::string, std::string>{
           {"Lcl Translation", "translate"}, {"Lcl Rotation", "rotate"}, {"Lcl Scaling", "scale"}}) {
    const ufbx_anim_prop* p = ufbx_find_anim_prop(layer, &node->element, prop.c_str());
    if (!p || !p->anim_value) continue;
    for (int a = 0; a < 3; ++a) {
      const ufbx_anim_curve* c = p->anim_value->curves[a];
      if (!c || c->keyframes.count == 0) continue;
      out[channel == "rotate" ? std::string(kAxes[a]) : channel + std::to_string(a)] = {c, a};
    }
  }
  return out;
}

// Between and beyond the keys every channel gives what the file's curve gives: cubic, constant
// and linear segments as each key says (the Maya file mixes them on one curve), every file with
// takes.
void ExpectChannelsFollowTheCurves(const std::string& path, std::size_t* keysSeen = nullptr) {
  Ufbx peer(path);
  ASSERT_TRUE(peer.scene);
  osg::ref_ptr<osg::Node> model = osgDB::readRefNodeFile(path, osgDB::Registry::instance()->getOptions());
  ASSERT_TRUE(model);
  int compared = 0;
  for (std::size_t s = 0; s < peer.scene->anim_stacks.count; ++s) {
    const ufbx_anim_stack* stack = peer.scene->anim_stacks.data[s];
    osgAnimation::Animation* take = Take(model.get(), Name(stack->name));
    ASSERT_TRUE(take) << Name(stack->name);
    for (std::size_t i = 0; i < peer.scene->nodes.count; ++i) {
      const ufbx_node* node = peer.scene->nodes.data[i];
      for (const auto& [key, curve] : CurvesOf(stack, node)) {
        const std::string element = key.substr(0, key.size() - (key[0] == 'r' ? 0 : 1));
        osgAnimation::Channel* channel = nullptr;
        for (const auto& c : take->getChannels())
          if (c->getTargetName() == Name(node->name) && c->getName() == element) channel = c.get();
        ASSERT_TRUE(channel) << Name(node->name) << " " << element;
        const ufbx_keyframe_list& keys = curve.curve->keyframes;
        if (keysSeen) *keysSeen = std::max(*keysSeen, keys.count);
        const double from = keys.data[0].time - 0.5, to = keys.data[keys.count - 1].time + 0.5;
        for (double t = from; t <= to; t += 0.01) {
          const double expected = ufbx_evaluate_curve(curve.curve, t, 0);
          ASSERT_NEAR(ChannelValue(channel, t, curve.axis), expected, 1e-3 * std::max(1.0, std::abs(expected)))
              << Name(node->name) << " " << key << " at " << t;
        }
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 0);
}

TEST_F(FbxFileNumbers, ChannelsFollowTheFilesCurvesBetweenKeys) {
  for (const char* file : {"maya_anim_interpolation_7700_binary.fbx", "maya_kenney_character_7700_binary.fbx",
                           "blender_279_sausage_7400_binary.fbx", "blender_279_sausage_6100_ascii.fbx"}) {
    SCOPED_TRACE(file);
    ExpectChannelsFollowTheCurves(kFixtures + file);
  }
  // The Maya file's own numbers: pCube1's x between a cubic and a stepped key.
  osg::ref_ptr<osg::Node> model = Read(kFixtures + "maya_anim_interpolation_7700_binary.fbx");
  ASSERT_TRUE(model);
  osgAnimation::Animation* take = Take(model.get(), "Take 001");
  ASSERT_TRUE(take);
  osgAnimation::Channel* translate = nullptr;
  for (const auto& c : take->getChannels())
    if (c->getTargetName() == "pCube1" && c->getName() == "translate") translate = c.get();
  ASSERT_TRUE(translate);
  EXPECT_NEAR(ChannelValue(translate, 0.75, 0), -4, 1e-3);
  EXPECT_NEAR(ChannelValue(translate, 1.75, 0), -14, 1e-3);
}

// A copy of the file whose take runs over a part of its keys only: every key stays (the channel
// holds keys before the take's start and after its stop) and the curves pose as before.
// FBX 6.1 keys of every mode (cubic with the writer's slopes and weights, constant, linear),
// ASCII and binary, written by the tests' FBX 6 writer, posed as the independent reader poses them.
TEST_F(FbxFileNumbers, Fbx61KeysOfEveryModeFollowTheirCurves) {
  const std::string dir = testsupport::TempFolder::ForProgram("fbx-numbers-61").str();
  const std::string make = "python3 " + testsupport::Source("tests/e2e/fbx6fixtures.py") + " " + dir;
  ASSERT_EQ(std::system(make.c_str()), 0);
  for (const char* file : {"curves61.fbx", "curves61-binary.fbx"}) {
    SCOPED_TRACE(file);
    ExpectChannelsFollowTheCurves(dir + "/" + file);
  }
}

TEST_F(FbxFileNumbers, KeysOutsideTheTakeAreKept) {
  std::ifstream in(kFixtures + "maya_anim_interpolation_7700_binary.fbx", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string data = s.str();
  // The take's "LocalStart" / "LocalStop" values: P, "KTime", "Time", "", then an 'L' of ticks.
  auto setTime = [&data](const std::string& name, double seconds) {
    std::size_t at = data.find(name);
    while (at != std::string::npos && data[at - 5] != 'S') at = data.find(name, at + 1);
    ASSERT_NE(at, std::string::npos) << name;
    std::size_t p = at + name.size();
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(data[p], 'S');
      uint32_t n;
      std::memcpy(&n, &data[p + 1], 4);
      p += 5 + n;
    }
    ASSERT_EQ(data[p], 'L');
    const int64_t ticks = static_cast<int64_t>(seconds * 46186158000.0);
    std::memcpy(&data[p + 1], &ticks, 8);
  };
  setTime("LocalStart", 0.5);
  setTime("LocalStop", 1.25);
  const std::string path = testsupport::TempFolder::ForProgram("fbx-numbers").str() + "/narrow_take.fbx";
  std::ofstream(path, std::ios::binary) << data;
  std::size_t keys = 0;
  ExpectChannelsFollowTheCurves(path, &keys);
  osg::ref_ptr<osg::Node> model = Read(path);
  ASSERT_TRUE(model);
  osgAnimation::Animation* take = Take(model.get(), "Take 001");
  ASSERT_TRUE(take);
  double first = 1e9, last = -1e9;
  for (const auto& c : take->getChannels()) {
    first = std::min(first, c->getStartTime());
    last = std::max(last, c->getEndTime());
  }
  EXPECT_LT(first, 0.5);
  EXPECT_GT(last, 1.25);
}

// An animated Euler rotation of a bone turns one element per axis in the bone's rotation order,
// named so that a script can set one angle; together the elements give the bone's matrix.
TEST_F(FbxFileNumbers, AnimatedBoneRotationsAreOneElementPerAxis) {
  osg::ref_ptr<osg::Node> model = Read(kFixtures + "maya_kenney_character_7700_binary.fbx");
  ASSERT_TRUE(model);
  NodesByName nodes;
  model->accept(nodes);
  auto* spine = dynamic_cast<osgAnimation::Bone*>(nodes.found["Spine"]);
  ASSERT_TRUE(spine);
  auto* update = dynamic_cast<osgAnimation::UpdateBone*>(spine->getUpdateCallback());
  ASSERT_TRUE(update);
  osgAnimation::StackedTransform& stack = update->getStackedTransforms();
  std::map<std::string, osgAnimation::StackedRotateAxisElement*> axes;
  for (const auto& e : stack)
    if (auto* r = dynamic_cast<osgAnimation::StackedRotateAxisElement*>(e.get())) axes[r->getName()] = r;
  ASSERT_EQ(axes.size(), 3u);
  ASSERT_TRUE(axes.count("rotateX") && axes.count("rotateY") && axes.count("rotateZ"));
  EXPECT_NEAR(osg::RadiansToDegrees(axes["rotateX"]->getAngle()), 11.1, 0.05);
  stack.update();
  EXPECT_TRUE(Near(stack.getMatrix(), spine->getMatrix(), 1e-5));
}

}  // namespace
