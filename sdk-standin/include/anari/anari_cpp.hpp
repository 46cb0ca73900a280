/*
 * Wraps the C API in overloads that work out the element or parameter type at compile time. Calls
 * flow from typed templates to overloads that take a DataType and from there to one C function;
 * detail::typeOfValue picks the type and detail::parameterMemory the address to pass. Parameter
 * arrays are the exception, as they are mapped, filled and unmapped in one helper. Nothing is
 * stored or counted here, so handles keep the ownership rules of the C API and each must be
 * released by its holder. A typical order is to create an object, set its parameters, commit,
 * render, wait, then map and unmap a channel.
 */
#pragma once

// The C++ layer over the C API: short names for the handle and enumeration
// types, and inline functions that deduce the ANARI type of a value from its
// C++ type (anari/anari_cpp/Traits.h, with anari/anari_cpp/ext/std.h or
// linalg.h for vector types). Each function is a thin call of the C API.

#include "anari/anari.h"
#include "anari/anari_cpp/Traits.h"
#include "anari/frontend/anari_extension_utility.h"
#include "anari/frontend/type_utility.h"

#include <cstring>
#include <string>
#include <type_traits>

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

using Extensions = ANARIExtensions;

namespace detail {

// The ANARI type of a value of C++ type T; strings are recognised by their
// character type, so that literals and char arrays count as ANARI_STRING.
template <typename T> constexpr DataType typeOfValue()
{
  using V = std::remove_cv_t<std::remove_reference_t<T>>;
  using Element = std::remove_cv_t<std::remove_pointer_t<std::decay_t<V>>>;
  // Both tests are needed: Element is also char for a plain char, which is no string. For the
  // literal "abc", V is char[4] and Element is char, so the result is ANARI_STRING.
  if constexpr (std::is_same_v<Element, char> &&
                (std::is_pointer_v<V> || std::is_array_v<V>))
    return ANARI_STRING;
  else
    return ANARITypeFor<V>::value;
}

// The memory anariSetParameter wants for v: the characters of a string,
// the value itself otherwise.
template <typename T> const void *parameterMemory(const T &v)
{
  // A char array decays to its first character and a char pointer is passed as it is. For other
  // types, handles included, the result is the address of v itself, so it's valid only as long as
  // the caller's value.
  if constexpr (typeOfValue<T>() == ANARI_STRING)
    return static_cast<const char *>(v);
  else
    return &v;
}

// Maps a new parameter array, fills it from data (elements size apart in
// memory) and unmaps it.
inline void copyIntoParameterArray(Device d, Object o, const char *name,
                                   DataType type, const void *data,
                                   uint64_t count, uint64_t sourceStride,
                                   const uint64_t *extent, int dimensions)
{
  // Filled in by the map call: the distance in bytes between elements of the destination, which
  // may differ from that of the source.
  uint64_t stride = 0;
  void *dst = nullptr;
  // Any value other than 1 or 2 is treated as three dimensions and reads extent[2], so extent must
  // have at least as many entries as there are dimensions.
  if (dimensions == 1)
    dst = anariMapParameterArray1D(d, o, name, type, extent[0], &stride);
  else if (dimensions == 2)
    dst = anariMapParameterArray2D(d, o, name, type, extent[0], extent[1],
                                   &stride);
  else
    dst = anariMapParameterArray3D(d, o, name, type, extent[0], extent[1],
                                   extent[2], &stride);
  // Nothing was mapped, so there is nothing to unmap; the parameter isn't filled and the caller
  // gets no result to check.
  if (dst == nullptr)
    return;
  const size_t bytes = sizeOf(type);
  // A stride of zero is read as tightly packed. Without this every element would be written over
  // the first one.
  if (stride == 0)
    stride = bytes;
  const auto *from = static_cast<const unsigned char *>(data);
  auto *to = static_cast<unsigned char *>(dst);
  // With null data the array is still created and unmapped, but its elements are not written.
  if (data != nullptr) {
    // Copied one by one because the strides can differ. Three-float elements of 12 bytes kept 16
    // bytes apart in the source and packed in the destination: element 2 goes from offset 32 to
    // offset 24. count must be the product of the extents.
    for (uint64_t i = 0; i < count; ++i)
      std::memcpy(to + i * stride, from + i * sourceStride, bytes);
  }
  // The array is identified by object and name, so name must be the one used for the mapping.
  anariUnmapParameterArray(d, o, name);
}

} // namespace detail

// Libraries and devices ///////////////////////////////////////////////////////

inline Library loadLibrary(const char *name,
                           StatusCallback defaultStatus = nullptr,
                           const void *defaultStatusPtr = nullptr)
{
  return anariLoadLibrary(name, defaultStatus, defaultStatusPtr);
}

// The name is the device subtype. The caller owns the returned handle and gives it back with
// release(d, d).
inline Device newDevice(Library l, const char *name = "default")
{
  return anariNewDevice(l, name);
}

// Modules add object subtypes to a library.
inline void loadModule(Library l, const char *name)
{
  anariLoadModule(l, name);
}

// Undoes loadModule for the same library and name.
inline void unloadModule(Library l, const char *name)
{
  anariUnloadModule(l, name);
}

// After the library's devices are released.
inline void unloadLibrary(Library l)
{
  anariUnloadLibrary(l);
}

// Objects /////////////////////////////////////////////////////////////////////

inline Object newObject(Device d, const char *type, const char *subtype)
{
  // The type is given as text, for callers that know it only at run time; the templates below pick
  // it from the handle type instead.
  return anariNewObject(d, type, subtype);
}

// The object types created with a subtype.
template <typename T> T newObject(Device d, const char *subtype)
{
  // Only the branch for T is compiled. The condition of the last assertion depends on T, so it
  // fails only when an unsupported type is asked for, not whenever the header is included.
  if constexpr (std::is_same_v<T, Camera>)
    return anariNewCamera(d, subtype);
  else if constexpr (std::is_same_v<T, Geometry>)
    return anariNewGeometry(d, subtype);
  else if constexpr (std::is_same_v<T, Instance>)
    return anariNewInstance(d, subtype);
  else if constexpr (std::is_same_v<T, Light>)
    return anariNewLight(d, subtype);
  else if constexpr (std::is_same_v<T, Material>)
    return anariNewMaterial(d, subtype);
  else if constexpr (std::is_same_v<T, Renderer>)
    return anariNewRenderer(d, subtype);
  else if constexpr (std::is_same_v<T, Sampler>)
    return anariNewSampler(d, subtype);
  else if constexpr (std::is_same_v<T, SpatialField>)
    return anariNewSpatialField(d, subtype);
  else if constexpr (std::is_same_v<T, Volume>)
    return anariNewVolume(d, subtype);
  else
    static_assert(!std::is_same_v<T, T>, "this object type has no subtype");
}

// The object types created without one.
template <typename T> T newObject(Device d)
{
  // Selected by the number of arguments: newObject<World>(d) lands here, while
  // newObject<Camera>(d) stops the build with the message below.
  if constexpr (std::is_same_v<T, Frame>)
    return anariNewFrame(d);
  else if constexpr (std::is_same_v<T, Group>)
    return anariNewGroup(d);
  else if constexpr (std::is_same_v<T, Surface>)
    return anariNewSurface(d);
  else if constexpr (std::is_same_v<T, World>)
    return anariNewWorld(d);
  else
    static_assert(!std::is_same_v<T, T>, "this object type needs a subtype");
}

// Handles are counted: every new object, and every retain, wants a
// release.

inline void retain(Device d, Object o)
{
  anariRetain(d, o);
}

// Gives up one count. An object that others still hold, such as a surface inside a world's array,
// lives on after its creator releases it.
inline void release(Device d, Object o)
{
  anariRelease(d, o);
}

// Arrays //////////////////////////////////////////////////////////////////////

inline Array1D newArray1D(Device d, const void *appMemory,
                          MemoryDeleter deleter, const void *userPtr,
                          DataType elementType, uint64_t numItems1)
{
  // The memory is handed on, not copied by this layer. Null application memory leaves the
  // allocation to the device; otherwise the memory has to stay valid for as long as the array uses
  // it.
  return anariNewArray1D(d, appMemory, deleter, userPtr, elementType,
                         numItems1);
}

// Takes the element type from the pointer, so a float pointer gives ANARI_FLOAT32. The call inside
// has one more argument, the type, and therefore reaches the untyped overload and not this
// template again.
template <typename T>
Array1D newArray1D(Device d, const T *appMemory, MemoryDeleter deleter,
                   const void *userPtr, uint64_t numItems1)
{
  return newArray1D(d, appMemory, deleter, userPtr, detail::typeOfValue<T>(),
                    numItems1);
}

// For memory the application keeps and frees itself, as no deleter is passed. With the default
// count, newArray1D(d, &x) makes an array of one element.
template <typename T>
Array1D newArray1D(Device d, const T *appMemory, uint64_t numItems1 = 1)
{
  return newArray1D(d, appMemory, nullptr, nullptr, numItems1);
}

// Allocates without data; fill it through map and unmap. The type must be named, since there is no
// pointer to deduce it from.
inline Array1D newArray1D(Device d, DataType type, uint64_t numItems1)
{
  return anariNewArray1D(d, nullptr, nullptr, nullptr, type, numItems1);
}

// As in one dimension, with the extents in place of a count: the memory must hold numItems1 *
// numItems2 elements.
inline Array2D newArray2D(Device d, const void *appMemory,
                          MemoryDeleter deleter, const void *userPtr,
                          DataType elementType, uint64_t numItems1,
                          uint64_t numItems2)
{
  return anariNewArray2D(d, appMemory, deleter, userPtr, elementType, numItems1,
                         numItems2);
}

template <typename T>
Array2D newArray2D(Device d, const T *appMemory, MemoryDeleter deleter,
                   const void *userPtr, uint64_t numItems1, uint64_t numItems2)
{
  return newArray2D(d, appMemory, deleter, userPtr, detail::typeOfValue<T>(),
                    numItems1, numItems2);
}

// Neither extent has a default here, so a call with one count always means the 1D form.
template <typename T>
Array2D newArray2D(Device d, const T *appMemory, uint64_t numItems1,
                   uint64_t numItems2)
{
  return newArray2D(d, appMemory, nullptr, nullptr, numItems1, numItems2);
}

// The storage belongs to the device and is written through map.
inline Array2D newArray2D(Device d, DataType type, uint64_t numItems1,
                          uint64_t numItems2)
{
  return anariNewArray2D(d, nullptr, nullptr, nullptr, type, numItems1,
                         numItems2);
}

// The memory must hold the product of all three extents.
inline Array3D newArray3D(Device d, const void *appMemory,
                          MemoryDeleter deleter, const void *userPtr,
                          DataType elementType, uint64_t numItems1,
                          uint64_t numItems2, uint64_t numItems3)
{
  return anariNewArray3D(d, appMemory, deleter, userPtr, elementType, numItems1,
                         numItems2, numItems3);
}

template <typename T>
Array3D newArray3D(Device d, const T *appMemory, MemoryDeleter deleter,
                   const void *userPtr, uint64_t numItems1, uint64_t numItems2,
                   uint64_t numItems3)
{
  return newArray3D(d, appMemory, deleter, userPtr, detail::typeOfValue<T>(),
                    numItems1, numItems2, numItems3);
}

template <typename T>
Array3D newArray3D(Device d, const T *appMemory, uint64_t numItems1,
                   uint64_t numItems2, uint64_t numItems3)
{
  return newArray3D(d, appMemory, nullptr, nullptr, numItems1, numItems2,
                    numItems3);
}

// Device storage again: map returns room for numItems1 * numItems2 * numItems3 elements.
inline Array3D newArray3D(Device d, DataType type, uint64_t numItems1,
                          uint64_t numItems2, uint64_t numItems3)
{
  return anariNewArray3D(d, nullptr, nullptr, nullptr, type, numItems1,
                         numItems2, numItems3);
}

// T is not checked against the element type of the array; a wrong T reads or writes elements at
// the wrong offsets. Each map needs an unmap before the device may use the new contents.
template <typename T> T *map(Device d, Array a)
{
  return static_cast<T *>(anariMapArray(d, a));
}

inline void unmap(Device d, Array a)
{
  anariUnmapArray(d, a);
}

// Parameter arrays: the data is copied into a new array that the object
// alone holds.

inline void setParameterArray1DStrided(Device d, Object object,
                                       const char *name, DataType type,
                                       const void *v, uint64_t numElements1,
                                       uint64_t stride)
{
  // stride is the distance in bytes between elements of v, for data interleaved with other fields;
  // it says nothing about the layout of the new array.
  const uint64_t extent[] = {numElements1};
  detail::copyIntoParameterArray(d, object, name, type, v, numElements1, stride,
                                 extent, 1);
}

inline void setParameterArray1D(Device d, Object object, const char *name,
                                DataType type, const void *v,
                                uint64_t numElements1)
{
  // A stride of one element size means v is packed.
  setParameterArray1DStrided(d, object, name, type, v, numElements1,
                             sizeOf(type));
}

template <typename T>
void setParameterArray1D(Device device, Object object, const char *name,
                         const T *data, uint64_t numElements1)
{
  setParameterArray1D(device, object, name, detail::typeOfValue<T>(), data,
                      numElements1);
}

inline void setParameterArray2D(Device d, Object o, const char *name,
                                DataType type, const void *v,
                                uint64_t numElements1, uint64_t numElements2)
{
  const uint64_t extent[] = {numElements1, numElements2};
  // The extents are flattened into one count, so v must be packed without padding between rows: 3
  // x 2 copies 6 consecutive elements.
  detail::copyIntoParameterArray(d, o, name, type, v,
                                 numElements1 * numElements2, sizeOf(type),
                                 extent, 2);
}

template <typename T>
void setParameterArray2D(Device device, Object object, const char *name,
                         const T *data, uint64_t numElements1,
                         uint64_t numElements2)
{
  setParameterArray2D(device, object, name, detail::typeOfValue<T>(), data,
                      numElements1, numElements2);
}

inline void setParameterArray3D(Device d, Object o, const char *name,
                                DataType type, const void *v,
                                uint64_t numElements1, uint64_t numElements2,
                                uint64_t numElements3)
{
  const uint64_t extent[] = {numElements1, numElements2, numElements3};
  // All elements are copied in memory order, so the source needs the same order of dimensions as
  // the mapped array.
  detail::copyIntoParameterArray(d, o, name, type, v,
                                 numElements1 * numElements2 * numElements3,
                                 sizeOf(type), extent, 3);
}

template <typename T>
void setParameterArray3D(Device device, Object object, const char *name,
                         const T *data, uint64_t numElements1,
                         uint64_t numElements2, uint64_t numElements3)
{
  setParameterArray3D(device, object, name, detail::typeOfValue<T>(), data,
                      numElements1, numElements2, numElements3);
}

// Parameters //////////////////////////////////////////////////////////////////

inline void setParameter(Device d, Object o, const char *name, DataType type,
                         const void *v)
{
  // The untyped form: v points to the value, or to the first character for ANARI_STRING. Nothing
  // checks that the memory fits the type.
  anariSetParameter(d, o, name, type, v);
}

inline void unsetParameter(Device d, Object o, const char *id)
{
  anariUnsetParameter(d, o, id);
}

inline void unsetAllParameters(Device d, Object o)
{
  anariUnsetAllParameters(d, o);
}

// Takes literals, handles and vector types. For std::string and bool arguments the plain overloads
// below match equally well and are preferred, because they aren't templates.
template <typename T>
void setParameter(Device d, Object o, const char *name, T &&v)
{
  constexpr DataType type = detail::typeOfValue<T>();
  // Turns an unsupported type into a build error; at run time it would only be a parameter of
  // unknown type.
  static_assert(type != ANARI_UNKNOWN,
                "no ANARI type for this C++ type: include the traits of "
                "its library (anari_cpp/ext/std.h, linalg.h) or use "
                "setParameterAs");
  anariSetParameter(d, o, name, type, detail::parameterMemory(v));
}

// A std::string object is not the characters the C call wants, so c_str() is passed. The text ends
// at its first zero character, and the copy lives until the call returns.
inline void setParameter(Device d, Object o, const char *name, std::string v)
{
  anariSetParameter(d, o, name, ANARI_STRING, v.c_str());
}

inline void setParameter(Device d, Object o, const char *name, bool v)
{
  // ANARI_BOOL is passed as a byte that holds exactly 0 or 1, whatever the size of the C++ bool.
  const uint8_t asByte = v ? 1 : 0;
  anariSetParameter(d, o, name, ANARI_BOOL, &asByte);
}

template <typename T>
void setParameterAs(Device d, Object o, const char *name, DataType type, T &&v)
{
  // Passes the address of v with no case for strings, so v must have the memory layout of type.
  // For a char pointer this is the address of the pointer, not of the text; use setParameter
  // there.
  anariSetParameter(d, o, name, type, &v);
}

// Sets an object parameter and drops the caller's handle on the object.
template <typename T>
void setAndReleaseParameter(Device d, Object o, const char *name, const T &v)
{
  // The order matters: the parameter takes its own hold on the object first. Released before that,
  // the object could be gone when it is set. The handle v may not be used by the caller afterwards
  // unless another count is held.
  setParameter(d, o, name, v);
  anariRelease(d, v);
}

// Parameters take effect at the commit.
inline void commitParameters(Device d, Object o)
{
  anariCommitParameters(d, o);
}

template <typename T>
bool getProperty(Device d, Object o, const char *propertyName, T &dst,
                 WaitMask mask = ANARI_WAIT)
{
  // The type comes from dst and the size limits what may be written. A char[64] asks for
  // ANARI_STRING with room for 64 bytes. With the default mask the call may block until the value
  // is known.
  constexpr DataType type = detail::typeOfValue<T>();
  static_assert(type != ANARI_UNKNOWN, "no ANARI type for this C++ type");
  // False means the property wasn't delivered, so check it before reading dst.
  return anariGetProperty(d, o, propertyName, type, &dst, sizeof(T), mask) != 0;
}

// Frames //////////////////////////////////////////////////////////////////////

template <typename T> struct MappedFrameData
{
  uint32_t width{0};
  uint32_t height{0};
  // The format the device really used; compare it with T before reading data.
  DataType pixelType{ANARI_UNKNOWN};
  // Borrowed from the frame, not owned: invalid after unmap, and null when the mapping failed.
  const T *data{nullptr};
};

inline void render(Device d, Frame f)
{
  // Only starts the frame. Use isReady or wait before mapping a channel.
  anariRenderFrame(d, f);
}

inline bool isReady(Device d, Frame f)
{
  // Asks without blocking, for loops that have other work to do.
  return anariFrameReady(d, f, ANARI_NO_WAIT) != 0;
}

inline void wait(Device d, Frame f)
{
  // Blocks until the frame is done. The result is dropped, so this doesn't report how the
  // rendering went.
  anariFrameReady(d, f, ANARI_WAIT);
}

inline void discard(Device d, Frame f)
{
  // Asks the device to give up a frame in progress, for a result that is no longer wanted.
  anariDiscardFrame(d, f);
}

// A channel's pixels stay valid until it is unmapped.
template <typename T>
MappedFrameData<T> map(Device d, Frame f, const char *channel)
{
  // The C call fills in the size and pixel type through the pointers and returns the pixels. The
  // cast to T is unchecked, and a null result is passed on as null data.
  MappedFrameData<T> mapped;
  const void *pixels = anariMapFrame(d, f, channel, &mapped.width,
                                     &mapped.height, &mapped.pixelType);
  mapped.data = static_cast<const T *>(pixels);
  return mapped;
}

// channel must be the name given to map, because a frame can have several channels mapped.
inline void unmap(Device d, Frame f, const char *channel)
{
  anariUnmapFrame(d, f, channel);
}

// Extensions //////////////////////////////////////////////////////////////////
// The application defines ANARI_EXTENSION_UTILITY_IMPL in one source file
// before including this header.

namespace extension {

inline Extensions getDeviceExtensionStruct(Library library,
                                           const char *deviceSubtype)
{
  // Starts with every flag cleared, so whatever the query doesn't set reads as unsupported.
  Extensions found{};
  anariGetDeviceExtensionStruct(&found, library, deviceSubtype);
  return found;
}

// Asks about a subtype before any object of it is created; the function above needs only a
// library, not even a device.
inline Extensions getObjectExtensionStruct(Device device, DataType objectType,
                                           const char *objectSubtype)
{
  Extensions found{};
  anariGetObjectExtensionStruct(&found, device, objectType, objectSubtype);
  return found;
}

// Asks an existing object, whose answer can be narrower than that for its subtype.
inline Extensions getInstanceExtensionStruct(Device device, Object object)
{
  Extensions found{};
  anariGetInstanceExtensionStruct(&found, device, object);
  return found;
}

} // namespace extension

} // namespace anari
