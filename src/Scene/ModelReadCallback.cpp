/*
 * Hooks every file read of the registry: each read goes to the isolated reader or to the default
 * callback, and every result then passes through Checked. Checked refuses a node whose graph shape
 * is reported as a problem, and otherwise strips broken geometry in place. Reads are checked only
 * after Install has run.
 */
#include "Scene/ModelReadCallback.h"

#include <osgDB/Registry>

#include "Scene/Graphic/GeometryCheckVisitor.h"
#include "Scene/Graphic/GraphShape.h"
#include "Scene/IsolatedModelReader.h"
#include "base/Fatal.h"

osgDB::ReaderWriter::ReadResult ModelReadCallback::readNode(const std::string& filename,
                                                            const osgDB::Options* options) {
  // The last argument says whether a node or a general object is wanted.
  if (IsolatedModelReader::ReadsInChild(filename)) return Checked(isolated_.Read(filename, options, true), filename);
  return Checked(osgDB::ReadFileCallback::readNode(filename, options), filename);
}

osgDB::ReaderWriter::ReadResult ModelReadCallback::readObject(const std::string& filename,
                                                              const osgDB::Options* options) {
  if (IsolatedModelReader::ReadsInChild(filename)) return Checked(isolated_.Read(filename, options, false), filename);
  return Checked(osgDB::ReadFileCallback::readObject(filename, options), filename);
}

void ModelReadCallback::Install() {
  osgDB::Registry* registry = osgDB::Registry::instance();
  // The type check keeps a repeated call from replacing the installed callback, so the registry
  // keeps one.
  if (!dynamic_cast<ModelReadCallback*>(registry->getReadFileCallback()))
    registry->setReadFileCallback(new ModelReadCallback);
}

void ModelReadCallback::LeaveOutBrokenGeometry(osg::Node& model, const std::string& filename) {
  GeometryCheckVisitor check;
  model.accept(check);
  std::string problem;
  const size_t left = check.LeaveOutBroken(problem);
  // No line is printed when nothing was left out; otherwise 1 gives "1 geometry" and 3 gives "3
  // geometries".
  if (left == 0) return;
  Warn(filename, ": ", left, left == 1 ? " geometry" : " geometries",
       " left out, their primitives or arrays do not fit their vertices (the first ", problem, ")");
}

osgDB::ReaderWriter::ReadResult ModelReadCallback::Checked(osgDB::ReaderWriter::ReadResult result,
                                                           const std::string& filename) {
  osg::Node* node = result.getNode();
  // Results without a node, such as failed reads or objects that are not nodes, pass through
  // unchecked.
  if (!node) return result;
  const std::string shape = GraphShapeProblem(*node);
  if (!shape.empty()) {
    Warn(filename, ": the model has ", shape, "; it is left out");
    TakeApart(*node);
    return osgDB::ReaderWriter::ReadResult(osgDB::ReaderWriter::ReadResult::ERROR_IN_READING_FILE);
  }
  LeaveOutBrokenGeometry(*node, filename);
  return result;
}
