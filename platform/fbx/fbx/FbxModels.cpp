/*
 * Builds the model tree of an FBX file from its Objects and Connections records. Each Model object
 * becomes an entry of models_, found by id through byId_, with its transform started from the
 * Definitions template and overlaid by its own properties. Object links then set each parent, and
 * any model still without a parent hangs below the root at index 0.
 */
#include "fbx/FbxModels.h"

#include "fbx/FbxAsciiNames.h"

namespace {

constexpr char kRootName[] = "RootNode";

}  // namespace

std::string FbxModels::ObjectName(std::string_view stored, bool binary) {
  if (binary) {
    // Binary names put the class after a \0\1 separator; when there is none, npos keeps the whole
    // name.
    const std::size_t cut = stored.find(std::string_view("\0\1", 2));
    return std::string(stored.substr(0, cut));
  }
  const std::size_t cut = stored.find("::");
  return FbxAsciiNames::Decode(std::string(cut == std::string_view::npos ? stored : stored.substr(cut + 2)));
}

FbxModels::FbxModels(const FbxRecords& file) {
  ReadTemplate(file);
  Model root;
  root.name = kRootName;
  models_.push_back(root);
  // Id 0 maps to the root, so links that name the scene itself place a model there.
  byId_[0] = 0;
  for (FbxRecord object : file.Top("Objects").children()) {
    if (object.Name() != "Model" || object.PropertyCount() < 3) continue;
    Model m;
    m.id = static_cast<uint64_t>(object.Property(0).integer);
    // An id of 0 would collide with the root, and a repeated id keeps its first object.
    if (m.id == 0 || byId_.count(m.id)) continue;
    m.name = ObjectName(object.Property(1).Text(), file.IsBinary());
    m.type = std::string(object.Property(2).Text());
    m.transform = template_;
    m.transform.Read(object.Child("Properties70"));
    byId_[m.id] = static_cast<int>(models_.size());
    models_.push_back(std::move(m));
  }
  for (FbxRecord c : file.Top("Connections").children()) {
    if (c.Name() != "C" || c.PropertyCount() < 3 || c.Property(0).Text() != "OO") continue;
    const int child = Find(static_cast<uint64_t>(c.Property(1).integer));
    const int parent = Find(static_cast<uint64_t>(c.Property(2).integer));
    // Index 0 is the root, which never moves; a model that already has a parent keeps its first
    // link.
    if (child <= 0 || parent < 0 || models_[child].parent >= 0 || child == parent) continue;
    // A link that would hang a model below itself is left out: the model stays where it was.
    bool loop = false;
    // Walks up from the new parent, and meeting the child means a cycle: with A below B, a link
    // putting B below A starts at A, reaches B and is skipped.
    for (int p = parent; p >= 0 && !loop; p = models_[p].parent) loop = p == child;
    if (loop) continue;
    models_[child].parent = parent;
  }
  // Children lists follow index order, which is the order of the Model records in the file.
  for (std::size_t i = 1; i < models_.size(); ++i) {
    if (models_[i].parent < 0) models_[i].parent = 0;
    models_[models_[i].parent].children.push_back(static_cast<int>(i));
  }
}

int FbxModels::Find(uint64_t id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? -1 : found->second;
}

// The Definitions' property template of models: the values a model does not write itself.
void FbxModels::ReadTemplate(const FbxRecords& file) {
  for (FbxRecord type : file.Top("Definitions").children()) {
    if (type.Name() != "ObjectType" || type.Property(0).Text() != "Model") continue;
    for (FbxRecord t : type.children())
      if (t.Name() == "PropertyTemplate") template_.Read(t.Child("Properties70"));
  }
}
