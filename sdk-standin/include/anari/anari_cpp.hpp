#pragma once

// C++ names for the ANARI handle, callback and enumeration types. The SDK's
// C++ convenience wrappers are not part of the stand-in; applications built
// on it call the C API.

#include "anari/anari.h"
#include "anari/anari_cpp/Traits.h"
#include "anari/frontend/type_utility.h"

#include <string>

namespace anari {

using Library = ANARILibrary;
using Object = ANARIObject;
using Device = ANARIDevice;
using Camera = ANARICamera;
using Array = ANARIArray;
using Array1D = ANARIArray1D;
using Array2D = ANARIArray2D;
using Array3D = ANARIArray3D;
using Frame = ANARIFrame;
using Geometry = ANARIGeometry;
using Group = ANARIGroup;
using Instance = ANARIInstance;
using Light = ANARILight;
using Material = ANARIMaterial;
using Renderer = ANARIRenderer;
using Surface = ANARISurface;
using Sampler = ANARISampler;
using SpatialField = ANARISpatialField;
using Volume = ANARIVolume;
using World = ANARIWorld;

using StatusCallback = ANARIStatusCallback;
using Parameter = ANARIParameter;
using FrameCompletionCallback = ANARIFrameCompletionCallback;
using MemoryDeleter = ANARIMemoryDeleter;

using StatusSeverity = ANARIStatusSeverity;
using StatusCode = ANARIStatusCode;
using WaitMask = ANARIWaitMask;
using DataType = ANARIDataType;

} // namespace anari
