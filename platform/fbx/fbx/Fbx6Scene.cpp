#include "fbx/Fbx6Scene.h"

#include <map>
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

class Translation {
 public:
  explicit Translation(unsigned version) : version_(version) {}

  std::string Run(const FbxRecords& records, std::string& bytes) {
    std::vector<FbxOutRecord> top;
    top.push_back(Header(records));
    const FbxRecord objects = records.Top("Objects");
    if (const FbxRecord settings = objects.Child("GlobalSettings")) top.push_back(Settings(settings));
    Objects(objects);
    Connections(records.Top("Connections"));
    ModelTextureLinks();
    const std::string why = Fbx6Takes::Translate(
        records.Top("Takes"), version_, [this](const std::string& n) { return IdOf(n); }, out_);
    if (!why.empty()) return why;
    top.push_back(std::move(out_.Objects()));
    top.push_back(std::move(out_.Connections()));
    bytes = FbxBinaryWriter::Write(top);
    return std::string();
  }

 private:
  FbxOutRecord Header(const FbxRecords& records) const {
    FbxOutRecord header("FBXHeaderExtension");
    header.Add("FBXHeaderVersion", {FbxOutValue::Int(kHeaderVersion)});
    header.Add("FBXVersion", {FbxOutValue::Int(FbxBinaryWriter::kVersion)});
    if (const FbxRecord creator = records.Top("Creator"))
      header.Add("Creator", {FbxOutValue::String(fbx6::Text(creator, 0))});
    return header;
  }

  static FbxOutRecord Settings(FbxRecord settings) {
    FbxOutRecord out("GlobalSettings");
    out.Add("Version", {FbxOutValue::Int(kSettingsVersion)});
    out.Add(Fbx6Properties::Translate(settings.Child("Properties60")));
    return out;
  }

  int64_t IdOf(const std::string& full) const {
    const auto it = ids_.find(full);
    return it == ids_.end() ? 0 : it->second;
  }

  // The FBX 7 object of an FBX 6 one, under a new id kept by the object's full name (the first
  // object of a name wins the links). key: its record name, type: its type in FBX 7.
  FbxOutRecord& NewObject(FbxRecord o, const char* key, const std::string& type, int64_t& id) {
    const std::string full = Fbx6Names::Full(fbx6::Text(o, 0));
    std::string className, name;
    Fbx6Names::Split(full, className, name);
    id = out_.NewId();
    if (full != kSceneRoot) ids_.emplace(full, id);
    return out_.Object(key, id, name, className, type);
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
    std::string type = fbx6::Text(o, 1);
    if (type == "Limb") type = "LimbNode";  // FBX 7's name of a bone
    int64_t id = 0;
    FbxOutRecord& model = NewObject(o, "Model", type, id);
    model.Add("Version", {FbxOutValue::Int(kModelVersion)});
    model.Add(Fbx6Properties::Translate(o.Child("Properties60")));
    if (!Fbx6Geometry::Holds(o)) return;
    const int64_t geometry = out_.NewId();
    Fbx6Geometry::Translate(o, geometry, "", out_);
    out_.Link(geometry, id);
    geometryOf_[id] = geometry;
    if (const FbxRecord layer = o.Child("LayerElementTexture")) {
      ModelTextures& textures = modelTextures_[id];
      textures.allSame = fbx6::FirstText(layer.Child("MappingInformationType")) == "AllSame";
      textures.ids = fbx6::Integers(layer.Child("TextureId"));
    }
  }

  void Material(FbxRecord o) {
    int64_t id = 0;
    FbxOutRecord& material = NewObject(o, "Material", "", id);
    materials_.insert(id);
    material.Add("Version", {FbxOutValue::Int(kMaterialVersion)});
    const std::string shading = fbx6::FirstText(o.Child("ShadingModel"));
    material.Add("ShadingModel", {FbxOutValue::String(shading.empty() ? "phong" : shading)});
    material.Add("MultiLayer", {FbxOutValue::Int(0)});
    material.Add(Fbx6Properties::Translate(o.Child("Properties60")));
  }

  // The named record's first values: texts, numbers of the count given (0 where missing) or integers.
  static void CopyTexts(FbxOutRecord& out, FbxRecord o, std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (const FbxRecord r = o.Child(n)) out.Add(n, {FbxOutValue::String(fbx6::Text(r, 0))});
  }
  static void CopyNumbers(FbxOutRecord& out, FbxRecord o, const char* n, std::size_t count, bool integers) {
    const FbxRecord r = o.Child(n);
    if (!r) return;
    std::vector<FbxOutValue> values;
    for (std::size_t i = 0; i < count; ++i)
      values.push_back(integers ? FbxOutValue::Int(fbx6::Integer(r, i)) : FbxOutValue::Double(fbx6::Number(r, i)));
    out.Add(n, std::move(values));
  }

  void Texture(FbxRecord o) {
    int64_t id = 0;
    FbxOutRecord& texture = NewObject(o, "Texture", "", id);
    textures_.insert(id);
    texture.Add("Version", {FbxOutValue::Int(kTextureVersion)});
    CopyTexts(texture, o, {"Type", "TextureName", "Media", "FileName", "RelativeFilename", "Texture_Alpha_Source"});
    CopyNumbers(texture, o, "ModelUVTranslation", 2, false);
    CopyNumbers(texture, o, "ModelUVScaling", 2, false);
    CopyNumbers(texture, o, "Cropping", 4, true);
    texture.Add(Fbx6Properties::Translate(o.Child("Properties60")));
  }

  void Video(FbxRecord o) {
    int64_t id = 0;
    FbxOutRecord& video = NewObject(o, "Video", fbx6::Text(o, 1), id);
    CopyTexts(video, o, {"Type", "FileName", "Filename", "RelativeFilename"});
    video.Add(Fbx6Properties::Translate(o.Child("Properties60")));
    std::string content;
    if (Content(o, content)) video.Add("Content", {FbxOutValue::Raw(std::move(content))});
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
    const std::string type = fbx6::Text(o, 1);
    if (type != "Skin" && type != "Cluster") return;
    int64_t id = 0;
    FbxOutRecord& deformer = NewObject(o, "Deformer", type, id);
    if (type == "Skin") {
      skins_.insert(id);
      deformer.Add("Version", {FbxOutValue::Int(kSkinVersion)});
      CopyNumbers(deformer, o, "Link_DeformAcuracy", 1, false);
      return;
    }
    deformer.Add("Version", {FbxOutValue::Int(kClusterVersion)});
    std::vector<int64_t> indexes = fbx6::Integers(o.Child("Indexes"));
    std::vector<double> weights = fbx6::Numbers(o.Child("Weights"));
    if (!indexes.empty() || !weights.empty()) {
      deformer.Add("Indexes", {FbxOutValue::Integers('i', std::move(indexes))});
      deformer.Add("Weights", {FbxOutValue::Numbers('d', std::move(weights))});
    }
    for (const char* matrix : {"Transform", "TransformLink"})
      if (const FbxRecord m = o.Child(matrix)) deformer.Add(matrix, {FbxOutValue::Numbers('d', fbx6::Numbers(m))});
  }

  void Connections(FbxRecord connections) {
    for (FbxRecord c : connections.children()) {
      if (c.Name() != "Connect" || c.PropertyCount() < 3) continue;
      const std::string kind = fbx6::Text(c, 0);
      const std::string parentName = Fbx6Names::Full(fbx6::Text(c, 2));
      const int64_t child = IdOf(Fbx6Names::Full(fbx6::Text(c, 1)));
      int64_t parent = parentName == kSceneRoot ? 0 : IdOf(parentName);
      if (child == 0 || (parent == 0 && parentName != kSceneRoot)) continue;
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
        FbxOutRecord& r = out_.Object("Material", material, "", "Material", "");
        r.Add("MultiLayer", {FbxOutValue::Int(0)});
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
  Fbx6Output out_;
  std::map<int64_t, ModelTextures> modelTextures_;  // by model, in the file's order of models
  std::unordered_set<int64_t> materials_, textures_, skins_;
  std::unordered_set<int64_t> textured_;  // materials with a diffuse texture
  std::unordered_map<std::string, int64_t> ids_;
  std::unordered_map<int64_t, int64_t> geometryOf_;  // model to its geometry
};

}  // namespace

std::string Fbx6Scene::Translate(const FbxRecords& records, std::string& out) {
  return Translation(records.Version()).Run(records, out);
}

std::string Fbx6Scene::ToSeven(std::string& data) {
  const unsigned version = FbxVersion::Of(data.data(), data.size());
  if (!IsSix(version)) return std::string();
  FbxRecords records;
  std::string why = records.Read(std::move(data));
  if (!why.empty()) return why;
  std::string seven;
  why = Translate(records, seven);
  if (!why.empty()) return why;
  data.swap(seven);
  return FbxFileCheck::Check(data.data(), data.size());
}
