#pragma once

// The SDK release whose interface these headers reproduce.
#define ANARI_SDK_VERSION_MAJOR 0
#define ANARI_SDK_VERSION_MINOR 17
#define ANARI_SDK_VERSION_PATCH 0
