// The scene library's own text model formats (.osg and .osgt) trust their input: a mutated file
// smashes the reader's stack, reads a state mode or an array element that is not there, or
// reads a claimed billion elements one error line at a time. Writing a checker for everything
// those readers accept would mean writing the readers again, so they run in a copy of the
// process instead (Platform::RunInChild), within time, memory and output limits, and hand the
// model back in the library's binary form, which this process reads from what its own copy
// wrote. A crash, hang or flood there costs the model, never the run.
#pragma once

#include <osgDB/ReaderWriter>
#include <string>

#include "os/ChildWork.h"

class IsolatedModelReader {
 public:
  // The limits a model's copy runs within.
  static Platform::ChildLimits Limits();

  explicit IsolatedModelReader(const Platform::ChildLimits& limits = Limits());

  // Whether the file is of a format read in a copy of the process.
  static bool ReadsInChild(const std::string& filename);

  // Reads the file in a copy of the process. A failed copy is reported in one line naming the
  // file; the result then holds no object.
  osgDB::ReaderWriter::ReadResult Read(const std::string& filename, const osgDB::Options* options, bool asNode);

 private:
  Platform::ChildServer server_;
};
