/*
 * Defines the one table of extension names on which the introspection answers rest. The
 * definitions store a source extension as a position in this table, and the lookup turns that
 * position back into a name. For the device and the renderer the whole array is handed out as
 * their list of extensions, without a copy. One order therefore serves both uses, and the
 * compile-time check at the end ties the array to the count in the header.
 */
#include "DeclaredExtensions.h"

namespace capture_device {

// The position of a name is its meaning: a name inserted in the middle shifts the later ones, and
// stored positions then point to their neighbours. Position 35, for example, has to stay
// ANARI_KHR_GEOMETRY_SPHERE for the sphere definition. The numbers at the line ends are plain
// comments that the compiler does not compare. The closing nullptr ends the walk of readers that
// get the array without a length.
const char *const declaredExtensions[] = {
    "ANARI_KHR_CAMERA_SHUTTER",                                // 0
    "ANARI_KHR_INSTANCE_TRANSFORM",                            // 1
    "ANARI_KHR_LIGHT_DIRECTIONAL",                             // 2
    "ANARI_KHR_LIGHT_HDRI",                                    // 3
    "ANARI_KHR_LIGHT_POINT",                                   // 4
    "ANARI_KHR_LIGHT_QUAD",                                    // 5
    "ANARI_KHR_LIGHT_RING",                                    // 6
    "ANARI_KHR_LIGHT_SPOT",                                    // 7
    "ANARI_KHR_SAMPLER_IMAGE1D",                               // 8
    "ANARI_KHR_SAMPLER_IMAGE2D",                               // 9
    "ANARI_KHR_SAMPLER_IMAGE3D",                               // 10
    "ANARI_KHR_SPATIAL_FIELD_STRUCTURED_REGULAR",              // 11
    "ANARI_KHR_ARRAY1D_REGION",                                // 12
    "ANARI_KHR_CAMERA_DEPTH_OF_FIELD",                         // 13
    "ANARI_KHR_CAMERA_MOTION_TRANSFORMATION",                  // 14
    "ANARI_KHR_CAMERA_OMNIDIRECTIONAL",                        // 15
    "ANARI_KHR_CAMERA_ORTHOGRAPHIC",                           // 16
    "ANARI_KHR_CAMERA_PERSPECTIVE",                            // 17
    "ANARI_KHR_CAMERA_ROLLING_SHUTTER",                        // 18
    "ANARI_KHR_CAMERA_STEREO",                                 // 19
    "ANARI_KHR_DATA_PARALLEL_MPI",                             // 20
    "ANARI_KHR_DEVICE_SYNCHRONIZATION",                        // 21
    "ANARI_KHR_FRAME_ACCUMULATION",                            // 22
    "ANARI_KHR_FRAME_CHANNEL_ALBEDO",                          // 23
    "ANARI_KHR_FRAME_CHANNEL_INSTANCE_ID",                     // 24
    "ANARI_KHR_FRAME_CHANNEL_NORMAL",                          // 25
    "ANARI_KHR_FRAME_CHANNEL_OBJECT_ID",                       // 26
    "ANARI_KHR_FRAME_CHANNEL_PRIMITIVE_ID",                    // 27
    "ANARI_KHR_FRAME_COMPLETION_CALLBACK",                     // 28
    "ANARI_KHR_GEOMETRY_CONE",                                 // 29
    "ANARI_KHR_GEOMETRY_CURVE",                                // 30
    "ANARI_KHR_GEOMETRY_CYLINDER",                             // 31
    "ANARI_KHR_GEOMETRY_ISOSURFACE",                           // 32
    "ANARI_KHR_GEOMETRY_QUAD",                                 // 33
    "ANARI_KHR_GEOMETRY_QUAD_MOTION_DEFORMATION",              // 34
    "ANARI_KHR_GEOMETRY_SPHERE",                               // 35
    "ANARI_KHR_GEOMETRY_TRIANGLE",                             // 36
    "ANARI_KHR_GEOMETRY_TRIANGLE_MOTION_DEFORMATION",          // 37
    "ANARI_KHR_INSTANCE_MOTION_SCALE_ROTATION_TRANSLATION",    // 38
    "ANARI_KHR_INSTANCE_MOTION_TRANSFORM",                     // 39
    "ANARI_KHR_INSTANCE_TRANSFORM_ARRAY",                      // 40
    "ANARI_KHR_LIGHT_PRIMARY_VISIBILITY",                      // 41
    "ANARI_KHR_MATERIAL_MATTE",                                // 42
    "ANARI_KHR_MATERIAL_PHYSICALLY_BASED",                     // 43
    "ANARI_KHR_RENDERER_AMBIENT_LIGHT",                        // 44
    "ANARI_KHR_RENDERER_BACKGROUND_COLOR",                     // 45
    "ANARI_KHR_RENDERER_BACKGROUND_IMAGE",                     // 46
    "ANARI_KHR_RENDERER_DENOISE",                              // 47
    "ANARI_KHR_SAMPLER_IMAGExD_CLAMP_TO_BORDER",               // 48
    "ANARI_KHR_SAMPLER_PRIMITIVE",                             // 49
    "ANARI_KHR_SAMPLER_TRANSFORM",                             // 50
    "ANARI_KHR_SPATIAL_FIELD_NANOVDB",                         // 51
    "ANARI_KHR_SPATIAL_FIELD_STRUCTURED_REGULAR_FILTER_CUBIC", // 52
    "ANARI_KHR_SPATIAL_FIELD_UNSTRUCTURED",                    // 53
    "ANARI_KHR_VOLUME_TRANSFER_FUNCTION1D",                    // 54
    nullptr,
};

// The array has 56 elements, 55 names and the nullptr, hence the + 1. The check has to stand here,
// because the header declares the array without a size and sizeof needs the full definition. It
// covers the length, not the order.
static_assert(sizeof(declaredExtensions) / sizeof(declaredExtensions[0]) ==
                  declaredExtensionCount + 1,
              "declaredExtensionCount must match the list");

} // namespace capture_device
