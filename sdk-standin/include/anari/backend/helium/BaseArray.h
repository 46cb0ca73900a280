#pragma once

#include "array/Array.h"
