#include "fbx/FbxFileCheck.h"

#include "fbx/FbxBinaryCheck.h"
#include "fbx/FbxConnectionDepth.h"
#include "fbx/FbxTextCheck.h"

std::string FbxFileCheck::Check(const char* data, std::size_t size) {
  FbxConnectionDepth links;
  const std::string why = FbxBinaryCheck::IsBinary(data, size) ? FbxBinaryCheck::Check(data, size, links)
                                                               : FbxTextCheck::Check(data, size, links);
  return why.empty() ? links.Check() : why;
}
