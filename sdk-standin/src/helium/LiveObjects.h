#pragma once

// The categories under which a device counts its live objects and reports
// those still alive at its destruction, in report order.

#include <anari/anari.h>

#include <cstddef>

namespace helium {

struct LiveObjectCategory
{
  const char *handleName; // as the leak report names it
  ANARIDataType types[4]; // the object types counted here (unused: 0)
};

inline constexpr LiveObjectCategory liveObjectCategories[] = {
    {"ANARIFrame", {ANARI_FRAME}},
    {"ANARICamera", {ANARI_CAMERA}},
    {"ANARIRenderer", {ANARI_RENDERER}},
    {"ANARIWorld", {ANARI_WORLD}},
    {"ANARIInstance", {ANARI_INSTANCE}},
    {"ANARIGroup", {ANARI_GROUP}},
    {"ANARILight", {ANARI_LIGHT}},
    {"ANARISurface", {ANARI_SURFACE}},
    {"ANARIGeometry", {ANARI_GEOMETRY}},
    {"ANARIMaterial", {ANARI_MATERIAL}},
    {"ANARISampler", {ANARI_SAMPLER}},
    {"ANARIVolume", {ANARI_VOLUME}},
    {"ANARISpatialField", {ANARI_SPATIAL_FIELD}},
    {"ANARIArray", {ANARI_ARRAY, ANARI_ARRAY1D, ANARI_ARRAY2D, ANARI_ARRAY3D}},
};

inline constexpr size_t liveObjectCategoryCount =
    sizeof(liveObjectCategories) / sizeof(liveObjectCategories[0]);

// The slot of every other type, reported as objects of unknown subtype.
inline constexpr size_t otherObjectsSlot = liveObjectCategoryCount;

inline size_t liveObjectSlot(ANARIDataType type)
{
  for (size_t slot = 0; slot < liveObjectCategoryCount; ++slot) {
    for (ANARIDataType counted : liveObjectCategories[slot].types) {
      if (counted != ANARI_UNKNOWN && counted == type)
        return slot;
    }
  }
  return otherObjectsSlot;
}

} // namespace helium
