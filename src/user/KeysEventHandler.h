// Records every key press and release of the viewer for the script's KEY_PUSH / KEY_RELEASE.
#pragma once

#include <osgGA/GUIEventHandler>
#include <vector>

struct KeyRecord {
  int kind = 0;  // 0 pressed, 1 released
  int key = 0;
  int keyAgain = 0;  // the copy the user rig translates
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};
using KeyRecordList = std::vector<KeyRecord>;

class KeysEventHandler : public osgGA::GUIEventHandler {
 public:
  bool handle(const osgGA::GUIEventAdapter& ea, osgGA::GUIActionAdapter& aa) override;
  // The buffered records, oldest first; the buffer is emptied.
  KeyRecordList TakeKeys();

 private:
  KeyRecordList buffer_;
};
