// Data proxies: a whole file or a texture image carried, Base64-encoded behind the title
// "Uuencode", in one text attribute of a remote object. The manager keeps them by name and by
// (object, attribute); the HLA pump hands the proxied values of time-stamped reflections here.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

class SceneClass;

class cRTIProxy {
 public:
  virtual ~cRTIProxy() {}
  virtual void process_data(SceneClass* scene, const std::string& bytes) = 0;

  // The index of a kind name ("file", "texture", "sound"); any other name is fatal.
  static int get_type_by_str(const std::string& kind);
  // The kind names and the payload title (defined with the process-wide static objects).
  static const std::vector<std::string>& KindNames();
  static const std::string& Title();

  std::string name;
  std::string object;
  std::string attribute;
};

class cRTIFileProxy : public cRTIProxy {
 public:
  cRTIFileProxy(const std::string& file, const std::string& home);
  void process_data(SceneClass* scene, const std::string& bytes) override;

  std::string file_name;
  std::string path;

 private:
  bool homeless_;
};

class cRTITextureProxy : public cRTIProxy {
 public:
  cRTITextureProxy(const std::string& extension, const std::string& object_name);
  void process_data(SceneClass* scene, const std::string& bytes) override;

  std::string object_name;
  std::string extension;
};

class cRTIProxyManager {
 public:
  using HomeDirSource = std::string (*)();
  explicit cRTIProxyManager(HomeDirSource home);
  ~cRTIProxyManager();
  cRTIProxyManager(const cRTIProxyManager&) = delete;
  cRTIProxyManager& operator=(const cRTIProxyManager&) = delete;

  bool add_proxy(const std::string& proxy, const std::string& object, const std::string& attribute, int kind,
                 const std::vector<std::string>& extra);
  void remove_proxy(const std::string& proxy);
  cRTIProxy* find_proxy(const std::string& proxy);
  bool has_proxy(const std::string& object) const;
  cRTIProxy* get_proxy(const std::string& object, const std::string& attribute) const;
  void process_obtained_proxy(SceneClass* scene, cRTIProxy* proxy, const std::string& value);
  void clear();

  // True when a proxy file name stays inside the home folder.
  static bool IsSafeFileName(const std::string& file);

 private:
  std::map<std::string, std::unique_ptr<cRTIProxy>> proxies;
  std::map<std::string, std::map<std::string, cRTIProxy*>> proxies_by_object;
  HomeDirSource home_;
};
