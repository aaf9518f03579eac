// Every process-wide static object lives in this one translation unit, so their order of
// construction is this file's order and teardown runs in reverse: at exit the proxy manager
// goes first, then the second layer's client, then the federate.
#include "lua/Statics.h"

#include <iostream>

#include "Net/NetClient.h"
#include "Net/Value.h"
#include "RTI/cFederate.h"
#include "RTI/cRTIProxy.h"
#include "Scene/Audio/SoundRecords.h"
#include "Scene/Effects/AO/AOPrototype.h"
#include "Scene/Graphic/FindNamedNodeVisitor.h"
#include "Scene/Graphic/NameCacheMemo.h"
#include "lua/ManagerClass.h"
#include "os/Os.h"

namespace Statics {
// 1. attribute type names of the second federate layer
const std::vector<std::string> attributeTypeNames = {"unknown", "string", "float", "bool"};
// 2. the ambient occlusion effect's prototype (after its tuning values, which it reads)
AOTuning aoTuning;
AOPrototype aoPrototype;
// 3. ReleasedSourceQueue and SoundNameRegistry
std::deque<uint32_t> releasedSources;
std::map<std::string, unsigned> soundNames;
// 4. the name search's cache and the memo of its entries
NameCache nameCache;
NameCacheMemo nameMemo;
// 5. the proxy kind names
const std::vector<std::string> proxyKindNames = {"file", "texture", "sound"};
// 6. the proxy payload title
const std::string proxyTitle = "Uuencode";
// 7. the path of the next level's start script
std::string nextLevelPath;
// 8. the start tick of os_clock
const uint32_t startTick = Platform::TickCountMs();
// 9. the federate
cFederate federate;
// 10. the second layer's client slot
std::unique_ptr<NetClient> netClient;
// 11. the proxy manager
cRTIProxyManager proxyManager(&ManagerClass::GetHomeDir);
// 12. the banner text
const std::string banner = "Dravik player v.3.2.0 64bit. (c) Dravik simulation team";
}  // namespace Statics

AOTuning& osgFX::SSAO::Tuning() { return Statics::aoTuning; }
NameCache& FindNamedNodeVisitor::Cache() { return Statics::nameCache; }
NameCacheMemo& FindNamedNodeVisitor::Memo() { return Statics::nameMemo; }
std::deque<uint32_t>& ReleasedSourceQueue::Names() { return Statics::releasedSources; }
std::map<std::string, unsigned>& SoundNameRegistry::Names() { return Statics::soundNames; }
const std::vector<std::string>& cRTIProxy::KindNames() { return Statics::proxyKindNames; }
const std::string& cRTIProxy::Title() { return Statics::proxyTitle; }
const std::vector<std::string>& Net::AttributeTypeNames() { return Statics::attributeTypeNames; }
std::unique_ptr<NetClient>& NetClient::Slot() { return Statics::netClient; }

// Defined here, beside the proxy manager it is handed to, so the process-wide objects need
// nothing of the core and a program of the lower layers can link them alone.
std::string ManagerClass::GetHomeDir() {
  const auto drive = Platform::GetEnv("homedrive");
  const auto path = Platform::GetEnv("homepath");
  if (!drive || !path) std::cout << "error get homepath or homedrive" << std::endl;
  return drive.value_or("") + path.value_or("");
}
