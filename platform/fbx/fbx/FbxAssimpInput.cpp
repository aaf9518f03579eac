#include "fbx/FbxAssimpInput.h"

#include <unordered_set>

#include "fbx/FbxEmbeddedContent.h"

namespace {

bool IsTakeObject(std::string_view kind) {
  return kind == "AnimationStack" || kind == "AnimationLayer" || kind == "AnimationCurveNode" ||
         kind == "AnimationCurve";
}

}  // namespace

std::string FbxAssimpInput::Make(const FbxRecords& file) {
  std::unordered_set<int64_t> takes;
  const FbxRecord objects = file.Top("Objects");
  for (FbxRecord o : objects.children())
    if (IsTakeObject(o.Name())) takes.insert(o.Property(0).integer);
  const FbxRecord connections = file.Top("Connections");
  const bool repair = FbxEmbeddedContent::NeedsRepair(file);
  if (takes.empty() && !file.Top("Takes") && !repair) return std::string();
  std::string bytes = file.Without([&](const FbxRecord& r) {
    const FbxRecord parent = r.Parent();
    if (parent == file.Root()) return r.Name() == "Takes";
    if (parent == objects) return IsTakeObject(r.Name());
    return parent == connections && r.PropertyCount() >= 3 && takes.count(r.Property(1).integer) > 0;
  });
  if (repair) FbxEmbeddedContent::Repair(file, bytes);
  return bytes;
}
