/*
 * Builds the video output from config and viewer, then audio from config; audio is destroyed
 * first.
 */
#include "user/output/UserOutputClass.h"

UserOutputClass::UserOutputClass(ConfigureClass* config, osg::ref_ptr<osgViewer::Viewer> viewer)
    : video_(new OutputVideoClass(config, viewer)), audio_(new OutputAudioClass(config)) {}

UserOutputClass::~UserOutputClass() {
  audio_.reset();
  video_.reset();
}
