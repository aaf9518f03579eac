// The player's configuration store: built-in defaults overwritten by "configure.cfg".
#pragma once

#include <map>
#include <string>

class ConfigureClass {
 public:
  // Reads "./configure.cfg", else the per-user file under USERPROFILE.
  ConfigureClass();
  // The same with the local path and the USERPROFILE value given (tests).
  ConfigureClass(const std::string& localPath, const std::string& userProfile);
  ~ConfigureClass();

  std::string GetString(const std::string& key) const;
  float GetFloat(const std::string& key) const;
  // The stored value, or fallback, without the missing-key warning (settings of our own).
  std::string GetStringOr(const std::string& key, const std::string& fallback) const;
  bool IsOn(const std::string& key) const { return GetString(key) == "ON"; }

  const std::map<std::string, std::string>& Records() const { return records_; }

 private:
  void Load(const std::string& localPath, const std::string& userProfile);
  std::map<std::string, std::string> records_;
};

std::string ReplaceAll(std::string text, const std::string& search, const std::string& replacement);
