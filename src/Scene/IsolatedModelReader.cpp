#include "Scene/IsolatedModelReader.h"

#include <iostream>
#include <osgDB/FileNameUtils>
#include <osgDB/FileUtils>
#include <osgDB/Registry>
#include <sstream>

#include "base/Fatal.h"

namespace {

// The library's binary format, in which a model comes back from the copy; its images travel
// inside it, so that this process reads no file the copy read.
const char* const kBinaryExtension = "osgb";
const char* const kBinaryOptions = "WriteImageHint=IncludeData";

// In the copy: the model read as the registry reads it, written in the binary form.
bool ReadAndWriteBinary(const std::string& filename, const osgDB::Options* options, bool asNode, std::string& bytes) {
  osgDB::Registry* registry = osgDB::Registry::instance();
  // Inside the copy already: the model's own references are read here, plainly.
  registry->setReadFileCallback(nullptr);
  osgDB::ReaderWriter::ReadResult read = asNode ? registry->readNodeImplementation(filename, options)
                                                : registry->readObjectImplementation(filename, options);
  if (!read.getObject()) {
    if (!read.message().empty()) std::cerr << filename << ": " << read.message() << std::endl;
    return false;
  }
  osgDB::ReaderWriter* binary = registry->getReaderWriterForExtension(kBinaryExtension);
  if (!binary) return false;
  osg::ref_ptr<osgDB::Options> writeOptions = new osgDB::Options(kBinaryOptions);
  std::ostringstream out;
  const osgDB::ReaderWriter::WriteResult written =
      read.getNode() ? binary->writeNode(*read.getNode(), out, writeOptions.get())
                     : binary->writeObject(*read.getObject(), out, writeOptions.get());
  if (!written.success()) return false;
  bytes = out.str();
  return true;
}

// The readers' libraries, loaded here once rather than by every copy: the text readers' plugin
// and, through a read of nothing, the old format's class readers, which it loads at its first
// read.
void LoadReaders() {
  static const bool loaded = [] {
    if (osgDB::ReaderWriter* old = osgDB::Registry::instance()->getReaderWriterForExtension("osg")) {
      std::istringstream nothing;
      old->readNode(nothing);
    }
    return true;
  }();
  (void)loaded;
}

}  // namespace

namespace IsolatedModelReader {

// A legitimate model reads in well under this time and memory, and says little doing it; a
// broken one that reads on and on says so with an error line for every element it cannot read.
Platform::ChildLimits Limits() {
  Platform::ChildLimits limits;
  limits.seconds = 60.0;
  limits.memoryBytes = 2ull << 30;
  limits.outputBytes = 1u << 20;
  limits.shownOutputBytes = 16u << 10;
  return limits;
}

bool ReadsInChild(const std::string& filename) {
  const std::string ext = osgDB::getLowerCaseFileExtension(filename);
  return ext == "osg" || ext == "osgt";
}

osgDB::ReaderWriter::ReadResult Read(const std::string& filename, const osgDB::Options* options, bool asNode,
                                     const Platform::ChildLimits& limits) {
  using ReadResult = osgDB::ReaderWriter::ReadResult;
  const std::string found = osgDB::findDataFile(filename, options);
  if (found.empty()) return ReadResult(ReadResult::FILE_NOT_FOUND);
  osgDB::ReaderWriter* binary = osgDB::Registry::instance()->getReaderWriterForExtension(kBinaryExtension);
  if (!binary) return ReadResult(ReadResult::ERROR_IN_READING_FILE);
  LoadReaders();
  const Platform::ChildResult child = Platform::RunInChild(
      [&](std::string& bytes) { return ReadAndWriteBinary(filename, options, asNode, bytes); }, limits);
  if (child.end == Platform::ChildEnd::Refused) return ReadResult(ReadResult::FILE_NOT_HANDLED);
  if (child.end != Platform::ChildEnd::Done) {
    Warn(filename, ": its reader ", Platform::DescribeChildEnd(child, limits), "; the model is left out");
    return ReadResult(ReadResult::ERROR_IN_READING_FILE);
  }
  // The model's own references are looked up beside it, as its reader would.
  osg::ref_ptr<osgDB::Options> local =
      options ? static_cast<osgDB::Options*>(options->clone(osg::CopyOp::SHALLOW_COPY)) : new osgDB::Options;
  local->getDatabasePathList().push_front(osgDB::getFilePath(found));
  std::istringstream in(child.bytes);
  return asNode ? binary->readNode(in, local.get()) : binary->readObject(in, local.get());
}

}  // namespace IsolatedModelReader
