// Loaded objects on macOS: the images dyld has in the process.
#include "LoadedObjects.h"

#include <mach-o/dyld.h>

int loadedObjectCount() {
    return static_cast<int>(_dyld_image_count());
}
