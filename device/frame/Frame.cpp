#include "frame/Frame.h"

#include "core/CaptureState.h"
#include "core/ReleaseQueue.h"
#include "frame/CaptureChange.h"
#include "frame/CaptureMessages.h"
#include "frame/CaptureName.h"
#include "passthrough/WrappedDevice.h"
#include "writer/CaptureWriter.h"

#include <capture_png/ColorPng.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>

namespace capture_device {

namespace {

// The committed value of a parameter, or null when it is absent or has
// another type (a parameter of the wrong type counts as absent).
const CommittedValue *committedValue(const CommittedParams &committed,
                                     std::string_view name, ANARIDataType type)
{
  for (const auto &[paramName, value] : committed.params) {
    if (paramName == name)
      return value.type() == type ? &value : nullptr;
  }
  return nullptr;
}

template <typename T> T storedValue(const CommittedValue &value)
{
  T out;
  std::memcpy(&out, value.data(), sizeof(T));
  return out;
}

template <typename T>
T committedOr(const CommittedParams &committed, std::string_view name,
              ANARIDataType type, T fallback)
{
  const CommittedValue *value = committedValue(committed, name, type);
  return value ? storedValue<T>(*value) : fallback;
}

} // namespace

Frame::Frame(helium::BaseGlobalDeviceState *state)
    : helium::BaseFrame(state), owner(static_cast<CaptureState *>(state))
{
  frameIndex = captureState().frameCounter.fetch_add(1);
  captureState().recorded.add(this);
}

Frame::~Frame()
{
  const void *self = static_cast<helium::BaseObject *>(this);
  captureState().lastFrame.compare_exchange_strong(self, nullptr);
  captureState().frameNames.release(this);
  captureState().recorded.remove(this);
  dropReferences();
}

void Frame::dropReferences()
{
  // As an object does, through the release queue.
  std::vector<helium::AnariAny> references;
  takeReferences(references);
  for (auto param = params_begin(); param != params_end(); ++param) {
    if (anari::isObject(param->second.type()))
      references.push_back(param->second);
  }
  removeAllParams();
  commitParameterSnapshot();
  releaseIteratively(std::move(references));
}

bool Frame::isValid() const
{
  return true;
}

void Frame::commitParameters()
{
  update();

  // Every commit starts from the defaults, so an unset parameter falls back.
  completionCallback = committedOr<ANARIFrameCompletionCallback>(
      *this, "frameCompletionCallback", ANARI_FRAME_COMPLETION_CALLBACK,
      nullptr);
  completionUserData = committedOr<const void *>(
      *this, "frameCompletionCallbackUserData", ANARI_VOID_POINTER, nullptr);
  frameSize = committedOr<std::array<uint32_t, 2>>(*this, "size",
                                                   ANARI_UINT32_VEC2, {0, 0});

  channelTypes.clear();
  for (const auto &[name, value] : params) {
    if (name.compare(0, 8, "channel.") == 0 && value.type() == ANARI_DATA_TYPE)
      channelTypes[name] = storedValue<ANARIDataType>(value);
  }
  readPatternSettings();
  captureEnabled.store(
      committedOr<bool>(*this, "capture.enabled", ANARI_BOOL, true));
  hasCompletionCallback.store(completionCallback != nullptr);
  readCaptureName();
}

void Frame::readCaptureName()
{
  wantedName.clear();
  if (const auto *value = committedValue(*this, "name", ANARI_STRING))
    wantedName = value->getString();
  wantedStem = captureStemOf(wantedName);
  if (wantedStem != nameStem && !nameStem.empty()) {
    captureState().frameNames.release(this);
    nameStem.clear();
  }
}

void Frame::holdCaptureName()
{
  if (wantedStem.empty() || nameStem == wantedStem)
    return;
  // Taken when a capture is written, so that a name another frame gave up
  // meanwhile is free again.
  if (captureState().frameNames.claim(wantedStem, this)) {
    nameStem = wantedStem;
    refusedName.clear();
    return;
  }
  if (wantedName != refusedName) {
    refusedName = wantedName;
    report(ANARI_SEVERITY_WARNING,
           duplicateFrameNameMessage(wantedName, fileStem()));
  }
}

std::string Frame::fileStem() const
{
  if (!nameStem.empty())
    return nameStem;
  char stem[32];
  std::snprintf(stem, sizeof(stem), "frame%04u", frameIndex);
  return stem;
}

std::string Frame::captureFileName() const
{
  char render[32];
  std::snprintf(render, sizeof(render), "_render%04u.capture", renderIndex);
  return fileStem() + render;
}

void Frame::readPatternSettings()
{
  pattern = PatternSettings{};
  if (const auto *mode = committedValue(*this, "capture.mode", ANARI_STRING))
    pattern.solid = mode->getString() == "solid";
  pattern.cellSize = committedOr<uint32_t>(*this, "capture.cellSize",
                                           ANARI_UINT32, pattern.cellSize);
  if (pattern.cellSize == 0)
    pattern.cellSize = 1;
  pattern.color0 = committedOr<LinearColor>(*this, "capture.color0",
                                            ANARI_FLOAT32_VEC3, pattern.color0);
  pattern.color1 = committedOr<LinearColor>(*this, "capture.color1",
                                            ANARI_FLOAT32_VEC3, pattern.color1);
  pattern.alpha =
      committedOr<float>(*this, "capture.alpha", ANARI_FLOAT32, pattern.alpha);
  pattern.depthNear = committedOr<float>(*this, "capture.depthNear",
                                         ANARI_FLOAT32, pattern.depthNear);
  pattern.depthFar = committedOr<float>(*this, "capture.depthFar",
                                        ANARI_FLOAT32, pattern.depthFar);
}

void Frame::finalize() {}

std::vector<CommittedParams::Param> Frame::stagedParameters()
{
  return {params_begin(), params_end()};
}

const std::shared_ptr<const DeviceSettings> &
Frame::deviceSettings(CaptureState &state)
{
  // Renders of one frame are taken one at a time (helium's object lock).
  const uint64_t version =
      state.settingsVersion.load(std::memory_order_acquire);
  if (!keptSettings || version != keptSettingsVersion) {
    keptSettings = state.settings();
    keptSettingsVersion = version;
  }
  return keptSettings;
}

bool Frame::renderedWithoutCapture()
{
  // What a commit of this frame changes is read here without the scene
  // gate, so only values that a concurrent flush writes atomically.
  if (hasCompletionCallback.load(std::memory_order_relaxed) ||
      commitWaiting.load(std::memory_order_acquire))
    return false;
  if (captureEnabled.load(std::memory_order_relaxed) &&
      deviceSettings(captureState())->recording.renders.selects(renderIndex))
    return false;
  if (!mappedPixels.empty())
    mappedPixels.clear();
  ++renderIndex;
  return true;
}

void Frame::renderFrame()
{
  CaptureState &state = captureState();
  // Cleared before the buffer is looked at: a commit queued from here on
  // is either applied below or noted again.
  commitWaiting.store(false);
  std::vector<std::string> warnings;
  ANARIFrameCompletionCallback callback = nullptr;
  const void *callbackData = nullptr;
  // A render always completes: a failure here is reported, never thrown.
  try {
    // The capture shows every object as helium's flush for this render
    // left it: commits queued from then on wait for the next flush, and
    // no flush, array map or unmap runs until the capture is written
    // (including its blob files, written from the arrays' memory). The
    // messages of that time wait too, so that a status callback calling
    // the device runs outside the gate.
    HeldMessages held(*this);
    {
      // helium's renderFrame does not flush; pending commits, this frame's
      // included, must be applied before the graph is read.
      const SceneGate::Mode mode = gateModeFor(state);
      SceneGate::Hold gate(state.sceneGate, mode);
      flushThenRead(state, gate, mode);
      // Another flush may commit this frame once the gate opens.
      callback = completionCallback;
      callbackData = completionUserData;
      captureInsideGate(state, warnings);
    }
  } catch (const std::exception &e) {
    report(ANARI_SEVERITY_ERROR,
           std::string("cannot capture the frame: ") + e.what());
  }

  ++renderIndex;
  for (const std::string &warning : warnings)
    report(ANARI_SEVERITY_WARNING, warning);

  // Real helium 0.17 has no completion-callback helper; call it directly.
  if (callback) {
    callback(
        callbackData, state.device,
        reinterpret_cast<ANARIFrame>(static_cast<helium::BaseObject *>(this)));
  }
}

SceneGate::Mode Frame::gateModeFor(CaptureState &state)
{
  // Nothing to apply: read at once, beside the renders of other frames. A
  // commit queued after this look waits for the next flush, as one queued
  // after the flush would.
  return state.commitBuffer.empty() ? SceneGate::Mode::Read
                                    : SceneGate::Mode::Change;
}

void Frame::flushThenRead(CaptureState &state, SceneGate::Hold &gate,
                          SceneGate::Mode mode)
{
  if (mode != SceneGate::Mode::Change)
    return;
  state.commitBuffer.flush();
  gate.toRead();
}

void Frame::captureInsideGate(CaptureState &state,
                              std::vector<std::string> &warnings)
{
  // One device commit's settings for the whole render, even while another
  // thread commits the device.
  const std::shared_ptr<const DeviceSettings> device = deviceSettings(state);
  // Pixels handed out before this render are released with it.
  mappedPixels.clear();
  const RecordingChoices &choices = device->recording;
  if (!captureEnabled || !choices.renders.selects(renderIndex))
    return; // none of the writer's work
  holdCaptureName();

  CaptureSettings settings;
  settings.inlineArrayLimit = device->inlineArrayLimit;
  settings.extensions = device->extensions;
  settings.calls = state.callCounts();
  const std::string directory = captureDirectory(device->captureDir);
  settings.copyBlobs = directory.empty();
  if (!directory.empty())
    settings.blobDirectory = blobDirectory(directory);

  // The last capture's text buffer takes the new one, unless the new one
  // is compared with it.
  if (!choices.onChange) {
    writerScratch.text = std::move(captureText);
    captureText.clear();
  }
  std::map<std::string, KeptBlob> previousBlobs;
  previousBlobs.swap(blobs);

  CaptureResult result =
      CaptureWriter(settings, &blobCache, &writerScratch).writeCapture(this);
  if (choices.onChange && captureWritten &&
      sameCaptureButCalls(result.text, captureText)) {
    // Nothing new: the last capture stays, for the files and properties.
    blobs.swap(previousBlobs);
    writerScratch.text = std::move(result.text);
    return;
  }
  captureText = std::move(result.text);
  warnings = std::move(result.warnings);
  for (const auto &[name, bytes] : result.blobs)
    blobs[name].size = bytes.size;

  captureImage.clear();
  std::string problem;
  if (choices.images && !makeCaptureImage(problem))
    report(ANARI_SEVERITY_WARNING,
           noCaptureImageMessage(captureFileName(), problem));

  captureWritten =
      writeCaptureFiles(device->captureDir, result.blobs, choices.images);
  keepBlobsWithoutFile(result, previousBlobs);
}

bool Frame::makeCaptureImage(std::string &problem)
{
  const auto color = channelTypes.find("channel.color");
  if (color == channelTypes.end()) {
    problem = "the frame has no color channel";
    return false;
  }
  // With a device behind this one, the picture is the one it rendered.
  WrappedDevice *wrapped =
      captureState().wrapped.load(std::memory_order_acquire);
  if (wrapped && wrappedTwin)
    return makeWrappedImage(*wrapped, problem);
  std::vector<uint8_t> pixels;
  if (capture_png::isPngColorType(color->second))
    pixels = renderChannel(color->first, color->second);
  return capture_png::encodeColorPng(pixels.empty() ? nullptr : pixels.data(),
                                     frameSize[0], frameSize[1], color->second,
                                     captureImage, problem);
}

bool Frame::makeWrappedImage(WrappedDevice &wrapped, std::string &problem)
{
  wrapped.frameReady(wrappedTwin, ANARI_WAIT);
  uint32_t width = 0, height = 0;
  ANARIDataType pixelType = ANARI_UNKNOWN;
  const void *pixels = wrapped.mapFrame(wrappedTwin, "channel.color", &width,
                                        &height, &pixelType);
  if (!pixels) {
    problem = "the wrapped device maps no color channel";
    return false;
  }
  const bool made = capture_png::encodeColorPng(
      pixels, width, height, pixelType, captureImage, problem);
  wrapped.unmapFrame(wrappedTwin, "channel.color");
  return made;
}

void Frame::keepBlobsWithoutFile(CaptureResult &result,
                                 std::map<std::string, KeptBlob> &previous)
{
  const std::map<std::string, BlobBytes> &newBlobs = result.blobs;
  for (auto &[name, kept] : blobs) {
    if (!kept.path.empty())
      continue;
    const auto copied = result.copies.find(name);
    if (copied != result.copies.end() && copied->second.size() == kept.size) {
      kept.bytes = std::move(copied->second);
      continue;
    }
    const auto earlier = previous.find(name);
    if (earlier != previous.end() && !earlier->second.bytes.empty()) {
      kept.bytes = std::move(earlier->second.bytes);
      continue;
    }
    const BlobBytes &from = newBlobs.at(name);
    kept.bytes.assign(from.data, from.data + from.size);
  }
}

std::vector<uint8_t> Frame::renderChannel(const std::string &name,
                                          ANARIDataType type) const
{
  return capture_device::renderChannel(pattern, name, type, frameSize[0],
                                       frameSize[1]);
}

void *Frame::map(std::string_view channel, uint32_t *width, uint32_t *height,
                 ANARIDataType *pixelType)
{
  if (width)
    *width = 0;
  if (height)
    *height = 0;
  if (pixelType)
    *pixelType = ANARI_UNKNOWN;

  try {
    // A pending frame commit applies; the settings read below then stay.
    CaptureState &state = captureState();
    const SceneGate::Mode mode = gateModeFor(state);
    SceneGate::Hold gate(state.sceneGate, mode);
    flushThenRead(state, gate, mode);

    const auto found = channelTypes.find(std::string(channel));
    if (found == channelTypes.end() || frameSize[0] == 0 || frameSize[1] == 0)
      return nullptr;

    std::vector<uint8_t> pixels = renderChannel(found->first, found->second);
    if (pixels.empty())
      return nullptr;

    // Mapping a channel again refills its buffer in place when the size is
    // unchanged, so a pointer from the earlier map stays valid.
    std::vector<uint8_t> &buffer = mappedPixels[found->first];
    if (buffer.size() == pixels.size())
      std::memcpy(buffer.data(), pixels.data(), pixels.size());
    else
      buffer = std::move(pixels);

    if (width)
      *width = frameSize[0];
    if (height)
      *height = frameSize[1];
    if (pixelType)
      *pixelType = found->second;
    return buffer.data();
  } catch (const std::exception &e) {
    report(ANARI_SEVERITY_ERROR,
           "cannot map channel '" + std::string(channel) + "': " + e.what());
    return nullptr;
  }
}

void Frame::unmap(std::string_view channel)
{
  const auto found = mappedPixels.find(channel);
  if (found != mappedPixels.end())
    mappedPixels.erase(found);
}

int Frame::frameReady(ANARIWaitMask)
{
  return 1; // rendering is synchronous
}

void Frame::discard() {}

CaptureState &Frame::captureState() const
{
  return *owner;
}

Frame::HeldMessages::HeldMessages(Frame &f) : frame(f)
{
  frame.heldMessages = &messages;
}

Frame::HeldMessages::~HeldMessages()
{
  frame.heldMessages = nullptr;
  for (const auto &[severity, text] : messages)
    frame.report(severity, text);
}

void Frame::report(ANARIStatusSeverity severity, const std::string &text) const
{
  if (heldMessages) {
    heldMessages->emplace_back(severity, text);
    return;
  }
  const auto &send = deviceState()->messageFunction;
  if (send)
    send(severity, text, ANARI_FRAME,
         static_cast<const helium::BaseObject *>(this));
}

} // namespace capture_device
