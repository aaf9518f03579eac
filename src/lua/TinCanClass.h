// xAPI statements: built by the script record by record, then written to a file or printed and
// posted to a learning record store; after either a new empty statement begins.
#pragma once

#include <map>
#include <string>
#include <vector>

struct cJSON;

// The pieces of text between the separators, left to right; an empty separator gives the
// whole text, keepEmpty keeps the empty pieces (so "a:::" gives "a" and "").
std::vector<std::string> SplitString(const std::string& text, const std::string& separator, bool keepEmpty);

// The formatted statement text: tab-indented objects, numbers by their value with "%d",
// "%.0f", "%e" (three exponent digits) or "%f".
std::string PrintStatement(const cJSON* root);

// Trace text with every credential hidden: the values of Authorization and
// Proxy-Authorization in each form libcurl logs them (header lines, HTTP/2 information lines),
// the user it names ("with user '...'"), credentials inside URLs ("scheme://user:pass@host",
// everything up to the line's last "@") and each given secret of six characters or more
// wherever it stands. cut: libcurl cut the text's last line short, so everything after a "://"
// in it goes, and so does a tail that begins a secret.
std::string HideCredentials(std::string text, const std::vector<std::string>& secrets, bool cut = false);

// The secrets of a proxy setting ("[scheme://]user:password@host:port"): the user information
// (everything before the last "@") and the password in it; none without an "@".
std::vector<std::string> ProxySecrets(const std::string& setting);

class TinCanClass {
 public:
  TinCanClass();
  ~TinCanClass();
  TinCanClass(const TinCanClass&) = delete;
  TinCanClass& operator=(const TinCanClass&) = delete;

  // path: object names, then the leaf name, then the value, joined by ":::"; type "string",
  // "number" or "bool" (any other type adds only the objects).
  void AddRecord(const std::string& path, const std::string& type);
  void PostToFile(const std::string& path);
  void PostToLRS(const std::string& url, const std::string& user, const std::string& password);
  void SendToLRS(const std::string& json);

  // The certificate authorities that posts trust instead of the system's (a test's own
  // authority); verification of the certificate and the host name stays on.
  static void UseCertificateAuthorities(const std::string& file);

  // The pending statement as it would be written now.
  std::string Text() const;

 private:
  // Hands out the printed statement and starts a new empty one.
  std::string TakeStatement();

  std::map<std::string, cJSON*> index_;
  cJSON* root_;
  std::string url_;
  std::string user_;
  std::string password_;
};
