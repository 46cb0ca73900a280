#pragma once

// The capture device's frame: every render takes a capture of the object
// graph reachable from it, keeps the capture for the frame's properties and
// writes it to the capture directory. Its channels hold a test pattern.

#include "core/CommittedParams.h"
#include "core/SceneGate.h"
#include "frame/TestPattern.h"
#include "writer/BlobCache.h"
#include "writer/CaptureWriter.h"

#include <helium/BaseFrame.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace capture_device {

struct CaptureState;
struct DeviceSettings;
class WrappedDevice;

class Frame : public helium::BaseFrame, public CommittedParams
{
public:
  explicit Frame(helium::BaseGlobalDeviceState *state);
  ~Frame() override;

  bool isValid() const override;
  bool getProperty(const std::string_view &name, ANARIDataType type,
                   void *memory, uint64_t size, uint32_t flags) override;
  void commitParameters() override;
  void finalize() override;
  void dropReferences() override;

  // A render of which nothing is captured, with no commit of this frame
  // waiting and no completion callback, is done by this alone: true when
  // it did all of the render. Called before helium's render.
  bool renderedWithoutCapture();
  // A commit of this frame waits in helium's buffer: the next render
  // applies it before it chooses.
  void noteCommitWaiting()
  {
    commitWaiting.store(true, std::memory_order_release);
  }

  // The frame's twin on the wrapped device, set once at creation.
  void setWrappedFrame(ANARIFrame twin) { wrappedTwin = twin; }
  ANARIFrame wrappedFrame() const { return wrappedTwin; }

  void renderFrame() override;
  void *map(std::string_view channel, uint32_t *width, uint32_t *height,
            ANARIDataType *pixelType) override;
  void unmap(std::string_view channel) override;
  int frameReady(ANARIWaitMask mask) override;
  void discard() override;

  // Writes the last capture's text and new blobs (from the memory of their
  // arrays) into the capture directory: the device's captureDir setting,
  // else ANARI_CAPTURE_DIR. Notes in `blobs` the file of every blob that is
  // in the directory afterwards.
  // With `withImage`, the picture (captureImage) goes beside the capture
  // before it, or an earlier one of the same name is removed when there is
  // none. False when the capture file was not written (true without a
  // capture directory: the capture is kept in memory only).
  bool writeCaptureFiles(const std::string &captureDir,
                         const std::map<std::string, BlobBytes> &newBlobs,
                         bool withImage = false);
  // Writes one whole file; reports and returns false when that failed.
  bool writeFileBytes(const std::string &path, const void *bytes, size_t count);

  // The directory captures go to: captureDir when set, else the
  // environment's ANARI_CAPTURE_DIR; empty for none.
  static std::string captureDirectory(const std::string &captureDir);
  // Where the blob files of captures in directory go.
  static std::string blobDirectory(const std::string &directory);

  // Answers a text property and its ".size" companion; true when answered.
  static bool stringProperty(const std::string &text,
                             std::string_view propertyName,
                             std::string_view queriedName, ANARIDataType type,
                             void *memory, uint64_t size);

  std::vector<uint8_t> renderChannel(const std::string &name,
                                     ANARIDataType type) const;

  // "frameNNNN", or the stem of the frame's name when it holds one.
  std::string fileStem() const;
  // The stem and "_renderNNNN.capture" for the render about to be written.
  std::string captureFileName() const;

private:
  // Messages reported while it lives are sent when it ends.
  class HeldMessages
  {
  public:
    explicit HeldMessages(Frame &frame);
    ~HeldMessages();
    HeldMessages(const HeldMessages &) = delete;
    HeldMessages &operator=(const HeldMessages &) = delete;

  private:
    Frame &frame;
    std::vector<std::pair<ANARIStatusSeverity, std::string>> messages;
  };

  std::vector<CommittedParams::Param> stagedParameters() override;
  // Applies the pending commits, if there are any, under the gate, and
  // leaves the gate held for reading.
  static SceneGate::Mode gateModeFor(CaptureState &state);
  static void flushThenRead(CaptureState &state, SceneGate::Hold &gate,
                            SceneGate::Mode mode);
  // Writes the capture and its files; run while the scene gate is held.
  void captureInsideGate(CaptureState &state,
                         std::vector<std::string> &warnings);
  CaptureState &captureState() const;
  // The device's current settings, without a lock while they are unchanged.
  const std::shared_ptr<const DeviceSettings> &
  deviceSettings(CaptureState &state);
  void report(ANARIStatusSeverity severity, const std::string &text) const;
  bool blobProperty(std::string_view name, ANARIDataType type, void *memory,
                    uint64_t size) const;
  std::string blobNamesText() const;
  void readPatternSettings();
  // The committed "name" and the stem it gives the capture files.
  void readCaptureName();
  // Holds the stem of the name for this render's files, unless another live
  // frame of the device holds it (then the files keep the positional name).
  void holdCaptureName();
  // The color channel as PNG into captureImage; false with the reason when
  // there is none.
  bool makeCaptureImage(std::string &problem);
  bool makeWrappedImage(WrappedDevice &wrapped, std::string &problem);
  bool bytesProperty(const std::vector<uint8_t> &bytes,
                     std::string_view propertyName, std::string_view name,
                     ANARIDataType type, void *memory, uint64_t size) const;

  // The device's state, kept so that reaching it is no call into helium.
  CaptureState *const owner;
  ANARIFrame wrappedTwin{nullptr};
  std::atomic<bool> commitWaiting{false};
  uint32_t frameIndex{0};
  uint32_t renderIndex{0};
  std::array<uint32_t, 2> frameSize{0, 0};
  PatternSettings pattern;
  std::map<std::string, ANARIDataType> channelTypes;
  // One buffer per mapped channel, so that channels mapped together stay
  // readable; a buffer lives until its unmap, the next render or release.
  std::map<std::string, std::vector<uint8_t>, std::less<>> mappedPixels;
  // A blob of the last capture, for the properties: read from its file
  // when it is in the capture directory, else from the one copy kept here.
  struct KeptBlob
  {
    uint64_t size{0};
    std::string path;
    std::vector<uint8_t> bytes;
  };

  // Keeps a copy of every blob of the last capture that has no file,
  // reusing the previous render's copy of the same blob.
  void keepBlobsWithoutFile(CaptureResult &result,
                            std::map<std::string, KeptBlob> &previous);

  std::string captureText;
  std::map<std::string, KeptBlob> blobs;
  // Whether captureText was written; only a written capture stands for the
  // scene a later one is compared with.
  bool captureWritten{false};
  // The PNG picture of the last capture, when pictures are on.
  std::vector<uint8_t> captureImage;
  // The committed "capture.enabled": false keeps every render uncaptured.
  // Atomic, like hasCompletionCallback, for the render that captures
  // nothing and reads it without the scene gate.
  std::atomic<bool> captureEnabled{true};
  std::atomic<bool> hasCompletionCallback{false};
  // The device settings of the last render, and the version they had.
  std::shared_ptr<const DeviceSettings> keptSettings;
  uint64_t keptSettingsVersion{0};
  // The committed name, the stem it gives and the stem the frame holds.
  std::string wantedName;
  std::string wantedStem;
  std::string nameStem;
  // The last name refused for another frame's, so that it is told once.
  std::string refusedName;
  BlobCache blobCache;
  WriterScratch writerScratch;
  ANARIFrameCompletionCallback completionCallback{nullptr};
  const void *completionUserData{nullptr};
  std::vector<std::pair<ANARIStatusSeverity, std::string>> *heldMessages{
      nullptr};
};

} // namespace capture_device
