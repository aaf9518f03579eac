// Every model the scene graph's registry reads, whoever asks (the scene, the older object API,
// skinned characters, paged levels of detail, a model's own references), passes here: the
// scene library's own text formats are read in a copy of the process (IsolatedModelReader.h),
// a model whose graph no traversal would get through is refused (GraphShape.h), and every
// geometry of the result is checked (GeometryCheckVisitor.h); a broken one is left out. Either
// way a line names the model.
#pragma once

#include <osgDB/Callbacks>
#include <string>

#include "Scene/IsolatedModelReader.h"

class ModelReadCallback : public osgDB::ReadFileCallback {
 public:
  osgDB::ReaderWriter::ReadResult readNode(const std::string& filename, const osgDB::Options* options) override;
  osgDB::ReaderWriter::ReadResult readObject(const std::string& filename, const osgDB::Options* options) override;

  // Installs one callback on the registry (once per process).
  static void Install();

  // What every read model goes through: the model refused (result without object) or its
  // broken geometries left out, with a line naming the file when either happens.
  static osgDB::ReaderWriter::ReadResult Checked(osgDB::ReaderWriter::ReadResult result, const std::string& filename);

  // Leaves the broken geometries out of a model read from filename, with a line when any went.
  static void LeaveOutBrokenGeometry(osg::Node& model, const std::string& filename);

 private:
  IsolatedModelReader isolated_;
};
