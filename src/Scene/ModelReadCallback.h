// Every model the scene graph's registry reads, whoever asks (the scene, the older object API,
// skinned characters, paged levels of detail, a model's own references), passes here: the
// scene library's own text formats are read in a copy of the process (IsolatedModelReader.h),
// and every geometry of the result is checked (GeometryCheckVisitor.h); a broken one is left
// out with a line naming the model.
#pragma once

#include <osgDB/Callbacks>
#include <string>

class ModelReadCallback : public osgDB::ReadFileCallback {
 public:
  osgDB::ReaderWriter::ReadResult readNode(const std::string& filename, const osgDB::Options* options) override;
  osgDB::ReaderWriter::ReadResult readObject(const std::string& filename, const osgDB::Options* options) override;

  // Installs one callback on the registry (once per process).
  static void Install();

  // Leaves the broken geometries out of a model read from filename, with a line when any went.
  static void LeaveOutBrokenGeometry(osg::Node& model, const std::string& filename);
};
