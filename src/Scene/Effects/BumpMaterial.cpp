/*
 * Sets up normal-mapped materials on loaded models. apply reads each description on the model, and
 * ParseDescription turns it into a MaterialData. ApplyMaterial then finds the geometries whose
 * state set is named like the material, and SetupGeometry prepares each one. That preparation
 * checks the input, generates tangents and binormals into attributes 6 and 7 (which match the
 * bindings CreateProgram makes), swaps in a copied state set with the material uniforms, and adds
 * up to four light uniforms gathered by FindLights and WorldCoordOfNodeVisitor. Every geometry
 * shares the one program built in the constructor.
 */
#include "Scene/Effects/BumpMaterial.h"

#include <cstdlib>
#include <iostream>
#include <osg/Uniform>
#include <osgDB/FileUtils>
#include <osgUtil/TangentSpaceGenerator>

#include "Scene/Effects/TangentInput.h"

bool LoadShaderFile(osg::Shader* shader, const std::string& file) {
  const std::string path = osgDB::findDataFile(file);
  if (path.empty()) {
    std::cout << "File \"" << file << "\" not found." << std::endl;
    return false;
  }
  return shader->loadShaderSourceFromFile(path);
}

// The program is built once, when the object is created, and is shared by every geometry this
// object sets up.
BumpMaterial::BumpMaterial() : program_(new osg::ref_ptr<osg::Program>(CreateProgram("relief"))) {}

// The program reference is released before its holder is freed.
BumpMaterial::~BumpMaterial() {
  *program_ = nullptr;
  delete program_;
}

void BumpMaterial::LoadShader(osg::Shader* shader, const std::string& file) {
  if (LoadShaderFile(shader, file)) std::cout << "Shader \"" << file << "\" loaded." << std::endl;
}

// A shader that is not found is still added to the program, left empty, with only the printed line
// to show it.
osg::ref_ptr<osg::Program> BumpMaterial::CreateProgram(const std::string& name) {
  osg::ref_ptr<osg::Program> program = new osg::Program;
  program->setName(name);
  osg::ref_ptr<osg::Shader> vert = new osg::Shader(osg::Shader::VERTEX);
  LoadShader(vert.get(), "shaders/bump/" + name + ".vert");
  program->addShader(vert.get());
  osg::ref_ptr<osg::Shader> frag = new osg::Shader(osg::Shader::FRAGMENT);
  LoadShader(frag.get(), "shaders/bump/" + name + ".frag");
  program->addShader(frag.get());
  // These locations must stay equal to the attribute indices in SetupGeometry.
  program->addBindAttribLocation("tangent", 6);
  program->addBindAttribLocation("binormal", 7);
  return program;
}

namespace {

// The text from one position up to another (npos: the end), empty past the end.
std::string Field(const std::string& d, size_t from, size_t to) {
  // For example, with d = "Name\tWall\n", from 5 and to 9 give "Wall".
  if (from > d.size()) return std::string();
  return d.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

}  // namespace

// The first line is skipped as a header, and each later line is read as key, tab, fields. For
// example, "Map\tBump\t2\t1.5" gives bumpUnit 2, bumpDepth 1.5 and bumpSeen. Without a fourth
// field, the default amount stays.
bool BumpMaterial::ParseDescription(const std::string& d, MaterialData& out) {
  out = MaterialData();
  // Only the bare marker with nothing after it is refused; the marker followed by a line end goes
  // on to the empty loop and succeeds.
  if (d == "# osgmaxexp material data") return false;
  const size_t firstEnd = d.find('\n');
  if (firstEnd == std::string::npos) return false;
  size_t pos = firstEnd + 1;
  while (pos < d.size()) {
    // The key runs to the next tab wherever it is, even past this line's end.
    const size_t tab = d.find('\t', pos);
    if (tab == std::string::npos) break;
    const size_t lineEnd = d.find('\n', pos);
    const std::string key = d.substr(pos, tab - pos);
    if (key == "Name") {
      out.name = Field(d, tab + 1, lineEnd);
    } else if (key == "Map") {
      const size_t tab2 = d.find('\t', tab + 1);
      const std::string kind = Field(d, tab + 1, tab2);
      // Other map kinds, and a kind with no unit field after it, leave out unchanged.
      if ((kind == "Bump" || kind == "Specular") && tab2 != std::string::npos) {
        const size_t tab3 = d.find('\t', tab2 + 1);
        const int unit = std::atoi(Field(d, tab2 + 1, tab3).c_str());
        const bool hasAmount = tab3 != std::string::npos;
        // The amount field runs to the next tab, so it may span a line end; atof stops at the
        // first non-number, so "1.5\nName" still reads as 1.5.
        const float amount =
            hasAmount ? static_cast<float>(std::atof(Field(d, tab3 + 1, d.find('\t', tab3 + 1)).c_str())) : 0.0f;
        if (kind == "Bump") {
          out.bumpUnit = unit;
          if (hasAmount) out.bumpDepth = amount;
          out.bumpSeen = true;
        } else {
          out.specularUnit = unit;
          if (hasAmount) out.specularFactor = amount;
        }
      }
    }
    // A last line without a line end ends the walk.
    if (lineEnd == std::string::npos) break;
    pos = lineEnd + 1;
  }
  return true;
}

void BumpMaterial::apply(osg::Node* model) {
  if (!model) return;
  const osg::Node::DescriptionList descriptions = model->getDescriptions();
  for (const std::string& d : descriptions) {
    MaterialData data;
    // A description with only a specular map sets up nothing.
    if (ParseDescription(d, data) && data.bumpSeen) ApplyMaterial(model, data);
  }
}

void BumpMaterial::ApplyMaterial(osg::Node* model, const MaterialData& data) {
  FindGeometryByMaterialName find(data.name);
  model->accept(find);
  for (osg::Geometry* g : find.result) SetupGeometry(g, data);
}

void BumpMaterial::SetupGeometry(osg::Geometry* geometry, const MaterialData& data) {
  // The generator's input is checked before it runs, not its output: a short coordinate or
  // normal array or a stray index makes it read past the arrays while loading. Such a geometry
  // is left plain with a line instead of taking the player down; the check deliberately comes
  // ahead of the set-up steps that the exporter's materials call for.
  switch (CheckTangentInput(*geometry, data.bumpUnit)) {
    case TangentInput::Fits:
      break;
    case TangentInput::NoCoordinates:
      std::cout << "Bump: no texture coordinates on unit " << data.bumpUnit << std::endl;
      return;
    case TangentInput::CoordinatesMismatch:
      std::cout << "Bump: texture coordinates on unit " << data.bumpUnit << " do not match the vertices" << std::endl;
      return;
    case TangentInput::NormalsMismatch:
      std::cout << "Bump: normals do not match the vertices" << std::endl;
      return;
  }
  osg::ref_ptr<osgUtil::TangentSpaceGenerator> tsg = new osgUtil::TangentSpaceGenerator;
  tsg->generate(geometry, data.bumpUnit);
  // Indices 6 and 7 are the locations bound in CreateProgram.
  geometry->setVertexAttribArray(6, tsg->getTangentArray(), osg::Array::BIND_PER_VERTEX);
  geometry->setVertexAttribArray(7, tsg->getBinormalArray(), osg::Array::BIND_PER_VERTEX);

  osg::StateSet* old = geometry->getStateSet();
  // The copy goes on this geometry alone, so other geometries that share the old state set keep it
  // unchanged.
  osg::ref_ptr<osg::StateSet> ss = old ? new osg::StateSet(*old, osg::CopyOp::SHALLOW_COPY) : new osg::StateSet;
  geometry->setStateSet(ss.get());
  // The colour map is always read from unit 0.
  ss->addUniform(new osg::Uniform("colorMap", 0), osg::StateAttribute::ON);
  ss->addUniform(new osg::Uniform("normalMap", data.bumpUnit), osg::StateAttribute::ON);
  if (data.specularUnit >= 0) {
    ss->addUniform(new osg::Uniform("specularMap", data.specularUnit), osg::StateAttribute::ON);
    ss->addUniform(new osg::Uniform("specular_factor", data.specularFactor), osg::StateAttribute::ON);
  } else {
    ss->addUniform(new osg::Uniform("specular_factor", 0.0f), osg::StateAttribute::ON);
  }
  // The depth is scaled down; for example, 1.5 becomes 0.0075.
  ss->addUniform(new osg::Uniform("bump_depth", data.bumpDepth * 0.005f), osg::StateAttribute::ON);
  // getOrCreateStateSet there returns the copy set just above, so the light uniforms land beside
  // the material ones.
  SetLightUniforms(geometry);
  ss->setAttributeAndModes(program_->get(), osg::StateAttribute::ON);
  ss->setMode(GL_ALPHA_TEST, osg::StateAttribute::OFF);
  ss->setMode(GL_BLEND, osg::StateAttribute::OFF);
  ss->setRenderingHint(osg::StateSet::DEFAULT_BIN);
}

void BumpMaterial::SetLightUniforms(osg::Geometry* geometry) {
  // Lights are searched only from the first parent.
  if (geometry->getNumParents() == 0) {
    std::cout << "Bump: error to find geometry parent node" << std::endl;
    return;
  }
  FindLights lights;
  geometry->getParent(0)->accept(lights);
  // There are four fixed slots: lights past the fourth are ignored, and empty slots stay zero in
  // colour and position.
  osg::ref_ptr<osg::Uniform> colours = new osg::Uniform(osg::Uniform::FLOAT_VEC4, "omni_lights_color", 4);
  osg::ref_ptr<osg::Uniform> positions = new osg::Uniform(osg::Uniform::FLOAT_VEC3, "omni_lights_positions", 4);
  for (unsigned i = 0; i < 4; ++i) {
    osg::Vec4 colour(0, 0, 0, 0);
    osg::Vec3 position(0, 0, 0);
    if (i < lights.result.size()) {
      osg::LightSource* ls = lights.result[i];
      if (const osg::Light* light = ls->getLight()) {
        const osg::Vec4 d = light->getDiffuse();
        colour.set(d.r(), d.g(), d.b(), 140.0f);
      }
      WorldCoordOfNodeVisitor where;
      ls->accept(where);
      // The position is the translation of the light source's world matrix.
      position = where.matrix.getTrans();
    }
    colours->setElement(i, colour);
    positions->setElement(i, position);
  }
  osg::StateSet* ss = geometry->getOrCreateStateSet();
  ss->addUniform(colours.get(), osg::StateAttribute::ON);
  ss->addUniform(positions.get(), osg::StateAttribute::ON);
}

FindGeometryByMaterialName::FindGeometryByMaterialName(const std::string& m)
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), material(m) {}

void FindGeometryByMaterialName::apply(osg::Geode& geode) {
  for (unsigned i = 0; i < geode.getNumDrawables(); ++i) {
    osg::Geometry* g = geode.getDrawable(i)->asGeometry();
    if (!g) continue;
    // Every geometry visited gets a state set created if it had none.
    const std::string& ssName = g->getOrCreateStateSet()->getName();
    // The state set name must occur in the material name, and the material may be at most one
    // character longer; for example, "Wall\r" matches "Wall".
    if (material.find(ssName) != std::string::npos && material.size() <= ssName.size() + 1) result.push_back(g);
  }
}

FindLights::FindLights() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_PARENTS) {}

void FindLights::apply(osg::Geode& geode) { traverse(geode); }

// At each group on the way up, its whole subtree is searched for lights before the walk continues
// to the group's parents.
void FindLights::apply(osg::Group& group) {
  for (unsigned i = 0; i < group.getNumChildren(); ++i) group.getChild(i)->accept(inChildren);
  traverse(group);
}

FindLights::FindInChildren::FindInChildren(std::vector<osg::LightSource*>* r)
    : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), result(r) {}

// Plain nodes and geodes end the descent, so lights under them are not found.
void FindLights::FindInChildren::apply(osg::Node&) {}
void FindLights::FindInChildren::apply(osg::Geode&) {}
// The light is recorded without descending below it.
void FindLights::FindInChildren::apply(osg::LightSource& light) { result->push_back(&light); }

// A transform is entered only while the flag is set; entering any group clears it for the subtree
// and sets it again afterwards.
void FindLights::FindInChildren::apply(osg::MatrixTransform& node) {
  if (transformFlag) EnterGroup(node);
}

void FindLights::FindInChildren::apply(osg::Group& group) { EnterGroup(group); }

void FindLights::FindInChildren::EnterGroup(osg::Group& group) {
  transformFlag = false;
  traverse(group);
  transformFlag = true;
}

WorldCoordOfNodeVisitor::WorldCoordOfNodeVisitor() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_PARENTS) {}

void WorldCoordOfNodeVisitor::apply(osg::Node& node) {
  // After the first root is reached, the other parent branches are ignored.
  if (done) return;
  if (node.getNumParents() == 0) {
    // The path runs from the node the walk started at up to here: turn it root first.
    const osg::NodePath& up = getNodePath();
    // For example, the path [light, T, root] becomes [root, T, light]; cameras on it are ignored.
    const osg::NodePath down(up.rbegin(), up.rend());
    matrix = osg::computeLocalToWorld(down, true);
    done = true;
    return;
  }
  traverse(node);
}
