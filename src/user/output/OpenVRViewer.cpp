/*
 * The realize operation runs on the rendering context and prepares the device's eye buffers and
 * eye geometry once, recording that under a mutex. The group node checks that record on each
 * update traversal and, the first time it is set, replaces the main camera's drawing with two eye
 * slave cameras. From then on, each frame the left eye's slave update polls the devices and both
 * slaves read their view offset from the device. The context's swap callback submits the eye
 * images and draws the mirror before the real swap.
 */
#include "user/output/OpenVRViewer.h"

#include <OpenThreads/ScopedLock>
#include <osgViewer/GraphicsWindow>
#include <osgViewer/Renderer>

OpenVRRealizeOperation::OpenVRRealizeOperation(osg::ref_ptr<OpenVRDevice> device)
    : osg::GraphicsOperation("OpenVRRealizeOperation", false), device_(device) {}

// Every early return leaves realized_ false, so a later call may try again. The mutex makes
// IsRealized, called from the update traversal, see true only after buffers and geometry exist.
void OpenVRRealizeOperation::operator()(osg::GraphicsContext* context) {
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(mutex_);
  if (realized_) return;
  osg::ref_ptr<OpenVRDevice> device;
  // A device without a headset has nothing to prepare; the scene keeps the main camera.
  if (!device_.lock(device) || !device->IsReady() || !context || !context->getState()) return;
  // The eye buffers are GL objects, so this context must be current before they are made.
  context->makeCurrent();
  if (auto* window = dynamic_cast<osgViewer::GraphicsWindow*>(context)) window->setSyncToVBlank(false);
  device->PrepareEyeBuffers(*context->getState());
  device->ComputeEyeGeometry();
  realized_ = true;
}

bool OpenVRRealizeOperation::IsRealized() const {
  OpenThreads::ScopedLock<OpenThreads::Mutex> lock(mutex_);
  return realized_;
}

OpenVRViewer::OpenVRViewer(osgViewer::View* view, osg::ref_ptr<OpenVRDevice> device,
                           osg::ref_ptr<OpenVRRealizeOperation> realizeOperation)
    : view_(view), device_(device), realizeOperation_(realizeOperation) {
  // Configured from the update traversal, never from inside cull or draw.
  setNumChildrenRequiringUpdateTraversal(getNumChildrenRequiringUpdateTraversal() + 1);
}

// configure() can return early without setting configured_; it is then retried on the next update
// traversal.
void OpenVRViewer::traverse(osg::NodeVisitor& nv) {
  if (!configured_ && nv.getVisitorType() == osg::NodeVisitor::UPDATE_VISITOR) {
    osg::ref_ptr<OpenVRRealizeOperation> realize;
    if (realizeOperation_.lock(realize) && realize->IsRealized()) configure();
  }
  osg::Group::traverse(nv);
}

void OpenVRViewer::configure() {
  osg::ref_ptr<osgViewer::View> view;
  osg::ref_ptr<OpenVRDevice> device;
  if (!view_.lock(view) || !device_.lock(device)) return;
  osg::Camera* main = view->getCamera();
  osg::ref_ptr<osg::GraphicsContext> context = main->getGraphicsContext();
  if (!context) return;

  // The eye cameras share this context, so every swap of it submits the eye images first.
  osg::ref_ptr<OpenVRSwapCallback> swap = new OpenVRSwapCallback(device);
  context->setSwapCallback(swap.get());

  main->setName("Main");
  const osg::Vec4 clear = main->getClearColor();
  // The clear colour read above is handed to both eye cameras. The slaves' projection offsets are
  // applied against this centre projection.
  main->setProjectionMatrix(device->CentreProjection());

  osg::ref_ptr<osg::Camera> left = device->MakeEyeCamera(0, osg::Transform::RELATIVE_RF, clear, context.get());
  osg::ref_ptr<osg::Camera> right = device->MakeEyeCamera(1, osg::Transform::RELATIVE_RF, clear, context.get());
  left->setName("LeftRTT");
  right->setName("RightRTT");

  view->addSlave(left.get(), device->LeftProjectionOffset(), device->LeftViewOffset(), true);
  // addSlave appends, so the last index is the slave just added, and the callback attaches to that
  // eye.
  view->getSlave(view->getNumSlaves() - 1)._updateSlaveCallback = new OpenVRUpdateSlaveCallback(0, device, swap);
  view->addSlave(right.get(), device->RightProjectionOffset(), device->RightViewOffset(), true);
  view->getSlave(view->getNumSlaves() - 1)._updateSlaveCallback = new OpenVRUpdateSlaveCallback(1, device, swap);
  leftCamera_ = left.get();
  rightCamera_ = right.get();

  // With no context the main camera draws nothing; only the two eye cameras render into the window
  // from here on.
  main->setGraphicsContext(nullptr);
  configured_ = true;
}

void OpenVRSwapCallback::swapBuffersImplementation(osg::GraphicsContext* context) {
  osg::ref_ptr<OpenVRDevice> device;
  if (device_.lock(device)) {
    device->SubmitEyes();
    device->ShowMirror(context);
  }
  // The real swap happens even when the device is gone.
  context->swapBuffersImplementation();
}

void OpenVRUpdateSlaveCallback::updateSlave(osg::View& view, osg::View::Slave& slave) {
  // Only the left eye polls, so the poses are read once per frame rather than once per slave; both
  // eyes then re-read their view offset.
  if (eye_ == 0) device_->PollDevices();
  slave._viewOffset = eye_ == 0 ? device_->LeftViewOffset() : device_->RightViewOffset();
  slave.updateSlaveImplementation(view);
}

void OpenVRInitialDrawCallback::operator()(osg::RenderInfo& renderInfo) const {
  osg::Camera* camera = renderInfo.getCurrentCamera();
  if (!camera) return;
  if (auto* renderer = dynamic_cast<osgViewer::Renderer*>(camera->getRenderer()))
    renderer->setCameraRequiresSetUp(false);
}

void OpenVRPreDrawCallback::operator()(osg::RenderInfo& renderInfo) const {
  if (buffer_ && renderInfo.getState()) buffer_->BindForRender(*renderInfo.getState());
}

void OpenVRPostDrawCallback::operator()(osg::RenderInfo& renderInfo) const {
  if (buffer_ && renderInfo.getState()) buffer_->Resolve(*renderInfo.getState());
}
