/*
 * Builds, stores and runs data proxies. cRTIProxyManager owns each proxy through proxies, which is
 * keyed by proxy name. It also indexes the same object by object and attribute in
 * proxies_by_object, using plain pointers, so add_proxy and remove_proxy change both maps
 * together. A received value is checked for the title, Base64-decoded and handed to the proxy's
 * process_data. The file proxy writes the bytes under the home folder, and the texture proxy hands
 * them to the graphic scene as an image stream.
 */
#include "RTI/cRTIProxy.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "RTI/Base64.h"
#include "Scene/Graphic/GraphicSceneClass.h"
#include "Scene/SceneClass.h"
#include "base/Fatal.h"

namespace {

const char* const kProxyFile = "src\\RTI\\proxy";
// add_proxy compares the index returned by get_type_by_str with these values.
enum Kind { kFile = 0, kTexture = 1 };

}  // namespace

// Returns the position of kind in KindNames(); a name that is not listed goes to EndWithReport.
int cRTIProxy::get_type_by_str(const std::string& kind) {
  const auto& names = KindNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == kind) return static_cast<int>(i);
  EndWithReport({kProxyFile, 27, " cRTIProxy::get_type_by_str"}, "error to find proxy type: " + kind, 1);
}

// Home "/data" and file "a.bin" give the path "/data/a.bin"; an empty home would give "/a.bin",
// which homeless_ records.
cRTIFileProxy::cRTIFileProxy(const std::string& file, const std::string& home)
    : file_name(file), path(home + "/" + file), homeless_(home.empty()) {}

void cRTIFileProxy::process_data(SceneClass*, const std::string& bytes) {
  // Without a home folder the path would name the filesystem root.
  if (homeless_) {
    Warn("file proxy '", name, "': no home folder");
    return;
  }
  // Truncates any earlier file; if the file cannot be opened, the data is dropped without a
  // message.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

cRTITextureProxy::cRTITextureProxy(const std::string& ext, const std::string& object)
    : object_name(object), extension(ext) {}

void cRTITextureProxy::process_data(SceneClass* scene, const std::string& bytes) {
  // Nothing happens without a scene or its graphic part.
  std::istringstream in(bytes);
  if (scene && scene->Graphic()) scene->Graphic()->SetTextureFromStream(object_name, in, extension, 0);
}

cRTIProxyManager::cRTIProxyManager(HomeDirSource home) : home_(home) {}

cRTIProxyManager::~cRTIProxyManager() { clear(); }

// Rejects empty names, absolute names (a leading slash or backslash, or a drive letter such as
// "C:") and any name with a ".." part between separators of either kind. For example, "a/../b"
// splits into a, .. and b and fails, while "a/b/" ends with an empty part and passes.
bool cRTIProxyManager::IsSafeFileName(const std::string& file) {
  if (file.empty() || file[0] == '/' || file[0] == '\\') return false;
  if (file.size() >= 2 && file[1] == ':') return false;
  size_t start = 0;
  // The test start <= size lets a trailing separator yield one last empty part instead of skipping
  // it.
  while (start <= file.size()) {
    const size_t end = file.find_first_of("/\\", start);
    const std::string part = file.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

bool cRTIProxyManager::add_proxy(const std::string& proxy, const std::string& object, const std::string& attribute,
                                 int kind, const std::vector<std::string>& extra) {
  std::unique_ptr<cRTIProxy> made;
  if (kind == kFile) {
    if (extra.empty()) {
      Warn("proxy '", proxy, "' not added: a file proxy needs a file name");
      return false;
    }
    if (!IsSafeFileName(extra[0])) {
      Warn("proxy '", proxy, "' not added: file name leaves the home folder");
      return false;
    }
    // The home folder is read once, when the proxy is created; without a source it is empty, and
    // the proxy will then refuse to write.
    made.reset(new cRTIFileProxy(extra[0], home_ ? home_() : std::string()));
  } else if (kind == kTexture) {
    if (extra.size() < 2) {
      Warn("proxy '", proxy, "' not added: a texture proxy needs an extension and an object");
      return false;
    }
    made.reset(new cRTITextureProxy(extra[0], extra[1]));
  } else {
    std::exit(2);  // "sound" has no proxy
  }
  made->name = proxy;
  made->object = object;
  made->attribute = attribute;
  // Both maps or neither: a proxy in one map only would later be freed twice or looked up dead.
  auto obj = proxies_by_object.find(object);
  if (proxies.count(proxy) || (obj != proxies_by_object.end() && obj->second.count(attribute))) {
    Warn("proxy '", proxy, "' not added: name or attribute already has a proxy");
    // A clash is warned about but still returns true; made frees the new proxy on return.
    return true;
  }
  // The raw pointer is taken before the move, and the unique_ptr in proxies keeps the object alive
  // for the index.
  cRTIProxy* p = made.get();
  proxies.emplace(proxy, std::move(made));
  proxies_by_object[object][attribute] = p;
  std::cout << "Add proxy: " << proxy << std::endl;
  return true;
}

cRTIProxy* cRTIProxyManager::find_proxy(const std::string& proxy) {
  auto it = proxies.find(proxy);
  if (it == proxies.end())
    EndWithReport({kProxyFile, 169, "cRTIProxyManager::find_proxy"}, "error to find proxy: " + proxy, 1);
  return it->second.get();
}

void cRTIProxyManager::remove_proxy(const std::string& proxy) {
  // Called only for its report on a missing name.
  find_proxy(proxy);
  auto it = proxies.find(proxy);
  // Moving ownership into owned keeps the proxy's object and attribute readable after the erase,
  // and frees the proxy at return.
  std::unique_ptr<cRTIProxy> owned = std::move(it->second);
  proxies.erase(it);
  auto obj = proxies_by_object.find(owned->object);
  if (obj == proxies_by_object.end())
    EndWithReport({kProxyFile, 208, "cRTIProxyManager::remove_proxy"},
                  "error to find proxy by object name: " + owned->object, 1);
  auto attr = obj->second.find(owned->attribute);
  if (attr == obj->second.end())
    EndWithReport({kProxyFile, 200, "cRTIProxyManager::remove_proxy"},
                  "error to find proxy by attribute name: " + owned->attribute, 1);
  obj->second.erase(attr);
  // An object with no proxies left leaves the index, so has_proxy turns false.
  if (obj->second.empty()) proxies_by_object.erase(obj);
  std::cout << "Remove proxy: " << proxy << std::endl;
}

bool cRTIProxyManager::has_proxy(const std::string& object) const { return proxies_by_object.count(object) != 0; }

cRTIProxy* cRTIProxyManager::get_proxy(const std::string& object, const std::string& attribute) const {
  auto obj = proxies_by_object.find(object);
  if (obj == proxies_by_object.end()) return nullptr;
  auto attr = obj->second.find(attribute);
  return attr == obj->second.end() ? nullptr : attr->second;
}

void cRTIProxyManager::process_obtained_proxy(SceneClass* scene, cRTIProxy* proxy, const std::string& value) {
  const std::string& title = cRTIProxy::Title();
  if (value.find(title) == std::string::npos)
    EndWithReport({kProxyFile, 278, "cRTIProxyManager::process_obtained_proxy"},
                  "Proxy object with data encoded strings do not have a title 'UUencode': " + proxy->name, 1);
  // The data starts after the title's length, wherever the title stands.
  proxy->process_data(scene, base64_decode(value.substr(title.size())));
}

// The index of plain pointers is cleared first, then the owners that free the proxies.
void cRTIProxyManager::clear() {
  proxies_by_object.clear();
  proxies.clear();
}
