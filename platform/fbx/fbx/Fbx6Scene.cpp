#include "fbx/Fbx6Scene.h"

#include <exception>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fbx/Fbx6Geometry.h"
#include "fbx/Fbx6Input.h"
#include "fbx/Fbx6Names.h"
#include "fbx/Fbx6Output.h"
#include "fbx/Fbx6Properties.h"
#include "fbx/Fbx6Takes.h"
#include "fbx/FbxBase64.h"
#include "fbx/FbxBinaryWriter.h"
#include "fbx/FbxFileCheck.h"
#include "fbx/FbxVersion.h"

namespace {

constexpr int kHeaderVersion = 1003;
constexpr int kModelVersion = 232;
constexpr int kMaterialVersion = 102;
constexpr int kTextureVersion = 202;
constexpr int kSkinVersion = 101;
constexpr int kClusterVersion = 100;
constexpr int kSettingsVersion = 1000;
constexpr const char* kSceneRoot = "Model::Scene";
constexpr const char* kDiffuse = "DiffuseColor";

// The properties of a node that place it and show it, which FBX 7 keeps in the Model. FBX 6 keeps
// a camera's, a light's or a mesh's own properties there too, which FBX 7 keeps in the node
// attribute (not made here), and every model writes its limits and IK damping, which nothing of
// the player reads; leaving those out keeps the layout as small as an FBX 7 file's.
constexpr std::string_view kNodeProperties[] = {"QuaternionInterpolate",
                                                "RotationOffset",
                                                "RotationPivot",
                                                "ScalingOffset",
                                                "ScalingPivot",
                                                "RotationOrder",
                                                "RotationSpaceForLimitOnly",
                                                "PreRotation",
                                                "PostRotation",
                                                "RotationActive",
                                                "InheritType",
                                                "GeometricTranslation",
                                                "GeometricRotation",
                                                "GeometricScaling",
                                                "Show",
                                                "DefaultAttributeIndex",
                                                "Lcl Translation",
                                                "Lcl Rotation",
                                                "Lcl Scaling",
                                                "Visibility",
                                                "Visibility Inheritance"};

bool IsNodeProperty(std::string_view name) {
  for (std::string_view n : kNodeProperties)
    if (name == n) return true;
  return false;
}

class Translation {
 public:
  // The FBX 7 layout of a binary file is about as large as the file; of an ASCII one, smaller.
  explicit Translation(const FbxRecords& records)
      : version_(records.Version()), writer_(records.Data().size()), out_(writer_) {}

  std::string Run(const FbxRecords& records, std::string& bytes) {
    Header(records);
    const FbxRecord objects = records.Top("Objects");
    if (const FbxRecord settings = objects.Child("GlobalSettings")) Settings(settings);
    writer_.Begin("Objects");
    writer_.Scope();
    Objects(objects);
    Connections(records.Top("Connections"));
    ModelTextureLinks();
    const std::string why = Fbx6Takes::Translate(
        records.Top("Takes"), version_,
        [this](const std::string& name, FbxRecord& model) {
          const int64_t id = IdOf(name);
          const auto it = models_.find(id);
          if (it == models_.end()) return int64_t{0};
          model = it->second;
          return id;
        },
        out_);
    if (!why.empty()) return why;
    writer_.End();
    out_.WriteConnections();
    bytes = writer_.Finish();
    return std::string();
  }

 private:
  void Header(const FbxRecords& records) {
    writer_.Begin("FBXHeaderExtension");
    out_.Leaf("FBXHeaderVersion", kHeaderVersion);
    out_.Leaf("FBXVersion", FbxBinaryWriter::kVersion);
    if (const FbxRecord creator = records.Top("Creator")) out_.Leaf("Creator", creator.Property(0).Text());
    writer_.End();
  }

  void Settings(FbxRecord settings) {
    writer_.Begin("GlobalSettings");
    out_.Leaf("Version", kSettingsVersion);
    Fbx6Properties::Translate(settings.Child("Properties60"), writer_);
    writer_.End();
  }

  int64_t IdOf(const std::string& full) const {
    const auto it = ids_.find(full);
    return it == ids_.end() ? 0 : it->second;
  }

  // Begins the FBX 7 object of an FBX 6 one, under a new id kept by the object's full name (the
  // first object of a name wins the links). key: its record name, type: its type in FBX 7.
  int64_t BeginObject(FbxRecord o, const char* key, std::string_view type) {
    const std::string full = Fbx6Names::Full(fbx6::Text(o, 0));
    std::string className, name;
    Fbx6Names::Split(full, className, name);
    const int64_t id = out_.NewId();
    if (full != kSceneRoot && !ids_.emplace(full, id).second) twice_.insert(full);
    out_.BeginObject(key, id, name, className, type);
    return id;
  }

  void Objects(FbxRecord objects) {
    for (FbxRecord o : objects.children()) {
      if (o.PropertyCount() < 2 || !fbx6::IsText(o, 0)) continue;
      const std::string_view key = o.Name();
      if (key == "Model")
        Model(o);
      else if (key == "Material")
        Material(o);
      else if (key == "Texture")
        Texture(o);
      else if (key == "Video")
        Video(o);
      else if (key == "Deformer")
        Deformer(o);
    }
  }

  void Model(FbxRecord o) {
    std::string_view type = o.Property(1).Text();
    if (type == "Limb") type = "LimbNode";  // FBX 7's name of a bone
    const int64_t id = BeginObject(o, "Model", type);
    models_.emplace(id, o);
    out_.Leaf("Version", kModelVersion);
    Fbx6Properties::Translate(o.Child("Properties60"), writer_, IsNodeProperty);
    writer_.End();
    if (!Fbx6Geometry::Holds(o)) return;
    const int64_t geometry = out_.NewId();
    Fbx6Geometry::Translate(o, geometry, out_);
    out_.Link(geometry, id);
    geometryOf_[id] = geometry;
    if (const FbxRecord layer = o.Child("LayerElementTexture")) {
      ModelTextures& textures = modelTextures_[id];
      textures.allSame = layer.Child("MappingInformationType").Property(0).Text() == "AllSame";
      textures.ids = fbx6::Integers(layer.Child("TextureId"));
    }
  }

  void Material(FbxRecord o) {
    const int64_t id = BeginObject(o, "Material", "");
    materials_.insert(id);
    out_.Leaf("Version", kMaterialVersion);
    const std::string_view shading = o.Child("ShadingModel").Property(0).Text();
    out_.Leaf("ShadingModel", shading.empty() ? std::string_view("phong") : shading);
    out_.Leaf("MultiLayer", 0);
    Fbx6Properties::Translate(o.Child("Properties60"), writer_);
    writer_.End();
  }

  // Records of the object copied with their first values: texts, or numbers of the count given
  // (0 where missing) as integers or reals.
  void CopyTexts(FbxRecord o, std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (const FbxRecord r = o.Child(n)) out_.Leaf(n, r.Property(0).Text());
  }
  void CopyNumbers(FbxRecord o, const char* n, std::size_t count, bool integers) {
    const FbxRecord r = o.Child(n);
    if (!r) return;
    writer_.Begin(n);
    for (std::size_t i = 0; i < count; ++i)
      if (integers)
        writer_.Int(fbx6::Integer(r, i));
      else
        writer_.Double(fbx6::Number(r, i));
    writer_.End();
  }

  void Texture(FbxRecord o) {
    const int64_t id = BeginObject(o, "Texture", "");
    textures_.insert(id);
    out_.Leaf("Version", kTextureVersion);
    CopyTexts(o, {"Type", "TextureName", "Media", "FileName", "RelativeFilename", "Texture_Alpha_Source"});
    CopyNumbers(o, "ModelUVTranslation", 2, false);
    CopyNumbers(o, "ModelUVScaling", 2, false);
    CopyNumbers(o, "Cropping", 4, true);
    Fbx6Properties::Translate(o.Child("Properties60"), writer_);
    writer_.End();
  }

  void Video(FbxRecord o) {
    BeginObject(o, "Video", o.Property(1).Text());
    CopyTexts(o, {"Type", "FileName", "Filename", "RelativeFilename"});
    Fbx6Properties::Translate(o.Child("Properties60"), writer_);
    std::string content;
    if (Content(o, content)) {
      writer_.Begin("Content");
      writer_.Raw(content);
      writer_.End();
    }
    writer_.End();
  }

  // The picture a video holds: raw bytes in binary files, base64 text (maybe in several strings)
  // in ASCII ones. A picture that does not decode is left out: the file it names is read instead.
  static bool Content(FbxRecord video, std::string& out) {
    const FbxRecord content = video.Child("Content");
    if (!content || content.PropertyCount() == 0) return false;
    if (fbx6::Raw(content, 0, out)) return !out.empty();
    std::string text;
    for (std::size_t i = 0; i < content.PropertyCount(); ++i) text += fbx6::Text(content, i);
    return FbxBase64::Decode(text, out) && !out.empty();
  }

  void Deformer(FbxRecord o) {
    const std::string_view type = o.Property(1).Text();
    if (type != "Skin" && type != "Cluster") return;
    const int64_t id = BeginObject(o, "Deformer", type);
    if (type == "Skin") {
      skins_.insert(id);
      out_.Leaf("Version", kSkinVersion);
      CopyNumbers(o, "Link_DeformAcuracy", 1, false);
      writer_.End();
      return;
    }
    out_.Leaf("Version", kClusterVersion);
    const std::vector<int64_t> indexes = fbx6::Integers(o.Child("Indexes"));
    const std::vector<double> weights = fbx6::Numbers(o.Child("Weights"));
    if (!indexes.empty() || !weights.empty()) {
      writer_.ArrayRecord("Indexes", 'i', indexes);
      writer_.ArrayRecord("Weights", 'd', weights);
    }
    for (const char* matrix : {"Transform", "TransformLink"})
      if (const FbxRecord m = o.Child(matrix)) writer_.ArrayRecord(matrix, 'd', fbx6::Numbers(m));
    writer_.End();
  }

  void Connections(FbxRecord connections) {
    for (FbxRecord c : connections.children()) {
      if (c.Name() != "Connect" || c.PropertyCount() < 3) continue;
      const std::string kind = fbx6::Text(c, 0);
      const std::string parentName = Fbx6Names::Full(fbx6::Text(c, 2));
      const std::string childName = Fbx6Names::Full(fbx6::Text(c, 1));
      const int64_t child = IdOf(childName);
      int64_t parent = parentName == kSceneRoot ? 0 : IdOf(parentName);
      if (child == 0 || (parent == 0 && parentName != kSceneRoot)) continue;
      // The links of two objects of one name both reach the first: the second one's are left
      // out rather than made twice (the file's checks then name what is shared).
      const bool ambiguous = twice_.count(childName) || twice_.count(parentName);
      if (ambiguous &&
          !made_.insert(std::to_string(child) + " " + std::to_string(parent) + " " + fbx6::Text(c, 3)).second)
        continue;
      if (kind == "OP" && c.PropertyCount() > 3) {
        const std::string property = fbx6::Text(c, 3);
        if (property == kDiffuse) textured_.insert(parent);
        out_.Link(child, parent, property);
        continue;
      }
      if (kind != "OO") continue;
      if (textures_.count(child) && modelTextures_.count(parent)) {
        modelTextures_[parent].textures.push_back(child);
        continue;
      }
      if (materials_.count(child)) modelTextures_[parent].materials.push_back(child);
      // A skin deforms the mesh of its model, which FBX 7 keeps in the geometry.
      const auto geometry = geometryOf_.find(parent);
      if (skins_.count(child) && geometry != geometryOf_.end()) parent = geometry->second;
      out_.Link(child, parent);
    }
  }

  // FBX 6.0 hangs textures on the model and picks them per polygon in a layer element; FBX 7
  // puts them on the material's diffuse colour. Each material of such a model gets the texture
  // of its own number (all of them the one texture, when the element picks one for all), and a
  // model without a material gets one.
  void ModelTextureLinks() {
    for (auto& [model, t] : modelTextures_) {
      if (t.textures.empty()) continue;
      if (t.materials.empty()) {
        const int64_t material = out_.NewId();
        out_.BeginObject("Material", material, "", "Material", "");
        out_.Leaf("MultiLayer", 0);
        writer_.End();
        out_.Link(material, model);
        t.materials.push_back(material);
      }
      for (std::size_t m = 0; m < t.materials.size(); ++m) {
        if (textured_.count(t.materials[m])) continue;
        const int64_t pick = t.allSame && !t.ids.empty() ? t.ids[0] : static_cast<int64_t>(m);
        if (pick < 0 || static_cast<std::size_t>(pick) >= t.textures.size()) continue;
        out_.Link(t.textures[static_cast<std::size_t>(pick)], t.materials[m], kDiffuse);
        textured_.insert(t.materials[m]);
      }
    }
  }

  struct ModelTextures {
    bool allSame = false;
    std::vector<int64_t> ids;        // the layer element's texture of each polygon
    std::vector<int64_t> materials;  // in the model's order
    std::vector<int64_t> textures;   // linked to the model, in order
  };

  unsigned version_;
  FbxBinaryWriter writer_;
  Fbx6Output out_;
  std::map<int64_t, ModelTextures> modelTextures_;  // by model, in the file's order of models
  std::unordered_set<int64_t> materials_, textures_, skins_;
  std::unordered_set<int64_t> textured_;  // materials with a diffuse texture
  std::unordered_map<std::string, int64_t> ids_;
  std::unordered_set<std::string> twice_;  // names of more than one object
  std::unordered_set<std::string> made_;   // links of those objects made
  std::unordered_map<int64_t, FbxRecord> models_;
  std::unordered_map<int64_t, int64_t> geometryOf_;  // model to its geometry
};

}  // namespace

std::string Fbx6Scene::Translate(const FbxRecords& records, std::string& out) {
  return Translation(records).Run(records, out);
}

std::string Fbx6Scene::CheckAsSeven(std::string& data) {
  if (!IsSix(FbxVersion::Of(data.data(), data.size()))) return FbxFileCheck::Check(data.data(), data.size());
  FbxRecords records;
  std::string why = records.Read(std::move(data));
  if (!why.empty()) return why;
  std::string seven;
  try {
    why = Translate(records, seven);
  } catch (const std::exception& e) {
    why = std::string("cannot lay out the FBX 6 file as FBX 7: ") + e.what();
  }
  if (!why.empty()) return why;
  data.swap(seven);
  return FbxFileCheck::Check(data.data(), data.size());
}
