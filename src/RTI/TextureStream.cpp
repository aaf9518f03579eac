/*
 * Finds the named node below root, searches its subtree for the first texture on the given unit,
 * and replaces that texture's image with one read from the stream by the reader registered for the
 * extension.
 */
#include "RTI/TextureStream.h"

#include <iostream>
#include <osg/Geode>
#include <osg/NodeVisitor>
#include <osg/Texture>
#include <osgDB/Registry>

#include "Scene/Graphic/FindNamedNodeVisitor.h"

namespace {

// The first texture of a unit in the state sets of a subtree, nodes and drawables alike.
class FirstTextureVisitor : public osg::NodeVisitor {
 public:
  explicit FirstTextureVisitor(unsigned unit) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), unit_(unit) {}
  void apply(osg::Node& node) override {
    Check(node.getStateSet());
    if (!texture) traverse(node);
  }
  // A geode's own state set is checked before its drawables', and its children are visited only
  // when neither holds a texture.
  void apply(osg::Geode& geode) override {
    Check(geode.getStateSet());
    for (unsigned i = 0; i < geode.getNumDrawables() && !texture; ++i) Check(geode.getDrawable(i)->getStateSet());
    if (!texture) traverse(geode);
  }
  osg::Texture* texture = nullptr;

 private:
  void Check(osg::StateSet* s) {
    if (!s || texture) return;
    // The cast gives null when the unit holds something other than an osg::Texture, so the search
    // continues.
    texture = dynamic_cast<osg::Texture*>(s->getTextureAttribute(unit_, osg::StateAttribute::TEXTURE));
  }
  unsigned unit_;
};

}  // namespace

bool SetTextureFromStream(osg::Node* root, const std::string& name, std::istream& in, const std::string& extension,
                          unsigned unit) {
  FindNamedNodeVisitor find(name);
  if (root) root->accept(find);
  if (find.Found().empty()) {
    std::cout << "Error to find 3d-object in root: " << name << std::endl;
    return false;
  }
  if (find.Found().size() > 1) std::cout << "Warning: Duplicate names - " << name << std::endl;
  FirstTextureVisitor textures(unit);
  find.Found().front()->accept(textures);
  // Without a matching texture the stream is never read.
  if (!textures.texture) return true;
  osgDB::ReaderWriter* reader = osgDB::Registry::instance()->getReaderWriterForExtension(extension);
  osg::ref_ptr<osg::Image> image = reader ? reader->readImage(in).getImage() : nullptr;
  if (!image) {
    std::cout << "NOT find image file for texture";
    return false;
  }
  // dirty marks the image as modified so the new pixels are uploaded again.
  image->dirty();
  textures.texture->setImage(0, image.get());
  return true;
}
