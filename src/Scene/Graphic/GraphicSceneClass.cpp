/*
 * Keeps the scene structure under the shared root group, reached by name through
 * FindNamedNodeVisitor. Models are loaded with osgDB and shown to the observer before joining the
 * root. Named nodes can be detached, moved under another matrix transform, or deep-cloned beside
 * themselves, and node masks set visibility and shadow roles. Unload and connect check a list of
 * reserved system names first and pass both that case and a missing object to EndWithReport.
 * Unloading clears the name visitor's cache afterwards.
 */
#include "Scene/Graphic/GraphicSceneClass.h"

#include <iostream>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgShadow/ShadowMap>
#include <osgShadow/ShadowedScene>

#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/GraphicVisitors.h"
#include "base/Fatal.h"

namespace {

// The source name passed with each EndWithReport call in this file.
const char* const kSourceFile = "src\\Scene\\Graphic\\GraphicSceneClass";

bool IsSystemObject(const std::string& name) {
  // UnloadObject and RConnectObjectTo check the object against this whole list. RConnectObjectTo
  // checks only two of these names for the target.
  for (const char* s : {"__NullPlane__", "__CURSOR__", "HUD", "__CURSORFORHUD__AIR", "__CURSOR_CAMERA__", "CURSOR_AIR"})
    if (name == s) return true;
  return false;
}

// Removes node from every parent it has.
void DetachFromParents(osg::Node* node) {
  // The parent list is copied first, because removeChild shrinks the node's own list while the
  // loop runs.
  const osg::Node::ParentList parents = node->getParents();
  for (osg::Group* parent : parents) parent->removeChild(node);
}

}  // namespace

GraphicSceneClass::GraphicSceneClass(osg::ref_ptr<osg::Group> root) : root_(root) {
  std::cout << "GraphicSceneClass constructor ..." << std::endl;
}

GraphicSceneClass::~GraphicSceneClass() {
  std::cout << "Destructor GraphicSceneClass." << std::endl;
  // Only this object's reference is dropped. The group lives on while anyone else holds it.
  root_ = nullptr;
}

osg::MatrixTransform* GraphicSceneClass::Find(std::string_view name) {
  // The search collects matrix transforms only.
  return static_cast<osg::MatrixTransform*>(FindNamedNodeVisitor::FindFirst(root_.get(), name));
}

bool GraphicSceneClass::FindTwo(const std::string& first, const std::string& second, bool bypassSecond,
                                osg::MatrixTransform*& a, osg::MatrixTransform*& b, osg::Matrixd& worldB) {
  osg::Node* na = nullptr;
  osg::Node* nb = nullptr;
  // Both outputs are cleared first, so a failed search leaves them null.
  a = b = nullptr;
  if (!FindNamedNodeVisitor::FindPair(root_.get(), first, second, na, nb, bypassSecond, nullptr, &worldB)) return false;
  // Both found nodes are cast to matrix transforms without a null check.
  a = na->asTransform()->asMatrixTransform();
  b = nb->asTransform()->asMatrixTransform();
  return true;
}

bool GraphicSceneClass::Add3DObject(const std::string& path) {
  if (path.empty()) return false;
  osg::ref_ptr<osg::Node> node = osgDB::readRefNodeFile(path, osgDB::Registry::instance()->getOptions());
  if (!node) {
    std::cout << path << ": No data loaded." << std::endl;
    return false;
  }
  // The observer gets the model before it is attached under root_, so changes it makes are in
  // place from the first frame.
  if (observer_) observer_->OnObjectLoaded(node.get());
  root_->addChild(node.get());
  return true;
}

bool GraphicSceneClass::UnloadObject(const std::string& name) {
  static const char* const kFunction = "GraphicSceneClass::UnloadObject";
  std::cout << "Unload Object: " << name << std::endl;
  if (IsSystemObject(name))
    EndWithReport({kSourceFile, 1293, kFunction}, "False unload Object: " + name + " is system object!", 3);
  FindNamedNodeVisitor v(name);
  v.SearchIn(root_.get());
  if (v.Found().empty()) EndWithReport({kSourceFile, 1302, kFunction}, "Find objects in Root - FALSE! " + name, 3);
  // The list's own reference keeps the node alive while it leaves its parents.
  osg::ref_ptr<osg::Node> node = v.Found().front();
  DetachFromParents(node.get());
  FindNamedNodeVisitor::ClearCache();
  return true;
}

bool GraphicSceneClass::RConnectObjectTo(const std::string& object, const std::string& target) {
  static const char* const kFunction = "GraphicSceneClass::RConnectObjectTo";
  // An object cannot be connected to itself.
  if (object == target) {
    std::cout << "RConnectObjectTo: " << object << "==" << target << std::endl;
    return false;
  }
  if (IsSystemObject(object))
    EndWithReport({kSourceFile, 726, kFunction}, "RConnectObjectTo: " + object + " is system object!", 3);
  if (target == "__NullPlane__" || target == "__CURSOR__")
    EndWithReport({kSourceFile, 731, kFunction}, "RConnectObjectTo: " + target + " is system object!", 3);
  osg::MatrixTransform* node = nullptr;
  osg::MatrixTransform* parent = nullptr;
  osg::Matrixd unused;
  if (!FindTwo(object, target, false, node, parent, unused)) return false;
  // Putting an object under a node of its own subtree would make a cycle.
  for (const osg::NodePath& path : parent->getParentalNodePaths()) {
    for (osg::Node* n : path) {
      if (n == node) {
        std::cout << "RConnectObjectTo: " << target << " is inside " << object << std::endl;
        return false;
      }
    }
  }
  // The extra reference keeps the node alive between leaving its last parent and joining the new
  // one.
  osg::ref_ptr<osg::MatrixTransform> keep = node;
  DetachFromParents(node);
  parent->addChild(node);
  // The old local matrix is dropped, not converted, so the object lands at the target's origin
  // with the target's orientation and scale.
  node->setMatrix(osg::Matrixd::identity());
  return true;
}

bool GraphicSceneClass::Clone(const std::string& source, const std::string& newName, const std::string& suffix) {
  FindNamedNodeVisitor v(source);
  v.SearchIn(root_.get());
  if (v.Found().empty()) {
    std::cout << "Find objects in Root - FALSE! " << source << std::endl;
    return false;
  }
  osg::Node* original = v.Found().front().get();
  if (original->getNumParents() == 0) {
    std::cout << "Clone: " << source << " has no parent" << std::endl;
    return false;
  }
  // Arrays are not in the deep-copy flags, so the clone shares its vertex and texture-coordinate
  // arrays with the source. ArrayEdited in the texture code refreshes both users after an edit.
  const osg::CopyOp flags(osg::CopyOp::DEEP_COPY_OBJECTS | osg::CopyOp::DEEP_COPY_NODES |
                          osg::CopyOp::DEEP_COPY_DRAWABLES | osg::CopyOp::DEEP_COPY_STATESETS |
                          osg::CopyOp::DEEP_COPY_STATEATTRIBUTES | osg::CopyOp::DEEP_COPY_TEXTURES |
                          osg::CopyOp::DEEP_COPY_IMAGES);
  osg::ref_ptr<osg::Node> copy = osg::clone(original, flags);
  if (!copy) return false;
  RenameNodeVisitor rename(suffix);
  copy->accept(rename);
  // newName is set after the rename pass, so the copy's top node carries exactly newName whatever
  // the suffix did.
  copy->setName(newName);
  // The copy is added only under the original's first parent, beside it.
  original->getParent(0)->addChild(copy.get());
  return true;
}

// Climbs first parents and returns the nearest named ancestor. Example: object, then unnamed
// group, then "Room" gives "Room". Without a named ancestor, or when the name is not found, the
// result is empty.
std::string GraphicSceneClass::GetParent(const std::string& name) {
  osg::Node* node = Find(name);
  if (!node) return std::string();
  osg::Node* current = node;
  while (current->getNumParents() > 0) {
    osg::Group* first = current->getParent(0);
    // The viewer's own camera holds the top group; it is not part of the scene.
    if (first->getNumParents() == 0 && first->asCamera()) break;
    if (!first->getName().empty()) return first->getName();
    current = first;
  }
  return std::string();
}

bool GraphicSceneClass::AddShadowedGroup(const std::string& name) {
  osg::ref_ptr<osgShadow::ShadowedScene> shadowed = new osgShadow::ShadowedScene;
  // Receivers are picked by mask bit 1 and casters by bit 2. SetShadowMask with 3 makes a node do
  // both.
  shadowed->setReceivesShadowTraversalMask(1);
  shadowed->setCastsShadowTraversalMask(2);
  osg::ref_ptr<osgShadow::ShadowMap> technique = new osgShadow::ShadowMap;
  technique->setTextureSize(osg::Vec2s(1024, 1024));
  shadowed->setShadowTechnique(technique.get());
  // The named matrix transform inside the shadowed scene is what Find(name) returns, so objects
  // connected to it take part in shadowing.
  osg::ref_ptr<osg::MatrixTransform> group = new osg::MatrixTransform;
  group->setName(name);
  shadowed->addChild(group.get());
  root_->addChild(shadowed.get());
  return true;
}

bool GraphicSceneClass::SetShadowMask(const std::string& name, uint32_t mask) {
  osg::Node* node = Find(name);
  if (!node) return false;
  node->setNodeMask(mask);
  return true;
}

bool GraphicSceneClass::RSetVisible(const std::string& name, bool visible) {
  osg::Node* node = Find(name);
  if (!node) return false;
  // The whole node mask is replaced, so a mask from SetShadowMask is lost whichever way this is
  // called.
  node->setNodeMask(visible ? 0xFFFFFFu : 0u);
  return true;
}
